#pragma once

#include <atomic>
#include <functional>
#include <juce_events/juce_events.h>
#include <sys/types.h>

namespace platform
{

/** Keeps one running instance per user and hands a later start's command line to it.

    The first instance listens on a Unix domain socket in the user's runtime folder
    ($XDG_RUNTIME_DIR, else the private temporary folder). A later start connects,
    sends its whole parameter text and should then end. Only peers running as the
    expected user are heard or spoken to: a sign-in redirect carries a one-time code
    that must not reach another account.

    A socket left behind by a crashed run (nobody answers on it) is removed and
    taken over. Messages are delivered on the message thread through
    onAnotherInstanceStarted; the listener thread stops as soon as the object is
    deleted.
*/
class SingleInstance final : private juce::Thread
{
public:
    enum class Outcome
    {
        listening,  ///< this is the first instance and now hears later starts
        handedOver, ///< a running instance took the text: this start should end
        unavailable ///< neither: run on without hearing later starts
    };

    /** Uses the default socket of this program and the current user. */
    SingleInstance();

    /** A socket at the given path, accepting peers of the given user (tests use other values). */
    SingleInstance (const juce::File& socketFile, uid_t allowedUser);

    ~SingleInstance() override;

    /** Hands the text to a running instance, or becomes the one that listens. Call it once. */
    Outcome start (const juce::String& commandLine);

    /** Called on the message thread with each later start's text. */
    std::function<void (const juce::String& commandLine)> onAnotherInstanceStarted;

    const juce::File& getSocketFile() const noexcept { return socketFile; }

    /** "kovra-zader.instance" in $XDG_RUNTIME_DIR, else in the private temporary folder. */
    static juce::File getDefaultSocketFile();

    /** Longest text a later start may pass; a longer one is dropped. */
    static constexpr int maxMessageBytes = 64 * 1024;

private:
    void run() override;
    void receiveFrom (int connection);
    bool sendTo (int connection, const juce::String& text) const;
    bool isAllowedPeer (int connection) const;
    bool listen();

    const juce::File socketFile;
    const uid_t allowedUser;
    int listenSocket = -1;
    int wakePipe[2] = {-1, -1};
    juce::WeakReference<SingleInstance> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SingleInstance)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInstance)
};

} // namespace platform
