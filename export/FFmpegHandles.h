#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

#include <memory>

namespace ffmpeg
{

/** Owning handles for the FFmpeg objects, so that every early exit releases them. */
struct CodecContextDeleter
{
    void operator() (AVCodecContext* context) const noexcept { avcodec_free_context (&context); }
};

struct FrameDeleter
{
    void operator() (AVFrame* frame) const noexcept { av_frame_free (&frame); }
};

struct PacketDeleter
{
    void operator() (AVPacket* packet) const noexcept { av_packet_free (&packet); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

/** An option dictionary that frees itself; FFmpeg may replace the pointer, so it is held by address. */
class Dictionary
{
public:
    Dictionary() = default;
    ~Dictionary() { av_dict_free (&dictionary); }
    Dictionary (const Dictionary&) = delete;
    Dictionary& operator= (const Dictionary&) = delete;

    int set (const char* key, const char* value) { return av_dict_set (&dictionary, key, value, 0); }
    AVDictionary** get() noexcept { return &dictionary; }

private:
    AVDictionary* dictionary = nullptr;
};

} // namespace ffmpeg
