#pragma once

#include <juce_core/juce_core.h>

/** A fresh object name for one upload of the file: 32 lowercase hexadecimal digits
    (an MD5 digest of the file name and the clock) followed by the file's extension. */
juce::String createUniqueUploadName (const juce::String& sourcePath);
