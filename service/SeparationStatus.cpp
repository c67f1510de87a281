#include "service/SeparationStatus.h"

const std::map<int, juce::String> separationStatusNames{
    {0, "Waiting"},    {1, "Log in Needed"}, {2, "Uploading"}, {3, "Pending"},
    {4, "Processing"}, {5, "Downloading"},   {6, "Finished"},
};

juce::String getSeparationStatusName (int state)
{
    // Looked up without inserting: the table is read from several threads.
    const auto found = separationStatusNames.find (state);
    return found != separationStatusNames.end() ? found->second : juce::String();
}
