#pragma once

#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "model/OriginalTrack.h"
#include "model/StemTrack.h"
#include "support/ModelTreeFixture.h"
#include "support/TestEnvironment.h"
#include "views/TrackMixerView.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace views_test
{

/** How a test file sounds: a tone of the given peak per channel, or silence in the first quarter. */
struct ToneShape
{
    int channels = 2;
    float channel0Peak = 0.8f;
    float channel1Peak = 0.4f;
    bool silentFirstQuarter = false;
    bool rising = false; // the level grows from nothing to the peak over the file
};

/** Writes a 16-bit WAV tone at 8 kHz. */
juce::File writeTone (const juce::File& file, double seconds, const ToneShape& shape = {});

/** Draws the component and its children into an image as the screen would show them. */
juce::Image render (juce::Component& component);

/** A mouse event at a point of the component; a drag carries the point where the button went down. */
juce::MouseEvent
mouseAt (juce::Component& component, juce::Point<float> position, juce::Point<float> pressedAt, bool dragged,
         juce::ModifierKeys modifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));

/** Project 0 of a model tree as the track area finds it: the original track and its separations, each
    track node pointing at a track object whose file is a short tone, and the transport's length set.
    The settings file is set up as at start-up. */
class TrackAreaFixture : public ::testing::Test
{
protected:
    static constexpr double trackLength = 8.0;

    TrackAreaFixture();

    /** Adds a finished separation of the type to project 0, one stem per stem type, with their files. */
    juce::ValueTree addSeparation (int separationType, const juce::Array<int>& stemTypes);

    /** Shows a separation, as a select click does. */
    void select (int separationType);

    juce::ValueTree originalNode() const;
    juce::ValueTree stemNode (int separationType, int index) const;
    KovraValueTree projectHandle() const { return KovraValueTree::withIndexPrefix (tree.rootHandle(), 0); }

    /** A track area of project 0 at that size. */
    std::unique_ptr<UI::TrackMixerView> makeArea (int width = 1100, int height = 640);

    /** Writes the playhead's time as the transport player does. */
    void playAt (double seconds) { transport.setProperty (ids::currentTime, seconds, nullptr); }

    settings::SharedSettings settingsHolder;
    juce::File folder;
    test_support::ModelTreeFixture tree;
    juce::ValueTree transport = tree.transportNode();
    std::shared_ptr<juce::AudioThumbnailCache> cache = std::make_shared<juce::AudioThumbnailCache> (50);
    model::OriginalTrack original;
    std::vector<std::unique_ptr<model::StemTrack>> stems;
};

} // namespace views_test
