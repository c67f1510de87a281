/*
 * Decides where the per-user settings file lives and how it is saved, and guards access to it. One
 * set of options feeds both the holder and the folder lookup, so the two agree on the location.
 * setUpStorage has to run on a holder before findUserSettings returns a file from it.
 */
#include "foundation/settings/SettingsStorage.h"

namespace settings
{

namespace
{
constexpr const char* applicationName = "KOVRA4STEMS";
constexpr const char* fileSuffix = "settings";
constexpr const char* macLibrarySubFolder = "Application Support/Morvelante/KOVRA ZADER";
// Each change restarts this countdown, so a burst of changes ends in one write.
constexpr int saveDelayMs = 3000;
} // namespace

juce::PropertiesFile::Options makeStorageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = fileSuffix;

    // Left empty, the framework would use "~/.KOVRA4STEMS" here; the settings
    // belong in the user's application data folder like everything else.
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile (applicationName)
                             .getFullPathName();

    options.osxLibrarySubFolder = macLibrarySubFolder;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = saveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File getSettingsFolder()
{
    // The folder name is an absolute path, as juce::File requires.
    return juce::File (makeStorageOptions().folderName);
}

void setUpStorage (juce::ApplicationProperties& holder)
{
    holder.setStorageParameters (makeStorageOptions());
}

juce::PropertiesFile* findUserSettings (juce::ApplicationProperties& holder)
{
    // An empty application name marks a holder that setUpStorage has not reached yet.
    if (holder.getStorageParameters().applicationName.isEmpty())
        return nullptr;

    return holder.getUserSettings();
}

} // namespace settings
