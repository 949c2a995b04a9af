#pragma once

#include "foundation/Crc32.h"
#include "game/savegame/SaveGameList.h"

#include <cstdint>
#include <string>

// Saved-games files of the largest size a load reads, for the search for profiles past damage: zero bytes
// up to a check that lists 1024 CRC-32s. Zero bytes read as a profile (no name, no level in use) at every
// byte, so each byte is a place the search must try.
namespace SearchWorstFiles
{

inline std::string BigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Zeros with a check that lists the CRC-32 given by listed(i) for profile i.
template <typename Listed> std::string ZerosListing(Listed listed)
{
    constexpr std::uint32_t Count = CSaveGameList::MaxCount;
    std::string bytes(CSaveGameList::MaxFileSize - 4 - 4 * Count - 8, '\0');
    bytes += "QCHK";
    for (std::uint32_t i = 0; i < Count; ++i)
    {
        bytes += BigEndian(listed(i));
    }
    bytes += BigEndian(Count);
    return bytes + BigEndian(BaseLib::Crc32(bytes));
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
    const std::string zeros(64 * 1024, '\0');
    const std::uint32_t zeroProfile =
        BaseLib::Crc32(std::string_view(zeros).substr(0, CSaveGameList::ProfileLength(zeros, 0)));
    return ZerosListing([zeroProfile](std::uint32_t i) {
        return i + 1 < CSaveGameList::MaxCount ? zeroProfile : 0x12345678u;
    });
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

} // namespace SearchWorstFiles
