#include "game/savegame/ProfileLayout.h"

#include "foundation/Archive.h"
#include "game/savegame/ArchiveWords.h"
#include "game/savegame/QuarrowSaveGame.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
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

    // Where the one integer written with value went; a probe value written more than once asserts.
    std::size_t OffsetOf(std::uint32_t value) const
    {
        const auto holds = [value](const Integer& integer) { return integer.value == value; };
        const auto found = std::find_if(integers.begin(), integers.end(), holds);
        assert(found != integers.end() && std::count_if(integers.begin(), integers.end(), holds) == 1);
        return found->offset;
    }
};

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
};

Layout Learn()
{
    // A value no other integer of the probes holds.
    constexpr std::int32_t Probe = 7;
    Layout layout;
    const LevelCounts none = {};
    const Written bare = Write(0, none);
    layout.fixedLength = bare.size;
    const Written named = Write(Probe, none);
    assert(named.size == bare.size + Probe);
    layout.nameLengthAt = named.OffsetOf(Probe);
    for (std::size_t map = 0; map < layout.levelCountAt.size(); ++map)
    {
        LevelCounts counts = none;
        counts[map] = Probe;
        const Written withRecords = Write(0, counts);
        assert((withRecords.size - bare.size) % Probe == 0);
        layout.recordSize[map] = (withRecords.size - bare.size) / Probe;
        layout.levelCountAt[map] = withRecords.OffsetOf(Probe);
    }
    // The name comes first and each map's records before the next map's count: what LengthAt takes for
    // granted, shown on a profile with all of them.
    const LevelCounts mixed = {Probe, Probe + 1, Probe + 2, Probe + 3, Probe + 4};
    const Written all = Write(1, mixed);
    std::size_t moved = 1;
    [[maybe_unused]] bool consistent = true;
    for (std::size_t map = 0; map < mixed.size(); ++map)
    {
        consistent = consistent &&
                     all.OffsetOf(static_cast<std::uint32_t>(mixed[map])) == layout.levelCountAt[map] + moved;
        moved += layout.recordSize[map] * static_cast<std::size_t>(mixed[map]);
    }
    assert(consistent && all.size == layout.fixedLength + moved);
    return layout;
}

} // namespace

std::size_t ProfileLayout::LengthAt(std::string_view bytes, std::size_t start)
{
    static const Layout layout = Learn();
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
    std::size_t moved = static_cast<std::size_t>(nameLength);
    for (std::size_t map = 0; map < layout.levelCountAt.size(); ++map)
    {
        std::int32_t levelCount = 0;
        if (!fieldAt(layout.levelCountAt[map] + moved, levelCount) || levelCount < 0)
        {
            return 0;
        }
        moved +=
            layout.recordSize[map] * static_cast<std::size_t>(std::min(levelCount, MapProgress::RecordCount));
    }
    const std::size_t length = layout.fixedLength + moved;
    return length <= profile.size() ? length : 0;
}
