#include "support/views/TrackAreaFixture.h"
#include "views/Waveform.h"

namespace
{
const juce::Colour vocals (0xff4dbde6);
const juce::Colour background (0xff22252d);
const juce::Colour grey (0xff454d68);

/** A waveform 400 x 100 of a 4 s tone whose first second is silent. The drawing area is (0, 5, 400, 90):
    the centre line lies at y = 50 and an amplitude a at y = 50 - 40.5 a. */
class WaveformTest : public views_test::TrackAreaFixture
{
protected:
    UI::Waveform& makeWaveform (const views_test::ToneShape& shape)
    {
        auto file = std::make_shared<juce::File> (
            views_test::writeTone (folder.getChildFile ("waveform.wav"), 4.0, shape));
        waveform = std::make_unique<UI::Waveform> (tree.rootHandle(), cache, vocals);
        waveform->setSize (400, 100);
        waveform->setSource (file);
        EXPECT_TRUE (
            test_support::pumpMessagesUntil ([&] { return waveform->getThumbnail().isFullyLoaded(); }));
        return *waveform;
    }

    static bool near (juce::Colour pixel, juce::Colour expected, int tolerance = 4)
    {
        return std::abs (pixel.getRed() - expected.getRed()) <= tolerance &&
               std::abs (pixel.getGreen() - expected.getGreen()) <= tolerance &&
               std::abs (pixel.getBlue() - expected.getBlue()) <= tolerance;
    }

    /** The row colour at an alpha over a colour, as the renderer blends it. */
    static juce::Colour over (juce::Colour below, juce::uint8 alpha)
    {
        return below.overlaidWith (vocals.withAlpha (alpha));
    }

    static int yOf (double amplitude) { return (int)std::lround (50.0 - 40.5 * amplitude); }

    std::unique_ptr<UI::Waveform> waveform;
};
} // namespace

TEST_F (WaveformTest, DrawingAreaKeepsAFivePercentMarginAboveAndBelow)
{
    UI::Waveform view (tree.rootHandle(), cache, vocals);
    view.setSize (300, 100);
    EXPECT_EQ (view.getDrawingArea(), juce::Rectangle<int> (0, 5, 300, 90));
    view.setSize (300, 150);
    EXPECT_EQ (view.getDrawingArea(), juce::Rectangle<int> (0, 7, 300, 135));
}

TEST_F (WaveformTest, StereoDrawsTheSecondChannelFainterOverTheFirstAndTheSilentQuarterEmpty)
{
    auto& view = makeWaveform ({2, 0.4f, 0.8f, true});
    const auto image = views_test::render (view);
    const auto fill = over (background, 20);

    // Silence: the inner fill only, away from the centre line.
    EXPECT_TRUE (near (image.getPixelAt (50, yOf (0.6)), fill));
    EXPECT_TRUE (near (image.getPixelAt (50, yOf (0.2)), fill));

    // Sound: channel 0 opaque inside its peak, channel 1 at alpha 100 beyond it, the fill beyond both.
    EXPECT_TRUE (near (image.getPixelAt (300, yOf (0.2)), vocals));
    EXPECT_TRUE (near (image.getPixelAt (300, yOf (0.6)), over (fill, 100)));
    EXPECT_TRUE (near (image.getPixelAt (300, yOf (-0.6)), over (fill, 100)));
    EXPECT_TRUE (near (image.getPixelAt (300, yOf (0.92)), fill));

    // The outer frame and the inner frame in the row colour.
    EXPECT_TRUE (near (image.getPixelAt (200, 0), juce::Colour (0xff3c4050), 8));
    EXPECT_TRUE (
        near (image.getPixelAt (1, 50), juce::Colour (0xff3c4050), 60)); // half covered by the rounded frame
}

TEST_F (WaveformTest, MonoDrawsOneOpaqueChannel)
{
    auto& view = makeWaveform ({1, 0.8f, 0.0f, false});
    const auto image = views_test::render (view);
    EXPECT_TRUE (near (image.getPixelAt (300, yOf (0.6)), vocals));
    EXPECT_TRUE (near (image.getPixelAt (50, yOf (0.6)), vocals));
    EXPECT_EQ (view.getThumbnail().getNumChannels(), 1);
}

TEST_F (WaveformTest, DisabledDrawsBothChannelsGreyWithoutTheInnerFrame)
{
    auto& view = makeWaveform ({2, 0.4f, 0.8f, true});
    view.setEnabled (false);
    const auto image = views_test::render (view);

    EXPECT_TRUE (near (image.getPixelAt (300, yOf (0.2)), grey));
    EXPECT_TRUE (near (image.getPixelAt (300, yOf (0.6)),
                       background.overlaidWith (grey.withAlpha ((juce::uint8)100))));
    EXPECT_TRUE (near (image.getPixelAt (300, yOf (0.92)), background, 0));
    EXPECT_TRUE (near (image.getPixelAt (200, 5), background, 0)) << "no inner frame";

    // Disabled through its parent as well.
    view.setEnabled (true);
    juce::Component parent;
    parent.addAndMakeVisible (view);
    parent.setEnabled (false);
    EXPECT_TRUE (near (views_test::render (view).getPixelAt (300, yOf (0.2)), grey));
    parent.removeChildComponent (&view);
}

