/*
 * Encodes one audio track to AAC and writes its packets into a muxer shared with the caller. The
 * constructor adds the stream, so it has to run before the caller writes the container header, and
 * encoding comes after that. The caller fills frames from makeFrame() and passes them to encode(),
 * which stamps them and drains the encoder through writePackets(); a final null frame flushes what
 * is left.
 */
#include "AacTrackEncoder.h"

#include "ToolError.h"

#include <algorithm>

namespace ni_stem
{

namespace
{
// Multiplied by the channel count, so stereo gets 256000 bits per second.
constexpr int64_t bitRatePerChannel = 128000;
}

AacTrackEncoder::AacTrackEncoder (AVFormatContext& muxerToUse, int sampleRate, const AVChannelLayout& layout,
                                  bool isDefault)
    : muxer (muxerToUse)
{
    codec = avcodec_find_encoder (AV_CODEC_ID_AAC);
    context.reset (codec != nullptr ? avcodec_alloc_context3 (codec) : nullptr);
    stream = avformat_new_stream (&muxer, nullptr);

    if (context == nullptr || stream == nullptr || packet == nullptr)
        throw ToolError ("no AAC encoder available");

    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = sampleRate;
    context->bit_rate = bitRatePerChannel * layout.nb_channels;
    // One tick per sample, so a running sample count serves directly as the timestamp.
    context->time_base = AVRational{1, sampleRate};

    if (av_channel_layout_copy (&context->ch_layout, &layout) < 0)
        throw ToolError ("out of memory");

    // Such containers keep the codec setup in their header, and the encoder must know this before
    // it is opened.
    if ((muxer.oformat->flags & AVFMT_GLOBALHEADER) != 0)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    if (avcodec_open2 (context.get(), codec, nullptr) < 0 ||
        avcodec_parameters_from_context (stream->codecpar, context.get()) < 0)
        throw ToolError ("cannot open the AAC encoder");

    stream->time_base = context->time_base;
    stream->disposition = isDefault ? AV_DISPOSITION_DEFAULT : 0;
}

ffmpeg::FramePtr AacTrackEncoder::makeFrame() const
{
    ffmpeg::FramePtr frame (av_frame_alloc());

    if (frame == nullptr)
        throw ToolError ("out of memory");

    // Opening the encoder has set frame_size; size, format and layout must all be filled in before
    // the buffer is allocated.
    frame->nb_samples = context->frame_size;
    frame->format = context->sample_fmt;
    frame->sample_rate = context->sample_rate;

    if (av_channel_layout_copy (&frame->ch_layout, &context->ch_layout) < 0 ||
        av_frame_get_buffer (frame.get(), 0) < 0)
        throw ToolError ("out of memory");

    return frame;
}

void AacTrackEncoder::encode (AVFrame* frame)
{
    if (frame != nullptr)
    {
        // An encoder that takes only whole frames gets the end of the track padded with silence.
        if (frame->nb_samples < context->frame_size &&
            (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) == 0)
        {
            for (int channel = 0; channel < context->ch_layout.nb_channels; ++channel)
            {
                // Needs room for frame_size samples, as makeFrame() provides: with 300 of 1024
                // filled, samples 300 to 1023 become zero.
                auto* plane = reinterpret_cast<float*> (frame->data[channel]);
                std::fill (plane + frame->nb_samples, plane + context->frame_size, 0.0f);
            }

            frame->nb_samples = context->frame_size;
        }

        frame->pts = samplesSent;
        samplesSent += frame->nb_samples;
    }

    if (avcodec_send_frame (context.get(), frame) < 0)
        throw ToolError ("AAC encoding failed");

    writePackets();
}

void AacTrackEncoder::writePackets()
{
    for (;;)
    {
        const auto result = avcodec_receive_packet (context.get(), packet.get());

        // The encoder either wants more input or, after the flush, has nothing left; neither is an
        // error.
        if (result == AVERROR (EAGAIN) || result == AVERROR_EOF)
            return;

        if (result < 0)
            throw ToolError ("AAC encoding failed");

        packet->stream_index = stream->index;
        // Writing the header may have changed the stream's time base: 1024 ticks of 1/48000 become
        // 1920 of 1/90000.
        av_packet_rescale_ts (packet.get(), context->time_base, stream->time_base);

        // The muxer takes the packet's reference, so nothing is left to release here.
        if (av_interleaved_write_frame (&muxer, packet.get()) < 0)
            throw ToolError ("cannot write the output file");
    }
}

} // namespace ni_stem
