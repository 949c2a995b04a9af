/*
 * Builds PCM wave formats and filled buffers for the audio tests. Pcm derives block alignment and
 * byte rate from channel count, rate and bit depth, with format tag 1 and extra size 18;
 * MakeBuffer creates a buffer of that format and copies bytes in through a single lock.
 */
#pragma once

#include "platform/audio/Audio.h"

#include <cstdint>
#include <memory>
#include <vector>

// Formats and buffers the audio layer's tests use.
namespace AudioTest
{

inline Platform::WaveFormat Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    // E.g. 2 channels of 16 bits give a 4-byte block, and at 44100 Hz a byte rate of 176400.
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    return Platform::WaveFormat{1, channels, rate, blockAlign * rate, blockAlign, bits, 18};
}

// A buffer of that format holding the bytes, written through Lock and Unlock.
inline std::unique_ptr<Platform::IAudioBuffer> MakeBuffer(Platform::IAudioDevice& device,
                                                          const Platform::WaveFormat& format,
                                                          const std::vector<std::uint8_t>& bytes,
                                                          std::uint32_t flags)
{
    std::unique_ptr<Platform::IAudioBuffer> buffer;
    if (device.CreateBuffer(format, static_cast<std::uint32_t>(bytes.size()), flags, buffer) !=
        Platform::AudioOk)
    {
        // A refused format or size gives no buffer, so callers check the pointer.
        return nullptr;
    }
    Platform::AudioLockedRange range;
    // Locking the whole buffer from offset 0 cannot wrap, so all bytes land in the first part.
    buffer->Lock(0, static_cast<std::uint32_t>(bytes.size()), range);
    std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(range.part1));
    buffer->Unlock(range);
    return buffer;
}

} // namespace AudioTest
