/*
 * Checks the format parameter panels from the outside: which entries and heights they offer, what
 * they report for given start values, and how a selection changes that report. makePanel turns a
 * number from 0 to 5 into a concrete panel, and the tables in the tests use the same numbers.
 * Combo boxes are found by type and addressed by position, so the order in which a panel adds its
 * children is part of what is checked. Selections and change messages travel through the message
 * loop, so a test pumps it before it reads the state a handler sets.
 */
#include "foundation/settings/SettingsStorage.h"
#include "support/TestEnvironment.h"
#include "ui/FormatParameterViewAiff.h"
#include "ui/FormatParameterViewFlac.h"
#include "ui/FormatParameterViewMP3.h"
#include "ui/FormatParameterViewNIStem.h"
#include "ui/FormatParameterViewOgg.h"
#include "ui/FormatParameterViewWav.h"

#include <gtest/gtest.h>

namespace
{

// The MP3 and Ogg panels take no bit depth, so bitDepth is dropped for 3 and 4. Numbers other than
// 0 to 4 give the NIStem panel.
std::unique_ptr<UI::FormatParameterView> makePanel (int formatIndex, double sampleRate, int bitDepth)
{
    switch (formatIndex)
    {
        case 0:
            return std::make_unique<UI::FormatParameterViewWav> (sampleRate, bitDepth);
        case 1:
            return std::make_unique<UI::FormatParameterViewAiff> (sampleRate, bitDepth);
        case 2:
            return std::make_unique<UI::FormatParameterViewFlac> (sampleRate, bitDepth);
        case 3:
            return std::make_unique<UI::FormatParameterViewMP3> (sampleRate);
        case 4:
            return std::make_unique<UI::FormatParameterViewOgg> (sampleRate);
        default:
            return std::make_unique<UI::FormatParameterViewNIStem> (sampleRate, bitDepth);
    }
}

// Looks at direct children only and keeps their order in the parent. The parent still owns them,
// so the pointers must not outlive it.
template <typename ChildType>
std::vector<ChildType*> childrenOf (juce::Component& parent)
{
    std::vector<ChildType*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ChildType*> (child))
            found.push_back (typed);
    return found;
}

// Joins text and id, as in "44.1 kHz=44100", so an entry with the right text but the wrong id
// fails too.
juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return texts;
}

// Counts callbacks, not changes: a ChangeBroadcaster merges messages that are still pending, so
// the tests only compare the count with a lower bound.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class FormatParameterViewTest : public ::testing::Test
{
protected:
    void SetUp() override { settings::setUpStorage (*holder); }

    static void settle() { test_support::pumpMessagesFor (30); }

    settings::SharedSettings holder;
};

// Written in the form itemTexts gives once joined with commas, so the order of the entries counts
// as well.
const juce::String allRates = "8 kHz=8000,16 kHz=16000,32 kHz=32000,44.1 kHz=44100,48 kHz=48000,"
                              "88.2 kHz=88200,96 kHz=96000,192 kHz=192000";

