/*
 * Lets the user pick sources, file names, a folder and a format, hands the export to the
 * controller and follows it to its end. A click on the export button collects the targets in
 * startExport, passes through askOverwrite when files are in the way, and ends in launchExport;
 * the collected members carry the state between these steps. A timer then polls the controller and
 * updates progress and button texts. Measuring and layout share fillRows, so the dialog's width is
 * derived from the same rows that are placed. Construction must read the settings before creating
 * the children, which depend on the format index.
 */
#include "ui/ExportView.h"

#include "export/ExportFormats.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "ui/FlexLayout.h"
#include "ui/FormatParameterViewAiff.h"
#include "ui/FormatParameterViewFlac.h"
#include "ui/FormatParameterViewMP3.h"
#include "ui/FormatParameterViewNIStem.h"
#include "ui/FormatParameterViewOgg.h"
#include "ui/FormatParameterViewWav.h"
#include "ui/Palette.h"

#include <cmath>

namespace UI
{

namespace
{
// Must not be zero, which JUCE reads as belonging to no radio group.
constexpr int selectionRadioGroup = 1;
constexpr int timerIntervalMs = 50;

// The layout's measures: the share of the view its content fills, what the rows keep beside their
// labels, and the widths of what is not text.
constexpr float contentShare = 0.9f;
// buildLayout takes these indents off the content width and getNeededWidth adds them back, so both
// must go on using the same constants.
constexpr float rowIndent = 20.0f;
constexpr float panelIndent = 50.0f;
constexpr float nameFieldWidth = 250.0f;
constexpr float formatBoxWidth = 100.0f;
constexpr float toggleWidth = 30.0f;

juce::Font labelFont()
{
    auto font = getApplicationFont();
    font.setHeight (14.0f);
    return font;
}

juce::Font nameFieldFont()
{
    return juce::Font (ApplicationFonts::resolveFamily ("Arial"), 17.0f, juce::Font::plain);
}

// Empty as long as no path has been stored; the caller has to cope with that.
juce::String readLastExportPath()
{
    settings::SharedSettings holder;
    return holder->getUserSettings()->getValue (settings_keys::lastExportPath);
}

void storeSetting (const juce::Identifier& key, const juce::var& value)
{
    settings::SharedSettings holder;
    holder->getUserSettings()->setValue (key, value);
}
} // namespace

ExportView::ExportView (juce::WeakReference<model::ExportController> exportController,
                        const ExportSources& sources, double initialSampleRate, int initialBitDepth,
                        const juce::String& baseName)
    : controller (exportController), stems (sources.stems), stemCount ((int)sources.stems.size()),
      sampleRate (initialSampleRate), bitDepth (initialBitDepth)
{
    JUCE_ASSERT_MESSAGE_THREAD

    readSettings();
    createChildren (baseName);
    // The callbacks have to be in place before the two notifications below, which rely on them to
    // bring the format and the folder into effect.
    wireChildren();

    // Sent asynchronously, so formatChanged runs from the message loop after the constructor has
    // returned and the opener has set the first size; its height for the format then replaces the
    // initial one.
    formatBox.setSelectedId (formatIndex + 1, juce::sendNotificationAsync);
    // Sent synchronously, so setExportEnabled runs at once. It needs the format panel, which
    // createChildren has already made.
    folderField.setText (outputFolder.getFullPathName(), juce::sendNotificationSync);
}

void ExportView::readSettings()
{
    {
        settings::SharedSettings holder;
        formatIndex = holder->getUserSettings()->getIntValue (settings_keys::lastExportFormat, 0);
    }

    // The stored number may lie outside the list. It indexes the name and extension arrays, so
    // anything out of range falls back to the first format.
    if (formatIndex < 0 || formatIndex >= model::exportFormatCount)
        formatIndex = 0;

    const auto lastPath = readLastExportPath();
    outputFolder = lastPath.isNotEmpty()
                       ? juce::File (lastPath)
                       : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void ExportView::createChildren (const juce::String& baseName)
{
    setUpLabel (exportToLabel, juce::translate ("Export to :"));
    setUpLabel (chooseAudioLabel, juce::translate ("Choose audio to export :"));

    setUpSourceRow (mixRow, "Mix", legalName (baseName + "_mix"), true);

    folderField.setEditable (true, false, false);
    folderField.setLookAndFeel (&croppedLook);
    folderField.setColour (juce::Label::outlineColourId, juce::Colour (palette::fieldOutline));
    folderField.setColour (juce::Label::textColourId, juce::Colour (palette::white));
    folderField.setFont (labelFont());
    addAndMakeVisible (folderField);

    for (auto* button : {&browseButton, &exportButton, &cancelButton})
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (palette::background));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (palette::background));
    }

    addAndMakeVisible (browseButton);

    // Rows are added in the order of the stems, so stemRows[i] belongs to stems[i]; startExport
    // relies on this. Holding them by pointer keeps their addresses stable while the vector grows,
    // as the child list and the listeners refer to them. With base name "Song", a stem "Vocals"
    // gets the file name "Song_vocals".
    for (const auto& stem : stems)
    {
        auto row = std::make_unique<SourceRow>();
        setUpSourceRow (*row, stem.trackName, legalName (baseName + "_" + stem.trackName.toLowerCase()),
                        false);
        stemRows.push_back (std::move (row));
    }

    setUpLabel (exportFromLabel, juce::translate ("Export from :"));

    // Sharing a radio group makes the two choices exclusive: switching one on switches the other
    // off. The row toggles stay outside the group and can be combined freely.
    for (auto* toggle : {&selectionToggle, &wholeTrackToggle})
    {
        toggle->setLookAndFeel (&corneredLook);
        toggle->setRadioGroupId (selectionRadioGroup, juce::dontSendNotification);
        addAndMakeVisible (*toggle);
    }

    wholeTrackToggle.setToggleState (true, juce::dontSendNotification);
    setUpLabel (selectionLabel, juce::translate ("Selection only"));
    setUpLabel (wholeTrackLabel, juce::translate ("All"));

    setUpLabel (formatLabel, juce::translate ("Format :"));

    // Item ids are the format index plus one, because a combo box uses id 0 for "nothing
    // selected". formatChanged subtracts the one again.
    for (int index = 0; index < model::exportFormatCount; ++index)
        formatBox.addItem (model::exportFormatNames[(size_t)index], index + 1);

    formatBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (palette::background));
    addAndMakeVisible (formatBox);

    createFormatParameterView();

    progressBar.setLookAndFeel (&progressLook);
    addAndMakeVisible (progressBar);

    exportButton.setButtonText (juce::translate ("Export"));
    // Stays off until setExportEnabled finds a folder and valid format settings.
    exportButton.setEnabled (false);
    cancelButton.setButtonText (juce::translate ("Cancel"));

    for (auto* button : {&exportButton, &cancelButton})
    {
        button->setLookAndFeel (&corneredLook);
        addAndMakeVisible (*button);
    }
}

