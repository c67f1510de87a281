#pragma once

#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/settings/SettingsStorage.h"
#include "standin/StandIn.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>
#include <sys/stat.h>

namespace test_support
{

/** The bytes the stand-in makes for "body_bytes": 0, 1, ..., 250 over and over. */
inline juce::MemoryBlock generatedBytes (size_t count)
{
    juce::MemoryBlock block (count);

    for (size_t i = 0; i < count; ++i)
        static_cast<unsigned char*> (block.getData())[i] = (unsigned char)(i % 251);

    return block;
}

/** True when anyone may execute the file. */
inline bool isExecutable (const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & 0111) != 0;
}

inline juce::String sha256Of (const juce::MemoryBlock& block)
{
    return juce::SHA256 (block).toHexString();
}

/** An update feed with one entry. */
inline juce::String feedXml (const juce::String& version, const juce::String& url, const juce::String& sha256,
                             const juce::String& entryTag = "linux",
                             const juce::String& root = "kovra_stems_update")
{
    return "<?xml version=\"1.0\"?>\n<" + root + "><" + entryTag + " version=\"" + version + "\" url=\"" +
           url + "\" sha256=\"" + sha256 + "\"/></" + root + ">";
}

/** The settings as at start, a stand-in, and no message left open afterwards. */
class UpdaterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings::setUpStorage (*settingsHolder);
        ASSERT_TRUE (standIn.isRunning()) << standIn.getStartError();
        folder.createDirectory();
    }

    void TearDown() override
    {
        UI::MessageDisplayer::deleteInstance();
        folder.deleteRecursively();
    }

    juce::String address (const juce::String& path) const { return standIn.getBaseUrl() + path; }

    /** Serves the text (status 200 unless given) at the path. */
    void serveText (const juce::String& path, const juce::String& text, int status = 200)
    {
        standIn.setReply ("GET", path,
                          "{\"status\": " + juce::String (status) +
                              ", \"body\": " + juce::JSON::toString (text) + "}");
    }

    /** The message text of the dialog the displayer keeps under the id, or an empty text. */
    static juce::String messageUnder (int id)
    {
        auto* displayer = UI::MessageDisplayer::getInstanceWithoutCreating();
        auto* dialog = displayer != nullptr ? displayer->getDialog (id) : nullptr;
        return dialog != nullptr ? dialog->getView()->getMessageLabel().getText() : juce::String();
    }

    static int openMessages()
    {
        auto* displayer = UI::MessageDisplayer::getInstanceWithoutCreating();
        auto count = 0;

        for (int id = 0; displayer != nullptr && id < UI::MessageDisplayer::maxDialogs; ++id)
            count += displayer->hasMessage (id) ? 1 : 0;

        return count;
    }

    settings::SharedSettings settingsHolder;
    StandIn standIn;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("kovra-updater-test", "");
};

} // namespace test_support
