/*
 * Turns a job state number into its untranslated display text through one constant table. The
 * table is filled during static initialisation, so initialisers of statics in other files must not
 * ask for a name.
 */
#include "service/SeparationStatus.h"

#include "service/engine/JobState.h"

using engine::JobState;

const std::map<int, juce::String> separationStatusNames{
    {JobState::queued, "Waiting"},        {JobState::waitingForToken, "Log in Needed"},
    {JobState::uploading, "Uploading"},   {JobState::requesting, "Pending"},
    {JobState::processing, "Processing"}, {JobState::downloading, "Downloading"},
    {JobState::finished, "Finished"},
};

juce::String getSeparationStatusName (int state)
{
    // Looked up without inserting: the table is read from several threads.
    const auto found = separationStatusNames.find (state);
    return found != separationStatusNames.end() ? found->second : juce::String();
}
