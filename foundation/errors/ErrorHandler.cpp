/*
 * Shows failures to the user and records them in the run's error log. An ordinary failure gets a
 * warning box and a log entry; off the message thread, only the box is deferred. A critical one
 * opens a dialog, is logged and shuts the application down, and the dialog's answer then leads
 * through reportIssue to quitAfterCrash. The report mail is built from the log as it stands at
 * that point, percent-encoded and held to a length limit. The critical path has to run on the
 * message thread, since it builds its window directly.
 */
#include "foundation/errors/ErrorHandler.h"

#include "BuildConfig.h"
#include "foundation/analytics/Analytics.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/exceptions/KovraException.h"
#include "foundation/platform/Launcher.h"
#include "foundation/text/UserMessages.h"

namespace error_handler
{

namespace
{
const char* const bodySeparator = "\n\n\n\n\n=====================================================";
const char* const omittedEntriesNote = "[...]\n";

void recordException (const std::exception& failure)
{
    appendToErrorLog (juce::String::fromUTF8 (failure.what()));

    if (const auto* own = dynamic_cast<const exception::KovraException*> (&failure))
        appendToErrorLog (own->getBacktrace());
}

bool isMessageThread()
{
    // Asking must not create a manager as a side effect; without one the answer is false.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

bool staysUnescaped (unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c == '-' || c == '.' || c == '~';
}

// Percent-encoding of the UTF-8 bytes, as for URL parameters; linear in the
// length, since the log it encodes can be long.
juce::String escaped (const std::string& utf8)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve (utf8.size() * 3);

    for (const auto byte : utf8)
    {
        // Unsigned, so a byte above 127 gives a table index of 8 to 15 and not a negative one. The
        // two bytes of é, C3 and A9, come out as %C3%A9.
        const auto c = (unsigned char)byte;

        if (staysUnescaped (c))
        {
            out += (char)c;
        }
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }

    return juce::String (out);
}

juce::String escaped (const juce::String& text)
{
    return escaped (text.toStdString());
}

/** The end of the log whose encoded form fits the budget, from a line start when it had to be cut. */
std::string lastEntriesWithin (const std::string& log, int budget)
{
    // Walks back from the end, charging each byte its encoded length. Take the lines ab and cd,
    // each ended by a line feed, and a budget of 8: cd and its line feed cost 5, the line feed
    // before them 3, and b no longer fits, so cd with its line feed is returned. A budget of 0 or
    // less keeps nothing.
    auto start = log.size();
    auto used = 0;

    while (start > 0)
    {
        const auto cost = staysUnescaped ((unsigned char)log[start - 1]) ? 1 : 3;

        if (used + cost > budget)
            break;

        used += cost;
        --start;
    }

    if (start == 0)
        return log;

    // Going past the next line feed drops a partly kept line, and with it any UTF-8 character cut
    // in the middle; with no line feed left, nothing is kept.
    const auto lineStart = log.find ('\n', start);
    return lineStart == std::string::npos ? std::string() : log.substr (lineStart + 1);
}
} // namespace

ErrorHandler::ErrorHandler() = default;

ErrorHandler::~ErrorHandler()
{
    // At process exit the framework may be gone; a window cannot be deleted then.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        (void)criticalDialog.release();
}

ErrorHandler& ErrorHandler::getInstance()
{
    static ErrorHandler handler;
    return handler;
}

int ErrorHandler::showError (const std::exception& failure, const juce::String& message,
                             const juce::String& detail)
{
    if (! isMessageThread())
    {
        // The message displayer belongs to the message thread: the box is
        // posted there, the log is written at once.
        juce::MessageManager::callAsync (
            [message, detail]
            {
                if (auto* displayer = UI::MessageDisplayer::getInstance())
                    displayer->showWarning (
                        -1, message, detail, [] (int) {}, TRANS ("OK"), false, TRANS ("Cancel"));
            });
        // Recorded before returning, as the exception need not outlive this call; the posted box
        // has its own copies of the texts.
        recordException (failure);
        return -1;
    }

    auto id = -1;

    if (auto* displayer = UI::MessageDisplayer::getInstance())
        id = displayer->showWarning (
            -1, message, detail, [] (int) {}, TRANS ("OK"), false, TRANS ("Cancel"));

    recordException (failure);
    return id;
}

int ErrorHandler::showFailure (const std::exception& failure)
{
    const auto shown = text::UserMessages::forBox (failure);
    return showError (failure, shown.message, shown.detail);
}

void ErrorHandler::showCriticalError (const std::exception& failure, const juce::String& message,
                                      const juce::String& detail)
{
    // A further critical error while the dialog exists keeps the first one's text but is still
    // recorded.
    if (criticalDialog == nullptr)
    {
        // The dialog's callback may run after the handler is gone; the weak reference then gives
        // null and the answer is dropped.
        juce::WeakReference<ErrorHandler> weak (this);
        criticalDialog = std::make_unique<UI::StatusDialog> (
            TRANS ("Error"), message, detail,
            [weak] (int result)
            {
                if (auto* handler = weak.get())
                    handler->reportIssue (result);
            },
            TRANS ("Report the issue"), true, TRANS ("Exit"), -1);
    }

    criticalDialog->setComponentToCentreAround (parentComponent.getComponent());
    criticalDialog->show();
    recordException (failure);

    // shutdown() does not by itself stop the message loop, so the dialog can still be answered;
    // quitAfterCrash asks the loop to end.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->shutdown();
}

void ErrorHandler::logException (const std::exception& failure)
{
    recordException (failure);
}

void ErrorHandler::reportIssue (int result)
{
    // The answer arrives from the dialog's own close callback; the dialog is
    // let go on a later message, not under its own feet.
    if (criticalDialog != nullptr)
    {
        // A shared_ptr because the posted function has to be copyable; the dialog is deleted when
        // the last copy goes.
        std::shared_ptr<UI::StatusDialog> answered (criticalDialog.release());
        juce::MessageManager::callAsync ([answered] {});
    }

    if (result != 0)
        platform::Launcher::get().open (makeReportMailAddress (build_config::supportMail, readErrorLog()));

    quitAfterCrash();
}

void ErrorHandler::quitAfterCrash()
{
    analytics::logEvent (analytics_events::crash, {}, analytics_events::sessionEvent);

    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::JUCEApplicationBase::quit();
}

void ErrorHandler::closeDialog()
{
    // Deletes the dialog at once, so this must not be called from the dialog's own callback;
    // reportIssue defers the deletion for that case.
    criticalDialog.reset();
}

void ErrorHandler::setParentComponent (juce::Component* parent)
{
    parentComponent = parent;
}

juce::String ErrorHandler::makeReportMailAddress (const juce::String& supportAddress,
                                                  const juce::String& logText)
{
    const auto head = "mailto:" + supportAddress +
                      "?subject=" + escaped (TRANS ("KOVRA ZADER Critical Error report")) + "&body=";
    const auto bodyStart =
        TRANS (
            "Please describe as much as you can recall about when the bug/crash occurred. Any screenshots, "
            "screencaptures, crash reports, or information regarding steps to reproduce the error will help "
            "us "
            "to more quickly identify and resolve the issue") +
        bodySeparator + "\n" + TRANS ("PLEASE DO NOT ALTER THE INFORMATION BELOW") + "\n";

    const auto address = head + escaped (bodyStart + logText);

    if (address.length() <= maxReportAddressLength)
        return address;

    // Keep the end of the log, where the failure itself was recorded.
    const auto prefix = head + escaped (bodyStart + omittedEntriesNote);
    // The note counts against the limit too: a prefix of 1000 characters leaves 31000 for the
    // encoded end of the log.
    const auto tail = lastEntriesWithin (logText.toStdString(), maxReportAddressLength - prefix.length());
    return prefix + escaped (tail);
}

} // namespace error_handler