void ExportView::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setFont (labelFont());
    label.setText (text, juce::dontSendNotification);
    addAndMakeVisible (label);
}

void ExportView::wireChildren()
{
    folderField.onTextChange = [this] { setExportEnabled(); };
    browseButton.onClick = [this] { chooseOutputFolder(); };
    formatBox.onChange = [this] { formatChanged(); };
    exportButton.onClick = [this] { startExport(); };
    cancelButton.onClick = [this] { closeDialog(); };
}

ExportView::~ExportView()
{
    JUCE_ASSERT_MESSAGE_THREAD

    stopTimer();

    // Closing the dialog during an export stops it. The reference is weak, so the controller may
    // already be gone.
    if (controller != nullptr)
        controller->cancelExport();

    // A component does not own its look-and-feel. The children let go of theirs here, before the
    // look objects can be destroyed.
    for (auto* component : getChildren())
        component->setLookAndFeel (nullptr);
}

void ExportView::setUpSourceRow (SourceRow& row, const juce::String& name, const juce::String& fileName,
                                 bool whiteText)
{
    row.toggle.setToggleState (true, juce::dontSendNotification);
    row.toggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (palette::fieldOutline));
    // Registers this view for the row's clicks, which arrive in buttonClicked. The initial toggle
    // state above is set without a notification, so it causes no click handling.
    toggleListeners.push_back (
        std::make_unique<ScopedListener<juce::Button, juce::Button::Listener>> (row.toggle, *this));

    row.nameLabel.setFont (labelFont());
    row.nameLabel.setText (name, juce::dontSendNotification);

    row.nameField.setEditable (true, false, false);
    row.nameField.setFont (nameFieldFont());
    row.nameField.setLookAndFeel (&croppedLook);
    row.nameField.setColour (juce::Label::outlineColourId, juce::Colour (palette::fieldOutline));
    row.nameField.setText (fileName, juce::dontSendNotification);

    row.extensionLabel.setFont (labelFont());
    row.extensionLabel.setText (getExtension(), juce::dontSendNotification);

    if (whiteText)
    {
        row.nameField.setColour (juce::Label::textColourId, juce::Colour (palette::white));
        row.extensionLabel.setColour (juce::Label::textColourId, juce::Colour (palette::white));
    }

    for (auto* component : std::initializer_list<juce::Component*>{&row.toggle, &row.nameLabel,
                                                                   &row.nameField, &row.extensionLabel})
        addAndMakeVisible (*component);
}

