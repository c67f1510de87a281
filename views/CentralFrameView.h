#pragma once

#include "foundation/commands/CommandManagerTarget.h"
#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/ExportSources.h"
#include "ui/Palette.h"
#include "views/WebBrowserComponent.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include "views/TrackMixerView.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace UI
{

/** The large middle area of the main window: the home page, or the track area of the shown project.

    It follows the root's "crt_project": -1 shows the home page (the import
    prompt on the left, the maker's page in a web view on the right, and over
    the web view a "Welcome to" line, the animated logo and a status line
    until the page has loaded or failed); any other value shows that
    project's track area over the whole frame, made anew on every change.
    Audio files dropped anywhere on the frame are listed in the root's
    "path_to_open" for the model to import, and a click on the left column
    asks for an import. It owns the command "Refresh Home Page" and the
    waveform thumbnail cache that every track area it makes shares.

    Message thread only.
*/
class CentralFrameView : public juce::Component,
                         public KovraValueTreeListener,
                         public command_manager::CommandManagerTarget,
                         public juce::FileDragAndDropTarget,
                         public juce::Timer
{
public:
    static constexpr juce::uint32 webViewBackground = palette::webViewBackground;
    static constexpr juce::uint32 overlayTextColour = palette::overlayText;
    static constexpr juce::uint32 importTextColour = palette::outline;
    static constexpr int animationPeriodMs = 25;
    static constexpr int thumbnailCacheSize = 50;

    /** The logo frame that stays after a failed load. */
    static constexpr int failureFrame = 58;

    /** Builds the frame on the root handle and starts loading the home page. */
    explicit CentralFrameView (KovraValueTree rootHandle);
    ~CentralFrameView() override;

    /** The shown track area's stems and project name; empty on the home page. */
    ExportSources getExportSources() const;

    /** Hands a scrolling mode to the shown track area. */
    void setScrollingMode (TrackMixerView::ScrollingMode mode);

    /** Loads the selected home page address into the web view. */
    void refreshHomePage();

    /** Keeps the web view off the window while something must be seen over it (the separation menu):
        a native view covers whatever is drawn over it. */
    void setWebViewCovered (bool covered);

    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;
    void timerCallback() override;

    custom::WebBrowserComponent& getWebBrowser() noexcept { return *webBrowser; }
    juce::Label& getImportLabel() noexcept { return *importLabel; }
    juce::Label& getWelcomeLabel() noexcept { return *welcomeLabel; }
    juce::Label& getStatusLabel() noexcept { return *statusLabel; }
    juce::ImageComponent& getLogoImage() noexcept { return *logoImage; }
    const std::vector<juce::Image>& getLogoFrames() const noexcept { return logoFrames; }
    TrackMixerView* getTrackMixerView() const noexcept { return trackMixerView.get(); }
    const std::shared_ptr<juce::AudioThumbnailCache>& getThumbnailCache() const noexcept
    {
        return thumbnailCache;
    }

private:
    juce::ValueTree rootTree() const { return rootListener.getNode(); }

    /** The track area of the project under the handle (the root with the project's index prefix). */
    std::unique_ptr<TrackMixerView> makeTrackMixerView (KovraValueTree projectHandle);

    void createOverlay();
    void layOutOverlay (juce::Rectangle<int> area);
    void layOutImportLabel();
    void showCurrentProject();
    void startLoadingAnimation();
    void finishLoadingAnimation (bool loaded);
    void showLogoFrame (int index);

    std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache;
    std::unique_ptr<TrackMixerView> trackMixerView;
    std::unique_ptr<custom::WebBrowserComponent> webBrowser;
    std::unique_ptr<juce::Label> importLabel;
    std::unique_ptr<juce::Label> welcomeLabel;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::ImageComponent> logoImage;
    std::vector<juce::Image> logoFrames;
    int frameCounter = 0;
    bool webViewCovered = false;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> rootListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CentralFrameView)
};

} // namespace UI
