/*
 * Builds a complete mono 16-bit PCM WAV file in memory: the RIFF header, a 16-byte "fmt " chunk
 * and a "data" chunk of the samples, 44 header bytes in all. AppendLittle writes each field with
 * its least significant byte first.
 */
#include "mediagen/sounds/WaveFileWriter.h"

namespace MediaGen
{

namespace
{

void AppendLittle(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
    {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

} // namespace

std::string WaveFileBytes(const std::vector<std::int16_t>& samples, std::uint32_t rate)
{
    const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::string bytes;
    bytes.reserve(44 + dataSize);
    bytes += "RIFF";
    // The RIFF size counts everything after its own 8-byte header: "WAVE", the 24-byte fmt chunk
    // and the data chunk.
    AppendLittle(bytes, 4 + (8 + 16) + (8 + dataSize), 4);
    bytes += "WAVE";
    bytes += "fmt ";
    AppendLittle(bytes, 16, 4);
    AppendLittle(bytes, 1, 2); // integer PCM
    AppendLittle(bytes, 1, 2); // mono
    AppendLittle(bytes, rate, 4);
    // Each mono 16-bit frame is 2 bytes, which gives the byte rate and the block alignment of 2.
    AppendLittle(bytes, rate * 2, 4);
    AppendLittle(bytes, 2, 2);
    AppendLittle(bytes, 16, 2);
    bytes += "data";
    AppendLittle(bytes, dataSize, 4);
    for (const std::int16_t sample : samples)
    {
        // The unsigned cast keeps the two's-complement bits, so -1 is written as FF FF.
        AppendLittle(bytes, static_cast<std::uint16_t>(sample), 2);
    }
    return bytes;
}

} // namespace MediaGen
