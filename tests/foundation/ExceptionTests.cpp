/*
 * Checks the text, copying, moving and catching of the exception classes. The first tests build
 * exceptions directly and compare what() with exact strings, so a change of wording or spacing in
 * a message shows up here. The last one throws one exception after another through a shared chain
 * of handlers and reports which handler took it.
 */
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>
#include <stdexcept>

#include "foundation/exceptions/Exceptions.h"

using namespace exception;

TEST (Exceptions, BaseKeepsMessageAndBacktrace)
{
    const KovraException e ("something failed");
    EXPECT_STREQ (e.what(), "something failed");
    EXPECT_FALSE (e.getBacktrace().isEmpty());
}

TEST (Exceptions, MoveLeavesSourceEmpty)
{
    KovraException source ("moved");
    KovraException target (std::move (source));
    EXPECT_STREQ (target.what(), "moved");
    // A moved-from exception answers an empty string rather than a null pointer; EXPECT_STREQ
    // tells the two apart.
    EXPECT_STREQ (source.what(), "");
    EXPECT_TRUE (source.getBacktrace().isEmpty());
}

TEST (Exceptions, UploadFailedAppendsStatusOnlyWhenKnown)
{
    // A status of -1 counts as unknown and leaves the message alone, while 403 is added on a line
    // of its own.
    EXPECT_STREQ (SeparationThreadUploadFailed ("Upload failed", -1).what(), "Upload failed");
    const SeparationThreadUploadFailed refused ("Upload failed", 403);
    EXPECT_STREQ (refused.what(), "Upload failed\n HTPP response : 403");

    // The copy takes over the finished text. If copying built the message again from its parts,
    // the status line would stand there twice.
    const SeparationThreadUploadFailed copy (refused);
    EXPECT_EQ (copy.getStatusCode(), 403);
    EXPECT_STREQ (copy.what(), "Upload failed\n HTPP response : 403");
}

TEST (Exceptions, FileSystemCopyKeepsCode)
{
    const FileSystem original ("No such file : /x", 1);
    const FileSystem copy (original);
    EXPECT_EQ (copy.getCode(), 1);
    EXPECT_STREQ (copy.what(), "No such file : /x");
}

TEST (Exceptions, WriterCreationMessageAndSummary)
{
    const ExportWriterCreation e ("Cannot create writer ", "Flac", 44100, 2, 24, "", 0);
    // The double spaces are expected: the message passed in ends with a space before the added
    // text, and the empty metadata value leaves nothing between its two separators.
    EXPECT_STREQ (e.what(), "Cannot create writer  export format Flac sample_rate 44100 numChannels 2 "
                            "bits_per_sample 24 metadata_values  quality_option_index 0");
    EXPECT_EQ (e.getParameterSummary(), "Flac 44100 Chan2 bps24 meta qual0");
}

TEST (Exceptions, BaseCatchesEveryLeafButNotBindingFaults)
{
    // Handlers are tried from top to bottom, so the two narrower groups stand before
    // KovraException. An answer of "KovraException" therefore also says that neither ProjectModel
    // nor XmlError matched.
    auto caughtAs = [] (auto thrower)
    {
        try
        {
            thrower();
        }
        catch (const ProjectModel&)
        {
            return juce::String ("ProjectModel");
        }
        catch (const XmlError&)
        {
            return juce::String ("XmlError");
        }
        catch (const KovraException&)
        {
            return juce::String ("KovraException");
        }
        catch (const std::invalid_argument&)
        {
            return juce::String ("invalid_argument");
        }
        return juce::String ("none");
    };

    EXPECT_EQ (caughtAs ([] { throw ProjectModelCreation ("a"); }), "ProjectModel");
    EXPECT_EQ (caughtAs ([] { throw ProjectModelSave ("a"); }), "ProjectModel");
    EXPECT_EQ (caughtAs ([] { throw ProjectModelSeparationRequest ("a"); }), "ProjectModel");
    EXPECT_EQ (caughtAs ([] { throw ProjectModelSelection ("a"); }), "ProjectModel");
    EXPECT_EQ (caughtAs ([] { throw XmlMissingNode ("a"); }), "XmlError");
    EXPECT_EQ (caughtAs ([] { throw XmlMissingAttribute ("a"); }), "XmlError");
    EXPECT_EQ (caughtAs ([] { throw KovraValueTreeException ("a", juce::ValueTree()); }), "KovraException");
    EXPECT_EQ (caughtAs ([] { throw SeparationModelCreation ("a", 0); }), "KovraException");
    EXPECT_EQ (caughtAs ([] { throw SeparationThreadDownloadFailed ("a"); }), "KovraException");
    // This standard exception has to pass the three handlers above its own, which shows that code
    // catching KovraException does not swallow it.
    EXPECT_EQ (caughtAs ([] { throw std::invalid_argument ("Project : invalid parent tree"); }),
               "invalid_argument");
}
