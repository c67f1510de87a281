#include "model/ProjectFile.h"

#include "foundation/text/ParseInt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

juce::File ProjectFile::freshWorkingName (const juce::File& target, const juce::String& suffix)
{
    // A save that was killed half-way leaves its copy under this name; nothing else uses it.
    const auto name = target.getSiblingFile ("." + target.getFileName() + suffix);
    name.deleteRecursively();
    return name.getNonexistentSibling (false);
}

bool ProjectFile::writeReplacing (const juce::XmlElement& document, const juce::File& target)
{
    const auto text = toText (document);
    const auto temporary = freshWorkingName (target, ".saving");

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

constexpr const char* byteOrderMark = "\xEF\xBB\xBF";

/** The whole file, or nothing when it is not a regular file of at most ProjectFile::maxFileBytes.
    Checked on the opened file before reading: a FIFO would block the reader and a device
    (a link to /dev/zero) would never end. Opening does not wait for a FIFO's writer. */
std::optional<std::string> readBytes (const juce::File& file)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return std::nullopt;

    struct stat info
    {
    };

    std::optional<std::string> data;

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= ProjectFile::maxFileBytes)
    {
        data.emplace();
        char chunk[16384];

        // The file may grow after the check: reading stops past the cap all the same.
        for (;;)
        {
            const auto count = ::read (fd, chunk, sizeof (chunk));

            if (count < 0 && errno == EINTR)
                continue;

            if (count < 0 || data->size() + (size_t)count > (size_t)ProjectFile::maxFileBytes)
            {
                data.reset();
                break;
            }

            if (count == 0)
                break;

            data->append (chunk, (size_t)count);
        }
    }

    ::close (fd);
    return data;
}
} // namespace

std::unique_ptr<juce::XmlElement> ProjectFile::read (const juce::File& file)
{
    auto data = readBytes (file);

    if (! data.has_value())
        return {};

    // Some editors start UTF-8 text with a byte-order mark; the declaration follows it.
    if (data->rfind (byteOrderMark, 0) == 0)
        data->erase (0, std::strlen (byteOrderMark));

    // The framework's parser reads past the end of a truncated UTF-8 sequence, so only
    // well-formed text reaches it. Parsing text rather than the file also keeps a document
    // type declaration from pulling other files in.
    if (! juce::CharPointer_UTF8::isValidString (data->data(), (int)data->size()))
        return {};

    // The parser descends one call per element level: a deep enough file would end the program.
    if (nestingDepth (*data) > maxNestingDepth || hasLaterProcessingInstruction (*data))
        return {};

    return juce::XmlDocument::parse (juce::String::fromUTF8 (data->data(), (int)data->size()));
}

bool ProjectFile::hasRepresentablePath (const juce::File& file)
{
    const auto& path = file.getFullPathName();
    return juce::CharPointer_UTF8::isValidString (path.toRawUTF8(), (int)path.getNumBytesAsUTF8());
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