// The toggle itself stays enabled, otherwise a row that was switched off could not be switched on
// again.
void ExportView::setRowEnabled (SourceRow& row, bool enabled)
{
    row.nameLabel.setEnabled (enabled);
    row.nameField.setEnabled (enabled);
    row.extensionLabel.setEnabled (enabled);
}

// Needs formatIndex within the format list; readSettings and formatChanged both check the range
// before the index is used.
juce::String ExportView::getExtension() const
{
    return model::exportFormatExtensions[(size_t)formatIndex];
}

// Characters such as slashes are removed, so "a/b" becomes "ab" and cannot lead into a subfolder.
juce::String ExportView::legalName (const juce::String& name)
{
    // Names come from project files and typing; each names one file inside the chosen folder, never a path.
    return juce::File::createLegalFileName (name);
}

juce::File ExportView::getFolderFromField() const
{
    const auto text = folderField.getText();

    if (text.isEmpty())
        return {};

    // A relative path is taken from the working folder, as the file class would, without its complaint.
    if (! juce::File::isAbsolutePath (text))
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);

    return juce::File (text);
}

// Run after each event that can change the answer: an edited folder, a chosen folder, a new
// format, or a change message from the format panel.
void ExportView::setExportEnabled()
{
    JUCE_ASSERT_MESSAGE_THREAD

    exportButton.setEnabled (folderField.getText().isNotEmpty() && formatPanel != nullptr &&
                             formatPanel->isValid());
}

void ExportView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    setExportEnabled();
}

int ExportView::getHeightForFormat (int index)
{
    switch (index)
    {
        case model::flacFormat:
        case model::mp3Format:
        case model::oggFormat:
            return 460;
        case model::wavFormat:
        case model::aiffFormat:
        case model::niStemFormat:
            return 450;
        default:
            return 400;
    }
}

void ExportView::formatChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto selected = formatBox.getSelectedId() - 1;

    // With nothing selected the id is 0 and the index -1; the previous format then stays in force.
    if (selected < 0 || selected >= model::exportFormatCount)
        return;

    // Must come first: getExtension, createFormatParameterView and the height below all read the
    // new index.
    formatIndex = selected;
    mixRow.extensionLabel.setText (getExtension(), juce::dontSendNotification);

    // For this format the stem rows cannot be edited. Hiding a toggle does not alter its state, so
    // startExport still reads the value it had.
    const auto niStem = formatIndex == model::niStemFormat;

    for (auto& row : stemRows)
    {
        row->extensionLabel.setText (getExtension(), juce::dontSendNotification);
        row->toggle.setVisible (! niStem);
        setRowEnabled (*row, ! niStem);
    }

    createFormatParameterView();
    // The present width is the lower bound, so changing the format can widen the dialog but does
    // not narrow it, unless the display is smaller.
    setSize (fittedWidth(), getHeightForFormat (formatIndex));
    setExportEnabled();
    // setSize lays out only when the size really changes. From WAV to AIFF the height stays 450,
    // and without this call the new panel could be left without bounds.
    resized();
}

