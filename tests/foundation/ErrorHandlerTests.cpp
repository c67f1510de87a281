/*
 * Checks how failures reach the user and the log: warning boxes, the critical dialog with its
 * report mail, the text and name of the log file, and reports from other threads. The log is
 * shared by the whole run, so the fixture remembers its length at the start and compares only what
 * was added since. Dialogs live on the message thread, so tests pump messages after an action
 * before they look at its result. Afterwards the fixture closes what is open, so the next test
 * starts with an empty displayer.
 */
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorHandler.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/exceptions/Exceptions.h"
#include "support/RecordingLauncher.h"
#include "support/TestEnvironment.h"

#include "BuildConfig.h"

#include <atomic>
#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>
#include <thread>

namespace
{

using error_handler::ErrorHandler;

class ErrorHandlerTest : public ::testing::Test
{
protected:
    // Removes the critical dialog and the displayer separately, because the displayer does not
    // hold the critical dialog. The short pump lets messages already posted run now and not in the
    // next test. A new displayer also lets tests expect their first dialog under id 0.
    void TearDown() override
    {
        ErrorHandler::getInstance().closeDialog();
        UI::MessageDisplayer::deleteInstance();
        test_support::pumpMessagesFor (20);
    }

    void SetUp() override { logBefore = error_handler::readErrorLog().length(); }

    /** What this test appended: the log is the whole run's. */
    juce::String log() const { return error_handler::readErrorLog().substring (logBefore); }

    // Length in characters, not bytes, because substring also counts characters; a byte count
    // would cut in the wrong place after non-ASCII text.
    int logBefore = 0;

    /** The decoded body parameter (the framework's decoder is quadratic in the length). */
    static juce::String bodyOf (const juce::String& address)
    {
        const auto encoded = address.fromFirstOccurrenceOf ("&body=", false, false).toStdString();
        std::string decoded;

        // Gathers bytes first and reads them as UTF-8 at the end, since one character can span
        // several escapes: %C3%A9 is two bytes but a single letter. %20 gives hex 20 = 32, a
        // space. A percent sign with fewer than two characters after it is copied as it is.
        for (size_t i = 0; i < encoded.size(); ++i)
        {
            if (encoded[i] == '%' && i + 2 < encoded.size())
            {
                decoded += (char)std::stoi (encoded.substr (i + 1, 2), nullptr, 16);
                i += 2;
            }
            else
            {
                decoded += encoded[i];
            }
        }

        return juce::String::fromUTF8 (decoded.c_str());
    }
};

TEST_F (ErrorHandlerTest, ShowErrorShowsAWarningBoxAndLogsTheMessageAndForOwnFailuresTheBacktrace)
{
    // An exception of the program's own carries a backtrace, which the log must include; the
    // std::runtime_error further down has none and must add just its message.
    const exception::FileSystem own ("No such file : /x", 0);
    const auto id = ErrorHandler::getInstance().showError (own, "Shown message", "Shown detail");

    auto* dialog = UI::MessageDisplayer::getInstance()->getDialog (id);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Warning");
    EXPECT_EQ (dialog->getView()->getMessageLabel().getText(), "Shown message");
    EXPECT_EQ (dialog->getView()->getDetailLabel()->getText(), "Shown detail");
    EXPECT_EQ (dialog->getView()->getFirstButton().getButtonText(), "OK");
    EXPECT_FALSE (dialog->getView()->getSecondButton().isVisible());

    ErrorHandler::getInstance().logException (std::runtime_error ("plain failure"));

    // The framework writes backtraces with CRLF already; they pass unchanged.
    const auto expected = "No such file : /x\r\n" + own.getBacktrace() + "\r\n" + "plain failure\r\n";
    EXPECT_EQ (log(), expected);
    EXPECT_TRUE (own.getBacktrace().isNotEmpty());
}

TEST_F (ErrorHandlerTest, LogEntriesGetCrlfLineEndsAndKeepExistingOnes)
{
    // Each entry gets one CRLF at its end, even if it already has one, so the second entry leaves
    // a blank line and the empty one a line of its own. A lone \n becomes CRLF, while a lone \r
    // stays.
    const juce::String entries[] = {"a\nb", "ends in crlf\r\n", "lone\rreturn", ""};

    for (const auto& entry : entries)
        error_handler::appendToErrorLog (entry);

    EXPECT_EQ (log(), "a\r\nb\r\nends in crlf\r\n\r\nlone\rreturn\r\n\r\n");
}

TEST_F (ErrorHandlerTest, LogFileIsMadeOnceInTheErrorLogFolderAndNamedAfterTheLocalTime)
{
    const auto file = error_handler::getErrorLogFile();

    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file, error_handler::getErrorLogFile());
    EXPECT_EQ (file.getParentDirectory(),
               test_support::getTemporaryHome().getChildFile (".config/Morvelante/kovra-stems/error_logs"));
    // The time part has five or six digits because the hour has no leading zero. The optional
    // groups at the end are the counters added when a name is taken.
    EXPECT_TRUE (
        std::regex_match (file.getFileName().toStdString(),
                          std::regex ("[0-9]{1,2}_[A-Z][a-z]{2}_[0-9]{4}_[0-9]{5,6}[ap]m(_[0-9]+)*")))
        << file.getFileName();

