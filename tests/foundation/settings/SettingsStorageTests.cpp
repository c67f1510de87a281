/*
 * Pins the storage options and follows one value from the shared settings object to the XML file
 * on disk. setUpStorage has to run on the holder before getUserSettings is used, and the file is
 * read back only after the inner block has released both holders.
 */
#include <gtest/gtest.h>

#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "support/TestEnvironment.h"

TEST (SettingsStorage, OptionsAreThoseOfTheApplication)
{
    const auto options = settings::makeStorageOptions();
    EXPECT_EQ (options.applicationName, "KOVRA4STEMS");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.processLock, nullptr);
}

TEST (SettingsStorage, SharedHolderWritesXmlFileUnderTheConfigFolder)
{
    const auto expected =
        test_support::getTemporaryHome().getChildFile (".config/KOVRA4STEMS/KOVRA4STEMS.settings");

    {
        settings::SharedSettings holder;
        settings::setUpStorage (*holder);

        settings::SharedSettings another; // every user reaches the same file
        auto* file = another->getUserSettings();
        ASSERT_NE (file, nullptr);
        EXPECT_EQ (file->getFile(), expected);
        EXPECT_EQ (settings::getSettingsFolder(), expected.getParentDirectory());

        // The options delay saving by 3000 ms, so the value is still pending here and saveIfNeeded
        // writes it at once.
        file->setValue (settings_keys::windowWidth.toString(), 1234);
        EXPECT_TRUE (file->needsToBeSaved());
        EXPECT_TRUE (holder->saveIfNeeded());
    }

    const auto xml = juce::parseXML (expected);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    EXPECT_TRUE (xml->toString().contains ("window_width"));
    // JUCE's default on Linux is a dotted folder directly in the home folder, so its absence shows
    // that the configured place is used instead.
    EXPECT_FALSE (test_support::getTemporaryHome().getChildFile (".KOVRA4STEMS").exists());
}
