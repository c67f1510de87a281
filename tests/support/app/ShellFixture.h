#pragma once

#include "app/MainWindow.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "support/TestEnvironment.h"
#include "support/app/FakeDocumentModel.h"

#include <gtest/gtest.h>

namespace test_support
{

/** The settings file set up as at start-up, and fake document models shared by every content. */
class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override { settings::setUpStorage (*settingsHolder); }

    void TearDown() override { UI::MessageDisplayer::deleteInstance(); }

    juce::PropertiesFile& userSettings() { return *settingsHolder->getUserSettings(); }

    std::unique_ptr<MainWindow> makeWindow()
    {
        return std::make_unique<MainWindow> ("KOVRA4STEMS", FakeDocumentModel::factory (state));
    }

    /** The dialog the displayer keeps under the id, or null. */
    static UI::StatusDialog* dialogUnder (int id)
    {
        auto* displayer = UI::MessageDisplayer::getInstanceWithoutCreating();
        return displayer != nullptr ? displayer->getDialog (id) : nullptr;
    }

    /** Clicks the first or second button of the dialog under the id and lets the click arrive. */
    static void answer (int id, bool firstButton)
    {
        auto* dialog = dialogUnder (id);
        ASSERT_NE (dialog, nullptr);
        auto& button =
            firstButton ? dialog->getView()->getFirstButton() : dialog->getView()->getSecondButton();
        button.triggerClick();
        pumpMessagesUntil ([id] { return dialogUnder (id) == nullptr; });
    }

    /** Waits for the application to stop its message loop, which it does once the home page's engine
        has settled after the quit. */
    static bool messageLoopStops()
    {
        return pumpMessagesUntil ([]
                                  { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); });
    }

    settings::SharedSettings settingsHolder;
    std::shared_ptr<FakeDocumentState> state = std::make_shared<FakeDocumentState>();
};

} // namespace test_support
