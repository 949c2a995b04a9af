#pragma once

#include "foundation/Crc32.h"
#include "game/savegame/SaveGameList.h"

#include <cstdint>
#include <string>

// Saved-games files of the largest size a load reads (and a few smaller), for the search for profiles past
// damage: zero bytes up to a check that lists up to 1024 CRC-32s. Zero bytes read as a profile (no name, no
// level in use) at every byte, so each byte is a place the search must try.
namespace SearchWorstFiles
{

inline std::string BigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// size bytes of zeros ending in a check (its CRC-32 holding) that lists count CRC-32s, listed(i) for
// profile i.
template <typename Listed>
std::string ZerosListing(Listed listed, std::uint32_t count = CSaveGameList::MaxCount,
                         std::size_t size = CSaveGameList::MaxFileSize)
{
    std::string bytes(size - 4 - 4 * count - 8, '\0');
    bytes += "QCHK";
    for (std::uint32_t i = 0; i < count; ++i)
    {
        bytes += BigEndian(listed(i));
    }
    bytes += BigEndian(count);
    return bytes + BigEndian(BaseLib::Crc32(bytes));
}

// The CRC-32 of the profile zero bytes read as (no name, no level in use).
inline std::uint32_t ZeroProfileCrc()
{
    const std::string zeros(64 * 1024, '\0');
    return BaseLib::Crc32(std::string_view(zeros).substr(0, CSaveGameList::ProfileLength(zeros, 0)));
}

// The CRC-32s of profiles no run of zeros carries.
inline std::string PlainZeros()
{
    return ZerosListing([](std::uint32_t i) { return 0x12345678u + i; });
}

// Every byte carries a CRC-32 the check lists: the one of the profile zeros read as, listed for 1023
// profiles, and one more that no run carries, so that the search never ends early.
inline std::string WorstZeros()
{
    const std::uint32_t zeroProfile = ZeroProfileCrc();
    return ZerosListing([zeroProfile](std::uint32_t i) {
        return i + 1 < CSaveGameList::MaxCount ? zeroProfile : 0x12345678u;
    });
}

// 1 MiB of zeros whose check lists the profile zeros read as 1023 times: the bytes hold 493 of them.
inline std::string ZerosListedTooOften()
{
    const std::uint32_t zeroProfile = ZeroProfileCrc();
    return ZerosListing([zeroProfile](std::uint32_t) { return zeroProfile; }, CSaveGameList::MaxCount - 1,
                        std::size_t{1} << 20);
}

// Zeros whose check's count is damaged, with the mark "QCHK" at each of the four places a count of 1021
// to 1024 puts it: four checks the bytes may carry, none of which proves a profile.
inline std::string FourMarks()
{
    std::string bytes(CSaveGameList::MaxFileSize, '\0');
    for (std::size_t listed = CSaveGameList::MaxCount - 3; listed <= CSaveGameList::MaxCount; ++listed)
    {
        bytes.replace(bytes.size() - 4 - 4 * listed - 8, 4, "QCHK");
    }
    bytes.replace(bytes.size() - 8, 4, BigEndian(0xFFFFFFFFu));
    return bytes;
}

// size bytes of zeros with the mark "QCHK" on each of the 1025 places a count can put it and an end count
// of 1024: a whole check of 1024 CRC-32s (each the mark's bytes) whose own CRC-32 fails and that proves no
// profile, and 1024 more marks.
inline std::string MarksEverywhere(std::size_t size = CSaveGameList::MaxFileSize)
{
    std::string bytes(size, '\0');
    for (std::size_t listed = 0; listed <= CSaveGameList::MaxCount; ++listed)
    {
        bytes.replace(bytes.size() - 4 - 4 * listed - 8, 4, "QCHK");
    }
    bytes.replace(bytes.size() - 8, 4, BigEndian(CSaveGameList::MaxCount));
    return bytes;
}

} // namespace SearchWorstFiles
