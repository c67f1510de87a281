#pragma once

#include "foundation/exceptions/KovraException.h"

namespace exception
{

/** No audio writer could be made for an export; carries the writer settings tried. */
class ExportWriterCreation : public KovraException
{
public:
    ExportWriterCreation (const juce::String& message, const juce::String& format, int sampleRate,
                          int numChannels, int bitsPerSample, const juce::String& metadataValues,
                          int qualityOptionIndex);

    /** A short text of the writer settings for the export report, e.g. "Wav 44100 Chan2 bps24 meta qual0". */
    juce::String getParameterSummary() const;

private:
    juce::String format;
    int sampleRate;
    int numChannels;
    int bitsPerSample;
    juce::String metadataValues;
    int qualityOptionIndex;
};

} // namespace exception
