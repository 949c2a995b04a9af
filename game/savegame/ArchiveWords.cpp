/*
 * Moves arrays of 32-bit words through an archive as little-endian bytes, and appends big-endian
 * words to a string. The signed overload reuses the unsigned one through a copy.
 */
#include "game/savegame/ArchiveWords.h"

#include "foundation/Archive.h"

#include <cstring>
#include <vector>

void SerializeLittleEndianWords(BaseLib::CArchive& archive, std::uint32_t* words, std::size_t count)
{
    std::vector<unsigned char> bytes(count * 4);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    if (archive.IsSaving())
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            for (std::size_t b = 0; b < 4; ++b)
            {
                // Byte b of a word is bits 8b and up, so 0x12345678 is stored as 78 56 34 12.
                bytes[i * 4 + b] = static_cast<unsigned char>(words[i] >> (8 * b));
            }
        }
        archive.WriteBytes(bytes.data(), size);
        return;
    }
    if (archive.HasFailed())
    {
        return;
    }
    // Reading into a byte buffer first means a failed read leaves every word untouched.
    archive.ReadBytes(bytes.data(), size);
    if (archive.HasFailed())
    {
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b)
        {
            word |= static_cast<std::uint32_t>(bytes[i * 4 + b]) << (8 * b);
        }
        words[i] = word;
    }
}

void SerializeLittleEndianWords(BaseLib::CArchive& archive, std::int32_t* words, std::size_t count)
{
    std::vector<std::uint32_t> unsignedWords(count);
    std::memcpy(unsignedWords.data(), words, count * 4);
    SerializeLittleEndianWords(archive, unsignedWords.data(), count);
    // Copying back every time is harmless: a failed read left the unsigned copies as they were.
    std::memcpy(words, unsignedWords.data(), count * 4);
}

void AppendBigEndianWord(std::string& bytes, std::uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        bytes.push_back(static_cast<char>((word >> shift) & 0xFFu));
    }
}