void ExportView::createFormatParameterView()
{
    // The listener is registered with the old panel, so it has to be detached before that panel is
    // destroyed.
    formatPanelListener.detach();
    formatPanel.reset();

    switch (formatIndex)
    {
        case model::wavFormat:
            formatPanel = std::make_unique<FormatParameterViewWav> (sampleRate, bitDepth);
            break;
        case model::aiffFormat:
            formatPanel = std::make_unique<FormatParameterViewAiff> (sampleRate, bitDepth);
            break;
        case model::flacFormat:
            formatPanel = std::make_unique<FormatParameterViewFlac> (sampleRate, bitDepth);
            break;
        case model::mp3Format:
            formatPanel = std::make_unique<FormatParameterViewMP3> (sampleRate);
            break;
        case model::oggFormat:
            formatPanel = std::make_unique<FormatParameterViewOgg> (sampleRate);
            break;
        default:
            formatPanel = std::make_unique<FormatParameterViewNIStem> (sampleRate, bitDepth);
            break;
    }

    // From here on, a change in the panel's settings reaches changeListenerCallback, which decides
    // again whether exporting is possible.
    formatPanelListener.attach (*formatPanel);
    addAndMakeVisible (*formatPanel);
}

// Finds the row by the address of the clicked toggle and greys or restores its labels to match the
// new state.
void ExportView::buttonClicked (juce::Button* button)
{
    if (button == &mixRow.toggle)
        setRowEnabled (mixRow, mixRow.toggle.getToggleState());

    for (auto& row : stemRows)
        if (button == &row->toggle)
            setRowEnabled (*row, row->toggle.getToggleState());
}

void ExportView::chooseOutputFolder()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // One chooser at a time: the one still open closes before the next one shows.
    folderChooser.reset();

    // The chooser answers later, when the dialog may have been closed, so the callback checks that
    // the view still exists. An empty result means that nothing was chosen and leaves the folder
    // as it is.
    juce::Component::SafePointer<ExportView> safeThis (this);
    folderChooser = FileChoosers::get().launch (
        {FileChoosers::Mode::openFolder, juce::translate ("Select output directory"),
         juce::File (readLastExportPath()), juce::String()},
        [safeThis] (const juce::Array<juce::File>& chosen)
        {
            if (safeThis == nullptr || chosen.isEmpty())
                return;

            const auto path = chosen.getFirst().getFullPathName();
            // Remembered at once, even if no export follows.
            storeSetting (settings_keys::lastExportPath, path);
            // Set without a notification, so onTextChange does not run and the export button has
            // to be updated by hand.
            safeThis->folderField.setText (path, juce::dontSendNotification);
            safeThis->setExportEnabled();
        });
}

void ExportView::startExport()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (controller == nullptr)
        return;

    // The same button starts and stops: during an export it reads "Stop", and a click only asks
    // the controller to cancel. The timer notices the end and restores the text.
    if (controller->isExporting())
    {
        controller->cancelExport();
        return;
    }

    stemSelected.clear();
    stemActive.clear();

    const auto folder = getFolderFromField();
    storeSetting (settings_keys::lastExportPath, folder.getFullPathName());

    existingFiles.clear();
    mix.file = folder.getChildFile (legalName (mixRow.nameField.getText() + getExtension()));
    mix.selected = mixRow.toggle.getToggleState();

    // A file of an unselected source is not written, so its existence is no reason to ask.
    if (mix.selected && mix.file.exists())
        existingFiles.push_back (mix.file);

    stemFiles.clear();

    // Adds one entry per row to stemSelected, stemActive and stemFiles, whether the stem is
    // selected or not, so that one index means the same stem in all three.
    for (size_t index = 0; index < stemRows.size(); ++index)
    {
        const auto& row = *stemRows[index];
        const auto selected = row.toggle.getToggleState();
        stemSelected.push_back (selected);
        stemActive.push_back (stems[index].active);

        auto name = row.nameField.getText();

        // An emptied name field falls back to the track name, so that the file name does not
        // consist of the extension alone.
        if (name.isEmpty())
            name = stems[index].trackName;

        const auto file = folder.getChildFile (legalName (name + getExtension()));
        stemFiles.push_back (file);

        if (selected && file.exists())
            existingFiles.push_back (file);
    }

    if (existingFiles.empty())
        launchExport (true);
    else
        askOverwrite();
}

