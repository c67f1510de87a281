/*
 * Switches the frame between the home page and one project's track area, with trackMixerView as
 * the state: null means the home page, and resized(), getExportSources() and setScrollingMode()
 * all test it. showCurrentProject() replaces that pointer first and calls resized() afterwards, so
 * the layout follows the new state. While the overlay waits for the page, a timer polls the web
 * view and steps the logo; startLoadingAnimation() and finishLoadingAnimation() switch the timer
 * and the overlay together. Drops leave as a write to the root and clicks as a command, so nothing
 * is imported here.
 */
#include "views/CentralFrameView.h"

#include "foundation/analytics/Analytics.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/tree/Identifiers.h"
#include "model/KovraAudioFormatManager.h"
#include "ui/FlexLayout.h"
#include "views/AnimationFrames.h"
#include "views/HomePageSelector.h"

namespace UI
{

namespace
{
/** The web view's share of the width, as a single-precision factor. */
constexpr float webViewShare = 0.8f;

/** The left column's share, as the single-precision difference 1 - 0.8 gives it (not 0.2). */
constexpr double leftColumnShare = (double)(1.0f - webViewShare);

constexpr float welcomeFontHeight = 30.0f;
constexpr float statusFontHeight = 20.0f;
constexpr int importLabelHeight = 75; // 2.5 lines of the "Welcome to" height
constexpr float overlayLabelWidth = 400.0f;
constexpr float overlayLabelHeight = 40.0f;
constexpr float overlaySpacerHeight = 20.0f;

const char* const importPromptText = "Drag and drop an audio file or click here to import";
const char* const welcomeText = "Welcome to";
const char* const connectingWord = "connecting";
const char* const connectingText = "connecting...";
const char* const failureText = "verify your internet connection";

std::unique_ptr<juce::Label> makeLabel (const juce::String& text, float fontHeight, juce::uint32 colour)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setJustificationType (juce::Justification::centred);
    // A height of 0 stands for "as the application font comes"; the import prompt passes it.
    label->setFont (fontHeight > 0.0f ? getApplicationFont().withHeight (fontHeight) : getApplicationFont());
    label->setColour (juce::Label::textColourId, juce::Colour (colour));
    // A scale of 1 forbids squeezing the letters to fit, so a text that is too long has to get its
    // room from the layout, as layOutImportLabel() gives it.
    label->setMinimumHorizontalScale (1.0f);
    return label;
}
} // namespace

CentralFrameView::CentralFrameView (KovraValueTree rootHandle) : KovraValueTreeListener (rootHandle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    webBrowser = std::make_unique<custom::WebBrowserComponent> (juce::Colour (webViewBackground));
    refreshHomePage();
    addAndMakeVisible (*webBrowser);

    importLabel = makeLabel (TRANS (importPromptText), 0.0f, importTextColour);
    // The whole left column is the import area: clicks on the text go to the frame.
    importLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*importLabel);

    createOverlay();

    logoFrames = AnimationFrames::getHomeLogoFrames();
    // Called for what it prepares: it puts frame 0 into the logo and changes the status from
    // "connecting" to "connecting...". It also hides the overlay, which the next call shows again.
    finishLoadingAnimation (true);
    startLoadingAnimation();

    // Must exist before attachTo(), which may build a track area at once and hand it this cache.
    thumbnailCache = std::make_shared<juce::AudioThumbnailCache> (thumbnailCacheSize);

    // Needs all the child components above, because it ends in resized(), which uses them without
    // a null check.
    attachTo (rootHandle);
    registerTarget (*this);
}

CentralFrameView::~CentralFrameView()
{
    JUCE_ASSERT_MESSAGE_THREAD

    unregisterTarget();
    // The Timer base is destroyed after the members, and timerCallback() reads webBrowser, so the
    // timer ends while they still exist.
    stopTimer();
}

std::unique_ptr<TrackMixerView> CentralFrameView::makeTrackMixerView (KovraValueTree projectHandle)
{
    // The frame keeps its own reference, so the cache outlives the track area that
    // showCurrentProject() drops and serves the next one.
    return std::make_unique<TrackMixerView> (std::move (projectHandle), thumbnailCache);
}

ExportSources CentralFrameView::getExportSources() const
{
    // The home page has nothing to export.
    return trackMixerView != nullptr ? trackMixerView->getExportSources() : ExportSources();
}

void CentralFrameView::setScrollingMode (TrackMixerView::ScrollingMode mode)
{
    // The home page has nothing to scroll; the next track area reads the mode from the settings.
    if (trackMixerView != nullptr)
        trackMixerView->setScrollingMode (mode);
}

