#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace separations
{

/** How processing requests are formed: the user's "Basic"/"Advanced" choice. */
enum SeparationMethod
{
    basicMethod = 0,
    advancedMethod = 1
};

/** One processing request, i.e. one server job.

    Basic requests carry form parameters, Advanced ones a JSON body; the other
    part stays empty.
*/
struct SeparationRequest
{
    juce::String path;
    juce::StringPairArray parameters{true};
    juce::String body;
};

SeparationRequest createVocalsRequest (const juce::String& sourceAddress, int method);
SeparationRequest createDrumsRequest (const juce::String& sourceAddress, int method);
SeparationRequest createBassRequest (const juce::String& sourceAddress, int method);
SeparationRequest createOtherRequest (const juce::String& sourceAddress, int method);
SeparationRequest createBackingRequest (const juce::String& sourceAddress, int method);

/** The requests of a separation type, in job-index order; none for an unknown type. */
std::vector<SeparationRequest> createRequests (int type, const juce::String& sourceAddress, int method);

} // namespace separations
