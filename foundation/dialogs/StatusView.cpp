/*
 * Builds the content of a message dialog: a message, an optional detail that is either one label
 * or a link between two labels, and one or two buttons. Sizing and placing are separate steps:
 * updateLayout() derives the view's size from the texts, and resized() places the children within
 * the size the view has. setDetail() swaps components without resizing, so updateLayout() must
 * follow it. A button press ends the modal state of the enclosing window with 1 or 0, which is how
 * the answer leaves the view.
 */
#include "foundation/dialogs/StatusView.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/platform/Launcher.h"

#include <regex>

namespace UI
{

namespace
{
const juce::Colour viewBackground{0xff22252d};
const juce::Colour detailTextColour{0xffededed};
constexpr int labelHeight = 50;
constexpr int buttonHeight = 30;
constexpr int spacerHeight = 20;

/** Above and below the message's lines, and beside a button's text: what English has in a box of the
    usual height, in every language. */
constexpr int textMargin = 8;
constexpr int buttonTextMargin = 10;

// '.' does not cross a line break here, so markup on a later line drops the earlier lines.
const char* const linkPattern = "(.*)<LINK>(.*)</LINK><MESSAGE>(.*)</MESSAGE>(.*)";

/** The width of the text's widest line, in the font it is drawn in: one that has the text's glyphs. */
int widthOf (const juce::String& text, const juce::Font& font)
{
    const auto shown = ApplicationFonts::getFontShowing (text, font);
    auto widest = 0.0f;

    for (const auto& line : juce::StringArray::fromLines (text))
        widest = juce::jmax (widest, shown.getStringWidthFloat (line));

    // Rounded up so that the box is not a fraction of a pixel too narrow: 101.2 gives 102. Empty
    // text gives 0.
    return (int)std::ceil (widest);
}
} // namespace

StatusView::StatusView (const juce::String& message, const juce::String& detail,
                        const juce::String& firstButtonText, bool showSecondButton,
                        const juce::String& secondButtonText, DetailMarkup detailMarkup)
    : markup (detailMarkup)
{
    messageLabel.setFont (getApplicationFont());
    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setText (message, juce::dontSendNotification);
    addAndMakeVisible (messageLabel);

    // Without a detail no component is made, and the layout code takes the missing components to
    // mean that there is none.
    if (detail.isNotEmpty())
        setDetail (detail);

    for (auto* button : {&firstButton, &secondButton})
    {
        button->setColour (juce::TextButton::buttonColourId, viewBackground);
        button->setColour (juce::TextButton::buttonOnColourId, viewBackground);
        addChildComponent (button);
    }

    firstButton.setButtonText (firstButtonText);
    firstButton.setVisible (true);
    firstButton.onClick = [this] { closeWindow (1); };

    secondButton.setButtonText (secondButtonText);
    secondButton.setVisible (showSecondButton);
    secondButton.onClick = [this] { closeWindow (0); };

    // Comes last because the size is derived from the texts set above, and the change of size
    // places the children at once.
    updateLayout();
}

StatusView::~StatusView() = default;

void StatusView::setMessage (const juce::String& message)
{
    messageLabel.setText (message, juce::dontSendNotification);
}

bool StatusView::isLaunchableAddress (const juce::String& address)
{
    // The lengths 8 and 7 are those of the two prefixes, so a prefix with nothing after it is
    // refused. Blanks around the address do not count, and plain http does not pass.
    const auto trimmed = address.trim();
    return (trimmed.startsWithIgnoreCase ("https://") && trimmed.length() > 8) ||
           (trimmed.startsWithIgnoreCase ("mailto:") && trimmed.length() > 7);
}

void StatusView::setDetail (const juce::String& detail)
{
    // The layout code looks at detailLabel first and would pass over a link beside it, so the old
    // parts go before either kind is made.
    clearDetail();

    if (markup == DetailMarkup::trustedLinks)
    {
        // The expression runs over UTF-8 bytes, which is why the groups are converted back with
        // fromUTF8().
        const std::string text = detail.toStdString();
        std::smatch groups;

        // Group 1 is the text before the link, 2 the address, 3 the text to click and 4 the text
        // after it. Text without this markup falls through to the plain label below.
        if (std::regex_search (text, groups, std::regex (linkPattern, std::regex::ECMAScript)))
        {
            const auto group = [&groups] (int i)
            { return juce::String::fromUTF8 (groups[(size_t)i].str().c_str()); };

            // A refused address is left out, while the words around it and the link's own text
            // stay readable in one plain label.
            if (isLaunchableAddress (group (2)))
                makeLink (group (1), group (2), group (3), group (4));
            else
                detailLabel = makeDetailLabel (group (1) + group (3) + group (4));

            return;
        }
    }

    detailLabel = makeDetailLabel (detail);
}

void StatusView::clearDetail()
{
    detailLabel.reset();
    linkPrefixLabel.reset();
    linkButton.reset();
    linkSuffixLabel.reset();
}

std::unique_ptr<juce::Label> StatusView::makeDetailLabel (const juce::String& text)
{
    auto label = std::make_unique<juce::Label>();
    label->setFont (getApplicationFont());
    label->setJustificationType (juce::Justification::centred);
    // Keeps the label from squeezing its letters together, so text too wide for one line wraps
    // instead.
    label->setMinimumHorizontalScale (1.0f);
    label->setColour (juce::Label::textColourId, detailTextColour);
    label->setText (text, juce::dontSendNotification);
    // updateLayout() reads this width back to estimate the number of lines, so the label needs its
    // size before the view is laid out.
    label->setSize (textWidth (*label), labelHeight);
    addAndMakeVisible (*label);
    return label;
}

void StatusView::makeLink (const juce::String& prefix, const juce::String& address, const juce::String& text,
                           const juce::String& suffix)
{
    // Both labels are made even when their text is empty, so code that finds linkButton set can
    // use them without a null test.
    linkPrefixLabel = makeDetailLabel (prefix);

    // The address goes to the desktop launcher as one argument, never through
    // the framework's own launch, which runs a shell on this platform.
    linkButton = std::make_unique<juce::HyperlinkButton>();
    linkButton->setButtonText (text);
    linkButton->setTooltip (address);
    linkButton->setFont (getApplicationFont(), false, juce::Justification::centred);
    linkButton->setSize (widthOf (text, getApplicationFont()) + 6, labelHeight);
    // Trimmed here as well, because isLaunchableAddress() judged the trimmed text. The address is
    // captured by value and does not depend on the caller's string.
    linkButton->onClick = [address] { platform::Launcher::get().open (address.trim()); };
    addAndMakeVisible (*linkButton);

    linkSuffixLabel = makeDetailLabel (suffix);
}

int StatusView::textWidth (const juce::Label& label) const
{
    return widthOf (label.getText(), label.getFont());
}

void StatusView::setFirstButtonText (const juce::String& text)
{
    firstButton.setButtonText (text);
    // A button's width follows its text, but the view's size does not depend on the buttons, so
    // placing them again is enough.
    resized();
}

void StatusView::setSecondButton (bool visible, const juce::String& text)
{
    secondButton.setButtonText (text);
    secondButton.setVisible (visible);
    resized();
}

int StatusView::messageHeight() const
{
    const auto text = messageLabel.getText();
    const auto lines = juce::StringArray::fromLines (text).size();
    const auto lineHeight = ApplicationFonts::getFontShowing (text, messageLabel.getFont()).getHeight();
    return juce::jmax (labelHeight, (int)std::ceil ((float)lines * lineHeight) + 2 * textMargin);
}

void StatusView::updateLayout()
{
    // A widest line of 300 pixels keeps the minimum of 400 and gives a view 420 wide; one of 500
    // gives 550 and a view 570 wide.
    const auto base = juce::jmax (400, widthOf (messageLabel.getText(), messageLabel.getFont()) + 50);
    const bool hasLink = linkButton != nullptr;
    const bool hasDetail = detailLabel != nullptr || hasLink;

    auto detailWidth = 0;

    if (detailLabel != nullptr)
        detailWidth = detailLabel->getWidth() + 10;
    else if (hasLink)
        detailWidth = linkPrefixLabel->getWidth() + linkSuffixLabel->getWidth() + 20;

    // An estimate from the total width: a detail of 800 pixels at base 400 gives 810 / 350,
    // rounded up to 3 lines. No detail gives 0.
    auto lines = (int)std::ceil ((double)detailWidth / (double)(base - 50));

    // One more line, since the link may wrap onto a row of its own.
    if (hasLink)
        ++lines;

    // Those 3 detail lines under a one-line message give 66 + 50 + 100 = 216. A one-line message
    // alone gives 50 + 60 = 110.
    const auto height = lines * 22 + (messageLabel.getText().isNotEmpty() || hasLink ? messageHeight() : 0) +
                        (hasDetail ? 100 : 60);

    setSize (base + 20, height);
}

void StatusView::paint (juce::Graphics& g)
{
    g.fillAll (viewBackground);
}

void StatusView::resized()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const bool hasMessage = messageLabel.getText().isNotEmpty();
    const bool hasDetail = detailLabel != nullptr || linkButton != nullptr;

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.justifyContent = juce::FlexBox::JustifyContent::center;
    column.alignItems = juce::FlexBox::AlignItems::center;

