/*
 * Runs standin.py as a child process and exchanges files with it in a private temporary folder:
 * script.json carries the replies in, while the port file and requests.log carry the port and the
 * received requests out. The constructor writes the first script, starts the process and waits for
 * the port file, so a port above 0 marks success. Later setter calls rewrite the whole script from
 * the two stored JSON texts, and the destructor ends the process before its folder goes.
 */
#include "standin/StandIn.h"
#include "support/TestEnvironment.h"

namespace test_support
{

StandIn::StandIn (Certificate certificate, int lifetimeSeconds)
{
    // The temporary file supplies just an unused name; a directory is made there instead.
    folder = folderName.getFile();
    folder.createDirectory();

    const auto certificates = getCertificateFolder();
    const auto name = juce::String (certificate == Certificate::trusted ? "server" : "untrusted");
    const auto portFile = folder.getChildFile ("port");

    // Needs the folder to exist, and puts a script in place before the process is given its path.
    setRoutes ("[]");

    // Debian's interpreter, started directly: a wrapper script in between would
    // be what kill() ends, leaving the server to run out its lifetime.
    const juce::File systemPython ("/usr/bin/python3");
    const juce::StringArray arguments{systemPython.existsAsFile() ? systemPython.getFullPathName()
                                                                  : "python3",
                                      juce::String (KZ_TEST_SOURCE_DIR) + "/standin/standin.py",
                                      "--cert",
                                      certificates.getChildFile (name + ".pem").getFullPathName(),
                                      "--key",
                                      certificates.getChildFile (name + ".key").getFullPathName(),
                                      "--port-file",
                                      portFile.getFullPathName(),
                                      "--log",
                                      folder.getChildFile ("requests.log").getFullPathName(),
                                      "--script",
                                      folder.getChildFile ("script.json").getFullPathName(),
                                      "--lifetime",
                                      juce::String (lifetimeSeconds)};

    // Flags of 0 capture neither output stream, so no unread pipe can fill up and block the child.
    if (! process.start (arguments, 0))
    {
        startError = "python3 could not be started";
        return;
    }

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)test_support::waitLimitMs();

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (portFile.existsAsFile())
        {
            port = portFile.loadFileAsString().trim().getIntValue();
            return;
        }

        // Checked after the port file, so a child that exits early ends the wait without using up
        // the limit.
        if (! process.isRunning())
            break;

        juce::Thread::sleep (5);
    }

    // Reached after an early exit as well as a timeout; port is still 0, so isRunning() is false.
    startError = "the stand-in did not start";
}

StandIn::~StandIn()
{
    process.kill();
    folder.deleteRecursively();
}

juce::String StandIn::getBaseUrl() const
{
    return "https://127.0.0.1:" + juce::String (port);
}

void StandIn::setRoutes (const juce::String& routesJson)
{
    routes = routesJson;
    writeScript();
}

void StandIn::setServiceOptions (const juce::String& optionsJson)
{
    serviceOptions = optionsJson;
    writeScript();
}

void StandIn::writeScript()
{
    // Written beside and renamed into place: the stand-in never reads half a script.
    const auto script = folder.getChildFile ("script.json");
    // The counter gives each write its own file name: script.1.part, then script.2.part.
    const auto part = folder.getChildFile ("script." + juce::String (++scriptVersion) + ".part");
    // Both texts are spliced in unchecked, so each must be valid JSON. The defaults give
    // {"routes": [], "service": {}}.
    part.replaceWithText ("{\"routes\": " + routes + ", \"service\": " + serviceOptions + "}");
    part.moveFileTo (script);
}

void StandIn::setReply (const juce::String& method, const juce::String& path, const juce::String& replyJson)
{
    // Method and path are quoted and escaped here, but replyJson goes in as it is. Earlier routes
    // are replaced.
    setRoutes ("[{\"method\": " + juce::JSON::toString (method) +
               ", \"path\": " + juce::JSON::toString (path) + ", \"replies\": [" + replyJson + "]}]");
}

juce::Array<juce::var> StandIn::getRequests() const
{
    // Expects one JSON value per line. A missing log gives an empty array, and a line that does
    // not parse still adds a void entry.
    juce::Array<juce::var> requests;
    juce::StringArray lines;
    lines.addLines (folder.getChildFile ("requests.log").loadFileAsString());

    for (const auto& line : lines)
        if (line.isNotEmpty())
            requests.add (juce::JSON::parse (line));

    return requests;
}

juce::File StandIn::getCertificateFolder()
{
    return juce::File (KZ_TEST_BINARY_DIR).getChildFile ("standin-certs");
}

} // namespace test_support
