#pragma once

#include "MediaHandles.h"

#include <string>

namespace ni_stem
{

/** Decodes one audio file and hands out its samples as planar float frames
    at the sample rate and channel layout of the file being built. */
class AudioTrackReader
{
public:
    /** Opens the file; raises ToolError when it is missing or holds no readable audio. */
    explicit AudioTrackReader (std::string path);

    int getSampleRate() const noexcept { return decoder->sample_rate; }
    int getNumChannels() const noexcept { return decoder->ch_layout.nb_channels; }

    /** Sets the format of the frames read(); call once before reading. */
    void setOutputFormat (int sampleRate, const AVChannelLayout& layout);

    /** Fills the frame with up to its capacity of samples; fewer only at the end, 0 when done. */
    int read (AVFrame& frame);

private:
    bool decodeMore();
    void receiveFrames();
    void convert (const AVFrame* decoded);
    [[noreturn]] void fail (const std::string& problem) const;

    std::string path;
    ffmpeg::InputPtr input;
    ffmpeg::CodecContextPtr decoder;
    ffmpeg::ResamplerPtr resampler;
    ffmpeg::FifoPtr fifo;
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    ffmpeg::FramePtr decoded{av_frame_alloc()};
    int streamIndex = -1;
    int outputChannels = 0;
    bool inputFinished = false;
};

} // namespace ni_stem
