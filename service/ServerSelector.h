#pragma once

#include "foundation/commands/CommandManagerTarget.h"

#include <atomic>
#include <juce_gui_basics/juce_gui_basics.h>

namespace API
{

/** Which separation service the client talks to, and in which request form.

    One instance per process, made on first use and deleted at shutdown. It
    owns the "Basic"/"Advanced" commands of the Options menu and the seven
    "Server" commands, which are registered but shown in no menu. The server
    type stays Prod, and every type resolves to the build's two addresses.
*/
class ServerSelector final : public command_manager::CommandManagerTarget, public juce::DeletedAtShutdown
{
public:
    ~ServerSelector() override;

    // getInstance() makes the instance on first call; from inside its own construction it gives nullptr.
    JUCE_DECLARE_SINGLETON (ServerSelector, false)

    /** The storage base (with its "/v2") and the services API base, as the ServiceBehaviour in use
        gives them. Any thread. */
    static void getServerUrls (juce::String& storageBase, juce::String& apiBase);

    /** The "separation_method" setting: 0 Basic (also before the settings are set up), 1 Advanced. Any
     * thread. */
    static int getSeparationMethod();

    /** Writes the method and saves the settings file at once. */
    static void setSeparationMethod (int method);

    int getServerType() const noexcept { return type; }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

private:
    ServerSelector();

    static constexpr int prodServerType = 4;

    int type = prodServerType;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ServerSelector)
};

} // namespace API