// Returns before the question is answered. Without a message displayer nobody can agree to
// overwriting, so nothing is exported.
void ExportView::askOverwrite()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* displayer = MessageDisplayer::getInstanceWithoutCreating();

    if (displayer == nullptr)
        return;

    juce::String detail;

    for (const auto& file : existingFiles)
        detail << file.getFullPathName() << "; ";

    juce::WeakReference<ExportView> safeThis (this);

    displayer->showWarning (
        displayer->findFreeId(),
        juce::translate ("The following files already exist. Do you want to overwrite them?"), detail,
        [safeThis] (int result)
        {
            // Only result 1, the OK button, counts as consent; any other answer makes launchExport
            // return without writing.
            if (safeThis != nullptr)
                safeThis->launchExport (result == 1);
        },
        juce::translate ("OK"), true, juce::translate ("Cancel"));
}

void ExportView::launchExport (bool confirmed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! confirmed || controller == nullptr || formatPanel == nullptr)
        return;

    juce::File folder;

    // The mix and the stems were all placed in one folder by startExport, so the parent of any one
    // file will do. With the mix off and no stems, the folder stays empty and the warning below
    // ends the attempt.
    if (mix.selected)
        folder = mix.file.getParentDirectory();
    else if (! stemFiles.empty())
        folder = stemFiles.front().getParentDirectory();

    if (folder == juce::File() || ! folder.isDirectory())
    {
        // An empty path is refused without trying to create it; a missing folder is created, and
        // the export goes on if that succeeds.
        if (folder == juce::File() || folder.createDirectory().failed())
        {
            if (auto* displayer = MessageDisplayer::getInstanceWithoutCreating())
                displayer->showWarning (displayer->findFreeId(),
                                        juce::translate ("Failed to create export directory"),
                                        folder.getFullPathName(), nullptr, juce::translate ("OK"), false, {});
            return;
        }
    }

    // The format is remembered only for an export that goes ahead, not when the user merely
    // browses the list.
    storeSetting (settings_keys::lastExportFormat, formatIndex);

    const auto selectionOnly = ! wholeTrackToggle.getToggleState();

    // The one place where an export starts: the controller runs it on its own thread.
    controller->startExport (formatIndex, mix, stemSelected, stemActive, stemFiles, selectionOnly,
                             formatPanel->getSampleRate(), formatPanel->getBitDepth(),
                             formatPanel->getQualityOptionIndex());

    // The export runs on another thread, so its progress is polled here on the message thread,
    // about 20 times a second at 50 ms.
    startTimer (timerIntervalMs);
    // Lets the button change without waiting for the first timer tick.
    updateButtonText();
}

void ExportView::timerCallback()
{
    if (controller == nullptr)
    {
        stopTimer();
        return;
    }

    progress = controller->getExportProgress();
    updateButtonText();

    if (! controller->isExporting())
    {
        // A run that ended short of 1.0 was stopped or failed, and its progress goes back to zero.
        // Exactly 1.0 marks completion, which updateButtonText tests as well, so it is kept.
        if (progress != 1.0)
            progress = 0.0;

        stopTimer();
    }
}

void ExportView::updateButtonText()
{
    if (controller == nullptr)
        return;

    if (controller->isExporting())
    {
        exportButton.setButtonText (juce::translate ("Stop"));
    }
    else if (progress != 1.0)
    {
        exportButton.setButtonText (juce::translate ("Export"));
    }
    else
    {
        // After a completed export the export button disappears and the cancel button, now "Done",
        // still just closes the dialog. Another export needs a newly opened one.
        exportButton.setEnabled (false);
        exportButton.setVisible (false);
        cancelButton.setButtonText (juce::translate ("Done"));
    }
}

// Ending the modal state leads to the callback that destroys this view. JUCE runs it later from
// the message loop, so the click handler can return first.
void ExportView::closeDialog()
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void ExportView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::background));
}