// Makes the overlay's three parts once; from then on they are just shown and hidden.
void CentralFrameView::createOverlay()
{
    welcomeLabel = makeLabel (TRANS (welcomeText), welcomeFontHeight, overlayTextColour);
    statusLabel = makeLabel (TRANS (connectingWord), statusFontHeight, overlayTextColour);
    logoImage = std::make_unique<juce::ImageComponent>();
    logoImage->setImagePlacement (juce::RectanglePlacement::centred);

    // In front of the web view and of any track area added later.
    for (auto* item :
         std::initializer_list<juce::Component*>{welcomeLabel.get(), statusLabel.get(), logoImage.get()})
    {
        addAndMakeVisible (*item);
        item->setAlwaysOnTop (true);
    }
}

void CentralFrameView::refreshHomePage()
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::String address;

    if (auto* selector = HomePageSelector::getInstance())
        selector->getHomePageUrl (address);

    // Without a selector the address is still empty here and is passed on like that.
    webBrowser->goToURL (address);
}

void CentralFrameView::setWebViewCovered (bool covered)
{
    // Kept as a flag and applied in resized(), so a cover set while a project is shown still holds
    // when the home page comes back.
    webViewCovered = covered;
    resized();
}

void CentralFrameView::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    rootListener.attach (handle.tree);
    // Adding a listener reports no present values, so the current project is read once here.
    showCurrentProject();
}

// A ValueTree listener also hears changes in the nodes below its own, hence the check of the
// node's type before that of the property.
void CentralFrameView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (KovraValueTree::isSameType (changed, rootTree()) && property == ids::crtProject)
        showCurrentProject();
}

void CentralFrameView::showCurrentProject()
{
    const auto shown = KovraValueTree::getInt (rootTree(), ids::crtProject);

    // Never two track areas at once, and none kept for a project that is not shown.
    trackMixerView.reset();

    if (shown == -1)
    {
        // trackMixerView is null by now, so this takes the home page branch and gives the web view
        // its area back.
        resized();
        startLoadingAnimation();
        return;
    }

    trackMixerView = makeTrackMixerView (KovraValueTree::withIndexPrefix (valueTree, shown));
    addAndMakeVisible (*trackMixerView);
    resized();
    // The overlay is always on top and would otherwise lie over the track area.
    finishLoadingAnimation (true);
}

// Starts from frame 0 even if the page is there already; in that case the first tick, 25 ms later,
// ends the animation again.
void CentralFrameView::startLoadingAnimation()
{
    frameCounter = 0;

    for (auto* item :
         std::initializer_list<juce::Component*>{welcomeLabel.get(), statusLabel.get(), logoImage.get()})
        item->setVisible (true);

    startTimer (animationPeriodMs);
}

// Ends the wait in one of two ways: a loaded page hides the overlay, a failed one leaves it
// standing with a fixed logo frame and the reason in brackets. That text stays until a later call
// with true resets it.
void CentralFrameView::finishLoadingAnimation (bool loaded)
{
    if (loaded)
    {
        showLogoFrame (0);

        for (auto* item :
             std::initializer_list<juce::Component*>{welcomeLabel.get(), statusLabel.get(), logoImage.get()})
            item->setVisible (false);

        // Ready for the next time the overlay shows.
        statusLabel->setText (TRANS (connectingText), juce::dontSendNotification);
    }
    else
    {
        // Frame 58 needs a list of at least 59; with fewer, the logo stays at the frame the
        // animation had reached.
        showLogoFrame (failureFrame);
        statusLabel->setText ("(" + TRANS (failureText) + ")", juce::dontSendNotification);
    }

    stopTimer();
}

void CentralFrameView::showLogoFrame (int index)
{
    // A missing frame is skipped: the logo keeps what it shows.
    if (juce::isPositiveAndBelow (index, (int)logoFrames.size()))
        logoImage->setImage (logoFrames[(size_t)index]);
}

void CentralFrameView::timerCallback()
{
    // Asked before the failure, so a page that reports both counts as loaded.
    if (webBrowser->isPageLoaded())
    {
        finishLoadingAnimation (true);
        return;
    }

    if (webBrowser->isPageFailed())
    {
        finishLoadingAnimation (false);
        return;
    }

    showLogoFrame (frameCounter);

    // Wraps to the start: with 60 frames, for example, the counter runs from 0 to 59 and one round
    // takes 1.5 s. An empty list keeps it at 0.
    if (++frameCounter >= (int)logoFrames.size())
        frameCounter = 0;
}

void CentralFrameView::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (trackMixerView != nullptr)
    {
        trackMixerView->setBounds (0, 0, width, height);
        webBrowser->setBounds (0, 0, 0, 0);
        webBrowser->setVisible (false);
        return;
    }

    // A width of 1000 gives 800 for the web view, which then starts at x = 200.
    const auto webWidth = juce::jmin (width, (int)((float)width * webViewShare));
    const juce::Rectangle<int> webArea (width - webWidth, 0, webWidth, height);
    webBrowser->setBounds (webArea);
    webBrowser->setVisible (! webViewCovered);

    layOutOverlay (webArea);
    layOutImportLabel();
}

