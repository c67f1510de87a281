#pragma once

#include "foundation/text/MessageText.h"

#include <BuildConfig.h>
#include <juce_core/juce_core.h>
#include <memory>

namespace model
{

/** The project file on disk: its names, its folder layout and the writes that
    must never leave a project without a readable file.

    A project folder holds one "<name>.kov4r" file beside a "Resources" folder
    with the source recording and one sub-folder of stems per separation type.
*/
class ProjectFile
{
public:
    static constexpr const char* extension = ".kov4r";
    static constexpr const char* wildcard = "*.kov4r";
    static constexpr const char* resourcesFolderName = "Resources";
    static constexpr const char* fileVersion = "1";
    static constexpr const char* kovraVersion = build_config::version;

    /** The project file of a project of this name in the folder (".kov4r" alone for an empty name). */
    static juce::File fileFor (const juce::File& folder, const juce::String& name);

    /** The folder's "Resources" folder. */
    static juce::File resourcesOf (const juce::File& folder);

    /** The document as the framework writes it by default: declaration, two-space indent, CRLF line ends. */
    static juce::String toText (const juce::XmlElement& document);

    /** The hidden name beside the target ("." + its name + suffix) where a save builds its copy,
        after removing what a save killed half-way left under it (a link is removed, never
        followed). Numbered when that could not be removed. */
    static juce::File freshWorkingName (const juce::File& target, const juce::String& suffix);

    /** Writes the document beside the target under a temporary name, flushes it to the disk and
        renames it over the target, so the previous file stays whole until the new one is. False
        when anything failed; the target is then untouched and the temporary file gone. */
    static bool writeReplacing (const juce::XmlElement& document, const juce::File& target);

    /** Deletes every project file directly in the folder except the one to keep. */
    static void deleteOtherProjectFiles (const juce::File& folder, const juce::File& keep);

    /** The deepest element nesting read; a project file nests three levels. */
    static constexpr int maxNestingDepth = 256;

    /** The largest project file read: project files are a few kilobytes, and a file is read whole
        before it is parsed. */
    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

    /** The whole document, or nullptr when the file is not a regular file (a link to one is
        followed) of at most maxFileBytes, holds no XML element, is not UTF-8 text (a leading
        byte-order mark is allowed), nests deeper than maxNestingDepth or holds a processing
        instruction after the declaration. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    /** Why a project whose path is not UTF-8 text is not opened: its names are handled as text,
        which such a name is not. */
    static text::MessageText unrepresentablePath()
    {
        return text::MessageText ("Unable to open save file : a name in its path is not UTF-8 text");
    }

    /** False when the path's bytes are not UTF-8 text (a folder named in another encoding). */
    static bool hasRepresentablePath (const juce::File& file);

    /** True when a file written by this version sorts before the current one, compared as text:
        a missing version, "4.0" and "10.0" are older; "4.1" and "4.2" are not. */
    static bool isOlderVersion (const juce::String& version);

    /** True when the folder may be replaced by a project saved there: it holds nothing but an
        earlier project (project files and a "Resources" folder), and it is neither the folder of
        the project being saved nor a folder that contains it or lies inside it. */
    static bool mayReplaceFolder (const juce::File& target, const juce::File& projectFolder);

    /** The folder "Save As..." proposes for a project: base / name, numbered "name(n)" while that
        folder exists, counting on from a number the name already ends with. */
    static juce::File proposeSaveAsFolder (const juce::File& base, const juce::String& name);

    /** An int attribute read with text::parseInt; the default when the attribute is missing. */
    static int getIntAttribute (const juce::XmlElement& element, const juce::Identifier& name,
                                int whenMissing);

    /** The highest number proposeSaveAsFolder tries. */
    static constexpr int maxProposalNumber = 10000;
};

} // namespace model