ExportView::ColumnWidths ExportView::measureColumns() const
{
    // Each label gets the width its text needs where a translation is longer than the English it was
    // laid out for; the rows, and with them the dialog, grow to hold it.
    ColumnWidths widths;
    widths.name = widthToShow (mixRow.nameLabel, 45.0f);
    widths.extension = widthToShow (mixRow.extensionLabel, 35.0f);

    // The width found so far is passed on as the minimum for the next row, so all rows end up with
    // the same columns and their fields line up.
    for (const auto& row : stemRows)
    {
        widths.name = widthToShow (row->nameLabel, widths.name);
        widths.extension = widthToShow (row->extensionLabel, widths.extension);
    }

    widths.format = widthToShow (formatLabel, 70.0f);
    widths.exportFrom = widthToShow (exportFromLabel, 85.0f);
    widths.selection = widthToShow (selectionLabel, 90.0f);
    widths.wholeTrack = widthToShow (wholeTrackLabel, 90.0f);
    return widths;
}

int ExportView::getNeededWidth()
{
    // Read off the rows the layout places, each with the indent of the box that holds it.
    fillRows();
    auto widest = juce::jmax (widthOfItems (formatRow), widthOfItems (exportFromRow)) + rowIndent;

    for (const auto* row : sourceRows())
        widest = juce::jmax (widest, widthOfItems (row->box) + panelIndent);

    if (formatPanel != nullptr)
        widest = juce::jmax (widest, formatPanel->getNeededWidth() + panelIndent);

    // The content fills only 0.9 of the view, so the width is scaled up and rounded up. A source
    // row of 10 + 25 + 45 + 250 + 35 = 365 needs 415 with its indent, and 415 / 0.9 gives 462.
    return (int)std::ceil (widest / contentShare);
}

// The mix comes first, then the stems in their order, which is also the order on screen. The
// pointers are borrowed and hold only while stemRows is unchanged.
std::vector<ExportView::SourceRow*> ExportView::sourceRows()
{
    std::vector<SourceRow*> rows{&mixRow};

    for (auto& row : stemRows)
        rows.push_back (row.get());

    return rows;
}

int ExportView::fittedWidth()
{
    auto width = juce::jmax (getWidth(), getNeededWidth());

    // A dialog wider than the screen would put its buttons out of reach, so the primary display's
    // usable width is the upper limit, even below the needed width.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        width = juce::jmin (width, display->userArea.getWidth());

    return width;
}

// Fills the rows whose width depends on label texts. Both getNeededWidth and buildLayout call it,
// so an item added here counts in the measured width as well as in the layout.
void ExportView::fillRows()
{
    using Direction = juce::FlexBox::Direction;
    using Content = juce::FlexBox::AlignContent;
    using Justify = juce::FlexBox::JustifyContent;
    using Self = juce::FlexItem::AlignSelf;

    const auto widths = measureColumns();

    auto fillSourceRow = [&widths] (SourceRow& row)
    {
        setUpBox (row.box, Direction::row, Content::center, Justify::center);
        row.box.items.add (fixedItem (10.0f, 20.0f));
        row.box.items.add (fixedItem (row.toggle, 25.0f, 20.0f));
        row.box.items.add (fixedItem (row.nameLabel, widths.name, 20.0f));
        row.box.items.add (fixedItem (row.nameField, nameFieldWidth, 20.0f));
        row.box.items.add (fixedItem (row.extensionLabel, widths.extension, 20.0f));
    };

    for (auto* row : sourceRows())
        fillSourceRow (*row);

    setUpBox (formatRow, Direction::row, Content::flexStart, Justify::flexStart);
    formatRow.items.add (fixedItem (formatLabel, widths.format, 20.0f));
    formatRow.items.add (fixedItem (formatBox, formatBoxWidth, 20.0f));

    auto fillChoice =
        [] (juce::FlexBox& box, juce::ToggleButton& toggle, juce::Label& label, float labelWidth)
    {
        setUpBox (box, Direction::row, Content::center, Justify::center);
        box.items.add (fixedItem (toggle, toggleWidth, 20.0f));
        box.items.add (fixedItem (label, labelWidth, 20.0f).withAlignSelf (Self::flexStart));
    };

    fillChoice (selectionBox, selectionToggle, selectionLabel, widths.selection);
    fillChoice (wholeTrackBox, wholeTrackToggle, wholeTrackLabel, widths.wholeTrack);

    setUpBox (exportFromRow, Direction::row, Content::center, Justify::flexStart);
    exportFromRow.items.add (fixedItem (exportFromLabel, widths.exportFrom, 20.0f));
    // A nested box must be given the sum of what fillChoice puts into it: with the smallest label,
    // 30 + 90 = 120.
    exportFromRow.items.add (fixedItem (selectionBox, toggleWidth + widths.selection, 20.0f));
    exportFromRow.items.add (fixedItem (wholeTrackBox, toggleWidth + widths.wholeTrack, 20.0f));
}

