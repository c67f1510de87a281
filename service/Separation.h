#pragma once

#include <juce_core/juce_core.h>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace separations
{

/** One separation type a user can order: its display name and the stems it yields.

    The stems are listed in download order; each pairs the base name of its
    result file with its stem type number (0 Vocals, 1 Drums, 2 Bass,
    3 Backing, 4 Other).
*/
class Separation
{
public:
    using Stems = std::vector<std::pair<juce::String, int>>;

    Separation (juce::String nameToUse, Stems stemsToUse);
    virtual ~Separation() = default;

    juce::String name;
    Stems stems;
};

using SeparationTable = std::unordered_map<int, std::shared_ptr<Separation>>;

/** The process-wide table of separation types, built once on first use (thread-safe). */
const SeparationTable& separationTypes();

/** Builds the table if it is not built yet. */
void initialiseSeparationTypes();

int getSeparationTypeCount();

/** The type's display name; empty for a number that names no type. */
juce::String getSeparationName (int type);

/** The type's stems; the caller passes a valid type (0 to 4). */
const Separation::Stems& getSeparationStems (int type);

} // namespace separations
