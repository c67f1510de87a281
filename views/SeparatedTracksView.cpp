/*
 * Stacks one row per stem of a separation and decides which stems are active. The constructor
 * creates the rows from the node's track count, then the flex layout that points at them. Solo and
 * Mute changes arrive in propertyChanged, the original track's switch in setOriginalActivated;
 * both lead to updateStemActivation, which reads the rows' Solo and Mute and hands each row its
 * result.
 */
#include "views/SeparatedTracksView.h"

#include "foundation/tree/Identifiers.h"
#include "ui/Palette.h"
#include "views/StemActivation.h"
#include "views/ViewConstants.h"

namespace UI
{

namespace
{
/** The De-bleed keys of the first rows, in row order; later rows have none. */
constexpr char debleedKeys[] = {'x', 'c', 'v', 'b'};

juce::Colour stemColour (int type)
{
    // The last colour serves every type without one of its own, negative ones included.
    const auto other = (int)std::size (palette::stemColours) - 1;
    return juce::Colour (palette::stemColours[juce::isPositiveAndBelow (type, other) ? type : other]);
}

juce::KeyPress debleedKey (int rowIndex)
{
    if (! juce::isPositiveAndBelow (rowIndex, (int)std::size (debleedKeys)))
        return {};

    const auto key = debleedKeys[rowIndex];
    return juce::KeyPress (key, juce::ModifierKeys(), (juce::juce_wchar)key);
}
} // namespace

SeparatedTracksView::SeparatedTracksView (KovraValueTree separationHandle,
                                          std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache,
                                          bool isOriginalActivated)
    : KovraValueTreeListener (separationHandle), cache (std::move (thumbnailCache)),
      originalActivated (isOriginalActivated)
{
    JUCE_ASSERT_MESSAGE_THREAD

    attachTo (separationHandle);
    // The layout items refer to the rows' components, so the rows have to exist by now; their
    // width is set again in resized.
    buildLayout();
}

SeparatedTracksView::~SeparatedTracksView()
{
    layout.items.clear();
}

void SeparatedTracksView::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    separationListener.attach (KovraValueTree::getChild (handle, ids::separation));

    const auto count = KovraValueTree::getInt (separationNode(), ids::trackCount);

    for (int i = 0; i < count; ++i)
        addRow (handle, i);
}

void SeparatedTracksView::addRow (const KovraValueTree& separationHandle, int index)
{
    const auto stemHandle = KovraValueTree::withIndexPrefix (separationHandle, index);
    const auto type =
        KovraValueTree::getInt (KovraValueTree::getChild (stemHandle, ids::stemTrack), ids::type);

    rows.push_back (std::make_unique<StemTrackView> (stemHandle, cache, stemColour (type),
                                                     view_constants::controlPanelWidth, juce::String(),
                                                     debleedKey (index)));
    addAndMakeVisible (*rows.back());
    // A Solo on a later stem changes the result of earlier rows, so the rule runs again with each
    // row added; the last run sees them all.
    updateStemActivation();
}

void SeparatedTracksView::buildLayout()
{
    layout.flexDirection = juce::FlexBox::Direction::column;
    layout.flexWrap = juce::FlexBox::Wrap::noWrap;
    layout.alignContent = juce::FlexBox::AlignContent::flexStart;
    layout.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // Rows never grow but shrink equally: four slots take 600 px, so at a height of 400 each gets
    // 100, and below 240 they stay at 60 and run past the bottom.
    const auto slot = [this] (juce::FlexItem item)
    {
        return item.withWidth ((float)getWidth())
            .withHeight ((float)rowHeight)
            .withMinHeight ((float)minimumRowHeight)
            .withMaxHeight ((float)rowHeight)
            .withFlex (0.0f, 1.0f);
    };

    for (auto& row : rows)
        layout.items.add (slot (juce::FlexItem (*row)));

    // A separation of fewer stems keeps the row height of a four-stem one.
    while (layout.items.size() < rowSlots)
        layout.items.add (slot (juce::FlexItem()));

    layoutWidth = getWidth();
}

void SeparatedTracksView::resized()
{
    // Only the width is fixed in the items; a new height is shared out by performLayout.
    if (getWidth() != layoutWidth)
    {
        for (auto& item : layout.items)
            item.width = (float)getWidth();

        layoutWidth = getWidth();
    }

    layout.performLayout (getLocalBounds());
}

// The results written to "activated" raise changes too, which match neither branch, so the rule
// does not set itself off again.
void SeparatedTracksView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (property == ids::mute)
    {
        updateStemActivation();
    }
    else if (property == ids::solo)
    {
        // Only a Solo turned on clears the others. The modifier keys are read at the moment of the
        // change, whoever wrote it.
        if (KovraValueTree::getBool (changed, ids::solo) &&
            StemActivation::soloIsExclusive (juce::ModifierKeys::currentModifiers))
        {
            // Each cleared Solo comes back here as a change of its own, which only runs the rule.
            for (auto& row : rows)
                if (! KovraValueTree::isSameType (row->getTrackNode(), changed))
                    row->clearSolo();
        }

        updateStemActivation();
    }
}

bool SeparatedTracksView::isAnyStemSoloed() const
{
    return std::any_of (rows.begin(), rows.end(),
                        [] (const auto& row)
                        { return StemActivation::countsAsSoloed (row->isMuted(), row->isSoloed()); });
}

bool SeparatedTracksView::isStemAudible (const StemTrackView& row, bool anySoloed)
{
    return StemActivation::isAudible (row.isMuted(), row.isSoloed(), anySoloed);
}

bool SeparatedTracksView::isStemActive (const StemTrackView& row, bool anySoloed) const
{
    return StemActivation::isActive (originalActivated, row.isMuted(), row.isSoloed(), anySoloed);
}

void SeparatedTracksView::updateStemActivation()
{
    // Taken once before the loop, so every row is judged against the same answer.
    const auto anySoloed = isAnyStemSoloed();

    for (auto& row : rows)
        row->setActivated (isStemActive (*row, anySoloed), true);
}

void SeparatedTracksView::setOriginalActivated (bool activated)
{
    if (activated == originalActivated)
        return;

    originalActivated = activated;
    updateStemActivation();
}

std::vector<SeparatedTracksView::StemState> SeparatedTracksView::getStemStates() const
{
    // These states rest on isStemAudible, so the original track's activation does not alter them.
    const auto anySoloed = isAnyStemSoloed();
    std::vector<StemState> states;

    for (const auto& row : rows)
        states.push_back ({isStemAudible (*row, anySoloed), row->getTrackName()});

    return states;
}

void SeparatedTracksView::setVisibleRange (double start, double end)
{
    for (auto& row : rows)
        row->setVisibleRange (start, end);
}

int SeparatedTracksView::getRowsBottom() const
{
    // A separation without stems shows no row; the strip then ends where this view begins.
    const auto top = getBoundsInParent().getY();
    // Row bounds are relative to this view, so its own top is added: a top of 40 and two rows of
    // 100 give 240. The result holds only after a layout.
    return rows.empty() ? top : top + rows.back()->getBoundsInParent().getBottom();
}

} // namespace UI
