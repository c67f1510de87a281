#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** Whether a dialog's detail text may carry the link markup.

    Details often hold text from outside the program (file paths, a server's
    answer); only texts the program wrote itself may turn into links.
*/
enum class DetailMarkup
{
    plainText,
    trustedLinks
};

/** The content of a status dialog: a message line, an optional detail with at
    most one link, and one or two buttons (results 1 and 0). */
class StatusView : public juce::Component
{
public:
    StatusView (const juce::String& message, const juce::String& detail, const juce::String& firstButtonText,
                bool showSecondButton, const juce::String& secondButtonText,
                DetailMarkup markup = DetailMarkup::plainText);
    ~StatusView() override;

    void setMessage (const juce::String& message);

    /** Replaces the detail pieces; with trusted markup, a link is made from
        "<LINK>address</LINK><MESSAGE>text</MESSAGE>" when the address is https or mailto. */
    void setDetail (const juce::String& detail);

    void setFirstButtonText (const juce::String& text);
    void setSecondButton (bool visible, const juce::String& text);

    /** Sizes the view for its texts; the window follows. */
    void updateLayout();

    /** True when the address is one the link may hand to the desktop. */
    static bool isLaunchableAddress (const juce::String& address);

    const juce::Label& getMessageLabel() const noexcept { return messageLabel; }
    const juce::Label* getDetailLabel() const noexcept { return detailLabel.get(); }
    const juce::Label* getLinkPrefixLabel() const noexcept { return linkPrefixLabel.get(); }
    juce::HyperlinkButton* getLinkButton() const noexcept { return linkButton.get(); }
    const juce::Label* getLinkSuffixLabel() const noexcept { return linkSuffixLabel.get(); }
    juce::TextButton& getFirstButton() noexcept { return firstButton; }
    juce::TextButton& getSecondButton() noexcept { return secondButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void clearDetail();
    std::unique_ptr<juce::Label> makeDetailLabel (const juce::String& text);
    void makeLink (const juce::String& prefix, const juce::String& address, const juce::String& text,
                   const juce::String& suffix);
    void layOutDetailRow (juce::Rectangle<float> area);
    void layOutButtons();
    void closeWindow (int result);
    int textWidth (const juce::Label& label) const;

    /** The message's height: its lines in the font they are drawn in, with the margins of a one-line message.
     */
    int messageHeight() const;

    juce::Label messageLabel;
    std::unique_ptr<juce::Label> detailLabel;
    std::unique_ptr<juce::Label> linkPrefixLabel;
    std::unique_ptr<juce::HyperlinkButton> linkButton;
    std::unique_ptr<juce::Label> linkSuffixLabel;
    juce::TextButton firstButton;
    juce::TextButton secondButton;
    DetailMarkup markup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusView)
};

} // namespace UI