TEST_F (FormatParameterViewTest, EachFormatOffersItsOptions)
{
    struct Case
    {
        int formatIndex;
        juce::String labels, rates, secondRow, thirdRow;
        int height;
    };

    const Case cases[] = {
        {0, "Sample rate :,Bit depth :", allRates, "8-bits=8,16-bits=16,24-bits=24,32-bits=32", "", 30},
        {1, "Sample rate :,Bit depth :",
         "32 kHz=32000,44.1 kHz=44100,48 kHz=48000,88.2 kHz=88200,96 kHz=96000,192 kHz=192000",
         "8-bits=8,16-bits=16,24-bits=24", "", 30},
        {2, "Sample rate :,Bit depth :,Quality :", allRates, "16-bits=16,24-bits=24",
         "0 (Fastest)=1,5 (Default)=2,8 (Highest quality)=3", 60},
        {3, "Sample rate :,Bitrate :", "44.1 kHz=44100,48 kHz=48000",
         "128 kbps CBR=1,192 kbps CBR=2,256 kbps CBR=3,320 kbps CBR=4", "", 60},
        {4, "Sample rate :,Bitrate :", allRates, "128 kbps=1,192 kbps=2,256 kbps=3,320 kbps=4", "", 60},
        {5, "Sample rate :,Bit depth :", "44.1 kHz=44100,48 kHz=48000",
         "8-bits=8,16-bits=16,24-bits=24,32-bits=32", "", 30},
    };

    for (const auto& c : cases)
    {
        // The height is read before anything calls setSize, so it is the one the panel gave
        // itself.
        auto panel = makePanel (c.formatIndex, 44100.0, 16);
        EXPECT_EQ (panel->getHeight(), c.height) << c.formatIndex;

        juce::StringArray labels;
        for (auto* label : childrenOf<juce::Label> (*panel))
            labels.add (label->getText());
        EXPECT_EQ (labels.joinIntoString (","), c.labels) << c.formatIndex;

        const auto boxes = childrenOf<juce::ComboBox> (*panel);
        // Each label belongs to one box. This has to stop the test on failure, because the next
        // lines index into boxes.
        ASSERT_EQ (boxes.size(), (size_t)labels.size()) << c.formatIndex;
        EXPECT_EQ (itemTexts (*boxes[0]).joinIntoString (","), c.rates) << c.formatIndex;
        EXPECT_EQ (itemTexts (*boxes[1]).joinIntoString (","), c.secondRow) << c.formatIndex;

        // Only the FLAC row has a third box; the empty thirdRow of the others is not compared.
        if (boxes.size() > 2)
        {
            EXPECT_EQ (itemTexts (*boxes[2]).joinIntoString (","), c.thirdRow) << c.formatIndex;
        }

        for (auto* box : boxes)
            EXPECT_EQ (box->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff22252d));
    }
}

TEST_F (FormatParameterViewTest, StartValuesAndPreselection)
{
    struct Case
    {
        const char* what;
        int formatIndex;
        double sampleRate;
        int bitDepth;
        bool valid;
        double expectedRate;
        int expectedDepth, expectedQuality;
    };

    // A start value that is not offered is still reported, but makes the panel invalid. Rates are
    // matched by their whole part: 44100.7 becomes 44100 and is valid, while 44099.9 would give
    // 44099, has no entry and stays as it was. Rounding would have accepted both.
    const Case cases[] = {
        {"wav 44.1/24", 0, 44100.0, 24, true, 44100.0, 24, 1},
        {"wav rate not offered", 0, 22050.0, 24, false, 22050.0, 24, 1},
        {"mp3 rate not offered", 3, 32000.0, 24, false, 32000.0, 16, 23},
        {"aiff rate not offered", 1, 8000.0, 16, false, 8000.0, 16, 1},
        {"flac depth not offered", 2, 44100.0, 8, false, 44100.0, 8, 5},
        {"aiff depth not offered", 1, 44100.0, 32, false, 44100.0, 32, 1},
        {"wav depth 0", 0, 44100.0, 0, false, 44100.0, 0, 1},
        {"fraction dropped", 0, 44100.7, 16, true, 44100.0, 16, 1},
        {"just below a rate", 0, 44099.9, 16, false, 44099.9, 16, 1},
        {"ogg ignores the depth", 4, 48000.0, 24, true, 48000.0, 32, 9},
        {"nistem 48k", 5, 48000.0, 16, true, 48000.0, 16, 1},
    };

    for (const auto& c : cases)
    {
        auto panel = makePanel (c.formatIndex, c.sampleRate, c.bitDepth);

        // For the formats with a quality or bitrate box the index has to be right as soon as the
        // constructor returns, before the message loop has run.
        if (c.formatIndex == 3 || c.formatIndex == 4 || c.formatIndex == 2)
        {
            EXPECT_EQ (panel->getQualityOptionIndex(), c.expectedQuality) << c.what << ": before any handler";
        }

        // The listener joins after construction and still has to hear of a valid preselection, so
        // that message must be sent later, not from within the constructor. For an invalid row the
        // lower bound is 0: a message is allowed but not required.
        ChangeCounter counter;
        panel->addChangeListener (&counter);
        settle();

        EXPECT_EQ (panel->isValid(), c.valid) << c.what;
        EXPECT_DOUBLE_EQ (panel->getSampleRate(), c.expectedRate) << c.what;
        EXPECT_EQ (panel->getBitDepth(), c.expectedDepth) << c.what;
        EXPECT_EQ (panel->getQualityOptionIndex(), c.expectedQuality) << c.what;
        EXPECT_GE (counter.count, c.valid ? 1 : 0) << c.what << ": preselection announces itself";
        // The counter is declared after the panel and destroyed first, so it must leave the
        // panel's listener list here.
        panel->removeChangeListener (&counter);
    }
}

