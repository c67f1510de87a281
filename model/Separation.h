#pragma once

#include "foundation/sources/ProjectSources.h"
#include "foundation/tree/KovraValueTree.h"
#include "model/StemTrack.h"

#include <memory>
#include <utility>
#include <vector>

namespace model
{

/** One finished separation of a project: the node t_i_separation and its stems,
    made all together and never added or removed one by one. */
class Separation
{
public:
    /** One result of the engine: the stem file's name in the result folder and its stem type. */
    using Result = std::pair<juce::String, int>;

    Separation() = default;
    ~Separation();

    /** Makes the node "separation" under a project node; throws std::invalid_argument for another parent. */
    void bind (KovraValueTree parent);

    /** Binds and makes one stem per result; a stem's file failure resets the separation,
        goes to the error log and is thrown as exception::SeparationModelCreation code 0. */
    void create (KovraValueTree parent, const juce::File& resultFolder, const std::vector<Result>& results);

    /** Binds and loads one stem per child of the "algorithm" element; true when any stem used a default.
        Failures as for create, with code 1 for a stem's xml error. */
    bool loadFromXml (KovraValueTree parent, const juce::File& resultFolder,
                      const juce::XmlElement* algorithm);

    /** Appends the "algorithm" element with one "track" per stem. */
    void writeXml (juce::XmlElement& root, int separationType) const;

    /** Destroys the stems (each removes its node) and removes the separation's node. */
    void reset();

    std::vector<int> getStemTypes() const;
    void addToSources (ProjectSources& sources) const;
    bool isIntact() const;

    juce::ValueTree node;
    std::vector<std::unique_ptr<StemTrack>> stems;

private:
    KovraValueTree stemHandle (const KovraValueTree& parent, int index) const;
    [[noreturn]] void failWith (const std::exception& stemFailure, const text::MessageText& message,
                                int code);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Separation)
};

} // namespace model