    messageLabel.setVisible (hasMessage);

    if (hasMessage)
        column.items.add (
            juce::FlexItem (messageLabel).withWidth (w - 20).withHeight ((float)messageHeight()));

    // Never added to the view: the column layout only gives it bounds, which layOutDetailRow()
    // then fills with the real components.
    juce::Component detailRow;

    if (hasDetail)
    {
        // In a view 216 high with a message of 50, the row gets 46. A view too low for the row
        // gives a negative number, which is raised to 0 below.
        const auto rowHeight = h - 120 - (hasMessage ? messageHeight() : 0);
        column.items.add (juce::FlexItem (w - 20, (float)spacerHeight));
        column.items.add (
            juce::FlexItem (detailRow).withWidth (w - 20).withHeight (juce::jmax (0.0f, rowHeight)));
        column.items.add (juce::FlexItem (w - 20, (float)spacerHeight));
    }

    // The lowest 60 pixels are kept for the buttons, which start 50 above the bottom edge.
    column.performLayout (juce::Rectangle<float> (0.0f, 0.0f, w, juce::jmax (h - 60, 0.0f)));

    // Must follow performLayout(), which is what gives detailRow its bounds.
    if (hasDetail)
        layOutDetailRow (detailRow.getBounds().toFloat());

    layOutButtons();
}

