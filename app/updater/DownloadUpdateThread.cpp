#include "app/updater/DownloadUpdateThread.h"

#include "service/http/HttpRequest.h"

#include <cstdio>
#include <memory>
#include <openssl/evp.h>

namespace updater
{

namespace
{
constexpr int connectTimeoutMs = 10000;
constexpr int lowSpeedSeconds = 30;
constexpr int maxRedirects = 5;
constexpr int lockRetryMs = 10;

// The bar stops short of full until the file has been checked and put in place.
constexpr double almostDone = 0.99;

/** SHA-256 of the bytes as they arrive, so checking a large file costs no second read. */
class RunningSha256
{
public:
    RunningSha256() : context (EVP_MD_CTX_new(), &EVP_MD_CTX_free)
    {
        usable = context != nullptr && EVP_DigestInit_ex (context.get(), EVP_sha256(), nullptr) == 1;
    }

    void update (const char* data, size_t size)
    {
        usable = usable && EVP_DigestUpdate (context.get(), data, size) == 1;
    }

    /** Lower-case hexadecimal; empty when the digest could not be computed. */
    juce::String finish()
    {
        unsigned char digest[EVP_MAX_MD_SIZE] = {};
        unsigned int length = 0;

        if (! usable || EVP_DigestFinal_ex (context.get(), digest, &length) != 1)
            return {};

        return juce::String::toHexString (digest, (int)length, 0);
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> context;
    bool usable = false;
};

/** The reply's "Content-Length" as a byte count; -1 when it is absent or not a plain number. */
juce::int64 announcedLength (const http::HttpResponse& response)
{
    const auto text = response.headers["Content-Length"].trim();

    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 18)
        return -1;

    return text.getLargeIntValue();
}

/** Replaces the target in one step: the user's earlier file stays whole until the new one is there. */
bool putInPlace (const juce::File& partFile, const juce::File& target)
{
    return std::rename (partFile.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

/** Runs the function under the lock, trying it and sleeping between attempts as the view's timer does. */
template <typename Function>
auto underTryLock (const juce::CriticalSection& lock, Function&& function)
{
    for (;;)
    {
        const juce::ScopedTryLock attempt (lock);

        if (attempt.isLocked())
            return function();

        juce::Thread::sleep (lockRetryMs);
    }
}
} // namespace

DownloadUpdateThread::DownloadUpdateThread (const juce::File& target, const juce::URL& feed,
                                            const VersionInfo& offeredVersion)
    : juce::Thread ("Download Update Run Thread"), feedUrl (feed), offered (offeredVersion),
      targetFile (target)
{
    startThread();
}

DownloadUpdateThread::~DownloadUpdateThread()
{
    stopThread (stopTimeoutMs);
}

juce::File DownloadUpdateThread::partFileFor (const juce::File& target)
{
    const auto part = target.getSiblingFile (target.getFileName() + ".part");

    // A file the user keeps under that name is not ours to overwrite.
    return part.exists() ? part.getNonexistentSibling (false) : part;
}

void DownloadUpdateThread::run()
{
    if (threadShouldExit())
    {
        finish (Outcome::cutShort);
        return;
    }

    const auto partFile = partFileFor (targetFile);
    const auto result = download (partFile);

    if (result != Outcome::complete)
        partFile.deleteFile();

    finish (result);
}

DownloadUpdateThread::Outcome DownloadUpdateThread::download (const juce::File& partFile)
{
    RunningSha256 hash;
    juce::int64 written = 0;

    const auto response =
        http::HttpRequest (offered.address)
            .withHttpsOnly()
            .withRedirects (maxRedirects)
            .withConnectTimeout (connectTimeoutMs)
            .withLowSpeedTimeout (lowSpeedSeconds)
            .withResponseToFile (partFile)
            .withResponseObserver (
                [&] (const char* data, size_t size)
                {
                    hash.update (data, size);
                    written += (juce::int64)size;
                })
            .withProgress (
                [this] (const http::HttpRequest::Progress& moved)
                {
                    if (moved.bytesToReceive > 0)
                        setProgress (juce::jmin (almostDone,
                                                 (double)moved.bytesReceived / (double)moved.bytesToReceive));
                })
            .withAbortCheck ([this] { return threadShouldExit(); })
            .perform();

    if (response.aborted || threadShouldExit())
        return Outcome::cutShort;

    if (response.statusCode != 200)
        return Outcome::refused;

    const auto announced = announcedLength (response);

    if (! response.completed || written != response.bodySize || (announced >= 0 && written != announced))
        return Outcome::cutShort;

    if (! partFile.existsAsFile() && written > 0)
        return Outcome::notWritten;

    if (hash.finish() != offered.sha256.toLowerCase())
        return Outcome::corrupted;

    // An empty body never reaches the file sink: an empty installer is still a file.
    if (! partFile.existsAsFile() && ! partFile.create())
        return Outcome::notWritten;

    return putInPlace (partFile, targetFile) ? Outcome::complete : Outcome::notWritten;
}

void DownloadUpdateThread::setProgress (double value)
{
    underTryLock (progressLock, [&] { progress = value; });
}

void DownloadUpdateThread::finish (Outcome result)
{
    underTryLock (progressLock,
                  [&]
                  {
                      outcome = result;
                      progress = result == Outcome::complete ? 1.0 : 0.0;
                  });
}

double DownloadUpdateThread::getProgress() const
{
    return underTryLock (progressLock, [&] { return progress; });
}

DownloadUpdateThread::Outcome DownloadUpdateThread::getOutcome() const
{
    return underTryLock (progressLock, [&] { return outcome; });
}

} // namespace updater