// A FlexItem keeps just a pointer to a nested FlexBox, so the boxes must outlive this function
// until resized() has performed the layout.
void ExportView::buildLayout()
{
    using Direction = juce::FlexBox::Direction;
    using Content = juce::FlexBox::AlignContent;
    using Justify = juce::FlexBox::JustifyContent;
    using Self = juce::FlexItem::AlignSelf;

    const auto width = (float)getWidth() * contentShare;
    fillRows();

    setUpBox (folderRow, Direction::row, Content::center, Justify::spaceAround);
    folderRow.items.add (fixedItem (10.0f, 20.0f));
    // The row's items add up to the width less 40, which is spread around them as spacing. In a
    // 450 pixel view the width is 405 and the field 320.
    folderRow.items.add (fixedItem (folderField, width - 85.0f, 20.0f));
    folderRow.items.add (fixedItem (browseButton, 35.0f, 20.0f));

    setUpBox (sourcesBox, Direction::column, Content::flexStart, Justify::flexStart);

    for (auto* row : sourceRows())
        sourcesBox.items.add (fixedItem (row->box, width, 30.0f));

    setUpBox (progressRow, Direction::column, Content::center, Justify::center);
    progressRow.items.add (fixedItem (progressBar, width - 40.0f, 20.0f));

    setUpBox (buttonsRow, Direction::row, Content::spaceBetween, Justify::spaceBetween);
    // Two buttons of 100 in a box of 220 leave a gap of 20 between them.
    buttonsRow.items.add (fixedItem (exportButton, 100.0f, 25.0f));
    buttonsRow.items.add (fixedItem (cancelButton, 100.0f, 25.0f));

    setUpBox (outerBox, Direction::column, Content::center, Justify::center);
    outerBox.alignItems = juce::FlexBox::AlignItems::center;
    outerBox.items.add (fixedItem (exportToLabel, width - rowIndent, 35.0f).withAlignSelf (Self::center));
    outerBox.items.add (fixedItem (folderRow, width, 35.0f));
    outerBox.items.add (fixedItem (chooseAudioLabel, width - rowIndent, 35.0f).withAlignSelf (Self::center));
    // Room for the mix and four stems whatever the number of stems.
    outerBox.items.add (fixedItem (sourcesBox, width - panelIndent, 165.0f));
    outerBox.items.add (fixedItem (formatRow, width - rowIndent, 35.0f).withAlignSelf (Self::center));

    if (formatPanel != nullptr)
        outerBox.items.add (
            fixedItem (*formatPanel, width - panelIndent, (float)formatPanel->getPanelHeight())
                .withAlignSelf (Self::center));

    outerBox.items.add (fixedItem (width, 15.0f));
    outerBox.items.add (fixedItem (exportFromRow, width - rowIndent, 35.0f).withAlignSelf (Self::center));
    outerBox.items.add (fixedItem (progressRow, width - rowIndent, 40.0f).withAlignSelf (Self::center));
    outerBox.items.add (fixedItem (width, 20.0f));
    outerBox.items.add (fixedItem (buttonsRow, 220.0f, 25.0f).withAlignSelf (Self::flexEnd));
}

void ExportView::resized()
{
    // Rebuilt on each call, because label widths and the format panel may have changed since the
    // last layout.
    buildLayout();

    const auto width = (int)((float)getWidth() * contentShare);
    const auto height = (int)((float)getHeight() * contentShare);
    // Centres the content with equal margins. A view of 450 x 400 gives an area of 405 x 360 at
    // (22, 20).
    outerBox.performLayout (
        juce::Rectangle<int> ((getWidth() - width) / 2, (getHeight() - height) / 2, width, height).toFloat());
}

} // namespace UI
