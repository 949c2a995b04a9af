#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace BaseLib
{
class CArchive;
}

// Writes or reads, by the archive's mode, count 32-bit words as little-endian bytes, whatever the
// machine's own order. A read that runs out of data sets the archive's failure flag and leaves every
// word as it was.
void SerializeLittleEndianWords(BaseLib::CArchive& archive, std::uint32_t* words, std::size_t count);
void SerializeLittleEndianWords(BaseLib::CArchive& archive, std::int32_t* words, std::size_t count);

// The 32-bit big-endian word at offset of bytes; the caller keeps the four bytes inside them. Inline: the
// search for profiles past damage reads a few at every byte of a file.
inline std::uint32_t BigEndianWordAt(std::string_view bytes, std::size_t offset)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}
// Appends the word as four big-endian bytes.
void AppendBigEndianWord(std::string& bytes, std::uint32_t word);
