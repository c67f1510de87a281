#include "foundation/errors/ErrorHandler.h"

#include "BuildConfig.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/exceptions/KovraException.h"
#include "foundation/platform/Launcher.h"

#include <juce_analytics/juce_analytics.h>

namespace error_handler
{

namespace
{
const char* const crashEvent = "crash";
constexpr int sessionEventType = 1;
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
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

juce::String escaped (const juce::String& text)
{
    return juce::URL::addEscapeChars (text, true, false);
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

void ErrorHandler::showCriticalError (const std::exception& failure, const juce::String& message,
                                      const juce::String& detail)
{
    if (criticalDialog == nullptr)
    {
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
        std::shared_ptr<UI::StatusDialog> answered (criticalDialog.release());
        juce::MessageManager::callAsync ([answered] {});
    }

    if (result != 0)
        platform::Launcher::get().open (makeReportMailAddress (build_config::supportMail, readErrorLog()));

    quitAfterCrash();
}

void ErrorHandler::quitAfterCrash()
{
    juce::Analytics::getInstance()->logEvent (crashEvent, {}, sessionEventType);

    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::JUCEApplicationBase::quit();
}

void ErrorHandler::closeDialog()
{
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

    auto address = head + escaped (bodyStart + logText);

    if (address.length() <= maxReportAddressLength)
        return address;

    // Keep the end of the log, where the crash itself was recorded, from a line start.
    const auto budget = maxReportAddressLength - (head + escaped (bodyStart + omittedEntriesNote)).length();
    auto keep = juce::jmin (logText.length(), juce::jmax (0, budget));
    auto tail = logText.getLastCharacters (keep);

    while (tail.isNotEmpty() && escaped (tail).length() > budget)
    {
        keep = keep * 3 / 4;
        tail = logText.getLastCharacters (keep);
    }

    const auto lineStart = tail.indexOfChar ('\n');

    if (lineStart >= 0 && lineStart + 1 < tail.length())
        tail = tail.substring (lineStart + 1);

    return head + escaped (bodyStart + omittedEntriesNote + tail);
}

} // namespace error_handler
