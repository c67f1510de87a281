/*
 * Builds a one-project model tree whose track nodes point at track objects with real WAV files on
 * disk, so that a track mixer view can be made and drawn on its own. The constructor prepares
 * settings, project 0, the original track and the transport; a test then adds separations, selects
 * one and asks for an area. The tree is given the addresses of objects the fixture owns, so views
 * made from it must not outlive the fixture.
 */
#include "support/views/TrackAreaFixture.h"

namespace views_test
{

namespace
{
constexpr double fileRate = 8000.0;
} // namespace

juce::File writeTone (const juce::File& file, double seconds, const ToneShape& shape)
{
    // The output stream does not create missing folders, and it opens an existing file at its end,
    // so an old file would be appended to rather than replaced.
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::WavAudioFormat wav;
    // The writer takes over the released stream. It is destroyed on return, which completes the
    // WAV header before the caller uses the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        file.createOutputStream().release(), fileRate, (unsigned int)shape.channels, 16, {}, 0));
    // A fraction of a sample is cut off; 8 seconds give 64000 samples per channel.
    const auto length = (int)(seconds * fileRate);
    juce::AudioBuffer<float> tone (shape.channels, length);

    for (int i = 0; i < length; ++i)
    {
        // For 64000 samples the silence covers 0 to 15999. The rise still counts from the start of
        // the file, so with both flags the tone begins at a quarter of its level.
        const auto silent = shape.silentFirstQuarter && i < length / 4;
        const auto level = shape.rising ? (float)i / (float)length : 1.0f;
        const auto wave = silent ? 0.0f : level * std::sin ((float)i * 0.3f);

        for (int channel = 0; channel < shape.channels; ++channel)
            tone.setSample (channel, i, wave * (channel == 0 ? shape.channel0Peak : shape.channel1Peak));
    }

    writer->writeFromAudioSampleBuffer (tone, 0, length);
    return file;
}

juce::Image render (juce::Component& component)
{
    // An image needs at least one pixel each way, even when the component has no size yet.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()),
                       juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// The component is both the event's target and its origin, so both points are in its own
// coordinates. Press and event share one time, and the click count is 1.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                          juce::Point<float> pressedAt, bool dragged, juce::ModifierKeys modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &component, &component, now, pressedAt, now, 1, dragged);
}

// Only an unused folder name is picked here; writeTone creates the folder with the first file.
TrackAreaFixture::TrackAreaFixture()
    : folder (test_support::getTemporaryHome().getNonexistentChildFile ("tracks", {}, false))
{
    settings::setUpStorage (*settingsHolder);

    auto project = tree.addProject (0, "Demo Song");
    tree.setProjects ({0});
    tree.root.setProperty (ids::crtProject, 0, nullptr);

    auto originalTrack = originalNode();
    originalTrack.setProperty (ids::activated, false, nullptr);
    original.file = std::make_shared<juce::File> (writeTone (folder.getChildFile ("song.wav"), trackLength));
    KovraValueTree::setPointer (originalTrack, ids::file, &original);

    transport.setProperty (ids::endTime, trackLength, nullptr);
    transport.setProperty (ids::loaded, true, nullptr);
}

juce::ValueTree TrackAreaFixture::addSeparation (int separationType, const juce::Array<int>& stemTypes)
{
    auto separation = tree.addSeparation (0, separationType, stemTypes);

    for (int i = 0; i < stemTypes.size(); ++i)
    {
        // Each stem is held by pointer, so the address stored in its node stays valid when the
        // vector grows.
        auto& stem = *stems.emplace_back (std::make_unique<model::StemTrack>());
        const auto name = juce::String (separationType) + "_" + juce::String (i) + ".wav";
        stem.file = std::make_shared<juce::File> (writeTone (folder.getChildFile (name), trackLength));
        KovraValueTree::setPointer (stemNode (separationType, i), ids::file, &stem);
    }

    return separation;
}

void TrackAreaFixture::select (int separationType)
{
    tree.projectNode (0).setProperty (ids::selectedSeparation, juce::String (separationType), nullptr);
}

juce::ValueTree TrackAreaFixture::originalNode() const
{
    return KovraValueTree::getChild (projectHandle(), ids::originalTrack);
}

juce::ValueTree TrackAreaFixture::stemNode (int separationType, int index) const
{
    const auto separationHandle = KovraValueTree::withIndexPrefix (projectHandle(), separationType);
    return KovraValueTree::getChild (KovraValueTree::withIndexPrefix (separationHandle, index),
                                     ids::stemTrack);
}

std::unique_ptr<UI::TrackMixerView> TrackAreaFixture::makeArea (int width, int height)
{
    // Areas made in one test share the thumbnail cache.
    auto area = std::make_unique<UI::TrackMixerView> (projectHandle(), cache);
    area->setSize (width, height);
    return area;
}

} // namespace views_test
