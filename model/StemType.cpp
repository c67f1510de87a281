#include "model/StemType.h"

namespace
{
std::map<int, juce::String>& stemTypeNames()
{
    static std::map<int, juce::String> names{
        {0, "Vocals"}, {1, "Drums"}, {2, "Bass"}, {3, "Backing"}, {4, "Other"}};
    return names;
}
} // namespace

const std::map<int, juce::String>& getStemTypeNames()
{
    return stemTypeNames();
}

const juce::String& getStemTypeName (int type)
{
    return stemTypeNames()[type];
}
