#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace settings
{

/** The shared settings holder; every user takes it for the duration of one read or write. */
using SharedSettings = juce::SharedResourcePointer<juce::ApplicationProperties>;

/** Where and how the settings file is kept: "KOVRA4STEMS.settings", XML, saved 3 s after a change,
    in the folder "KOVRA4STEMS" under the user's application data folder.
*/
juce::PropertiesFile::Options makeStorageOptions();

/** The folder the settings file is kept in; other per-user files the program keeps go there too. */
juce::File getSettingsFolder();

/** Points the holder at the settings file; the application calls it first thing at start-up. */
void setUpStorage (juce::ApplicationProperties& holder);

/** The user settings file once the holder is set up; nullptr before, when asking for it would
    make a file without a name. */
juce::PropertiesFile* findUserSettings (juce::ApplicationProperties& holder);

} // namespace settings
