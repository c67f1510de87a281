/*
 * Holds the fixed table of separation types, keyed by type number, and answers questions about it.
 * The accessors all go through separationTypes, so the first call builds the table and later ones
 * read the same unchanging copy.
 */
#include "service/Separation.h"

namespace separations
{

Separation::Separation (juce::String nameToUse, Stems stemsToUse)
    : name (std::move (nameToUse)), stems (std::move (stemsToUse))
{
}

namespace
{
struct TypeRow
{
    int type;
    const char* name;
    Separation::Stems stems;
};

SeparationTable buildTable()
{
    const TypeRow rows[] = {
        {0, "4 Stems", {{"voice", 0}, {"drums", 1}, {"bass", 2}, {"other", 4}}},
        {1, "Acapella", {{"voice", 0}, {"other", 4}}},
        {2, "Backing", {{"backing", 3}, {"other", 4}}},
        {3, "Drums", {{"drums", 1}, {"other", 4}}},
        {4, "Bass", {{"bass", 2}, {"other", 4}}},
    };

    SeparationTable table;

    for (const auto& row : rows)
        table[row.type] = std::make_shared<Separation> (row.name, row.stems);

    return table;
}
} // namespace

const SeparationTable& separationTypes()
{
    // Views, the engine and the export thread all read it; a function-local
    // static builds it exactly once whichever of them comes first.
    static const SeparationTable table = buildTable();
    return table;
}

void initialiseSeparationTypes()
{
    separationTypes();
}

int getSeparationTypeCount()
{
    return (int)separationTypes().size();
}

juce::String getSeparationName (int type)
{
    const auto& table = separationTypes();
    const auto found = table.find (type);
    return found != table.end() ? found->second->name : juce::String();
}

const Separation::Stems& getSeparationStems (int type)
{
    // Unlike getSeparationName, an unknown type throws std::out_of_range here. The reference stays
    // valid because the table is never changed after it is built.
    return separationTypes().at (type)->stems;
}

} // namespace separations
