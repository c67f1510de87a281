#include "export/Mp3Encoder.h"

#include "export/FFmpegHandles.h"
#include "foundation/exceptions/Exceptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace model
{

namespace
{
constexpr int variableRateCeiling = 320000;
constexpr int defaultVbrQuality = 4;
constexpr int ioBufferSize = 64 * 1024;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const uint8_t*;
#else
using WrittenBytes = uint8_t*;
#endif

[[noreturn]] void fail (const juce::String& message)
{
    throw exception::ExportMP3Codec (message);
}

struct FileCloser
{
    void operator() (std::FILE* file) const noexcept { std::fclose (file); }
};

using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

/** The muxer's output goes to our own file, opened so that it never takes over an existing one. */
int writeToFile (void* file, WrittenBytes data, int size)
{
    const auto count = (size_t)size;
    return std::fwrite (data, 1, count, static_cast<std::FILE*> (file)) == count ? size : AVERROR (EIO);
}

/** The muxer goes back to the start at the end, to fill in the information frame. */
int64_t seekInFile (void* file, int64_t offset, int whence)
{
    auto* stream = static_cast<std::FILE*> (file);
    whence &= ~AVSEEK_FORCE;

    if (whence == AVSEEK_SIZE)
        return AVERROR (ENOSYS);

    if (::fseeko (stream, (off_t)offset, whence) != 0)
        return AVERROR (errno);

    return (int64_t)::ftello (stream);
}

} // namespace

/** One encoder run: the opened context, its frame and packet, and the output file. */
class EncoderRun
{
public:
    EncoderRun (double sampleRate, int numChannels, const Mp3Encoder::Settings& settings)
    {
        encoder = avcodec_find_encoder (AV_CODEC_ID_MP3);

        if (encoder == nullptr)
            fail ("MP3 codec not found");

        context.reset (avcodec_alloc_context3 (encoder));

        if (context == nullptr)
            fail ("MP3 codec context could not be allocated");

        // The encoder lists a packed integer format first; the rendered audio is planar float.
        context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        context->bit_rate = settings.bitRate;
        context->sample_rate = (int)sampleRate;
        context->time_base = AVRational{1, (int)sampleRate};

        if (numChannels == 1 || numChannels == 2)
            av_channel_layout_default (&context->ch_layout, numChannels);
        else
            context->ch_layout = AVChannelLayout{AV_CHANNEL_ORDER_UNSPEC, numChannels, {}, nullptr};

        ffmpeg::Dictionary options;

        if (settings.isVariableRate())
        {
            // The encoder reads its VBR quality from global_quality in lambda units, and only
            // runs variable-rate when the qscale flag is set; otherwise it stays at bit_rate.
            options.set ("flags", "+qscale");
            options.set ("global_quality", juce::String (settings.vbrQuality * FF_QP2LAMBDA).toRawUTF8());
        }

        if (avcodec_open2 (context.get(), encoder, options.get()) < 0)
            fail ("MP3 codec context could not open codec");
    }

    void open (const juce::File& target, const juce::File& temporary)
    {
        // "x": the temporary name is random, but never take over a file that is already there.
        targetPath = target.getFullPathName();
        output.reset (std::fopen (temporary.getFullPathName().toRawUTF8(), "wbx"));

        if (output == nullptr)
            fail ("MP3 codec context could not open " + target.getFullPathName());

        openMuxer();
        packet.reset (av_packet_alloc());

        if (packet == nullptr)
            fail ("MP3 codec context could not allocate the packet");

        frame.reset (av_frame_alloc());

        if (frame == nullptr)
            fail ("MP3 codec context could not allocate audio frame");

        frame->nb_samples = getFrameSize();
        frame->format = context->sample_fmt;

        if (av_channel_layout_copy (&frame->ch_layout, &context->ch_layout) < 0 ||
            av_frame_get_buffer (frame.get(), 0) < 0)
            fail ("MP3 codec context could not allocate audio data buffers");
    }

    /** Adds samples to the frame being filled and encodes every frame that becomes full. */
    void write (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels)
    {
        const auto frameSize = getFrameSize();

        for (int start = 0; start < numSamples;)
        {
            if (filled == 0 && av_frame_make_writable (frame.get()) < 0)
                fail ("MP3 codec context could not make the audio frame writable");

            const auto count = juce::jmin (frameSize - filled, numSamples - start);

            for (int channel = 0; channel < numChannels; ++channel)
                fillPlane (reinterpret_cast<float*> (frame->data[channel]) + filled, buffer, channel, start,
                           count);

            filled += count;
            start += count;

            if (filled == frameSize)
                sendFrame (frameSize);
        }
    }

    /** Encodes the last, partial frame and drains the encoder: every sample reaches the file. */
    void finish (int numChannels)
    {
        if (filled > 0)
        {
            const bool takesShortLastFrame = (encoder->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* plane = reinterpret_cast<float*> (frame->data[channel]);
                std::fill (plane + filled, plane + getFrameSize(), 0.0f);
            }

            sendFrame (takesShortLastFrame ? filled : getFrameSize());
        }

        encodeFrame (nullptr);

        // Fills in the information frame at the start, which tells decoders the delay and padding to trim.
        if (av_write_trailer (muxer.get()) < 0)
            failToWrite();
    }

    /** Closes the file; a failed flush (a full disk) is a failure, not a short file. */
    void close()
    {
        avio_flush (io.get());
        const bool flushed =
            io->error >= 0 && std::fflush (output.get()) == 0 && ::fsync (fileno (output.get())) == 0;

        if (std::fclose (output.release()) != 0 || ! flushed)
            failToWrite();
    }

    [[noreturn]] void failToWrite() const { fail ("MP3 file could not be written: " + targetPath); }

private:
    /** The MP3 muxer writes a LAME information frame before the audio, with the encoder's delay and the
        last frame's padding, so that decoders play exactly the samples given; a raw stream of packets
        would start every file 1,105 samples late. No ID3 tag: the file stays plain MP3. */
    void openMuxer()
    {
        AVFormatContext* made = nullptr;

        if (avformat_alloc_output_context2 (&made, nullptr, "mp3", nullptr) < 0 || made == nullptr)
            fail ("MP3 muxer could not be allocated");

        muxer.reset (made);
        auto* buffer = static_cast<unsigned char*> (av_malloc (ioBufferSize));

        if (buffer == nullptr)
            fail ("MP3 muxer could not allocate its buffer");

        io.reset (
            avio_alloc_context (buffer, ioBufferSize, 1, output.get(), nullptr, writeToFile, seekInFile));

        if (io == nullptr)
        {
            av_free (buffer);
            fail ("MP3 muxer could not allocate its output");
        }

        muxer->pb = io.get();
        muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
        stream = avformat_new_stream (muxer.get(), nullptr);

        if (stream == nullptr || avcodec_parameters_from_context (stream->codecpar, context.get()) < 0)
            fail ("MP3 muxer could not add the audio stream");

        stream->time_base = context->time_base;

        ffmpeg::Dictionary options;
        options.set ("id3v2_version", "0");
        options.set ("write_xing", "1");

        if (avformat_write_header (muxer.get(), options.get()) < 0)
            failToWrite();
    }

    int getFrameSize() const noexcept { return context->frame_size > 0 ? context->frame_size : 1152; }

    static void fillPlane (float* plane, const juce::AudioBuffer<float>& buffer, int channel, int start,
                           int count)
    {
        if (channel < buffer.getNumChannels())
            std::copy_n (buffer.getReadPointer (channel, start), count, plane);
        else
            std::fill_n (plane, count, 0.0f);
    }

    void sendFrame (int numSamples)
    {
        frame->nb_samples = numSamples;
        frame->pts = sent;
        sent += numSamples;
        filled = 0;
        encodeFrame (frame.get());
        frame->nb_samples = getFrameSize();
    }

    /** Sends one frame, or the end of the stream, and writes every packet the encoder returns. */
    void encodeFrame (const AVFrame* frameToSend)
    {
        if (avcodec_send_frame (context.get(), frameToSend) < 0)
            fail ("Error sending the frame to the encoder");

        for (;;)
        {
            const auto result = avcodec_receive_packet (context.get(), packet.get());

            if (result == AVERROR (EAGAIN) || result == AVERROR_EOF)
                return;

            if (result < 0)
                fail ("Error encoding audio frame");

            packet->stream_index = stream->index;
            av_packet_rescale_ts (packet.get(), context->time_base, stream->time_base);
            const auto written = av_write_frame (muxer.get(), packet.get());
            av_packet_unref (packet.get());

            if (written < 0)
                failToWrite();
        }
    }

    const AVCodec* encoder = nullptr;
    ffmpeg::CodecContextPtr context;
    ffmpeg::PacketPtr packet;
    ffmpeg::FramePtr frame;
    FilePtr output;
    ffmpeg::IOContextPtr io;
    ffmpeg::FormatContextPtr muxer;
    AVStream* stream = nullptr;
    juce::String targetPath;
    int filled = 0;
    juce::int64 sent = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EncoderRun)
};

