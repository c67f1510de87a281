/*
 * Exercises the handover between program starts over a Unix socket: the first instance listens,
 * and a later one sends its text and learns the outcome from start(). Senders are either a real
 * helper process or a second SingleInstance in this process. Received texts reach the callback
 * only while the message loop is pumped, so the tests pump before they look at them. The account
 * id given to each instance is the one it expects at the other end, which lets a test play a
 * stranger without a second account.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "foundation/platform/SingleInstance.h"
#include "support/EnumPrinters.h"
#include "support/TestEnvironment.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using platform::SingleInstance;

juce::File socketInTemporaryFolder()
{
    return test_support::getTemporaryHome().getChildFile ("test.instance");
}

/** Runs the sender helper as a second program start; returns its exit code, -1 when it hangs. */
int startSecondProcess (const juce::File& socketFile, const juce::String& text)
{
    // The result -2 means the helper could not be started, which keeps that case apart from a hang
    // (-1) and from the helper's own exit codes.
    juce::ChildProcess sender;
    const juce::StringArray arguments{KZ_INSTANCE_SENDER, socketFile.getFullPathName(), text};

    if (! sender.start (arguments, 0))
        return -2;

    // Runs the message loop meanwhile: delivery must not depend on the sender being gone.
    // (Ask isRunning only until it says no: a later call reaps nothing and reads the code as 0.)
    if (! test_support::pumpMessagesUntil ([&sender] { return ! sender.isRunning(); }))
        return -1;

    return (int)sender.getExitCode();
}

// Collects what an instance delivers. The callback captures this object's address, so it must stay
// alive and unmoved while messages are pumped for the connected instance.
struct Received
{
    juce::StringArray texts;
    bool allOnMessageThread = true;

    void connect (SingleInstance& instance)
    {
        instance.onAnotherInstanceStarted = [this] (const juce::String& text)
        {
            // Once false it stays false, so a single delivery on a wrong thread is not hidden by
            // later ones.
            allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
            texts.add (text);
        };
    }
};
} // namespace

TEST (SingleInstance, SecondProcessHandsOverItsTextAndEnds)
{
    const auto socketFile = socketInTemporaryFolder();
    SingleInstance first (socketFile, ::getuid());
    Received received;
    received.connect (first);

    ASSERT_EQ (first.start ({}), SingleInstance::Outcome::listening);

    // Covers a quoted path with blanks, a link with query characters, and a name whose three UTF-8
    // bytes form one character. Each must arrive unchanged.
    const juce::StringArray texts{"\"/tmp/a folder/my song.kov4r\"",
                                  "kovra4stems://auth/callback?code=abc123&state=xyz",
                                  juce::String (juce::CharPointer_UTF8 ("/tmp/\xe6\x9b\xb2.kov4r"))};

    // Each sender has ended before the next starts, which is why the received order can be
    // compared as well.
    for (const auto& text : texts)
        EXPECT_EQ (startSecondProcess (socketFile, text), 0) << text;

    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return received.texts.size() == texts.size(); }));
    EXPECT_EQ (received.texts, texts);
    EXPECT_TRUE (received.allOnMessageThread);
}

TEST (SingleInstance, PeerOfAnotherUserIsRefusedBothWays)
{
    const auto socketFile = socketInTemporaryFolder();

    // The listener expects another account, so this process is a stranger to it.
    SingleInstance first (socketFile, ::getuid() + 1);
    Received received;
    received.connect (first);
    ASSERT_EQ (first.start ({}), SingleInstance::Outcome::listening);

    EXPECT_EQ (startSecondProcess (socketFile, "kovra4stems://auth/callback?code=secret"), 3);

    // A start that expects another account does not hand its text to this user's instance.
    SingleInstance stranger (socketFile, ::getuid() + 1);
    EXPECT_EQ (stranger.start ("kovra4stems://auth/callback?code=secret"),
               SingleInstance::Outcome::unavailable);

    // A refused text must not turn up late either, so the loop gets 100 ms to deliver one before
    // the list is checked.
    test_support::pumpMessagesFor (100);
    EXPECT_TRUE (received.texts.isEmpty());
}

