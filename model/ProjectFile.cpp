#include "model/ProjectFile.h"

#include "foundation/text/ParseInt.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <regex>
#include <string>

namespace model
{

juce::File ProjectFile::fileFor (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + extension);
}

juce::File ProjectFile::resourcesOf (const juce::File& folder)
{
    return folder.getChildFile (resourcesFolderName);
}

juce::String ProjectFile::toText (const juce::XmlElement& document)
{
    return document.toString (juce::XmlElement::TextFormat());
}

bool ProjectFile::writeReplacing (const juce::XmlElement& document, const juce::File& target)
{
    const auto text = toText (document);
    const auto temporary =
        target.getSiblingFile ("." + target.getFileName() + ".saving").getNonexistentSibling (false);

    const auto size = text.getNumBytesAsUTF8();
    auto written = false;

    {
        juce::FileOutputStream out (temporary);

        if (out.openedOk())
        {
            written = out.write (text.toRawUTF8(), size);
            // Syncs to the disk too: the rename below must not land before the data.
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    // The stream reports a short write (a full disk, a size limit) as success.
    written = written && temporary.getSize() == (juce::int64)size;

    if (written && temporary.replaceFileIn (target))
        return true;

    temporary.deleteFile();
    return false;
}

void ProjectFile::deleteOtherProjectFiles (const juce::File& folder, const juce::File& keep)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, wildcard))
        if (file != keep)
            file.deleteFile();
}

namespace
{
/** How deep elements nest, read the way an XML parser would, skipping comments, CDATA,
    declarations and quoted attribute values. */
int nestingDepth (const std::string& text)
{
    auto depth = 0, deepest = 0;
    size_t i = 0;

    auto skipPast = [&] (const char* end)
    {
        const auto found = text.find (end, i);
        i = found == std::string::npos ? text.size() : found + std::strlen (end);
    };

    while ((i = text.find ('<', i)) != std::string::npos)
    {
        if (text.compare (i, 4, "<!--") == 0)
            skipPast ("-->");
        else if (text.compare (i, 9, "<![CDATA[") == 0)
            skipPast ("]]>");
        else if (text.compare (i, 2, "<?") == 0)
            skipPast ("?>");
        else if (text.compare (i, 2, "<!") == 0)
            skipPast (">");
        else
        {
            const auto closing = text.compare (i, 2, "</") == 0;
            char quote = 0;
            auto selfClosing = false;

            for (++i; i < text.size(); ++i)
            {
                const auto c = text[i];

                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;

                selfClosing = quote == 0 && c == '/';
            }

            if (closing)
                --depth;
            else if (! selfClosing)
                deepest = std::max (deepest, ++depth);
        }
    }

    return deepest;
}

/** True when a processing instruction follows the XML declaration: the framework's parser
    loops forever on one that precedes text inside an element, and project files have none. */
bool hasLaterProcessingInstruction (const std::string& text)
{
    const auto first = text.find ("<?");

    if (first == std::string::npos)
        return false;

    const auto isDeclaration = text.find_first_not_of (" \t\r\n") == first;
    return text.find ("<?", isDeclaration ? first + 2 : first) != std::string::npos;
}
} // namespace

std::unique_ptr<juce::XmlElement> ProjectFile::read (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() > (size_t)std::numeric_limits<int>::max())
        return {};

    // The framework's parser reads past the end of a truncated UTF-8 sequence, so only
    // well-formed text reaches it. Parsing text rather than the file also keeps a document
    // type declaration from pulling other files in.
    const auto* bytes = static_cast<const char*> (data.getData());

    if (! juce::CharPointer_UTF8::isValidString (bytes, (int)data.getSize()))
        return {};

    // The parser descends one call per element level: a deep enough file would end the program.
    const std::string text (bytes, data.getSize());

    if (nestingDepth (text) > maxNestingDepth || hasLaterProcessingInstruction (text))
        return {};

    return juce::XmlDocument::parse (juce::String::fromUTF8 (bytes, (int)data.getSize()));
}

int ProjectFile::getIntAttribute (const juce::XmlElement& element, const juce::Identifier& name,
                                  int whenMissing)
{
    return element.hasAttribute (name) ? text::parseInt (element.getStringAttribute (name)) : whenMissing;
}

bool ProjectFile::isOlderVersion (const juce::String& version)
{
    return version.compare (kovraVersion) < 0;
}

bool ProjectFile::mayReplaceFolder (const juce::File& target, const juce::File& projectFolder)
{
    if (target == projectFolder || projectFolder.isAChildOf (target) || target.isAChildOf (projectFolder))
        return false;

    if (! target.exists())
        return true;

    if (! target.isDirectory())
        return false;

    for (const auto& entry :
         juce::RangedDirectoryIterator (target, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        const auto isResources = entry.isDirectory() && file.getFileName() == resourcesFolderName;
        const auto isProjectFile = ! entry.isDirectory() && file.getFileExtension() == extension;

        if (! isResources && ! isProjectFile)
            return false;
    }

    return true;
}

juce::File ProjectFile::proposeSaveAsFolder (const juce::File& base, const juce::String& name)
{
    auto proposal = base.getChildFile (name);

    if (! proposal.isDirectory())
        return proposal;

    auto stem = name.toStdString();
    auto number = 1;
    std::smatch match;
    static const std::regex numberedName (R"(\([0-9]*\)$)", std::regex::ECMAScript);

    if (std::regex_search (stem, match, numberedName))
    {
        const auto digits = juce::String (match.str()).removeCharacters ("()");
        // A number too long for an int lies above every number tried anyway.
        number = digits.length() > 6 ? maxProposalNumber + 1 : digits.getIntValue();
        stem = match.prefix().str();
    }

    for (; number <= maxProposalNumber; ++number)
    {
        proposal = base.getChildFile (juce::String (stem) + "(" + juce::String (number) + ")");

        if (! proposal.isDirectory())
            return proposal;
    }

    return base;
}

} // namespace model
