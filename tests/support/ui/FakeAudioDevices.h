/*
 * Simulates audio output hardware so that device selection can be tested without any. A
 * FakeDeviceType lists its specs by name and creates a FakeDevice from the matching one; the
 * device then answers queries from its own copy of the spec and from the values it was last opened
 * with. A spec can also make opening fail or make the device report a rate or buffer size other
 * than the one requested.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <optional>

namespace test_support
{

/** What a fake output device offers. */
struct FakeDeviceSpec
{
    juce::String name;
    juce::StringArray outputs{"Out 1", "Out 2"};
    juce::Array<double> sampleRates{44100.0, 48000.0};
    juce::Array<int> bufferSizes{256, 512, 1024};
    std::optional<double> reportedRate; // none: the rate it was opened with
    int reportedBufferSize = 0;         // 0: the size it was opened with
    bool opens = true;
    bool hasControlPanel = false;
};

/** An output device that opens without hardware and never calls back. */
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (const FakeDeviceSpec& s, const juce::String& typeName)
        : juce::AudioIODevice (s.name, typeName), spec (s)
    {
    }

    juce::StringArray getOutputChannelNames() override { return spec.outputs; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return spec.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return spec.bufferSizes; }
    // Fixed, whatever the spec says; a spec with its own bufferSizes may not contain 512.
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate,
                       int size) override
    {
        // JUCE takes a non-empty string as failure. Returning before the assignments leaves the
        // open flag and the stored rate, size and channels unchanged.
        if (! spec.opens)
            return "The fake device refuses to open";

        activeOutputs = outputs;
        openRate = rate;
        openSize = size;
        isDeviceOpen = true;
        return {};
    }

    void close() override { isDeviceOpen = false; }
    bool isOpen() override { return isDeviceOpen; }
    // The callback is dropped, so it is neither told that the device starts nor asked for audio;
    // only the playing flag changes.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override
    {
        // With a reported size of 480, a device opened with 512 answers 480; with 0 it answers
        // 512.
        return spec.reportedBufferSize > 0 ? spec.reportedBufferSize : openSize;
    }
    // Unlike the buffer size, a reported rate of 0.0 counts as a real answer, because only an
    // empty optional falls back to openRate.
    double getCurrentSampleRate() override { return spec.reportedRate.value_or (openRate); }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return spec.hasControlPanel; }

private:
    FakeDeviceSpec spec;
    juce::BigInteger activeOutputs;
    double openRate = 0.0;
    int openSize = 0;
    bool isDeviceOpen = false, playing = false;
};

/** A device type listing fake output devices. */
class FakeDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (const juce::String& typeName, std::vector<FakeDeviceSpec> devices)
        : juce::AudioIODeviceType (typeName), specs (std::move (devices))
    {
    }

    // The list is fixed at construction, so there is nothing to scan for.
    void scanForDevices() override {}

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;

        if (! wantInputNames)
            for (const auto& s : specs)
                names.add (s.name);

        return names;
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // Devices are matched by name, so names within a type should be unique; with duplicates
        // the first index is returned. An unknown name gives -1, as do a null device and a query
        // for inputs.
        return device == nullptr || asInput ? -1 : getDeviceNames (false).indexOf (device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    // The caller owns the new device. The input name is ignored, and an output name that no spec
    // carries gives null.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        for (const auto& s : specs)
            if (s.name == outputName)
                return new FakeDevice (s, getTypeName());

        return nullptr;
    }

private:
    std::vector<FakeDeviceSpec> specs;
};

} // namespace test_support
