#pragma once

#include "app/updater/DownloadUpdateThread.h"
#include "app/updater/VersionInfo.h"
#include "ui/LookAndFeelProgressBar.h"
#include "ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace UI
{

/** The content of the "Update checker" dialog: offers the newer version, downloads its
    installer into a file the user chooses, then reveals it and offers to quit.

    States: 0 the update is available, 1 downloading (the chooser first), 2 downloaded.
    A download that fails returns to the offer and says why. Message thread only.
*/
class UpdaterView : public juce::Component, private juce::Timer
{
public:
    enum State
    {
        available = 0,
        downloading = 1,
        downloaded = 2
    };

    UpdaterView (const juce::URL& feedUrl, const updater::VersionInfo& offered);
    ~UpdaterView() override;

    void updateClicked();
    void cancelClicked();

    /** Applies the texts and visibility of the current state. */
    void updateContent();

    void setState (int newState);
    State getState() const noexcept { return static_cast<State> (state); }

    /** The save chooser's answer: an empty file means the user cancelled it. */
    void chooserClosed (const juce::File& chosen);

    bool isDownloadRunning() const noexcept { return downloadThread != nullptr; }

    /** The installer's name proposed to the user: the last segment of the address's path, made a
        legal file name, never empty, "." or "..", and never hidden (a leading "." gets a prefix). */
    static juce::String proposeFileName (const juce::URL& installerUrl);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getInfoLabel() noexcept { return infoLabel; }
    juce::Label& getToggleLabel() noexcept { return toggleLabel; }
    juce::ToggleButton& getToggle() noexcept { return toggle; }
    juce::TextButton& getUpdateButton() noexcept { return updateButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    double getProgress() const noexcept { return progress; }
    const juce::File& getTargetFile() const noexcept { return targetFile; }
    juce::FileChooser* getChooser() const noexcept { return chooser.get(); }
    updater::DownloadUpdateThread* getDownloadThread() const noexcept { return downloadThread.get(); }

    /** How often the download's progress is read. */
    static constexpr int progressIntervalMs = 1000;

    static constexpr int defaultWidth = 450;
    static constexpr int defaultHeight = 200;

private:
    void timerCallback() override;
    void startDownload();
    void stopDownload();
    void downloadFailed (updater::DownloadUpdateThread::Outcome outcome);
    void revealAndQuit();
    void closeDialog();

    int state = available;
    juce::URL feedUrl;
    updater::VersionInfo offered;
    juce::File targetFile;
    juce::Label titleLabel, infoLabel, toggleLabel;
    juce::ToggleButton toggle;
    juce::TextButton updateButton, cancelButton;
    double progress = 0.0;
    juce::ProgressBar progressBar{progress};
    LookAndFeelProgressBar progressLookAndFeel{juce::Colour (palette::lightText)};
    juce::FlexBox mainColumn, toggleRow, buttonRow;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<updater::DownloadUpdateThread> downloadThread;
    int messageId = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdaterView)
};

} // namespace UI
