/*
 * Builds the service requests that start a separation, without sending them. createRequests looks
 * up the type, calls one builder per extraction, and the builders share createRequest, which
 * differs only by the job's path and extraction name. The method picks the form: basic has a path
 * per job with the source as a parameter, advanced has one common path with the job named in a
 * JSON body.
 */
#include "service/SeparationRequest.h"

namespace separations
{

namespace
{
namespace paths
{
const char* const vocals = "api/v4/vex/";
const char* const drums = "api/v4/drumex/";
const char* const bass = "api/v4/bassex/";
const char* const other = "api/v4/otherex/";
const char* const backing = "api/v4/backex/";
const char* const extraction = "api/v1/extraction/";
} // namespace paths

const char* const sourceKey = "source";
const char* const extractionTypeKey = "extraction_type";

struct JobKind
{
    const char* basicPath;
    const char* extractionType;
};

const JobKind vocals{paths::vocals, "VOCALS_EXTRACTION"};
const JobKind drums{paths::drums, "DRUMS_EXTRACTION"};
const JobKind bass{paths::bass, "BASS_EXTRACTION"};
const JobKind other{paths::other, "OTHER_EXTRACTION"};
const JobKind backing{paths::backing, "DX_ISOLATION_V3"};

SeparationRequest createRequest (const JobKind& kind, const juce::String& sourceAddress, int method)
{
    // A method that is neither basic nor advanced returns this request as it is, with no path,
    // parameters or body set here.
    SeparationRequest request;

    if (method == basicMethod)
    {
        request.path = kind.basicPath;
        request.parameters.set (sourceKey, sourceAddress);
    }
    else if (method == advancedMethod)
    {
        // Written by the JSON writer so that an address holding quotes or
        // backslashes stays one string value; for ordinary addresses the text
        // is the same as the service's own examples.
        auto body = std::make_unique<juce::DynamicObject>();
        body->setProperty (sourceKey, sourceAddress);
        body->setProperty (extractionTypeKey, juce::String (kind.extractionType));

        request.path = paths::extraction;
        // The var takes over the reference-counted object, so release hands ownership on and
        // nothing is freed twice. The true argument keeps the JSON on one line.
        request.body = juce::JSON::toString (juce::var (body.release()), true);
    }

    return request;
}
} // namespace

SeparationRequest createVocalsRequest (const juce::String& sourceAddress, int method)
{
    return createRequest (vocals, sourceAddress, method);
}

SeparationRequest createDrumsRequest (const juce::String& sourceAddress, int method)
{
    return createRequest (drums, sourceAddress, method);
}

SeparationRequest createBassRequest (const juce::String& sourceAddress, int method)
{
    return createRequest (bass, sourceAddress, method);
}

SeparationRequest createOtherRequest (const juce::String& sourceAddress, int method)
{
    return createRequest (other, sourceAddress, method);
}

SeparationRequest createBackingRequest (const juce::String& sourceAddress, int method)
{
    return createRequest (backing, sourceAddress, method);
}

std::vector<SeparationRequest> createRequests (int type, const juce::String& sourceAddress, int method)
{
    using Builder = SeparationRequest (*) (const juce::String&, int);

    struct TypeRequests
    {
        int type;
        std::vector<Builder> builders;
    };

    // Requests do not match stems one to one: type 1 sends a single vocals request, though its
    // separation lists a voice and an other stem.
    static const TypeRequests table[] = {
        {0, {createVocalsRequest, createDrumsRequest, createBassRequest, createOtherRequest}},
        {1, {createVocalsRequest}},
        {2, {createBackingRequest}},
        {3, {createDrumsRequest}},
        {4, {createBassRequest}},
    };

    // Stays empty for an unknown type. Type 0 gives four requests in table order: vocals, drums,
    // bass, other.
    std::vector<SeparationRequest> requests;

    for (const auto& row : table)
        if (row.type == type)
            for (auto* build : row.builders)
                requests.push_back (build (sourceAddress, method));

    return requests;
}

} // namespace separations
