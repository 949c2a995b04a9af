/*
 * Makes test input in memory. Tone builds interleaved 16-bit sine samples with the same value on
 * every channel. Encode turns such samples into an Ogg Vorbis file using libvorbis and libogg: it
 * flushes the header pages first, feeds the audio 1024 frames at a time, and then sends a pass of
 * zero frames to end the stream. AppendPages copies each finished page, header then body, to the
 * output.
 */
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace OggWriter
{

std::vector<std::int16_t> Tone(int channels, long rate, long frames, double frequency, double amplitude)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames * channels));
    for (long i = 0; i < frames; ++i)
    {
        const double value =
            amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / static_cast<double>(rate));
        for (int c = 0; c < channels; ++c)
        {
            // Scaled to the 16-bit range; the rounded value fits an int16 only while the amplitude
            // stays within 1.
            samples[static_cast<std::size_t>(i * channels + c)] =
                static_cast<std::int16_t>(std::lround(value * 32767.0));
        }
    }
    return samples;
}

namespace
{

void AppendPages(ogg_stream_state& stream, std::string& out, bool flush)
{
    ogg_page page;
    // Flushing forces out partial pages as well, while pageout gives up only full ones.
    while (flush ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0)
    {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    }
}

} // namespace

std::string Encode(int channels, long rate, const std::vector<std::int16_t>& interleaved)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Sets up variable bitrate at quality 0.4; any setup failure aborts the process.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0)
    {
        std::abort();
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The serial is derived from rate, channels and size, so two concatenated streams get
    // different serials, as chained Ogg needs, whenever those differ.
    ogg_stream_init(&stream, static_cast<int>(rate) ^ channels ^ static_cast<int>(interleaved.size()));

    std::string out;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // The three header packets are flushed so that the audio begins on a page of its own.
    AppendPages(stream, out, true);

    const long frames = static_cast<long>(interleaved.size()) / channels;
    constexpr long Piece = 1024;
    for (long done = 0;; done += Piece)
    {
        // count drops to 0 once every frame has been fed; with zero frames in all, the first pass
        // is already the end.
        const long count = std::max(0L, std::min(Piece, frames - done));
        if (count > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (long i = 0; i < count; ++i)
            {
                for (int c = 0; c < channels; ++c)
                {
                    buffer[c][i] =
                        static_cast<float>(interleaved[static_cast<std::size_t>((done + i) * channels + c)]) /
                        32768.0f;
                }
            }
        }
        // A pass of zero frames tells the encoder that no more audio follows.
        vorbis_analysis_wrote(&dsp, static_cast<int>(count)); // 0 marks the end
        // Each finished block is analysed and handed to the bitrate manager, and every packet it
        // yields goes into the stream.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                AppendPages(stream, out, false);
            }
        }
        // Only after the zero-count pass has drained the last blocks does the loop end.
        if (count <= 0)
        {
            break;
        }
    }
    // The final flush writes out the last partial page, which holds the end of the stream.
    AppendPages(stream, out, true);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace OggWriter
