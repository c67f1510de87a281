/*
 * Drives the message boxes through the displayer singleton: a test shows a dialog, reaches its
 * view by id, clicks or closes it, and then pumps the message loop until the displayer has let go
 * of the id. Pumping is needed because closing and callbacks are not expected to be finished when
 * the click returns. The tests share the one displayer, so the fixture deletes it after each of
 * them, and ids start again from 0. The last test also changes the language and the default look
 * and feel, which are global, and puts them back at its end.
 */
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/settings/SettingsStorage.h"
#include "support/RecordingLauncher.h"
#include "support/TestEnvironment.h"
#include "support/ui/TextRoom.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/languages/LanguageManager.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace
{

class MessageDisplayerTest : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so dialogs left open by one test do not take ids from the
    // next. The short pumping lets messages posted during the deletion arrive before another test
    // starts.
    void TearDown() override
    {
        UI::MessageDisplayer::deleteInstance();
        test_support::pumpMessagesFor (20);
    }

    static UI::MessageDisplayer& displayer() { return *UI::MessageDisplayer::getInstance(); }

    // Shows a message with defaults for what a test does not care about and returns the id the
    // displayer gave. Passing -1 asks for a new dialog; the title and the button texts are fixed,
    // so a test that needs others calls showMessage itself.
    static int show (int id, const juce::String& message = "message", const juce::String& detail = {},
                     std::function<void (int)> callback = {}, bool twoButtons = false)
    {
        return displayer().showMessage (id, "Title", message, detail, std::move (callback), "OK", twoButtons,
                                        "Cancel");
    }

    // The id must belong to an open dialog, since the result of getDialog is dereferenced
    // unchecked. The reference must not be used once that dialog has closed.
    static UI::StatusView& viewOf (int id) { return *displayer().getDialog (id)->getView(); }

    // Pumps messages until the id is gone. Callers assert the result before they look at a
    // callback's value or expect the id to be free.
    static bool closed (int id)
    {
        return test_support::pumpMessagesUntil ([id] { return ! displayer().hasMessage (id); });
    }
};

TEST_F (MessageDisplayerTest, IdsAreTheLowestFreeAndReusedAfterClosing)
{
    EXPECT_EQ (show (-1), 0);
    EXPECT_EQ (show (-1), 1);
    EXPECT_EQ (show (-1), 2);

    // With 0, 1 and 2 open, closing the middle one leaves a gap. The next dialog has to fill it
    // with 1 instead of going on to 3.
    viewOf (1).getFirstButton().triggerClick();
    ASSERT_TRUE (closed (1));

    EXPECT_EQ (show (-1), 1);
    // Ids 0 to 2 are open again here, so the unknown id 7 is ignored and the lowest free one, 3,
    // is given.
    EXPECT_EQ (show (7), 3) << "an id that is not open asks for a new dialog";
    EXPECT_FALSE (displayer().hasMessage (7));
}

TEST_F (MessageDisplayerTest, ShowingUnderAnOpenIdUpdatesThatDialogInPlace)
{
    // The result starts at -1 because a callback reports 0 or 1, so a call that never came cannot
    // pass for an answer.
    int firstCalls = 0, secondResult = -1;
    const auto id = show (-1, "first", "old detail", [&] (int) { ++firstCalls; });
    auto* window = displayer().getDialog (id)->getWindow();

    // Under an open id the message, the buttons and the callback are replaced. The title keeps its
    // first value, and an empty detail leaves the old detail standing.
    EXPECT_EQ (displayer().showMessage (
                   id, "Other title", "second", {}, [&] (int r) { secondResult = r; }, "Yes", true, "No"),
               id);

    auto& view = viewOf (id);
    EXPECT_EQ (displayer().getDialog (id)->getWindow(), window);
    EXPECT_EQ (window->getName(), "Title");
    EXPECT_EQ (view.getMessageLabel().getText(), "second");
    ASSERT_NE (view.getDetailLabel(), nullptr);
    EXPECT_EQ (view.getDetailLabel()->getText(), "old detail");
    EXPECT_EQ (view.getFirstButton().getButtonText(), "Yes");
    EXPECT_TRUE (view.getSecondButton().isVisible());
    EXPECT_EQ (view.getSecondButton().getButtonText(), "No");

    // The second button answers 0, and the answer goes to the callback given last; the one it
    // replaced is dropped without being called.
    view.getSecondButton().triggerClick();
    ASSERT_TRUE (closed (id));
    EXPECT_EQ (firstCalls, 0);
    EXPECT_EQ (secondResult, 0);
}

