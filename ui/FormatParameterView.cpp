/*
 * Holds what the option panels share: it makes their labels and combo boxes, stores each choice
 * and reports it with a change message. Item ids carry the choice: the rate or depth itself, or
 * for quality a position in qualityIndices counted from 1, while 0 means nothing is selected. A
 * derived constructor makes its rows first and then sets the panel height. Each resize refills the
 * boxes through the derived class before laying them out.
 */
#include "ui/FormatParameterView.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "ui/FlexLayout.h"
#include "ui/Palette.h"

namespace UI
{

namespace
{
constexpr float labelFontHeight = 14.0f;

bool isListed (const std::vector<int>& values, int value)
{
    return std::find (values.begin(), values.end(), value) != values.end();
}

juce::String sampleRateText (int rate)
{
    // Six significant digits at most: 44.1, 48, 192.
    return juce::String::formatted ("%g", (double)((float)rate / 1000.0f)) + " kHz";
}
} // namespace

// An upper limit, not a promise: a box offers a rate only if the format has it too, and a format's
// 22050 would be left out because it is not listed here.
const std::vector<int> FormatParameterView::acceptedSampleRates{8000,  16000, 32000, 44100,
                                                                48000, 88200, 96000, 192000};
const std::vector<int> FormatParameterView::commonSampleRates{44100, 48000};

// The given rate and depth stay in force until a box reports another choice, even if the format
// does not offer them; isValid tells whether the boxes really show a selection.
FormatParameterView::FormatParameterView (double initialSampleRate, int initialBitDepth)
    : sampleRate (initialSampleRate), bitDepth (initialBitDepth)
{
}

FormatParameterView::~FormatParameterView() = default;

std::unique_ptr<juce::Label> FormatParameterView::makeRowLabel (const juce::String& title)
{
    auto label = std::make_unique<juce::Label>();
    auto font = getApplicationFont();
    font.setHeight (labelFontHeight);
    label->setFont (font);
    label->setText (juce::translate (title), juce::dontSendNotification);
    addAndMakeVisible (*label);
    // The caller owns the label and this list only points to it, so the label must live as long as
    // the column can be measured.
    rowLabels.push_back (label.get());
    return label;
}

// All rows share one width so that their boxes line up: labels needing 72, 95 and 60 give 95, and
// short ones leave the nominal 80.
float FormatParameterView::labelColumnWidth() const
{
    auto width = nominalLabelWidth;

    for (const auto* label : rowLabels)
        width = widthToShow (*label, width);

    return width;
}

void FormatParameterView::addBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (palette::background));
    addAndMakeVisible (box);
}

std::unique_ptr<juce::ComboBox> FormatParameterView::makeSampleRateBox (juce::AudioFormat& format,
                                                                        const std::vector<int>& accepted)
{
    auto box = std::make_unique<juce::ComboBox>();

    for (auto rate : format.getPossibleSampleRates())
        if (isListed (accepted, rate))
            box->addItem (sampleRateText (rate), rate);

    // The notification arrives later, from the message loop, and so reaches the onChange set
    // below: the preselection is reported as well. A rate that is not in the box leaves it without
    // a selection.
    box->setSelectedId ((int)sampleRate, juce::sendNotificationAsync);
    addBox (*box);

    box->onChange = [this, comboBox = box.get()]
    {
        // An id of 0 must not overwrite the stored rate.
        if (const auto id = comboBox->getSelectedId(); id != 0)
        {
            sampleRate = (double)id;
            sendChangeMessage();
        }
    };

    return box;
}

std::unique_ptr<juce::ComboBox> FormatParameterView::makeBitDepthBox (juce::AudioFormat& format)
{
    auto box = std::make_unique<juce::ComboBox>();

    for (auto depth : format.getPossibleBitDepths())
        box->addItem (juce::String (depth) + "-bits", depth);

    box->setSelectedId (bitDepth, juce::sendNotificationAsync);
    addBox (*box);

    box->onChange = [this, comboBox = box.get()]
    {
        if (const auto id = comboBox->getSelectedId(); id != 0)
        {
            bitDepth = id;
            sendChangeMessage();
        }
    };

    return box;
}

// Keeps some entries of the format's list while remembering their places in the full list. If the
// entries at 0, 5 and 8 are kept, qualityIndices becomes {0, 5, 8} with ids 1, 2 and 3, and
// choosing id 3 sets qualityOptionIndex to 8.
std::unique_ptr<juce::ComboBox> FormatParameterView::makeQualityBox (juce::AudioFormat& format,
                                                                     const QualityRow& row)
{
    auto box = std::make_unique<juce::ComboBox>();
    auto preselectedId = 0;
    auto position = 0;

    for (const auto& entry : format.getQualityOptions())
    {
        // Entries are compared by their exact, untranslated text; a kept entry the format does not
        // have is simply not offered.
        if (std::find (row.keptEntries.begin(), row.keptEntries.end(), entry) != row.keptEntries.end())
        {
            qualityIndices.push_back (position);
            const auto id = (int)qualityIndices.size();
            box->addItem (row.itemText (entry), id);

            if (entry == row.preselectedEntry)
            {
                qualityOptionIndex = position;
                preselectedId = id;
            }
        }

        // Skipped entries count too, since the position refers to the format's whole list.
        ++position;
    }

    box->setSelectedId (preselectedId, juce::sendNotificationAsync);
    addBox (*box);

    box->onChange = [this, comboBox = box.get()]
    {
        const auto id = comboBox->getSelectedId();

        if (id != 0 && id <= (int)qualityIndices.size())
        {
            qualityOptionIndex = qualityIndices[(size_t)(id - 1)];
            sendChangeMessage();
        }
    };

    return box;
}

void FormatParameterView::fillPairBox (juce::FlexBox& box, juce::Label& label, float labelWidth,
                                       juce::ComboBox& comboBox, float boxWidth, float spacerWidth)
{
    setUpBox (box, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::center,
              juce::FlexBox::JustifyContent::spaceAround);
    // Set after setUpBox, which leaves alignItems as it was.
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.items.add (fixedItem (label, labelWidth, rowHeight));
    box.items.add (fixedItem (comboBox, boxWidth, rowHeight));

    if (spacerWidth > 0.0f)
        box.items.add (fixedItem (spacerWidth, rowHeight));
}

void FormatParameterView::fillTwoLineBox (juce::FlexBox& box, juce::FlexBox::AlignContent content,
                                          juce::FlexBox& firstLine, float firstWidth,
                                          juce::FlexBox& secondLine, float secondWidth)
{
    // The lines and the gap take 20 + 10 + 20 = 50, which fits the two-row height of 60.
    setUpBox (box, juce::FlexBox::Direction::column, content, juce::FlexBox::JustifyContent::center);
    box.items.add (fixedItem (firstLine, firstWidth, rowHeight));
    box.items.add (fixedItem (firstWidth, lineGap));
    box.items.add (
        fixedItem (secondLine, secondWidth, rowHeight).withAlignSelf (juce::FlexItem::AlignSelf::flexStart));
}

// A changed size runs resized, which calls the derived class's layout methods, so call this only
// once the panel's children exist.
void FormatParameterView::setPanelHeight (int height)
{
    panelHeight = height;
    setSize (getWidth(), height);
}

void FormatParameterView::resized()
{
    // Refilled first, because the items hold fixed widths that a changed text would outdate.
    rebuildLayout();
    getOuterBox().performLayout (getLocalBounds().toFloat());
}

} // namespace UI
