/*
 * Plays the part of an audio device in memory, with a thread that pulls blocks from the callback
 * at the pace of real time. The device type creates the device; open() only notes the outputs,
 * start() prepares the callback and launches the thread, and run() loops until stop() ends it. The
 * callback pointer is shared with that thread without a lock, so it changes only while the thread
 * is not running.
 */
#pragma once

#include <atomic>
#include <juce_audio_devices/juce_audio_devices.h>

namespace test_support
{

/** A stereo sound card without hardware: once started it asks its callback for a block of audio
    every block's worth of time, as a real card does, and keeps how much it was given. */
class SoundCardDouble final : public juce::AudioIODevice, private juce::Thread
{
public:
    static constexpr const char* typeName = "Sound card double";
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;

    SoundCardDouble() : juce::AudioIODevice (typeName, typeName), juce::Thread ("Sound card double") {}
    // The thread uses this object's members, so it must have ended before they are destroyed.
    ~SoundCardDouble() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {rate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {blockSize}; }
    int getDefaultBufferSize() override { return blockSize; }

    // Rate and block size are fixed, so the requested ones are ignored; the empty string means
    // success.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        activeOutputs = outputs;
        isDeviceOpen = true;
        return {};
    }

    void close() override
    {
        stop();
        isDeviceOpen = false;
    }

    bool isOpen() override { return isDeviceOpen; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        stop();

        if (newCallback == nullptr)
            return;

        // The callback prepares itself on the caller's thread before the first block, and the
        // pointer is set before the thread starts because run() uses it unchecked.
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
        startThread (juce::Thread::Priority::high);
    }

    void stop() override
    {
        // The thread ends first, so audioDeviceStopped() follows the last block. The exchange
        // makes a repeated stop, as from close(), tell the callback nothing twice.
        stopThread (5000);

        if (auto* stopped = std::exchange (callback, nullptr))
            stopped->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** The loudest sample the card was given so far. */
    float getPeak() const noexcept { return peak.load(); }

    void resetPeak() noexcept { peak = 0.0f; }

private:
    void run() override
    {
        juce::AudioBuffer<float> block (2, blockSize);
        // 1000 * 512 / 44100 is about 11.61 ms per block.
        const auto blockMs = 1000.0 * blockSize / rate;
        auto next = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            // A callback that writes nothing then yields silence, not the previous block again.
            block.clear();
            callback->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), 2,
                                                        blockSize, {});
            // Takes the largest absolute value over both channels: samples of -0.8 and 0.5 give
            // 0.8.
            peak = juce::jmax (peak.load(), block.getMagnitude (0, blockSize));

            // The deadline moves by a fixed step, so neither callback time nor rounding adds up.
            // After a 3 ms callback about 8.61 ms remain and wait() gets 8; a late block is
            // followed by the next without a pause.
            next += blockMs;
            const auto pause = next - juce::Time::getMillisecondCounterHiRes();

            // A negative time-out would wait without limit. Unlike a sleep, wait() is also cut
            // short by stopThread().
            if (pause > 0.0)
                wait ((int)pause);
        }
    }

    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeOutputs;
    bool isDeviceOpen = false;
    std::atomic<float> peak{0.0f};
};

/** The device type that lists the one sound card double. */
class SoundCardDoubleType final : public juce::AudioIODeviceType
{
public:
    SoundCardDoubleType() : juce::AudioIODeviceType (SoundCardDouble::typeName) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray (SoundCardDouble::typeName);
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        // The caller owns the new device; a name other than the listed one gives null.
        return outputName == SoundCardDouble::typeName ? new SoundCardDouble() : nullptr;
    }
};

} // namespace test_support
