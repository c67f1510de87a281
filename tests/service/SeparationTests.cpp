/*
 * Fixes what each separation type stands for: its name, its stems and the requests that start it,
 * and then the text shown for each job state. One type number indexes names, stems and requests
 * alike, so the tables must keep the same order. The basic method puts the source address into a
 * request parameter, the advanced one into a JSON body. Unknown numbers give empty results and not
 * errors.
 */
#include "service/Separation.h"
#include "service/SeparationRequest.h"
#include "service/SeparationStatus.h"
#include "service/engine/JobState.h"

#include <gtest/gtest.h>

using namespace separations;

TEST (SeparationTypes, TableHoldsFiveTypesWithTheirStemsInDownloadOrder)
{
    EXPECT_EQ (getSeparationTypeCount(), 5);

    struct Row
    {
        int type;
        const char* name;
        Separation::Stems stems;
    };

    // The number beside a stem belongs to the stem and is not its position: other is 4 both as the
    // last of four and as the second of two.
    const Row rows[] = {
        {0, "4 Stems", {{"voice", 0}, {"drums", 1}, {"bass", 2}, {"other", 4}}},
        {1, "Acapella", {{"voice", 0}, {"other", 4}}},
        {2, "Backing", {{"backing", 3}, {"other", 4}}},
        {3, "Drums", {{"drums", 1}, {"other", 4}}},
        {4, "Bass", {{"bass", 2}, {"other", 4}}},
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (getSeparationName (row.type), row.name);
        EXPECT_EQ (getSeparationStems (row.type), row.stems) << row.name;
    }

    // Both sides of the valid range 0 to 4 are tried, and an index outside it gives an empty name.
    EXPECT_EQ (getSeparationName (5), "");
    EXPECT_EQ (getSeparationName (-1), "");
}

TEST (SeparationTypes, BasicRequestsCarryTheSourceAsTheirOneParameter)
{
    const juce::String address = "https://storage/v2/user/abc.wav";
    const auto requests = createRequests (0, address, basicMethod);

    // The order follows the stems of type 0 in the table: voice, drums, bass, other.
    const char* paths[] = {"api/v4/vex/", "api/v4/drumex/", "api/v4/bassex/", "api/v4/otherex/"};
    ASSERT_EQ (requests.size(), 4u);

    for (size_t i = 0; i < requests.size(); ++i)
    {
        EXPECT_EQ (requests[i].path, paths[i]);
        EXPECT_EQ (requests[i].parameters.size(), 1);
        EXPECT_EQ (requests[i].parameters["SOURCE"], address);
        EXPECT_TRUE (requests[i].body.isEmpty());
    }

    // Types 1 to 4 list two stems but need a single request. Types 1, 3 and 4 reuse the paths that
    // type 0 asks for voice, drums and bass.
    const std::pair<int, const char*> single[] = {
        {1, "api/v4/vex/"}, {2, "api/v4/backex/"}, {3, "api/v4/drumex/"}, {4, "api/v4/bassex/"}};

    for (const auto& [type, path] : single)
    {
        const auto one = createRequests (type, address, basicMethod);
        ASSERT_EQ (one.size(), 1u);
        EXPECT_EQ (one[0].path, path);
    }
}

TEST (SeparationTypes, AdvancedRequestsCarryAJsonBodyThatKeepsTheAddressIntact)
{
    const std::pair<int, const char*> kinds[] = {
        {1, "VOCALS_EXTRACTION"}, {2, "DX_ISOLATION_V3"}, {3, "DRUMS_EXTRACTION"}, {4, "BASS_EXTRACTION"}};

    // The path is the same for each type here; the kind of extraction is named in the body alone.
    for (const auto& [type, extraction] : kinds)
    {
        const auto requests = createRequests (type, "https://s/a.wav", advancedMethod);
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].path, "api/v1/extraction/");
        EXPECT_EQ (requests[0].parameters.size(), 0);
        // Compared as text, so the order of the members and the spaces between them count as well.
        EXPECT_EQ (requests[0].body,
                   juce::String ("{\"source\": \"https://s/a.wav\", \"extraction_type\": \"") + extraction +
                       "\"}");
    }

    // Index 3 is the last of the four requests of type 0, the one for other.
    EXPECT_TRUE (createRequests (0, "a", advancedMethod)[3].body.contains ("OTHER_EXTRACTION"));

    // A quote in the address must not end the string and add members of its own.
    const juce::String hostile = "x\", \"extraction_type\": \"EVIL\\";
    // Parsed back because escaping changes the text but not the value. The address also ends in a
    // backslash, which unescaped would swallow the closing quote.
    const auto parsed = juce::JSON::parse (createRequests (2, hostile, advancedMethod)[0].body);
    EXPECT_EQ (parsed["source"].toString(), hostile);
    EXPECT_EQ (parsed["extraction_type"].toString(), "DX_ISOLATION_V3");
}

TEST (SeparationTypes, UnknownTypesAndMethodsGiveNothing)
{
    EXPECT_TRUE (createRequests (7, "a", basicMethod).empty());
    EXPECT_TRUE (createRequests (-1, "a", advancedMethod).empty());

    // Method 2 is neither the basic nor the advanced one, so the request comes back with all three
    // parts empty.
    const auto request = createVocalsRequest ("a", 2);
    EXPECT_TRUE (request.path.isEmpty());
    EXPECT_EQ (request.parameters.size(), 0);
    EXPECT_TRUE (request.body.isEmpty());
}

TEST (SeparationStatus, NamesStatesZeroToSixOnly)
{
    using engine::JobState;

    const std::pair<int, const char*> named[] = {
        {JobState::queued, "Waiting"},        {JobState::waitingForToken, "Log in Needed"},
        {JobState::uploading, "Uploading"},   {JobState::requesting, "Pending"},
        {JobState::processing, "Processing"}, {JobState::downloading, "Downloading"},
        {JobState::finished, "Finished"},
    };

    for (const auto& [state, name] : named)
        EXPECT_EQ (getSeparationStatusName (state), name);

    // The casts give the list a single element type, so that -1 can stand beside the states.
    for (int state : {(int)JobState::failed, (int)JobState::noSuchJob, (int)JobState::cancelled,
                      (int)JobState::installed, -1})
        EXPECT_EQ (getSeparationStatusName (state), "");
}
