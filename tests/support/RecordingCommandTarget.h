#pragma once

#include "foundation/commands/CommandIDs.h"
#include "foundation/commands/CommandManagerTarget.h"

#include <map>
#include <vector>

namespace test_support
{

/** Owns some commands of the application in place of their real owners and
    records every invocation; each command's active state is the test's choice. */
class RecordingCommandTarget final : public command_manager::CommandManagerTarget
{
public:
    using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

    struct Record
    {
        juce::CommandID id;
        Invocation::InvocationMethod method;
    };

    explicit RecordingCommandTarget (std::initializer_list<juce::CommandID> ownedCommands)
    {
        for (const auto id : ownedCommands)
            active[id] = true;

        registerTarget (*this);
    }

    ~RecordingCommandTarget() override { unregisterTarget(); }

    /** Changes a command's active state and tells the command manager's listeners (asynchronously). */
    void setActive (juce::CommandID id, bool isActive)
    {
        active[id] = isActive;
        commandManager->commandStatusChanged();
    }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        for (const auto& entry : active)
            commands.add (entry.first);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        command_manager::fillCommandInfo (id, info);
        info.setActive (active[id]);
    }

    bool perform (const Invocation& info) override
    {
        records.push_back ({info.commandID, info.invocationMethod});
        return true;
    }

    std::vector<Record> records;

private:
    std::map<juce::CommandID, bool> active;
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;
};

} // namespace test_support