void StatusView::layOutDetailRow (juce::Rectangle<float> area)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const bool hasMessage = messageLabel.getText().isNotEmpty();

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    // Lets the prefix, link and suffix move to separate rows when they do not fit side by side.
    row.flexWrap = juce::FlexBox::Wrap::wrap;
    row.justifyContent = juce::FlexBox::JustifyContent::center;
    row.alignContent = juce::FlexBox::AlignContent::center;
    row.alignItems = juce::FlexBox::AlignItems::center;

    if (detailLabel != nullptr)
    {
        const auto labelHeightHere = h - 100 - (hasMessage ? messageHeight() : 0);
        row.items.add (juce::FlexItem (*detailLabel)
                           .withWidth ((float)detailLabel->getWidth() + 10)
                           .withHeight (juce::jmax (0.0f, labelHeightHere)));
    }
    else if (linkButton != nullptr)
    {
        // The number of lines each side text needs at the view's full width; an empty text counts
        // as 0.
        const auto p = std::ceil ((float)textWidth (*linkPrefixLabel) / w);
        const auto s = std::ceil ((float)textWidth (*linkSuffixLabel) / w);
        // Splits the height left for the side texts by their line counts: at h = 240 with 2 and 1
        // lines, they get 60 and 30. The test avoids dividing by zero when both are empty.
        const auto share = [&] (float part)
        { return p + s > 0 ? juce::jmax (0.0f, (h - 150) * part / (p + s)) : 0.0f; };

        row.items.add (juce::FlexItem (*linkPrefixLabel)
                           .withWidth ((float)linkPrefixLabel->getWidth() + 10)
                           .withHeight (share (p)));
        row.items.add (juce::FlexItem (*linkButton)
                           .withWidth ((float)linkButton->getWidth() + 10)
                           .withHeight ((float)linkButton->getHeight()));
        row.items.add (juce::FlexItem (*linkSuffixLabel)
                           .withWidth ((float)linkSuffixLabel->getWidth() + 10)
                           .withHeight (share (s)));
    }

    row.performLayout (area);
}

void StatusView::layOutButtons()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto wanted = [this] (juce::TextButton& button)
    {
        // The look-and-feel chooses the font by button height, so the text is measured in the font
        // it will be drawn in.
        return widthOf (button.getButtonText(), getLookAndFeel().getTextButtonFont (button, buttonHeight)) +
               2 * buttonTextMargin;
    };

    // Both buttons share the width of the wider text, at least 60. In a view 420 wide the limit is
    // 150, which keeps 40 pixels free at either side when two buttons are shown.
    const auto bw = juce::jmin (w / 2 - 60, juce::jmax (60, wanted (firstButton), wanted (secondButton)));
    const auto y = h - 50;

    secondButton.setBounds (w / 2 + 20, y, bw, buttonHeight);

    // With w = 420 and bw = 110, two buttons span 80 to 190 and 230 to 340, and a single one is
    // centred from 155 to 265.
    if (secondButton.isVisible())
        firstButton.setBounds (w / 2 - bw - 20, y, bw, buttonHeight);
    else
        firstButton.setBounds (w / 2 - bw / 2, y, bw, buttonHeight);
}

void StatusView::closeWindow (int result)
{
    // Ends only the modal state; the result travels to the callback that StatusDialog::show()
    // attached. Outside a dialog window a press does nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

} // namespace UI