TEST_F (MessageDisplayerTest, EveryWayOfClosingGivesItsResult)
{
    struct Case
    {
        const char* name;
        std::function<void (UI::StatusDialog&)> close;
        int expected;
    };

    // Only the first button answers 1. The window's close button and the escape key count as a
    // refusal, like the second button, so a question that is dismissed is never taken as a yes.
    const Case cases[] = {
        {"first button", [] (UI::StatusDialog& d) { d.getView()->getFirstButton().triggerClick(); }, 1},
        {"second button", [] (UI::StatusDialog& d) { d.getView()->getSecondButton().triggerClick(); }, 0},
        {"close button", [] (UI::StatusDialog& d) { d.getWindow()->closeButtonPressed(); }, 0},
        {"escape key",
         [] (UI::StatusDialog& d) {
             // The call goes through the juce::Component base, where this overload is public;
             // being virtual, it still runs the window's own handling of the key.
             static_cast<juce::Component*> (d.getWindow())
                 ->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
         },
         0},
    };

    for (const auto& c : cases)
    {
        // Set anew for each case, so a result left from the case before cannot hide a callback
        // that was not called.
        int result = -1;
        const auto id = show (
            -1, "question", {}, [&] (int r) { result = r; }, true);
        c.close (*displayer().getDialog (id));
        ASSERT_TRUE (closed (id)) << c.name;
        EXPECT_EQ (result, c.expected) << c.name;
    }
}

TEST_F (MessageDisplayerTest, WhenAllIdsAreTakenOneMoreDialogGoesUnderMinusOneAndTheNextIsRefused)
{
    // Fills every regular id, 0 to maxDialogs - 1, which leaves findFreeId with nothing to give
    // but -1.
    for (int i = 0; i < UI::MessageDisplayer::maxDialogs; ++i)
        ASSERT_EQ (show (-1), i);

    EXPECT_EQ (displayer().findFreeId(), -1);
    // The return value -1 does not mean failure here: the dialog exists and is kept under -1
    // itself.
    EXPECT_EQ (show (-1, "overflow"), -1);
    ASSERT_NE (displayer().getDialog (-1), nullptr);
    EXPECT_EQ (viewOf (-1).getMessageLabel().getText(), "overflow");

    // The same return value now stands for a refusal. Although a dialog is open under -1, the call
    // does not update it in place, as the unchanged text shows; -1 goes on meaning "new dialog".
    EXPECT_EQ (show (-1, "refused"), -1);
    EXPECT_EQ (viewOf (-1).getMessageLabel().getText(), "overflow");

    viewOf (-1).getFirstButton().triggerClick();
    EXPECT_TRUE (closed (-1));
}

TEST_F (MessageDisplayerTest, LayoutOfAMessageWithoutDetail)
{
    const auto one = show (-1, "short");
    auto& view = viewOf (one);
    // The figures fit together: in a view 110 high the button starts at 110 - 50 = 60 and is 30
    // high, which leaves 20 below it.
    EXPECT_EQ (view.getHeight(), 110);
    EXPECT_GE (view.getWidth(), 420);

    const auto& first = view.getFirstButton();
    EXPECT_EQ (first.getBounds().getCentreX(), view.getWidth() / 2);
    EXPECT_EQ (first.getY(), view.getHeight() - 50);
    EXPECT_EQ (first.getHeight(), 30);

    const auto two = show (-1, "short", {}, {}, true);
    auto& twoView = viewOf (two);
    const auto middle = twoView.getWidth() / 2;
    // Each button keeps 20 from the middle, so the gap between them is 40. With equal widths the
    // pair is centred as a whole.
    EXPECT_EQ (middle - twoView.getFirstButton().getRight(), 20);
    EXPECT_EQ (twoView.getSecondButton().getX() - middle, 20);
    EXPECT_EQ (twoView.getFirstButton().getWidth(), twoView.getSecondButton().getWidth());
}

