#include "game/savegame/ProfileLayout.h"

#include "foundation/Archive.h"
#include "game/savegame/ArchiveWords.h"
#include "game/savegame/QuarrowSaveGame.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// What a profile's Serialize wrote: how many bytes, and where each 32-bit integer went, with its value.
struct Written
{
    struct Integer
    {
        std::size_t offset;
        std::uint32_t value;
    };
    std::size_t size = 0;
    std::vector<Integer> integers;
};

// The layout below is learned when first used; a Serialize that breaks what it takes for granted is an
// error in every build, not a length that would be wrong.
[[noreturn]] void Inconsistent(const std::string& what)
{
    throw std::logic_error("the saved-games profile layout: " + what);
}

// Where the one integer written with value went.
std::size_t OffsetOf(const Written& written, std::uint32_t value)
{
    const auto holds = [value](const Written::Integer& integer) { return integer.value == value; };
    const auto found = std::find_if(written.integers.begin(), written.integers.end(), holds);
    if (found == written.integers.end() ||
        std::count_if(written.integers.begin(), written.integers.end(), holds) != 1)
    {
        Inconsistent("the probe value " + std::to_string(value) + " is not written exactly once");
    }
    return found->offset;
}

// An archive that writes nowhere: it notes what was written.
class CountingArchive : public BaseLib::CArchiveBinary
{
public:
    explicit CountingArchive(Written& written) : CArchiveBinary(ModeSave), m_written(written) {}

    using CArchiveBinary::Serialize;
    void Serialize(std::int32_t& value) override
    {
        m_written.integers.push_back({m_written.size, static_cast<std::uint32_t>(value)});
        CArchiveBinary::Serialize(value);
    }
    void Serialize(std::uint32_t& value) override
    {
        m_written.integers.push_back({m_written.size, value});
        CArchiveBinary::Serialize(value);
    }

protected:
    void PutBytes(const void*, std::uint32_t count) override { m_written.size += count; }
    std::uint32_t GetBytes(void*, std::uint32_t) override { return 0; }

private:
    Written& m_written;
};

// An archive that reads from nowhere: it answers every integer with Filled and every run of bytes with a
// pattern whose 32-bit words hold a value every field takes (no zero byte in a name's two bytes, a best time
// and a counter in range), so that a profile read through it has every field filled, a field added
// tomorrow too.
class FillingArchive : public BaseLib::CArchiveBinary
{
public:
    static constexpr std::int32_t Filled = 2;

    FillingArchive() : CArchiveBinary(ModeLoad) {}

    using CArchiveBinary::Serialize;
    void Serialize(std::int32_t& value) override { value = Filled; }
    void Serialize(std::uint32_t& value) override { value = Filled; }

protected:
    void PutBytes(const void*, std::uint32_t) override {}
    std::uint32_t GetBytes(void* buffer, std::uint32_t count) override
    {
        constexpr unsigned char Pattern[4] = {0x2A, 0x01, 0x00, 0x00};
        for (std::uint32_t i = 0; i < count; ++i)
        {
            static_cast<unsigned char*>(buffer)[i] = Pattern[i % 4];
        }
        return count;
    }
};

using LevelCounts = std::array<std::int32_t, ProgressRecord::MapCount>;

// A profile with the name length and level counts given and nothing else that a probe value could be
// taken for: current map 0, no counters.
Written Write(std::size_t nameLength, const LevelCounts& levelCounts)
{
    CQuarrowSaveGame profile;
    profile.SetName(std::string(nameLength, 'n'));
    profile.GetProgress().SetCurrentMap(0);
    for (int map = 0; map < ProgressRecord::MapCount; ++map)
    {
        profile.GetProgress().GetMapProgress(map).SetLevelCount(levelCounts[static_cast<std::size_t>(map)]);
    }
    Written written;
    CountingArchive archive(written);
    profile.Serialize(archive);
    return written;
}

struct Layout
{
    // A profile without a name and without records in use.
    std::size_t fixedLength = 0;
    std::size_t nameLengthAt = 0;
    // Where each map's level count lies in a profile without a name and without records in use: a name's
    // bytes and the records of the maps before move it.
    std::array<std::size_t, ProgressRecord::MapCount> levelCountAt = {};
    std::array<std::size_t, ProgressRecord::MapCount> recordSize = {};
    // The most records a level count governs: what Serialize writes for the largest count.
    std::array<std::int32_t, ProgressRecord::MapCount> mostRecords = {};
};

// The bytes the records a level count governs take on the map given.
std::size_t RecordBytes(const Layout& layout, std::size_t map, std::int32_t count)
{
    return layout.recordSize[map] * static_cast<std::size_t>(std::clamp(count, 0, layout.mostRecords[map]));
}

// The bytes Serialize writes for the name length and level counts given, as the layout tells them.
std::size_t LengthOf(const Layout& layout, std::size_t nameLength, const LevelCounts& counts)
{
    std::size_t length = layout.fixedLength + nameLength;
    for (std::size_t map = 0; map < counts.size(); ++map)
    {
        length += RecordBytes(layout, map, counts[map]);
    }
    return length;
}