    // Months count from 0 in juce::Time, so 11 is December. 19:30:05 becomes 7, 30 and 05 with pm,
    // giving 73005pm.
    const juce::Time evening (2026, 11, 15, 19, 30, 5, 0, true);
    EXPECT_EQ (error_handler::makeErrorLogName (evening), "15_Dec_2026_73005pm");
}

TEST_F (ErrorHandlerTest, ATakenLogNameGetsCountersAppended)
{
    const auto folder = test_support::getTemporaryHome().getChildFile ("names");
    folder.createDirectory();

    // A counter is appended to the name tried last and does not replace the earlier one, so the
    // names grow: x, x_0, x_0_1, x_0_1_2.
    EXPECT_EQ (error_handler::chooseErrorLogFile (folder, "x").getFileName(), "x");
    folder.getChildFile ("x").create();
    EXPECT_EQ (error_handler::chooseErrorLogFile (folder, "x").getFileName(), "x_0");
    folder.getChildFile ("x_0").create();
    EXPECT_EQ (error_handler::chooseErrorLogFile (folder, "x").getFileName(), "x_0_1");
    // A folder of that name blocks it just like a file would, so the check has to be for existence
    // of either kind.
    folder.getChildFile ("x_0_1").createDirectory();
    EXPECT_EQ (error_handler::chooseErrorLogFile (folder, "x").getFileName(), "x_0_1_2");
}

TEST_F (ErrorHandlerTest, CriticalDialogAnswers)
{
    // One way for the user to leave the critical dialog, and whether it should open a report mail.
    // Closing the window counts as leaving without a report.
    struct Case
    {
        const char* name;
        std::function<void (UI::StatusDialog&)> answer;
        bool mails;
    };

    const Case cases[] = {
        {"report the issue", [] (UI::StatusDialog& d) { d.getView()->getFirstButton().triggerClick(); },
         true},
        {"exit", [] (UI::StatusDialog& d) { d.getView()->getSecondButton().triggerClick(); }, false},
        {"close button", [] (UI::StatusDialog& d) { d.getWindow()->closeButtonPressed(); }, false},
    };

    for (const auto& c : cases)
    {
        // Collects the addresses that would be launched, so no mail program opens; a new one per
        // case starts each count at zero.
        test_support::ScopedRecordingLauncher launcher;
        auto& handler = ErrorHandler::getInstance();
        handler.showCriticalError (exception::ServerError ("escaped failure"), "Critical message", {});

        auto* dialog = handler.getCriticalDialog();
        ASSERT_NE (dialog, nullptr) << c.name;
        EXPECT_EQ (dialog->getTitle(), "Error");
        EXPECT_EQ (dialog->getView()->getFirstButton().getButtonText(), "Report the issue");
        EXPECT_EQ (dialog->getView()->getSecondButton().getButtonText(), "Exit");
        EXPECT_TRUE (dialog->getView()->getSecondButton().isVisible());
        EXPECT_FALSE (UI::MessageDisplayer::getInstance()->hasMessage (-1)) << "not in the displayer's table";

        c.answer (*dialog);
        // A triggered click is delivered later as a message, so the dialog closes only while
        // messages are pumped. The dialog pointer must not be used from here on.
        ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return handler.getCriticalDialog() == nullptr; }))
            << c.name;
        // Gives a late launch time to arrive; without it the cases that expect no mail could pass
        // too early.
        test_support::pumpMessagesFor (20);

        ASSERT_EQ (launcher.addresses().size(), c.mails ? 1 : 0) << c.name;

        if (c.mails)
        {
            const auto address = launcher.addresses()[0];
            EXPECT_TRUE (address.startsWith (juce::String ("mailto:") + build_config::supportMail +
                                             "?subject=KOVRA%20ZADER%20Critical%20Error%20report&body="));
            const auto body = bodyOf (address);
            EXPECT_TRUE (body.startsWith ("Please describe as much as you can recall"));
            EXPECT_TRUE (body.contains ("\n\n\n\n\n=====================================================\n"
                                        "PLEASE DO NOT ALTER THE INFORMATION BELOW\n"));
            // The body ends with the newest log text. It is compared with log() and not the whole
            // file, as the file also holds entries from earlier tests.
            EXPECT_TRUE (body.endsWith (log()));
            EXPECT_TRUE (log().contains ("escaped failure\r\n"));
        }
    }
}

