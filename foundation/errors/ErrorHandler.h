#pragma once

#include "foundation/dialogs/StatusDialog.h"

#include <exception>
#include <memory>

namespace error_handler
{

/** The one place where caught errors are shown and recorded.

    An ordinary error becomes a warning box and the program goes on; a
    critical error opens the critical error dialog, takes the application down
    and ends the program once the user has answered, after offering to mail the
    error log to support. Both record the exception in the error log.
*/
class ErrorHandler
{
public:
    ~ErrorHandler();

    /** The handler, made on first use; lives until the program exits. */
    static ErrorHandler& getInstance();

    /** Shows a warning box with the message and detail, then records the
        exception. Gives the box's id; -1 when there is no message displayer,
        and when called from another thread, whose box is posted to the message thread. */
    int showError (const std::exception& failure, const juce::String& message, const juce::String& detail);

    /** Shows a warning box with the failure's own text in the user's language (a text written for the
        error log only under a translated general message), then records the exception. */
    int showFailure (const std::exception& failure);

    /** Opens the critical error dialog, records the exception and shuts the application down. */
    void showCriticalError (const std::exception& failure, const juce::String& message,
                            const juce::String& detail);

    /** Records the exception without showing anything. */
    void logException (const std::exception& failure);

    /** The critical dialog's answer: a result other than 0 opens the report mail first; then the program
     * quits. */
    void reportIssue (int result);

    /** Logs the crash and asks the application to quit. */
    void quitAfterCrash();

    /** Closes the critical error dialog, if any. */
    void closeDialog();

    /** The component the critical dialog is centred on while it exists. */
    void setParentComponent (juce::Component* parent);

    /** The critical dialog while it is up, else null. */
    UI::StatusDialog* getCriticalDialog() const noexcept { return criticalDialog.get(); }

    /** The mailto: address of the report mail for this log text; the log is
        cut from the front when the address would be too long to launch. */
    static juce::String makeReportMailAddress (const juce::String& supportAddress,
                                               const juce::String& logText);

    /** The longest report address handed to the desktop: a single argument
        of a started program is limited, and a mail program may refuse a longer one. */
    static constexpr int maxReportAddressLength = 32000;

private:
    ErrorHandler();

    std::unique_ptr<UI::StatusDialog> criticalDialog;
    juce::Component::SafePointer<juce::Component> parentComponent;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ErrorHandler)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ErrorHandler)
};

} // namespace error_handler