TEST_F (MessageDisplayerTest, DetailMarkupBecomesALinkOnlyInTrustedTextsAndForSafeAddresses)
{
    const juce::String markup =
        "See <LINK>https://example.com/help</LINK><MESSAGE>the help page</MESSAGE> now";

    // One detail text and how it should appear. The markup argument decides whether link tags are
    // read at all, and the plain text says what is left when they give no link.
    struct Case
    {
        const char* name;
        juce::String detail;
        UI::DetailMarkup markup;
        const char* plain; // whole detail shown as one label; null when a link is expected
    };

    // The first two cases pass the same text and differ only in the markup argument. In the last
    // one the tags are read but the address is refused: they disappear, and "this" stays as
    // ordinary words in the sentence.
    const Case cases[] = {
        {"trusted link", markup, UI::DetailMarkup::trustedLinks, nullptr},
        {"outside text keeps the markup as text", markup, UI::DetailMarkup::plainText, nullptr},
        {"no markup", "just a detail", UI::DetailMarkup::trustedLinks, "just a detail"},
        {"non-https address is not a link", "Open <LINK>file:///etc/passwd</LINK><MESSAGE>this</MESSAGE>!",
         UI::DetailMarkup::trustedLinks, "Open this!"},
    };

    for (const auto& c : cases)
    {
        // The dialogs of earlier cases stay open; each call passes -1 and so gets an id and a view
        // of its own.
        const auto id = displayer().showMessage (-1, "T", "m", c.detail, {}, "OK", false, {}, c.markup);
        auto& view = viewOf (id);

        if (c.markup == UI::DetailMarkup::plainText)
        {
            ASSERT_NE (view.getDetailLabel(), nullptr) << c.name;
            EXPECT_EQ (view.getDetailLabel()->getText(), c.detail) << c.name;
            EXPECT_EQ (view.getLinkButton(), nullptr) << c.name;
        }
        else if (c.plain != nullptr)
        {
            ASSERT_NE (view.getDetailLabel(), nullptr) << c.name;
            EXPECT_EQ (view.getDetailLabel()->getText(), c.plain) << c.name;
            EXPECT_EQ (view.getLinkButton(), nullptr) << c.name;
        }
        else
        {
            // A link splits the detail into three parts: the text before it, the button and the
            // text after it. The spaces next to the link belong to the outer parts, and the single
            // detail label is not made.
            ASSERT_NE (view.getLinkButton(), nullptr) << c.name;
            EXPECT_EQ (view.getLinkPrefixLabel()->getText(), "See ");
            EXPECT_EQ (view.getLinkButton()->getButtonText(), "the help page");
            EXPECT_EQ (view.getLinkSuffixLabel()->getText(), " now");
            EXPECT_EQ (view.getDetailLabel(), nullptr);
        }
    }
}

TEST_F (MessageDisplayerTest, MarkupOnASecondLineDropsTheFirstLine)
{
    // Only the line that holds the markup is shown: "first line" is lost, and the prefix begins at
    // "See ". A mail address is accepted as a link here, beside the web addresses of the other
    // tests.
    const auto id = displayer().showMessage (
        -1, "T", "m", "first line\nSee <LINK>mailto:help@example.com</LINK><MESSAGE>support</MESSAGE>.", {},
        "OK", false, {}, UI::DetailMarkup::trustedLinks);
    auto& view = viewOf (id);

    ASSERT_NE (view.getLinkButton(), nullptr);
    EXPECT_EQ (view.getLinkPrefixLabel()->getText(), "See ");
    EXPECT_EQ (view.getLinkSuffixLabel()->getText(), ".");
}

