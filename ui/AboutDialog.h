#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace UI
{

/** The content of the About window: logo, name and version, the maker's
    credits, the notices of the libraries the program uses and the copyright line. */
class AboutDialog : public juce::Component
{
public:
    AboutDialog();
    ~AboutDialog() override;

    /** Replaces the notice lines. */
    void setNotices (const juce::StringArray& notices);

    /** Makes the credits header and office names and replaces the people of both offices. */
    void setCredits (const juce::StringArray& firstOffice, const juce::StringArray& secondOffice);

    /** The notices shown by default, translated. */
    static juce::StringArray getDefaultNotices();

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int defaultWidth = 600;
    static constexpr int defaultHeight = 500;

private:
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, float fontHeight);
    void rebuildLayout (float width);

    std::unique_ptr<juce::ImageComponent> logo;
    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<juce::Label> copyrightLabel;
    std::vector<std::unique_ptr<juce::Label>> noticeLabels;
    std::unique_ptr<juce::Label> creditsHeaderLabel;
    std::unique_ptr<juce::Label> firstOfficeLabel;
    std::unique_ptr<juce::Label> secondOfficeLabel;
    std::vector<std::unique_ptr<juce::Label>> firstCreditLabels;
    std::vector<std::unique_ptr<juce::Label>> secondCreditLabels;
    juce::FlexBox mainBox;
    juce::FlexBox titleBox;
    juce::FlexBox noticesBox;
    juce::FlexBox creditsBox;
    juce::FlexBox creditsRowBox;
    juce::FlexBox firstCreditsColumn;
    juce::FlexBox secondCreditsColumn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutDialog)
};

} // namespace UI
