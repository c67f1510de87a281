#pragma once

#include <array>
#include <juce_core/juce_core.h>

namespace model
{

/** The export formats, addressed by index everywhere (exporter, export job, export dialog). */
enum ExportFormat : int
{
    wavFormat = 0,
    aiffFormat = 1,
    flacFormat = 2,
    mp3Format = 3,
    oggFormat = 4,
    niStemFormat = 5
};

inline constexpr int exportFormatCount = 6;

/** The names shown in the export dialog. */
inline const std::array<juce::String, exportFormatCount> exportFormatNames{"Wav", "Aiff", "Flac",
                                                                           "Mp3", "Ogg",  "NI Stem"};

/** The framework format's name for each index; a reader of that name is the same format. */
inline const std::array<juce::String, exportFormatCount> exportFormatWriterNames{
    "WAV file", "AIFF file", "FLAC file", "MP3 file", "Ogg-Vorbis file", ""};

inline const std::array<juce::String, exportFormatCount> exportFormatExtensions{".wav", ".aiff", ".flac",
                                                                                ".mp3", ".ogg",  ".m4a"};

} // namespace model
