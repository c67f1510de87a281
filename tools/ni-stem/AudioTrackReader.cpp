/*
 * Opens an audio file with FFmpeg, decodes its best audio stream and hands out planar float
 * samples at a rate and layout the caller picks. Data moves from packets to decoded frames,
 * through the resampler and into a sample queue, from which read() takes frames of the size asked
 * for. The constructor prepares the decoder, setOutputFormat() then creates the resampler and
 * queue, and read() needs both to exist. Problems are raised as a ToolError that names the file.
 */
#include "AudioTrackReader.h"

#include "ToolError.h"

#include <vector>

namespace ni_stem
{

AudioTrackReader::AudioTrackReader (std::string file) : path (std::move (file))
{
    // Both were allocated by the member initialisers before this body runs, so a failed allocation
    // shows up here as null.
    if (packet == nullptr || decoded == nullptr)
        fail ("out of memory");

    AVFormatContext* opened = nullptr;

    if (avformat_open_input (&opened, path.c_str(), nullptr, nullptr) < 0)
        fail ("cannot open");

    // The handle takes ownership only after a successful open, because avformat_open_input frees
    // the context itself when it fails.
    input.reset (opened);

    if (avformat_find_stream_info (input.get(), nullptr) < 0)
        fail ("cannot read");

    const AVCodec* codec = nullptr;
    streamIndex = av_find_best_stream (input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);

    if (streamIndex < 0 || codec == nullptr)
        fail ("holds no audio");

    decoder.reset (avcodec_alloc_context3 (codec));

    // The stream's parameters must be copied into the context before the decoder is opened. Rate
    // and channel count are checked because the resampler and the choice of output format rely on
    // positive values.
    if (decoder == nullptr ||
        avcodec_parameters_to_context (decoder.get(), input->streams[streamIndex]->codecpar) < 0 ||
        avcodec_open2 (decoder.get(), codec, nullptr) < 0 || decoder->sample_rate <= 0 ||
        decoder->ch_layout.nb_channels <= 0)
        fail ("cannot decode its audio");

    // Some files state a channel count but no speaker order. The resampler needs a real layout, so
    // the usual one for that count is taken, such as stereo for 2.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default (&decoder->ch_layout, decoder->ch_layout.nb_channels);
}

void AudioTrackReader::setOutputFormat (int sampleRate, const AVChannelLayout& layout)
{
    SwrContext* created = nullptr;
    auto outputLayout = layout; // a native-order layout owns nothing, so a plain copy is safe

    if (swr_alloc_set_opts2 (&created, &outputLayout, AV_SAMPLE_FMT_FLTP, sampleRate, &decoder->ch_layout,
                             decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0)
        fail ("cannot convert its audio");

    resampler.reset (created);
    // 4096 samples is just the starting size; av_audio_fifo_write enlarges the queue when more
    // arrives.
    fifo.reset (av_audio_fifo_alloc (AV_SAMPLE_FMT_FLTP, layout.nb_channels, 4096));

    if (swr_init (resampler.get()) < 0 || fifo == nullptr)
        fail ("cannot convert its audio");

    outputChannels = layout.nb_channels;
}

// Decodes until the queue can fill the request or the input has ended. With 1024 wanted and 700
// left it returns 700, and the next call returns 0. The frame's nb_samples is read as the request
// and left unchanged, so the caller must store the returned count.
int AudioTrackReader::read (AVFrame& frame)
{
    while (av_audio_fifo_size (fifo.get()) < frame.nb_samples && decodeMore())
    {
    }

    const auto count = std::min (frame.nb_samples, av_audio_fifo_size (fifo.get()));

    if (count > 0 && av_audio_fifo_read (fifo.get(), reinterpret_cast<void**> (frame.data), count) != count)
        fail ("cannot convert its audio");

    return count;
}

// Returns true even if the step produced no samples, since a decoder may hold back its first
// output; read() therefore tests the queue again after each call. False means the input was
// already drained by an earlier call.
bool AudioTrackReader::decodeMore()
{
    if (inputFinished)
        return false;

    for (;;)
    {
        const auto result = av_read_frame (input.get(), packet.get());

        if (result == AVERROR_EOF)
            break;

        if (result < 0)
            fail ("cannot read");

        const bool ours = packet->stream_index == streamIndex;
        const auto sent = ours ? avcodec_send_packet (decoder.get(), packet.get()) : 0;
        // Released before the result is tested, so the reference is dropped on the error path too
        // and the packet is blank for the next read.
        av_packet_unref (packet.get());

        if (sent < 0)
            fail ("cannot decode its audio");

        if (ours)
        {
            receiveFrames();
            return true;
        }
    }

    // The end: drain the decoder, then the resampler's own delay.
    if (avcodec_send_packet (decoder.get(), nullptr) < 0)
        fail ("cannot decode its audio");

    receiveFrames();
    // Must follow the last decoded frames, because a null frame tells the resampler to give up the
    // samples it still holds.
    convert (nullptr);
    inputFinished = true;
    return true;
}

// Takes out every frame that is ready, which leaves the decoder able to accept the next packet.
// EAGAIN means it wants more input, and EOF means it is fully drained.
void AudioTrackReader::receiveFrames()
{
    for (;;)
    {
        const auto result = avcodec_receive_frame (decoder.get(), decoded.get());

        if (result == AVERROR (EAGAIN) || result == AVERROR_EOF)
            return;

        if (result < 0)
            fail ("cannot decode its audio");

        convert (decoded.get());
        av_frame_unref (decoded.get());
    }
}

void AudioTrackReader::convert (const AVFrame* frame)
{
    const auto inputCount = frame != nullptr ? frame->nb_samples : 0;
    // An upper bound that counts samples still held inside the resampler, so the buffers below
    // cannot be too small for the result.
    const auto capacity = swr_get_out_samples (resampler.get(), inputCount);

    if (capacity < 0)
        fail ("cannot convert its audio");

    if (capacity == 0)
        return;

    std::vector<std::vector<float>> planes ((size_t)outputChannels, std::vector<float> ((size_t)capacity));
    std::vector<uint8_t*> pointers;

    for (auto& plane : planes)
        pointers.push_back (reinterpret_cast<uint8_t*> (plane.data()));

    // extended_data reaches the planes of inputs with more than eight channels, which the frame's
    // data array cannot. The return value may be less than capacity, so just that many samples are
    // queued.
    const auto converted = swr_convert (
        resampler.get(), pointers.data(), capacity,
        frame != nullptr ? const_cast<const uint8_t**> (frame->extended_data) : nullptr, inputCount);

    if (converted < 0 ||
        av_audio_fifo_write (fifo.get(), reinterpret_cast<void**> (pointers.data()), converted) != converted)
        fail ("cannot convert its audio");
}

void AudioTrackReader::fail (const std::string& problem) const
{
    throw ToolError ("audio file " + path + ": " + problem);
}

} // namespace ni_stem
