#pragma once

#include "export/ExportController.h"
#include "foundation/dialogs/FileChoosers.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/ExportSources.h"
#include "ui/FormatParameterView.h"
#include "ui/LookAndFeelCorneredButton.h"
#include "ui/LookAndFeelKovraStemsLabelCropped.h"
#include "ui/LookAndFeelProgressBar.h"
#include "ui/Palette.h"

#include <memory>
#include <vector>

namespace UI
{

/** The content of the export dialog: output folder, the mix and stem files to
    write with their names, the format and its options, whole track or
    selection, then progress with Stop while the export runs and Done once it
    has finished. */
class ExportView : public juce::Component,
                   public juce::Button::Listener,
                   public juce::Timer,
                   public juce::ChangeListener
{
    // Declared first so they outlive every child that uses them.
    LookAndFeelCorneredButton corneredLook;
    LookAndFeelKovraStemsLabelCropped croppedLook;
    LookAndFeelProgressBar progressLook{juce::Colour (palette::lightText)};

public:
    ExportView (juce::WeakReference<model::ExportController> controller, const ExportSources& sources,
                double sampleRate, int bitDepth, const juce::String& baseName);

    /** Cancels a running export: closing the dialog stops it. */
    ~ExportView() override;

    /** Enables Export exactly when a folder is named and the format's options are complete. */
    virtual void setExportEnabled();

    void startExport();
    void launchExport (bool confirmed);
    void askOverwrite();
    void chooseOutputFolder();
    void closeDialog();
    void formatChanged();
    void createFormatParameterView();
    void updateButtonText();

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics&) override;

    /** The width at which every label of the view shows its whole text: more than the dialog's usual
        width where a translation needs it. */
    int getNeededWidth();

    /** The view's width, or the width it needs where that is more, as far as the screen allows. */
    int fittedWidth();

    /** The dialog's height for a format: two-row option panels need more room. */
    static int getHeightForFormat (int formatIndex);

    int getFormatIndex() const noexcept { return formatIndex; }
    double getProgress() const noexcept { return progress; }
    FormatParameterView* getFormatPanel() const noexcept { return formatPanel.get(); }

    /** The parameters of the last Export click. */
    const model::ExportMixTarget& getMixTarget() const noexcept { return mix; }
    const std::vector<bool>& getStemSelected() const noexcept { return stemSelected; }
    const std::vector<bool>& getStemActive() const noexcept { return stemActive; }
    const std::vector<juce::File>& getStemFiles() const noexcept { return stemFiles; }
    const std::vector<juce::File>& getExistingFiles() const noexcept { return existingFiles; }

    /** One row of the sources list: the mix or a stem. */
    struct SourceRow
    {
        juce::ToggleButton toggle;
        juce::Label nameLabel;
        juce::Label nameField;
        juce::Label extensionLabel;
        juce::FlexBox box;
    };

    // The children, reachable for the window that hosts the view and for tests.
    juce::Label exportToLabel, folderField, chooseAudioLabel, formatLabel, exportFromLabel;
    juce::TextButton browseButton{"..."};
    SourceRow mixRow;
    std::vector<std::unique_ptr<SourceRow>> stemRows;
    juce::ComboBox formatBox;
    juce::ToggleButton selectionToggle, wholeTrackToggle;
    juce::Label selectionLabel, wholeTrackLabel;
    juce::TextButton exportButton, cancelButton;

private:
    /** The format and the folder of the last export. */
    void readSettings();

    /** Makes and styles the children; they do nothing yet. */
    void createChildren (const juce::String& baseName);

    /** Connects the children to what they do. */
    void wireChildren();

    void setUpLabel (juce::Label& label, const juce::String& text);
    void setUpSourceRow (SourceRow& row, const juce::String& name, const juce::String& fileName,
                         bool whiteText);
    void setRowEnabled (SourceRow& row, bool enabled);
    struct ColumnWidths
    {
        float name = 0.0f, extension = 0.0f, format = 0.0f, exportFrom = 0.0f, selection = 0.0f,
              wholeTrack = 0.0f;
    };

    ColumnWidths measureColumns() const;

    /** Fills the rows whose widths follow their texts (the sources, the format, "Export from"): the layout
        places them, and the width the view needs is read off them. */
    void fillRows();
    void buildLayout();

    /** The mix's row, then each stem's. */
    std::vector<SourceRow*> sourceRows();
    juce::File getFolderFromField() const;
    juce::String getExtension() const;
    static juce::String legalName (const juce::String& name);

    juce::WeakReference<model::ExportController> controller;
    std::vector<ExportSources::Stem> stems;
    int stemCount = 0;
    double sampleRate = 0.0;
    int bitDepth = 0;
    int formatIndex = 0;
    juce::File outputFolder;
    model::ExportMixTarget mix;
    std::vector<bool> stemSelected;
    std::vector<bool> stemActive;
    std::vector<juce::File> stemFiles;
    std::vector<juce::File> existingFiles;
    double progress = 0.0;

    std::unique_ptr<FormatParameterView> formatPanel;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> formatPanelListener{*this};
    std::vector<std::unique_ptr<ScopedListener<juce::Button, juce::Button::Listener>>> toggleListeners;
    juce::ProgressBar progressBar{progress};
    std::unique_ptr<UI::FileChoosers::Shown> folderChooser;

    juce::FlexBox outerBox, folderRow, sourcesBox, formatRow, exportFromRow, selectionBox, wholeTrackBox,
        progressRow, buttonsRow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportView)
};

} // namespace UI
