#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/ExportSources.h"
#include "views/TrackMixerView.h"

#include <memory>

/** The main component's central place while the program has no central frame:
    the track area of the project the root's "crt_project" names, or nothing on
    the home page.

    It does what the central frame will do for its track area: it makes a new
    one whenever "crt_project" changes, owns the waveform thumbnail cache every
    track area shares, and hands on the export sources and the scrolling mode.
    The frame takes its place. Message thread only.
*/
class ShownTrackArea final : public juce::Component, public UI::KovraValueTreeListener
{
public:
    static constexpr int thumbnailsKept = 50;

    explicit ShownTrackArea (KovraValueTree rootHandle);
    ~ShownTrackArea() override;

    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void resized() override;

    /** The shown track area's stems and project name; empty on the home page. */
    ExportSources getExportSources() const;

    /** Passes a scrolling mode to the shown track area; nothing on the home page. */
    void setScrollingMode (int mode);

    UI::TrackMixerView* getTrackArea() const noexcept { return trackArea.get(); }

private:
    void showProject (int index);

    std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache;
    std::unique_ptr<UI::TrackMixerView> trackArea;
    juce::ValueTree rootTree;
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> rootListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShownTrackArea)
};
