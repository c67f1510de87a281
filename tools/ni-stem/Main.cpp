// ni-stem: builds an NI Stem file (an MP4 with the mix and four stems as AAC
// tracks and the stem metadata in moov/udta/stem) from WAV files.
//
//   ni-stem create -s <stem 1> <stem 2> <stem 3> <stem 4> -x <mix> -m <metadata.json> -o <output.m4a>
//
// Exit code 0 means the output is complete; anything else leaves the output as
// it was and says why on stderr.

#include "CommandLine.h"
#include "StemBoxPatcher.h"
#include "StemFileWriter.h"
#include "TemporaryOutputFile.h"
#include "ToolError.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>

namespace
{

std::string readMetadata (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);

    if (! in)
        throw ni_stem::ToolError ("cannot open the metadata file " + path);

    std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    if (in.bad() || text.empty())
        throw ni_stem::ToolError ("cannot read the metadata file " + path);

    return text;
}

void create (const ni_stem::CommandLine& commandLine)
{
    const auto metadata = readMetadata (commandLine.metadata);

    // Every input is opened before anything is written, so a bad one fails the run early.
    std::vector<ni_stem::AudioTrackReader> inputs;
    inputs.emplace_back (commandLine.mix);

    for (const auto& stem : commandLine.stems)
        inputs.emplace_back (stem);

    ni_stem::TemporaryOutputFile output (commandLine.output);
    ni_stem::StemFileWriter::write (output.getPath(), inputs);
    ni_stem::StemBoxPatcher::insert (output.getPath(), metadata);
    output.commit();
}

} // namespace

int main (int argc, char** argv)
{
    // Past a file-size limit, fail the write and report it rather than die by the signal.
    std::signal (SIGXFSZ, SIG_IGN);
    av_log_set_level (AV_LOG_ERROR);

    try
    {
        create (ni_stem::CommandLine::parse (std::vector<std::string> (argv + 1, argv + argc)));
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "ni-stem: " << e.what() << std::endl;
        return 1;
    }
}