// Stacks the welcome line, logo and status line as one column in the middle of the web view's
// area: 40 + 20 + the logo's height + 20 + 40.
void CentralFrameView::layOutOverlay (juce::Rectangle<int> area)
{
    auto box = makeBox (juce::FlexBox::Direction::column, juce::FlexBox::AlignItems::stretch,
                        juce::FlexBox::JustifyContent::center);
    const auto item = [] (juce::Component& c, float w, float h) { return centred (fixedItem (c, w, h)); };
    const auto spacer = fixedItem ((float)getWidth(), overlaySpacerHeight);

    box.items.add (item (*welcomeLabel, overlayLabelWidth, overlayLabelHeight));
    box.items.add (spacer);
    box.items.add (
        item (*logoImage, (float)AnimationFrames::homeLogoWidth, (float)AnimationFrames::homeLogoHeight));
    box.items.add (spacer);
    box.items.add (item (*statusLabel, overlayLabelWidth, overlayLabelHeight));

    box.performLayout (area);
}

void CentralFrameView::layOutImportLabel()
{
    const auto width = getWidth();
    // The factor lies just below 0.2 and the result is cut off, so a width of 1000 gives 199, not
    // 200. The prompt's usual width is likewise 159, not 160.
    const auto leftColumn = juce::jmin (width, (int)((double)width * leftColumnShare));

    // A translation with a longer word than the English gets the width of the column for it, and the
    // lines it needs: the column has the height.
    const auto importWidth =
        juce::jmin (leftColumn, juce::jmax ((int)((double)width * leftColumnShare * (double)webViewShare),
                                            (int)widthOfLongestWord (*importLabel)));
    importLabel->setBounds (
        0, 0, importWidth,
        juce::jmin (getHeight(), heightToShow (*importLabel, importWidth, importLabelHeight)));
    // The bounds above settle the size alone; the position comes from here, for example x = 99 as
    // the centre of a column of 199.
    importLabel->setCentrePosition (leftColumn / 2, getHeight() / 2);
}

void CentralFrameView::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (CommandIDs::refreshHomePage);
}

void CentralFrameView::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (id != CommandIDs::refreshHomePage)
        return;

    // The command table leaves the home page texts untranslated; this one command is the user's.
    command_manager::fillCommandInfo (id, info);
    info.shortName = TRANS (info.shortName);
    info.description = TRANS (info.description);
    info.categoryName = TRANS (info.categoryName);
}

bool CentralFrameView::perform (const InvocationInfo& info)
{
    // Returning false tells JUCE that this target did not handle the command.
    if (info.commandID != CommandIDs::refreshHomePage)
        return false;

    refreshHomePage();
    // Logged here and not in refreshHomePage(), which the constructor calls too, so the first load
    // is not counted as a selection.
    analytics::logEvent (analytics_events::homepageSelection);
    return true;
}

bool CentralFrameView::isInterestedInFileDrag (const juce::StringArray& files)
{
    juce::StringArray wildcards;
    {
        // The shared manager may be created by this pointer and released at the closing brace, so
        // the list is copied out first.
        juce::SharedResourcePointer<model::KovraAudioFormatManager> formats;
        wildcards = formats->getWildcards();
    }

    // Case matters: "song.WAV" is not one of the accepted names.
    return std::all_of (files.begin(), files.end(),
                        [&wildcards] (const juce::String& file)
                        {
                            return std::any_of (wildcards.begin(), wildcards.end(),
                                                [&file] (const juce::String& wildcard)
                                                { return file.matchesWildcard (wildcard, false); });
                        });
}

void CentralFrameView::fileDragEnter (const juce::StringArray&, int, int)
{
    juce::Desktop::getInstance().getMainMouseSource().showMouseCursor (juce::MouseCursor::CopyingCursor);
}

void CentralFrameView::fileDragExit (const juce::StringArray&)
{
    juce::Desktop::getInstance().getMainMouseSource().showMouseCursor (juce::MouseCursor::NormalCursor);
}

void CentralFrameView::filesDropped (const juce::StringArray& files, int, int)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto paths = KovraValueTree::getStringArray (rootTree(), ids::pathToOpen);
    paths.addArray (files);
    // Other listeners of the root are told about the new list; this frame is left out.
    rootTree().setPropertyExcludingListener (this, ids::pathToOpen, juce::var (paths), nullptr);

    analytics::logEvent (analytics_events::dragImport);
}

// Hears clicks on the frame itself, such as those in the left column; the children that take
// clicks keep their own.
void CentralFrameView::mouseUp (const juce::MouseEvent&)
{
    juce::ApplicationCommandTarget::InvocationInfo info (CommandIDs::importAudioFile);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::direct;
    // The second argument makes the call asynchronous: the command runs from the message loop
    // after this mouse callback has returned.
    juce::SharedResourcePointer<juce::ApplicationCommandManager>()->invoke (info, true);
}

} // namespace UI
