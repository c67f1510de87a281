/*
 * Checks the command target that answers which servers and which separation method are in use. The
 * method commands write a setting that getSeparationMethod and the ticks read back, whereas the
 * server commands are accepted without changing an address. The selector is one shared instance,
 * so state left by one test could reach the next: ScopedSettings holds the settings for a test,
 * and an installed ServiceBehaviour is taken out again.
 */
#include "BuildConfig.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/settings/SettingsKeys.h"
#include "service/ServerSelector.h"
#include "service/ServiceBehaviour.h"
#include "support/service/auth/AuthTestSupport.h"

#include <gtest/gtest.h>
#include <thread>

using API::ServerSelector;

namespace
{
// Asks for the command info anew on each call, so the answer follows the current setting.
bool isTicked (CommandIDs id)
{
    juce::ApplicationCommandInfo info (id);
    ServerSelector::getInstance()->getCommandInfo (id, info);
    return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
}

// Calls the selector directly and not through the command manager, so the result tells whether the
// selector itself handles the command.
bool perform (CommandIDs id)
{
    return ServerSelector::getInstance()->perform (juce::ApplicationCommandTarget::InvocationInfo (id));
}

// The order counts: getAllCommands is compared with this list element by element.
const CommandIDs serverCommands[] = {CommandIDs::useTestingServers,   CommandIDs::useInsidersServers,
                                     CommandIDs::useInsidersAServers, CommandIDs::useInsidersBServers,
                                     CommandIDs::useProdServers,      CommandIDs::useProdAServers,
                                     CommandIDs::useProdBServers};
} // namespace

TEST (ServerSelector, MethodIsBasicUntilTheSettingsAreSetUp)
{
    // Asked before this test has set up any settings, the method must still be 0. Asked again
    // afterwards, it is 0 because nothing has been stored.
    EXPECT_EQ (ServerSelector::getSeparationMethod(), 0);
    auth_test::ScopedSettings settings;
    EXPECT_EQ (ServerSelector::getSeparationMethod(), 0);
    EXPECT_TRUE (isTicked (CommandIDs::algorithmBasic));
    EXPECT_FALSE (isTicked (CommandIDs::algorithmAdvanced));
}

TEST (ServerSelector, MethodCommandsWriteTheSettingToDiskAtOnce)
{
    auth_test::ScopedSettings settings;
    const auto key = settings_keys::separationMethod.toString();

    EXPECT_TRUE (perform (CommandIDs::algorithmAdvanced));
    EXPECT_EQ (ServerSelector::getSeparationMethod(), 1);
    EXPECT_TRUE (isTicked (CommandIDs::algorithmAdvanced));
    // Nothing waits to be saved, and the second PropertiesFile below reads the same file afresh,
    // so the value 1 comes from disk and not from memory.
    EXPECT_FALSE (settings.user().needsToBeSaved());
    EXPECT_EQ (juce::PropertiesFile (settings.user().getFile(), {}).getIntValue (key), 1);

    // A stored value outside the two known methods is handed on as it is, and neither command is
    // ticked for it.
    settings.user().setValue (key, 2);
    EXPECT_EQ (ServerSelector::getSeparationMethod(), 2);
    EXPECT_FALSE (isTicked (CommandIDs::algorithmBasic));
    EXPECT_FALSE (isTicked (CommandIDs::algorithmAdvanced));

    EXPECT_TRUE (perform (CommandIDs::algorithmBasic));
    EXPECT_EQ (ServerSelector::getSeparationMethod(), 0);
}

TEST (ServerSelector, ServerCommandsChangeNothingAndProdStaysTicked)
{
    juce::String storage, api;
    ServerSelector::getServerUrls (storage, api);
    // The storage address gets the suffix /v2; the other one is passed on unchanged.
    EXPECT_EQ (storage, juce::String (build_config::storageUrl) + "/v2");
    EXPECT_EQ (api, build_config::servicesUrl);

    juce::Array<juce::CommandID> ids;
    ServerSelector::getInstance()->getAllCommands (ids);
    juce::Array<juce::CommandID> expected;
    for (auto id : serverCommands)
        expected.add (id);
    // The two method commands follow the seven server commands.
    expected.addArray ({CommandIDs::algorithmBasic, CommandIDs::algorithmAdvanced});
    EXPECT_EQ (ids, expected);

    for (auto id : serverCommands)
    {
        // True means that the command was handled, although no server is switched.
        EXPECT_TRUE (perform (id));

        juce::ApplicationCommandInfo info (id);
        ServerSelector::getInstance()->getCommandInfo (id, info);
        EXPECT_EQ (info.categoryName, "Server");
        // Checked after each command, so the tick must stay on useProdServers even right after
        // another server was chosen.
        EXPECT_EQ (isTicked (id), id == CommandIDs::useProdServers);
    }

    juce::String storageAfter, apiAfter;
    ServerSelector::getServerUrls (storageAfter, apiAfter);
    EXPECT_EQ (storageAfter, storage);
    EXPECT_EQ (apiAfter, api);
    // A command of some other target is answered with false, which leaves it to that target.
    EXPECT_FALSE (perform (CommandIDs::zoomIn));
}

TEST (ServerSelector, AddressesCanBeReadFromSeveralThreadsAndOverridden)
{
    std::vector<std::thread> threads;
    // Atomic because eight threads add to it at once; it is compared after the joins, when no
    // thread can change it any more.
    std::atomic<int> matching{0};

    for (int i = 0; i < 8; ++i)
        threads.emplace_back (
            [&]
            {
                juce::String storage, api;
                ServerSelector::getServerUrls (storage, api);
                // Adds 1 for a complete pair of addresses, so a single half-filled answer leaves
                // the sum below 8.
                matching += storage.endsWith ("/v2") && api.isNotEmpty() ? 1 : 0;
            });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (matching.load(), 8);

    struct OtherService : API::ServiceBehaviour
    {
        API::ServerAddresses getServerAddresses() const override
        {
            // The storage address already ends in /v2 and must come back exactly so, without a
            // second suffix.
            return {"https://127.0.0.1:1/v2", "https://127.0.0.1:1"};
        }
    };

    API::ServiceBehaviour::set (std::make_shared<OtherService>());
    juce::String storage, api;
    ServerSelector::getServerUrls (storage, api);
    // Taken out before the results are checked, so the override does not stay in place for the
    // tests that follow.
    API::ServiceBehaviour::set (nullptr);
    EXPECT_EQ (storage, "https://127.0.0.1:1/v2");
    EXPECT_EQ (api, "https://127.0.0.1:1");
}

TEST (ServerSelector, OneInstanceWhoseDeletionRemovesItsCommands)
{
    // The main window holds the shared command manager for its whole life.
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commands;

    auto* first = ServerSelector::getInstance();
    EXPECT_EQ (ServerSelector::getInstance(), first);
    EXPECT_EQ (first->getServerType(), 4);
    EXPECT_NE (commands->getCommandForID (CommandIDs::algorithmAdvanced), nullptr);

    // What the shutdown's deletion of DeletedAtShutdown objects does to it.
    delete first;
    // The manager outlives the selector here, so the commands have to leave it together with their
    // target.
    EXPECT_EQ (commands->getCommandForID (CommandIDs::algorithmAdvanced), nullptr);

    // Asking again builds a new instance, which registers the commands once more. The pointer
    // first is dangling from the deletion on and must not be used.
    EXPECT_NE (ServerSelector::getInstance(), nullptr);
    EXPECT_NE (commands->getCommandForID (CommandIDs::algorithmAdvanced), nullptr);
}
