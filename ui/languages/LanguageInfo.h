#pragma once

#include <juce_core/juce_core.h>

/** One interface language the program carries. */
struct LanguageInfo
{
    int id = 0;

    /** The language's English name. */
    juce::String name;

    /** The embedded localised-strings text; null for English, which needs none. */
    const char* translationText = nullptr;

    /** Length of translationText in bytes, without a terminating zero. */
    int size = 0;
};