TEST_F (WaveformTest, VisibleRangeSpreadsThatPartOverTheWholeWidth)
{
    auto& view = makeWaveform ({2, 0.4f, 0.8f, true});

    view.setVisibleRange (0.25, 0.5); // the second quarter: sound everywhere
    auto image = views_test::render (view);

    for (const auto x : {2, 100, 200, 397})
        EXPECT_TRUE (near (image.getPixelAt (x, yOf (0.2)), vocals)) << x;

    view.setVisibleRange (0.0, 0.5); // the silent quarter fills the left half
    image = views_test::render (view);
    EXPECT_FALSE (near (image.getPixelAt (150, yOf (0.2)), vocals));
    EXPECT_TRUE (near (image.getPixelAt (250, yOf (0.2)), vocals));

    // An empty or reversed range draws no channel and divides by nothing.
    for (const auto& [start, end] : {std::pair<double, double>{0.5, 0.5}, {0.6, 0.4}})
    {
        view.setVisibleRange (start, end);
        EXPECT_FALSE (near (views_test::render (view).getPixelAt (300, yOf (0.2)), vocals));
    }
}

TEST_F (WaveformTest, AFileTheCacheHoldsIsNotReadAgain)
{
    auto& first = makeWaveform ({2, 0.4f, 0.8f, false});
    const auto file = std::make_shared<juce::File> (folder.getChildFile ("waveform.wav"));
    ASSERT_TRUE (first.getThumbnail().isFullyLoaded());

    // The cache thread stores the thumbnail just after its last block.
    juce::AudioFormatManager formats;
    juce::AudioThumbnail probe (512, formats, *cache);
    ASSERT_TRUE (test_support::pumpMessagesUntil (
        [&] { return cache->loadThumb (probe, juce::FileInputSource (*file, false).hashCode()); }));

    // The file is gone; a new waveform of the same path still draws it from the cache at once.
    file->deleteFile();
    UI::Waveform second (tree.rootHandle(), cache, vocals);
    second.setSize (400, 100);
    second.setSource (file);
    EXPECT_TRUE (second.getThumbnail().isFullyLoaded());
    EXPECT_NEAR (second.getThumbnail().getTotalLength(), 4.0, 0.01);
}

TEST_F (WaveformTest, ZoomedFarInItDrawsFromTheThumbnailAloneAndRedrawsOnChange)
{
    auto& view = makeWaveform ({2, 0.4f, 0.8f, true});
    folder.getChildFile ("waveform.wav").deleteFile();

    // Far less than one thumbnail sample per pixel: the levels still come from the thumbnail.
    view.setVisibleRange (0.5, 0.5005);
    auto image = views_test::render (view);
    EXPECT_TRUE (near (image.getPixelAt (200, yOf (0.2)), vocals));

    // The kept drawing follows every change.
    view.setVisibleRange (0.1, 0.2);
    image = views_test::render (view);
    EXPECT_FALSE (near (image.getPixelAt (200, yOf (0.2)), vocals));
    view.setSize (200, 100);
    EXPECT_EQ (views_test::render (view).getWidth(), 200);
}

TEST_F (WaveformTest, ARangeMovedByWholeColumnsDrawsWhatAFreshDrawingShows)
{
    auto& view = makeWaveform ({2, 0.4f, 0.8f, false, true});
    view.setVisibleRange (0.25, 0.5);
    const auto before = views_test::render (view);

    UI::Waveform fresh (tree.rootHandle(), cache, vocals);
    fresh.setSize (400, 100);
    fresh.setSource (std::make_shared<juce::File> (folder.getChildFile ("waveform.wav")));
    ASSERT_TRUE (fresh.getThumbnail().isFullyLoaded());

    const auto sameImage = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return testing::AssertionFailure() << "differs at " << x << ", " << y;

        return testing::AssertionSuccess();
    };

    // Forwards by a hundred columns, then back: the kept columns move, the rest is drawn anew.
    for (const auto& [start, end] :
         {std::pair<double, double>{0.3125, 0.5625}, {0.25, 0.5}, {0.2578125, 0.5078125}})
    {
        view.setVisibleRange (start, end);
        fresh.setVisibleRange (start, end);
        EXPECT_TRUE (sameImage (views_test::render (view), views_test::render (fresh))) << start;
    }

    view.setVisibleRange (0.25, 0.5);
    EXPECT_TRUE (sameImage (views_test::render (view), before));
}