TEST_F (FormatParameterViewTest, ChoosingAnEntryStoresItAndTellsTheHost)
{
    struct Case
    {
        int formatIndex;
        size_t boxIndex;
        int itemId;
        double rate;
        int depth, quality;
    };

    // Each row changes one box and expects the other values to stay. In the first, item 2 of the
    // MP3 bitrate box gives quality index 20, so the index is not the item id; in the fourth, the
    // id 96000 is the rate itself.
    const Case cases[] = {
        {3, 1, 2, 44100.0, 16, 20}, // 192 kbps CBR
        {4, 1, 1, 44100.0, 32, 4},  // 128 kbps
        {2, 2, 3, 44100.0, 16, 8},  // 8 (Highest quality)
        {0, 0, 96000, 96000.0, 16, 1}, {0, 1, 32, 44100.0, 32, 1},
    };

    for (const auto& c : cases)
    {
        auto panel = makePanel (c.formatIndex, 44100.0, 16);
        // Lets the preselection's messages pass before the counter joins. Otherwise they could end
        // the wait below before the choice has been handled.
        settle();

        ChangeCounter counter;
        panel->addChangeListener (&counter);
        childrenOf<juce::ComboBox> (*panel)[c.boxIndex]->setSelectedId (c.itemId);
        EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return counter.count > 0; })) << c.formatIndex;

        EXPECT_DOUBLE_EQ (panel->getSampleRate(), c.rate) << c.formatIndex;
        EXPECT_EQ (panel->getBitDepth(), c.depth) << c.formatIndex;
        EXPECT_EQ (panel->getQualityOptionIndex(), c.quality) << c.formatIndex;
        panel->removeChangeListener (&counter);
    }
}

TEST_F (FormatParameterViewTest, QuickChangesEndWithTheLastChoiceAndAnEmptyBoxInvalidates)
{
    UI::FormatParameterViewWav panel (44100.0, 16);
    settle();

    ChangeCounter counter;
    panel.addChangeListener (&counter);
    auto boxes = childrenOf<juce::ComboBox> (panel);
    // No messages are pumped between the two selections, so the handler may run once or twice;
    // only the final 192000 is certain.
    boxes[0]->setSelectedId (8000);
    boxes[0]->setSelectedId (192000);
    settle();

    EXPECT_GE (counter.count, 1);
    EXPECT_DOUBLE_EQ (panel.getSampleRate(), 192000.0);

    // Id 0 is how a ComboBox expresses that nothing is selected.
    boxes[1]->setSelectedId (0);
    settle();
    EXPECT_FALSE (panel.isValid());
    EXPECT_EQ (panel.getBitDepth(), 16) << "no selection keeps the last value";
    panel.removeChangeListener (&counter);
}

TEST_F (FormatParameterViewTest, LayoutKeepsRowHeightsAtAnyWidth)
{
    for (int formatIndex = 0; formatIndex < 6; ++formatIndex)
    {
        auto panel = makePanel (formatIndex, 44100.0, 16);

        for (auto width : {405, 600, 200})
        {
            // Only the width changes; setSize lays the children out at once, so no pumping is
            // needed.
            panel->setSize (width, panel->getHeight());

            for (auto* child : panel->getChildren())
            {
                EXPECT_EQ (child->getHeight(), 20) << formatIndex << " at " << width;
                EXPECT_GT (child->getWidth(), 0) << formatIndex << " at " << width;
            }
        }
    }
}

} // namespace