TEST_F (MessageDisplayerTest, ALinkOpensItsAddressThroughTheLauncher)
{
    // Has to stand before the click, so that the address goes to the recorder.
    test_support::ScopedRecordingLauncher launcher;
    const auto id =
        displayer().showMessage (-1, "T", "m", "<LINK>https://example.com/a b</LINK><MESSAGE>go</MESSAGE>",
                                 {}, "OK", false, {}, UI::DetailMarkup::trustedLinks);

    // The space in the address must arrive as it was written, without being escaped or cutting the
    // address short.
    viewOf (id).getLinkButton()->triggerClick();
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return launcher.addresses().size() == 1; }));
    EXPECT_EQ (launcher.addresses()[0], "https://example.com/a b");
}

TEST_F (MessageDisplayerTest, TakingTheDisplayerDownClosesDialogsWithoutCallbacksOrErrorBoxes)
{
    // The log is read only if its folder exists; otherwise it counts as empty. Comparing before
    // and after lets the test run with entries already in the log.
    const auto logged = []
    { return error_handler::getErrorLogFolder().exists() ? error_handler::readErrorLog() : juce::String(); };
    const auto logBefore = logged();
    int calls = 0;
    show (-1, "a", {}, [&] (int) { ++calls; });
    show (-1, "b", {}, [&] (int) { ++calls; });
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    UI::MessageDisplayer::deleteInstance();
    // Callbacks or error boxes caused by the deletion would come later through the message loop,
    // so they get time to show up before the checks.
    test_support::pumpMessagesFor (100);

    EXPECT_EQ (calls, 0);
    // getInstance would create a displayer just by asking, so the check has to use the call that
    // does not create one.
    EXPECT_EQ (UI::MessageDisplayer::getInstanceWithoutCreating(), nullptr)
        << "no error box made a new displayer";
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (logged(), logBefore) << "nothing was logged";
}

TEST_F (MessageDisplayerTest, ACallbackThatTakesTheDisplayerDownIsSafe)
{
    bool called = false;
    // The callback deletes the displayer that is delivering it, as a question about quitting may
    // do. Code that runs after a callback must not rely on the displayer still being there.
    const auto id = show (-1, "quit?", {},
                          [&] (int)
                          {
                              called = true;
                              UI::MessageDisplayer::deleteInstance();
                          });
    viewOf (id).getFirstButton().triggerClick();

    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return called; }));
    // Pumps on after the callback, so that work still queued for the deleted displayer would run
    // within this test.
    test_support::pumpMessagesFor (50);
    EXPECT_EQ (UI::MessageDisplayer::getInstanceWithoutCreating(), nullptr);
}

TEST_F (MessageDisplayerTest, ACallFromAnotherThreadIsShownOnTheMessageThread)
{
    // Creates the singleton on this thread first, so the worker only finds it and does not
    // construct it.
    displayer();
    // 99 stands for "no answer yet"; -1 would not do, as it is what the worker's call returns.
    std::atomic<int> givenId{99};

    // A thread the test joins: the framework's self-deleting launch() thread frees its own lock
    // while the starting thread may still be releasing it.
    std::thread worker (
        [&] { givenId = displayer().showMessage (-1, "T", "from a worker", {}, {}, "OK", false, {}); });

    // Both conditions are needed: the worker gets its answer apart from the dialog, which appears
    // only while this thread pumps messages.
    const auto shown =
        test_support::pumpMessagesUntil ([&] { return givenId != 99 && displayer().hasMessage (0); });
    // Joined before the assertion, because a failing ASSERT returns from the test, and destroying
    // a thread that is still joinable ends the program.
    worker.join();
    ASSERT_TRUE (shown);
    // The caller on another thread learns no id: it gets -1 although the dialog is open under 0.
    EXPECT_EQ (givenId, -1);
    EXPECT_EQ (viewOf (0).getMessageLabel().getText(), "from a worker");
}

} // namespace

