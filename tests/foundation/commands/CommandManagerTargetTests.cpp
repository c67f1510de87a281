/*
 * Tests the chain of command targets that carries a command from the shared
 * juce::ApplicationCommandManager to the object that owns it. Registering appends a target to a
 * doubly linked chain and makes its commands known to the manager; unregistering takes both back.
 * RecordingTarget owns a given set of ids and notes what it was asked to perform, so the tests can
 * compare the chain in both directions and see who received each command. Chain and manager are
 * shared state, so each test has to leave them without targets.
 */
#include <gtest/gtest.h>

#include "foundation/commands/CommandIDs.h"
#include "foundation/commands/CommandManagerTarget.h"

using command_manager::CommandManagerTarget;

namespace
{
using SharedCommandManager = juce::SharedResourcePointer<juce::ApplicationCommandManager>;
using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

/** A command owner that records what reached it. */
class RecordingTarget final : public CommandManagerTarget
{
public:
    explicit RecordingTarget (std::vector<juce::CommandID> idsToOwn) : ids (std::move (idsToOwn)) {}
    // Unregisters here because the overrides of this class can still be called; once the base
    // destructor runs they are gone. The check is needed since some tests unregister a target by
    // hand.
    ~RecordingTarget() override
    {
        if (isRegistered())
            unregisterTarget();
    }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        for (auto id : ids)
            commands.add (id);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        command_manager::fillCommandInfo (id, info);
    }

    bool perform (const Invocation& info) override
    {
        // Keeps the way of invoking beside the id, so a test can tell a key press from a direct
        // call.
        performed.push_back ({info.commandID, info.invocationMethod});
        // Returning true tells the manager that the command was handled, which ends the search
        // along the chain.
        return true;
    }

    std::vector<juce::CommandID> ids;
    std::vector<std::pair<juce::CommandID, Invocation::InvocationMethod>> performed;
};

// A realistic set of commands with key shortcuts among them; the tests use it as one large owner
// beside smaller ones.
std::vector<juce::CommandID> modelControllerIds()
{
    return {
        CommandIDs::openProject,       CommandIDs::clearRecentFiles,    CommandIDs::importAudioFile,
        CommandIDs::saveProject,       CommandIDs::saveProjectAs,       CommandIDs::enableAutomaticExtraction,
        CommandIDs::autoExtract4Stems, CommandIDs::autoExtractAcapella, CommandIDs::autoExtractBacking,
        CommandIDs::autoExtractDrums,  CommandIDs::autoExtractBass};
}

// Follows the links to newer targets from the oldest one on.
std::vector<CommandManagerTarget*> chainFromFirst()
{
    std::vector<CommandManagerTarget*> chain;
    for (auto* t = CommandManagerTarget::getFirstTarget(); t != nullptr; t = t->getNewerTarget())
        chain.push_back (t);
    return chain;
}

// Follows the links to older targets but inserts each at the front, so the result is in the same
// oldest-first order as chainFromFirst. Comparing both with one list checks the links in each
// direction.
std::vector<CommandManagerTarget*> chainFromLast()
{
    std::vector<CommandManagerTarget*> chain;
    for (auto* t = CommandManagerTarget::getLastTarget(); t != nullptr; t = t->getOlderTarget())
        chain.insert (chain.begin(), t);
    return chain;
}
} // namespace

TEST (CommandManagerTarget, UnregisteringAnyTargetKeepsTheChainIntact)
{
    // Remove each position of a chain of four, then empty it completely.
    for (size_t removed = 0; removed < 4; ++removed)
    {
        SCOPED_TRACE (removed);
        // Holding this pointer keeps the shared manager alive through the block. It is declared
        // before the targets and so outlives them.
        SharedCommandManager manager;
        RecordingTarget a ({CommandIDs::zoomIn}), b ({CommandIDs::zoomOut}), c ({CommandIDs::zoomReset}),
            d ({CommandIDs::moveLeft});
        std::vector<CommandManagerTarget*> expected{&a, &b, &c, &d};

        for (auto* t : expected)
            CommandManagerTarget::registerTarget (*t);

        EXPECT_EQ (chainFromFirst(), expected);

        expected[removed]->unregisterTarget();
        // The removed target must forget its neighbours as well, or it would keep pointing into a
        // chain it no longer belongs to.
        EXPECT_EQ (expected[removed]->getOlderTarget(), nullptr);
        EXPECT_EQ (expected[removed]->getNewerTarget(), nullptr);
        expected.erase (expected.begin() + (long)removed);

        EXPECT_EQ (chainFromFirst(), expected);
        EXPECT_EQ (chainFromLast(), expected);
        // The manager has to start at the oldest target still there: after removing position 0
        // that is b, in the other rounds it is a.
        EXPECT_EQ (manager->getFirstCommandTarget (0), expected.front());

        // Only the three remaining targets are left in the list, so none is unregistered twice.
        for (auto* t : expected)
            t->unregisterTarget();

        EXPECT_EQ (CommandManagerTarget::getFirstTarget(), nullptr);
        EXPECT_EQ (CommandManagerTarget::getLastTarget(), nullptr);
        EXPECT_EQ (manager->getFirstCommandTarget (0), nullptr);
    }
}