TEST_F (ErrorHandlerTest, ALongLogIsCutFromTheFrontSoTheReportAddressStaysLaunchable)
{
    juce::String longLog;

    // Makes over 120,000 characters before escaping, which then lengthens each space and symbol to
    // three, so the log cannot fit whole.
    for (int i = 0; i < 3000; ++i)
        longLog << "entry " << i << " with spaces & symbols: /path\r\n";

    const auto address = ErrorHandler::makeReportMailAddress ("support@example.com", longLog);
    EXPECT_LE (address.length(), ErrorHandler::maxReportAddressLength);

    const auto body = bodyOf (address);
    EXPECT_TRUE (body.startsWith ("Please describe"));
    EXPECT_TRUE (body.endsWith ("entry 2999 with spaces & symbols: /path\r\n"));
    // The cut falls on a line start: after the marker comes a complete entry, not the tail of one.
    // The end is kept because the latest entries describe the failure.
    EXPECT_TRUE (body.contains ("[...]\nentry "));

    const auto shortAddress = ErrorHandler::makeReportMailAddress ("support@example.com", "short log\r\n");
    // A log that fits follows the heading directly, without the marker.
    EXPECT_TRUE (bodyOf (shortAddress).endsWith ("BELOW\nshort log\r\n"));
}

TEST_F (ErrorHandlerTest, AReportFromAWorkerThreadIsLoggedAtOnceAndShownOnTheMessageThread)
{
    // Starts at 99, a value showError does not return here, so the wait below can tell that the
    // call has come back. -1 would not do, as that is the real answer on a worker thread.
    std::atomic<int> id{99};

    // A thread the test joins: the framework's self-deleting launch() thread frees its own lock
    // while the starting thread may still be releasing it.
    std::thread worker (
        [&] {
            id = ErrorHandler::getInstance().showError (exception::ExportMP3Codec ("codec"), "Export failed",
                                                        {});
        });

    const auto shown = test_support::pumpMessagesUntil (
        [&] { return id != 99 && UI::MessageDisplayer::getInstance()->hasMessage (0); });
    // Joined before the assertion, which may leave the test early; destroying an unjoined thread
    // would end the program.
    worker.join();
    ASSERT_TRUE (shown);
    // The worker cannot wait for the dialog to be made, so it gets -1 and not an id. The dialog
    // itself appears later on the message thread under id 0.
    EXPECT_EQ (id, -1);
    EXPECT_EQ (UI::MessageDisplayer::getInstance()->getDialog (0)->getView()->getMessageLabel().getText(),
               "Export failed");
    EXPECT_TRUE (log().startsWith ("codec\r\n"));
}

TEST_F (ErrorHandlerTest, ADialogThatClosesAfterItWasDestroyedIsReportedAsAStatusDialogError)
{
    // A null dialog stands for one already destroyed. It must be reported like any other failure,
    // with its own box and log entry, and not be dereferenced.
    UI::StatusDialog::handleDialogClose (0, nullptr);

    auto* dialog = UI::MessageDisplayer::getInstance()->getDialog (0);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getView()->getMessageLabel().getText(), "ERROR status dialog");
    EXPECT_EQ (dialog->getView()->getDetailLabel()->getText(),
               "If this problem continues, please contact support");
    EXPECT_TRUE (log().startsWith ("ERROR status_dialog is null inside handleDialogClose\r\n"));
}

} // namespace
