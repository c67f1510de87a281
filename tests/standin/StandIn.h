#pragma once

#include <juce_core/juce_core.h>

namespace test_support
{

/** A local HTTPS stand-in of the identity provider and the separation service.

    Starts tests/standin/standin.py on a free port of 127.0.0.1 with the test
    CA's server certificate (or a certificate nobody trusts), and kills it when
    destroyed. Replies are scripted with setRoutes(); every request the
    stand-in received can be read back with getRequests().
*/
class StandIn
{
public:
    enum class Certificate
    {
        trusted,
        untrusted
    };

    explicit StandIn (Certificate certificate = Certificate::trusted, int lifetimeSeconds = 120);
    ~StandIn();

    /** False when the stand-in did not come up (the reason is in getStartError()). */
    bool isRunning() const noexcept { return port > 0; }
    const juce::String& getStartError() const noexcept { return startError; }

    int getPort() const noexcept { return port; }

    /** "https://127.0.0.1:<port>", no trailing slash. */
    juce::String getBaseUrl() const;

    /** Replaces the scripted routes: a JSON array of {"method", "path", "replies"} objects.
        Requests that no route answers go to the built-in separation service. */
    void setRoutes (const juce::String& routesJson);

    /** Options of the built-in separation service, a JSON object (see standin.py); kept across setRoutes().
     */
    void setServiceOptions (const juce::String& optionsJson);

    /** Shorthand for one route with one reply that repeats. */
    void setReply (const juce::String& method, const juce::String& path, const juce::String& replyJson);

    /** Every request logged so far, oldest first: objects with method, path, query, headers, body, body_size.
     */
    juce::Array<juce::var> getRequests() const;

    /** The certificate folder of the test build. */
    static juce::File getCertificateFolder();

private:
    juce::TemporaryFile folderName;
    juce::File folder;
    juce::ChildProcess process;
    int port = 0;
    juce::String startError;
    int scriptVersion = 0;
    juce::String routes = "[]", serviceOptions = "{}";

    void writeScript();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandIn)
};

} // namespace test_support