juce::String Mp3Encoder::getQualityOptionText (int qualityIndex)
{
    // Only the option texts are used; the external encoder program is never run.
    juce::LAMEEncoderAudioFormat lame{juce::File()};
    return lame.getQualityOptions()[qualityIndex];
}

Mp3Encoder::Settings Mp3Encoder::getSettings (int qualityIndex)
{
    const auto text = getQualityOptionText (qualityIndex);

    if (text.contains ("VBR"))
        return {variableRateCeiling, text.retainCharacters ("0123456789").getIntValue()};

    if (const auto kilobits = text.getIntValue(); kilobits != 0)
        return {kilobits * 1000, -1};

    return {variableRateCeiling, defaultVbrQuality};
}

void Mp3Encoder::writeFile (const juce::AudioBuffer<float>& buffer, const juce::File& file, double sampleRate,
                            int numChannels, int qualityIndex)
{
    EncoderRun run (sampleRate, numChannels, getSettings (qualityIndex));

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    run.open (file, temporary.getFile());
    run.write (buffer, buffer.getNumSamples(), numChannels);
    run.finish (numChannels);
    run.close();

    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("MP3 file could not be written: " + file.getFullPathName());
}

Mp3Encoder::Mp3Encoder (const juce::File& output, const juce::File& nameForMessages, double sampleRate,
                        int channels, int qualityIndex)
    : run (std::make_unique<EncoderRun> (sampleRate, channels, getSettings (qualityIndex))),
      numChannels (channels)
{
    run->open (nameForMessages, output);
}

Mp3Encoder::~Mp3Encoder() = default;

void Mp3Encoder::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    run->write (buffer, numSamples, numChannels);
}

void Mp3Encoder::finish()
{
    run->finish (numChannels);
    run->close();
}

} // namespace model
