#pragma once

#include "MediaHandles.h"

namespace ni_stem
{

/** Encodes one track of the file as AAC and hands its packets to the muxer. */
class AacTrackEncoder
{
public:
    /** Adds a stream to the muxer; only the default track is enabled for players that play one. */
    AacTrackEncoder (AVFormatContext& muxer, int sampleRate, const AVChannelLayout& layout, bool isDefault);

    /** A frame of the encoder's size and format, to be filled by the reader. */
    ffmpeg::FramePtr makeFrame() const;

    /** Encodes the frame's samples (nb_samples may be short at the end); nullptr drains. */
    void encode (AVFrame* frame);

    int64_t getSamplesSent() const noexcept { return samplesSent; }

private:
    void writePackets();

    AVFormatContext& muxer;
    AVStream* stream = nullptr;
    const AVCodec* codec = nullptr;
    ffmpeg::CodecContextPtr context;
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    int64_t samplesSent = 0;
};

} // namespace ni_stem