TEST (SingleInstance, SocketLeftByACrashedRunIsTakenOver)
{
    const auto socketFile = socketInTemporaryFolder();
    // bind() fails on a path that already exists, so anything left there is removed first.
    socketFile.deleteFile();

    {
        // Bound and closed without removing the file, as after a crash.
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketFile.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        ASSERT_EQ (::bind (fd, (const sockaddr*)&address, sizeof (address)), 0);
        ::close (fd);
    }

    ASSERT_TRUE (socketFile.exists());

    SingleInstance first (socketFile, ::getuid());
    Received received;
    received.connect (first);
    ASSERT_EQ (first.start ({}), SingleInstance::Outcome::listening);

    SingleInstance second (socketFile, ::getuid());
    // This call blocks the message thread without pumping it, so the listener has to take the text
    // without help from the message loop. Only the callback waits for the pumping below.
    EXPECT_EQ (second.start ("/tmp/x.kov4r"), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return received.texts.size() == 1; }));
    EXPECT_EQ (received.texts[0], "/tmp/x.kov4r");
}

TEST (SingleInstance, UnusableSocketPathsGiveUnavailable)
{
    const auto plainFile = socketInTemporaryFolder();
    ASSERT_TRUE (plainFile.replaceWithText ("keep me"));

    // The last name has 120 characters, more than the 108 bytes Linux allows for a socket path,
    // even before the folder is added.
    const juce::File unusable[] = {
        plainFile,    // not a socket: left alone
        juce::File(), // would be an abstract socket
        test_support::getTemporaryHome().getChildFile (juce::String::repeatedString ("x", 120)), // too long
    };

    for (const auto& file : unusable)
    {
        SingleInstance instance (file, ::getuid());
        EXPECT_EQ (instance.start ({}), SingleInstance::Outcome::unavailable) << file.getFullPathName();
    }

    // Refusing the path must not delete or overwrite a file that is not a socket.
    EXPECT_EQ (plainFile.loadFileAsString(), "keep me");
}

TEST (SingleInstance, TooLongTextIsDroppedAndTheListenerGoesOn)
{
    const auto socketFile = socketInTemporaryFolder();
    SingleInstance first (socketFile, ::getuid());
    Received received;
    received.connect (first);
    ASSERT_EQ (first.start ({}), SingleInstance::Outcome::listening);

    SingleInstance tooLong (socketFile, ::getuid());
    // Each "x" is one byte in UTF-8, so this text is exactly one byte over the limit.
    EXPECT_EQ (tooLong.start (juce::String::repeatedString ("x", SingleInstance::maxMessageBytes + 1)),
               SingleInstance::Outcome::unavailable);

    SingleInstance next (socketFile, ::getuid());
    EXPECT_EQ (next.start ("after"), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return ! received.texts.isEmpty(); }));
    // Comparing the whole list also shows that no cut-off part of the long text was delivered
    // before "after".
    EXPECT_EQ (received.texts, juce::StringArray{"after"});
}

TEST (SingleInstance, DeletingTheFirstInstanceFreesTheSocketAndDropsPendingDeliveries)
{
    const auto socketFile = socketInTemporaryFolder();
    // Held by pointer so that the test can destroy the listener while a delivery is still waiting.
    auto first = std::make_unique<SingleInstance> (socketFile, ::getuid());
    auto delivered = false;
    first->onAnotherInstanceStarted = [&delivered] (const juce::String&) { delivered = true; };
    ASSERT_EQ (first->start ({}), SingleInstance::Outcome::listening);

    SingleInstance second (socketFile, ::getuid());
    // The sender is told of success although the callback has not run yet: the text waits for the
    // message loop, which is not pumped before the reset.
    ASSERT_EQ (second.start ("late"), SingleInstance::Outcome::handedOver);

    first.reset(); // before the message loop runs the delivery
    test_support::pumpMessagesFor (50);
    EXPECT_FALSE (delivered);
    EXPECT_FALSE (socketFile.exists());

    // With the socket file gone, a new instance becomes the listener instead of trying to hand
    // over.
    SingleInstance third (socketFile, ::getuid());
    EXPECT_EQ (third.start ({}), SingleInstance::Outcome::listening);
}

TEST (SingleInstance, DefaultSocketLiesInTheRuntimeFolder)
{
    const auto runtimeFolder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {}));
    ASSERT_TRUE (runtimeFolder.isDirectory());
    ::chmod (runtimeFolder.getFullPathName().toRawUTF8(), 0700);
    EXPECT_EQ (SingleInstance::getDefaultSocketFile().getParentDirectory(), runtimeFolder);

    // A runtime folder that others can enter is not trusted.
    ::chmod (runtimeFolder.getFullPathName().toRawUTF8(), 0755);
    // The same folder is now refused because of its mode alone, so the permissions are looked at
    // on each call and not remembered from the first.
    EXPECT_NE (SingleInstance::getDefaultSocketFile().getParentDirectory(), runtimeFolder);
    ::chmod (runtimeFolder.getFullPathName().toRawUTF8(), 0700);
}
