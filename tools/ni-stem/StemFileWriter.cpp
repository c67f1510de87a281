/*
 * Encodes the inputs as AAC tracks of one MP4 file. write() derives a common format from the first
 * input, pairs each reader with an encoder, opens the file and writes the header, then repeatedly
 * advances the track with the fewest samples sent. When the tracks are finished it writes the
 * trailer and closes the file, checking for write errors. The list of inputs must not be empty.
 */
#include "StemFileWriter.h"

#include "AacTrackEncoder.h"
#include "ToolError.h"

#include <cstdlib>

namespace ni_stem
{

namespace
{
struct OutputDeleter
{
    // avformat_free_context does not close the file, so that comes first. pb is null if the file
    // was not opened or was already closed.
    void operator() (AVFormatContext* context) const noexcept
    {
        if (context->pb != nullptr)
            avio_closep (&context->pb);

        avformat_free_context (context);
    }
};

/** One input on its way into the file. */
struct Track
{
    // Refers to an element of the caller's vector, which must stay in place while tracks exist.
    AudioTrackReader& reader;
    AacTrackEncoder encoder;
    ffmpeg::FramePtr frame;
    int frameSize = 0;
    bool finished = false;

    /** Encodes the next frame; at the end of the input drains the encoder. */
    void encodeNext()
    {
        // Restores the full request size, as a frame may carry an earlier count. With a frame size
        // of 1024 and 300 samples left, 300 are encoded and the encoder is drained at once; with
        // none left it is just drained.
        frame->nb_samples = frameSize;
        const auto count = reader.read (*frame);

        if (count > 0)
        {
            frame->nb_samples = count;
            encoder.encode (frame.get());
        }

        if (count < frameSize)
        {
            encoder.encode (nullptr);
            finished = true;
        }
    }
};

[[noreturn]] void failToWrite()
{
    throw ToolError ("cannot write the output file");
}

} // namespace

int StemFileWriter::chooseSampleRate (int wanted)
{
    const auto* codec = avcodec_find_encoder (AV_CODEC_ID_AAC);

    if (codec == nullptr || codec->supported_samplerates == nullptr)
        return wanted;

    auto best = codec->supported_samplerates[0];

    // The list ends with 0. On a tie the earlier rate stays, because the comparison is strict.
    for (const auto* rate = codec->supported_samplerates; *rate != 0; ++rate)
        if (std::abs (*rate - wanted) < std::abs (best - wanted))
            best = *rate;

    return best;
}

void StemFileWriter::write (const std::string& path, std::vector<AudioTrackReader>& inputs)
{
    AVFormatContext* created = nullptr;

    if (avformat_alloc_output_context2 (&created, nullptr, "mp4", path.c_str()) < 0)
        failToWrite();

    std::unique_ptr<AVFormatContext, OutputDeleter> muxer (created);

    AVChannelLayout layout{};
    // A mono first input gives mono tracks; other channel counts become stereo.
    av_channel_layout_default (&layout, inputs.front().getNumChannels() == 1 ? 1 : 2);
    const auto sampleRate = chooseSampleRate (inputs.front().getSampleRate());

    std::vector<Track> tracks;
    tracks.reserve (inputs.size());

    for (auto& input : inputs)
    {
        input.setOutputFormat (sampleRate, layout);
        // Streams must be added before the header is written. The list is empty just for the first
        // input, which makes that track the default.
        AacTrackEncoder encoder (*muxer, sampleRate, layout, tracks.empty());
        auto frame = encoder.makeFrame();
        const auto frameSize = frame->nb_samples;
        tracks.push_back ({input, std::move (encoder), std::move (frame), frameSize});
    }

    if (avio_open (&muxer->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header (muxer.get(), nullptr) < 0)
        failToWrite();

    // Always advance the track that is furthest behind, so the muxer interleaves with little buffering.
    for (;;)
    {
        Track* behind = nullptr;

        for (auto& track : tracks)
            if (! track.finished &&
                (behind == nullptr || track.encoder.getSamplesSent() < behind->encoder.getSamplesSent()))
                behind = &track;

        if (behind == nullptr)
            break;

        behind->encodeNext();
    }

    // Buffered writes can fail late, so the stored error and the result of closing are checked
    // too. avio_closep also nulls pb, which keeps the deleter from closing it again.
    if (av_write_trailer (muxer.get()) < 0 || muxer->pb->error < 0 || avio_closep (&muxer->pb) < 0)
        failToWrite();
}

} // namespace ni_stem