TEST (CommandManagerTarget, CommandsReachTheirOwnerWhateverTheRegistrationOrder)
{
    SharedCommandManager manager;
    const auto ctrl = juce::ModifierKeys::commandModifier;

    // Runs once with the large owner first in the chain and once with it last. The targets are
    // created inside the loop, so their destructors empty the chain before the second round.
    for (bool controllerFirst : {true, false})
    {
        SCOPED_TRACE (controllerFirst);
        RecordingTarget controller (modelControllerIds());
        RecordingTarget transport ({CommandIDs::playheadReturnOnStop});
        RecordingTarget helper ({CommandIDs::showHelpTips, CommandIDs::reportIssue, CommandIDs::showHelp,
                                 CommandIDs::showAbout, CommandIDs::checkForUpdates});

        if (controllerFirst)
            for (auto* t : {&controller, &transport, &helper})
                CommandManagerTarget::registerTarget (*t);
        else
            for (auto* t : {&helper, &transport, &controller})
                CommandManagerTarget::registerTarget (*t);

        auto* keys = manager->getKeyMappings();
        // The three key presses differ only by letter and modifier: 'n' alone belongs to the
        // transport, while 'n' with the command key belongs to the controller. Mixing them up
        // would show in the recorded lists.
        EXPECT_TRUE (keys->keyPressed (juce::KeyPress ('s', ctrl, 0), nullptr));
        EXPECT_TRUE (keys->keyPressed (juce::KeyPress ('n'), nullptr));
        EXPECT_TRUE (keys->keyPressed (juce::KeyPress ('n', ctrl, 0), nullptr));
        // The false asks for a synchronous call, so the command has been performed by the time the
        // lists are compared.
        EXPECT_TRUE (manager->invokeDirectly (CommandIDs::showAbout, false));

        using Pair = std::pair<juce::CommandID, Invocation::InvocationMethod>;
        EXPECT_EQ (controller.performed,
                   (std::vector<Pair>{{CommandIDs::saveProject, Invocation::fromKeyPress},
                                      {CommandIDs::importAudioFile, Invocation::fromKeyPress}}));
        // An exact comparison also shows that no target received a command owned by another.
        EXPECT_EQ (transport.performed,
                   (std::vector<Pair>{{CommandIDs::playheadReturnOnStop, Invocation::fromKeyPress}}));
        EXPECT_EQ (helper.performed, (std::vector<Pair>{{CommandIDs::showAbout, Invocation::direct}}));
    }
}

TEST (CommandManagerTarget, UnregisteredCommandsLoseTheirInfoAndKeys)
{
    SharedCommandManager manager;
    RecordingTarget controller (modelControllerIds());
    RecordingTarget transport ({CommandIDs::playheadReturnOnStop});
    CommandManagerTarget::registerTarget (controller);
    CommandManagerTarget::registerTarget (transport);

    auto* keys = manager->getKeyMappings();
    const juce::KeyPress save ('s', juce::ModifierKeys::commandModifier, 0);
    ASSERT_NE (manager->getCommandForID (CommandIDs::saveProject), nullptr);
    EXPECT_EQ (manager->getCommandForID (CommandIDs::openProject)->shortName, "Open...");
    EXPECT_EQ (keys->findCommandForKeyPress (save), CommandIDs::saveProject);

    // Must take away the controller's commands and shortcuts but leave those of the transport,
    // which shares the manager.
    controller.unregisterTarget();

    for (auto id : modelControllerIds())
        EXPECT_EQ (manager->getCommandForID (id), nullptr) << id;
    // 0 is the framework's answer for a key press that belongs to no command.
    EXPECT_EQ (keys->findCommandForKeyPress (save), 0);
    EXPECT_FALSE (keys->keyPressed (save, nullptr));
    EXPECT_NE (manager->getCommandForID (CommandIDs::playheadReturnOnStop), nullptr);
    // The transport was registered second and now moves up to be the start of the chain.
    EXPECT_EQ (CommandManagerTarget::getFirstTarget(), &transport);
}

TEST (CommandManagerTarget, ATargetDestroyedWithoutUnregisteringLeavesNoDanglingLink)
{
    SharedCommandManager manager;
    RecordingTarget first ({CommandIDs::zoomIn});
    CommandManagerTarget::registerTarget (first);

    {
        // As when a derived constructor throws after registering.
        struct Abandoned final : public CommandManagerTarget
        {
            void getAllCommands (juce::Array<juce::CommandID>& c) override { c.add (CommandIDs::zoomOut); }
            void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& i) override
            {
                command_manager::fillCommandInfo (id, i);
            }
            bool perform (const Invocation&) override { return true; }
        } abandoned;

        CommandManagerTarget::registerTarget (abandoned);
        CommandManagerTarget::registerTarget (abandoned); // a second registration must not make a loop
        EXPECT_EQ (chainFromFirst(), (std::vector<CommandManagerTarget*>{&first, &abandoned}));
    }

    // The block has ended and destroyed the second target. Had its link stayed, this walk from the
    // first target would step into an object that no longer exists.
    EXPECT_EQ (chainFromFirst(), std::vector<CommandManagerTarget*>{&first});
    // The end of the chain has to move back as well, because the destroyed target was the last
    // one.
    EXPECT_EQ (CommandManagerTarget::getLastTarget(), &first);
}
