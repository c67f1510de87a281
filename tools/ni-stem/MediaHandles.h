/*
 * Owning pointer types for FFmpeg inputs, resamplers and sample queues, which release their object
 * with the library's own function.
 */
#pragma once

#include "export/FFmpegHandles.h"

extern "C"
{
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace ffmpeg
{

struct InputDeleter
{
    // The library wants the pointer's address and sets it to null, which here affects just the
    // local parameter.
    void operator() (AVFormatContext* context) const noexcept { avformat_close_input (&context); }
};

struct ResamplerDeleter
{
    void operator() (SwrContext* context) const noexcept { swr_free (&context); }
};

struct FifoDeleter
{
    void operator() (AVAudioFifo* fifo) const noexcept { av_audio_fifo_free (fifo); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoDeleter>;

} // namespace ffmpeg
