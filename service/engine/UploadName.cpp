#include "service/engine/UploadName.h"

#include <juce_cryptography/juce_cryptography.h>

juce::String createUniqueUploadName (const juce::String& sourcePath)
{
    const juce::File source (sourcePath);
    const auto text = source.getFileName() + juce::String (juce::Time::getHighResolutionTicks());

    // The service only needs a name that differs between uploads; the hex
    // reading of the text keeps the names the service has always seen.
    juce::MemoryBlock bytes;
    bytes.loadFromHexString (text);

    return juce::MD5 (bytes).toHexString() + source.getFileExtension();
}
