/*
 * Builds one separation's subtree under a project node, either from engine results or from a saved
 * element, and takes it down again as a unit. Both ways in bind the node first, record the stem
 * count on it, then make the stems in order, each with a handle derived from that node. A file or
 * xml failure in a stem goes through one path that undoes everything before throwing. The
 * remaining methods walk the stem list in that same order.
 */
#include "model/Separation.h"

#include "foundation/errors/ErrorLog.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/tree/Identifiers.h"

#include <stdexcept>

namespace model
{

namespace
{

constexpr int fileErrorCode = 0;
constexpr int xmlErrorCode = 1;
} // namespace

Separation::~Separation()
{
    reset();
}

void Separation::bind (KovraValueTree parent)
{
    if (! KovraValueTree::typeContains (parent.tree, ids::project.toString()))
        throw std::invalid_argument ("Separation : invalid parent node name");

    node = KovraValueTree::createChild (ids::separation, parent);
}

KovraValueTree Separation::stemHandle (const KovraValueTree& parent, int index) const
{
    // Works on a local handle, so adding the stem's index to the parent's prefix leaves the
    // caller's handle as it was.
    KovraValueTree onSeparation (node);
    onSeparation.prefix = parent.prefix;
    return KovraValueTree::withIndexPrefix (onSeparation, index);
}

void Separation::failWith (const std::exception& stemFailure, const text::MessageText& message, int code)
{
    // Resets before throwing, so whoever catches the exception finds no stems and no node left in
    // the tree.
    reset();
    error_handler::appendToErrorLog (juce::String::fromUTF8 (stemFailure.what()));
    throw exception::SeparationModelCreation (message, code);
}

void Separation::create (KovraValueTree parent, const juce::File& resultFolder,
                         const std::vector<Result>& results)
{
    bind (parent);
    node.setProperty (ids::trackCount, (int)results.size(), nullptr);

    try
    {
        for (size_t j = 0; j < results.size(); ++j)
        {
            // The stem joins the list before it is created, so one that throws halfway is still
            // destroyed by the reset.
            stems.push_back (std::make_unique<StemTrack>());
            stems.back()->create (stemHandle (parent, (int)j), resultFolder.getChildFile (results[j].first),
                                  results[j].second);
        }
    }
    catch (const exception::FileSystem& failure)
    {
        failWith (failure, text::MessageText ("Unable to create separation due to file error"),
                  fileErrorCode);
    }
}

bool Separation::loadFromXml (KovraValueTree parent, const juce::File& resultFolder,
                              const juce::XmlElement* algorithm)
{
    bind (parent);

    std::vector<const juce::XmlElement*> children;

    // A null element counts as no children: the track count becomes 0 and the result is false.
    if (algorithm != nullptr)
        for (auto* child : algorithm->getChildIterator())
            children.push_back (child);

    node.setProperty (ids::trackCount, (int)children.size(), nullptr);
    auto usedDefault = false;

    try
    {
        for (size_t j = 0; j < children.size(); ++j)
        {
            stems.push_back (std::make_unique<StemTrack>());
            // The load stands left of the ||, so it runs for every stem. With the operands
            // swapped, a default in stem 0 would skip loading stems 1 and 2.
            usedDefault =
                stems.back()->loadFromXml (stemHandle (parent, (int)j), children[j], resultFolder) ||
                usedDefault;
        }
    }
    catch (const exception::FileSystem& failure)
    {
        failWith (failure, text::MessageText ("Unable to create separation due to file error"),
                  fileErrorCode);
    }
    catch (const exception::XmlError& failure)
    {
        failWith (failure, text::MessageText ("Unable to create separation due to xml error"), xmlErrorCode);
    }

    return usedDefault;
}

void Separation::writeXml (juce::XmlElement& root, int separationType) const
{
    auto* algorithm = root.createNewChildElement (ids::algorithmElement);
    algorithm->setAttribute (ids::type, separationType);

    // List order becomes element order, from which loadFromXml numbers the stems again.
    for (const auto& stem : stems)
        stem->writeXml (*algorithm);
}

void Separation::reset()
{
    // Stems go first, while the node they hang under is still in place.
    stems.clear();
    KovraValueTree::removeFromParent (node);
    node = juce::ValueTree();
}

std::vector<int> Separation::getStemTypes() const
{
    std::vector<int> types;

    for (const auto& stem : stems)
        types.push_back (stem->getType());

    return types;
}

void Separation::addToSources (ProjectSources& sources) const
{
    for (const auto& stem : stems)
        stem->addToSources (sources);
}

bool Separation::isIntact() const
{
    for (const auto& stem : stems)
        if (! stem->isIntact())
            return false;

    // With no stems, the answer rests on the node alone; after a reset it is false.
    return node.isValid() && node.getParent().isValid();
}

} // namespace model