Layout Learn()
{
    // A value no other integer of the probes holds.
    constexpr std::int32_t Probe = 7;
    constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
    Layout layout;
    const LevelCounts none = {};
    const Written bare = Write(0, none);
    layout.fixedLength = bare.size;
    layout.nameLengthAt = OffsetOf(Write(Probe, none), Probe);
    for (std::size_t map = 0; map < layout.levelCountAt.size(); ++map)
    {
        LevelCounts counts = none;
        counts[map] = Probe;
        const Written withRecords = Write(0, counts);
        layout.recordSize[map] = (withRecords.size - bare.size) / Probe;
        layout.levelCountAt[map] = OffsetOf(withRecords, Probe);
        counts[map] = Largest;
        const std::size_t most = Write(0, counts).size - bare.size;
        if (layout.recordSize[map] == 0 || most % layout.recordSize[map] != 0)
        {
            Inconsistent("map " + std::to_string(map) + "'s records are not of one size");
        }
        layout.mostRecords[map] = static_cast<std::int32_t>(most / layout.recordSize[map]);
    }
    // The name comes first and each map's records before the next map's count, and the length is what
    // Serialize writes, for counts below, at and beyond the most records and negative ones: what LengthAt
    // takes for granted, shown on profiles with all of them.
    const auto mostOf = [&layout](std::size_t map) { return layout.mostRecords[map]; };
    const LevelCounts probes[] = {
        {Probe, Probe + 1, Probe + 2, Probe + 3, Probe + 4},
        {mostOf(0), mostOf(1) + 1, -1, Largest, 0},
        {0, -5, mostOf(2) - 1, 1, mostOf(4)},
    };
    for (const LevelCounts& counts : probes)
    {
        const std::size_t nameLength = &counts == &probes[0] ? 1 : CQuarrowSaveGame::MaxNameLength;
        const Written all = Write(nameLength, counts);
        std::size_t moved = nameLength;
        for (std::size_t map = 0; map < counts.size(); ++map)
        {
            const std::size_t at = layout.levelCountAt[map] + moved;
            if (&counts == &probes[0] && OffsetOf(all, static_cast<std::uint32_t>(counts[map])) != at)
            {
                Inconsistent("map " + std::to_string(map) +
                             "'s level count moves other than by the records before it");
            }
            moved += RecordBytes(layout, map, counts[map]);
        }
        if (all.size != LengthOf(layout, nameLength, counts))
        {
            Inconsistent("a profile is " + std::to_string(all.size) + " bytes, not the " +
                         std::to_string(LengthOf(layout, nameLength, counts)) + " its fields give");
        }
    }
    // The probes start from a profile's defaults, where a field that is empty by default (a list, a text)
    // adds nothing: a profile with every field filled, read through an archive that fills whatever it is
    // asked for, shows it.
    CQuarrowSaveGame filled;
    FillingArchive filling;
    if (filled.Serialize(filling) != ProgressRecord::ReadFault::None || filling.HasFailed())
    {
        Inconsistent("a profile with every field filled does not read");
    }
    LevelCounts filledCounts = {};
    for (std::size_t map = 0; map < filledCounts.size(); ++map)
    {
        filledCounts[map] = filled.GetProgress().GetMapProgress(static_cast<int>(map)).GetLevelCount();
    }
    Written written;
    CountingArchive counting(written);
    filled.Serialize(counting);
    if (written.size != LengthOf(layout, filled.GetName().size(), filledCounts))
    {
        Inconsistent("a profile with every field filled is " + std::to_string(written.size) +
                     " bytes, not the " +
                     std::to_string(LengthOf(layout, filled.GetName().size(), filledCounts)) +
                     " its name length and level counts give");
    }
    return layout;
}

const Layout& Learned()
{
    static const Layout layout = Learn();
    return layout;
}

} // namespace

std::size_t ProfileLayout::ShortestLength()
{
    return Learned().fixedLength;
}

std::size_t ProfileLayout::LengthAt(std::string_view bytes, std::size_t start)
{
    const Layout& layout = Learned();
    if (start > bytes.size())
    {
        return 0;
    }
    const std::string_view profile = bytes.substr(start);
    const auto fieldAt = [&profile](std::size_t offset, std::int32_t& value) {
        if (offset > profile.size() || profile.size() - offset < 4)
        {
            return false;
        }
        value = static_cast<std::int32_t>(BigEndianWordAt(profile, offset));
        return true;
    };
    std::int32_t nameLength = 0;
    if (!fieldAt(layout.nameLengthAt, nameLength) || nameLength < 0 ||
        nameLength > CQuarrowSaveGame::MaxNameLength)
    {
        return 0;
    }
    // As LengthOf, map by map: each count lies where the records before it end.
    std::size_t length = layout.fixedLength + static_cast<std::size_t>(nameLength);
    for (std::size_t map = 0; map < layout.levelCountAt.size(); ++map)
    {
        std::int32_t count = 0;
        if (!fieldAt(layout.levelCountAt[map] + length - layout.fixedLength, count) || count < 0)
        {
            return 0;
        }
        length += RecordBytes(layout, map, count);
    }
    return length <= profile.size() ? length : 0;
}
