#pragma once

/** The export formats, addressed by a format index from 0 to 5. */
namespace model
{

inline constexpr int numExportFormats = 6;

/** The names shown in the export dialog. */
inline constexpr const char* exportFormatNames[numExportFormats] = {"Wav", "Aiff", "Flac",
                                                                    "Mp3", "Ogg",  "NI Stem"};

/** The name the framework's format object reports; NI Stem has no such format. */
inline constexpr const char* exportFormatWriterNames[numExportFormats] = {
    "WAV file", "AIFF file", "FLAC file", "MP3 file", "Ogg-Vorbis file", ""};

inline constexpr const char* exportFormatExtensions[numExportFormats] = {".wav", ".aiff", ".flac",
                                                                         ".mp3", ".ogg",  ".m4a"};

inline constexpr int niStemFormatIndex = 5;

} // namespace model