// A message box gives its texts room in every language: the longest of the program's questions and
// failure texts, with a path as its detail, are drawn whole at their size.
namespace
{
/** The message's lines, as drawn, leave room above and below them in their label, as a line of English
    does in a box of the usual height; the label lies below the window's top edge. */
void expectMarginsAroundTheMessage (UI::StatusView& view)
{
    auto& label = const_cast<juce::Label&> (view.getMessageLabel());
    auto* look = dynamic_cast<UI::LookAndFeelKovraStems*> (&label.getLookAndFeel());
    // A failing ASSERT leaves only this helper; the test that called it goes on with its next
    // message.
    ASSERT_NE (look, nullptr);

    // Lines are counted in the fitted text, not in the label's own, since fitting may break a long
    // message into more lines.
    const auto drawn = look->fitLabelText (label, label.getText());
    const auto lines = juce::StringArray::fromLines (drawn.text).size();
    // What the lines do not use is shared equally above and below. Two lines of height 15 in a
    // label 40 high leave (40 - 30) / 2 = 5, so the label must start at 3 or lower to reach the 8
    // asked for.
    const auto margin = ((float)label.getHeight() - (float)lines * drawn.font.getHeight()) / 2.0f;
    EXPECT_GE (margin + (float)label.getY(), 8.0f)
        << label.getText() << ": " << lines << " lines in " << label.getHeight();
}
} // namespace

TEST_F (MessageDisplayerTest, EveryTextHasRoomInEveryLanguage)
{
    settings::SharedSettings holder;
    settings::setUpStorage (*holder);
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // The literal holds the two UTF-8 bytes of an accented letter, so it has to be decoded
    // explicitly.
    const auto path = juce::String::fromUTF8 ("/home/ana/M\xc3\xbasica/song.wav");

    for (const auto language : {1000, 1001, 1003})
    {
        SCOPED_TRACE (language);
        ASSERT_TRUE (LanguageManager().applyLanguage (language));
        // Typefaces cached under the previous language are dropped, so the texts are measured with
        // those looked up for this one.
        juce::Typeface::clearTypefaceCache();

        for (const auto* message :
             {"All unsaved projects will be lost. Are you sure you want to quit?",
              "This option requires the application to restart. All unsaved projects will be lost.",
              "Unable to create project because unable to copy source file to project's ressources directory",
              "Export failed. Please contact support."})
        {
            SCOPED_TRACE (message);
            // TRANS looks the text up in the mappings in force at this moment, so the language has
            // to be applied before the message is built.
            const auto id = displayer().showWarning (
                -1, TRANS (message), path, [] (int) {}, TRANS ("OK"), true, TRANS ("Cancel"));
            ASSERT_NE (displayer().getDialog (id), nullptr);
            EXPECT_EQ (test_support::textsWithoutRoom (viewOf (id)).joinIntoString ("; "), "");
            expectMarginsAroundTheMessage (viewOf (id));
            // Without this the dialogs would pile up over all messages and languages and use up
            // the ids.
            UI::MessageDisplayer::deleteInstance();
        }

        // A message of two lines (a failure with its status) keeps the margins of one of one line.
        const auto id = displayer().showWarning (
            -1, TRANS ("Error uploading file") + "\n" + TRANS ("OK"), {}, [] (int) {}, TRANS ("OK"), true,
            TRANS ("Cancel"));
        ASSERT_NE (displayer().getDialog (id), nullptr);
        expectMarginsAroundTheMessage (viewOf (id));
        UI::MessageDisplayer::deleteInstance();
    }

    // Both settings are global. The look and feel is a local object, so it must stop being the
    // default before this function ends.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
