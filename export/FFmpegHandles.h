#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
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

/** A muxer's context; its I/O context is not its own (AVFMT_FLAG_CUSTOM_IO) and goes separately. */
struct FormatContextDeleter
{
    void operator() (AVFormatContext* context) const noexcept { avformat_free_context (context); }
};

/** A custom I/O context and its buffer, which FFmpeg may have replaced meanwhile. */
struct IOContextDeleter
{
    void operator() (AVIOContext* io) const noexcept
    {
        av_freep (&io->buffer);
        avio_context_free (&io);
    }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using IOContextPtr = std::unique_ptr<AVIOContext, IOContextDeleter>;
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
