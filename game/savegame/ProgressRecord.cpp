/*
 * Holds the progress a saved game remembers and turns it to and from archive bytes. ResetProgress
 * gives the starting state, and the constructor uses it. CountStars and MaxStars add up ratings
 * and maxima over the maps a bit mask selects. SerializeProgress writes a copy of each field
 * clamped to what a read accepts. When reading, it checks each field as it arrives and stops at
 * the first bad one, reporting how many bytes back that field starts.
 */
#include "game/savegame/ProgressRecord.h"

#include "foundation/Archive.h"
#include "foundation/SaturatingMath.h"
#include "game/savegame/ArchiveWords.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{

constexpr std::int32_t ResetLevelCounts[ProgressRecord::MapCount] = {200, 36, 36, 36, 36};

// Saving writes the value as held; reading turns a NaN or infinity into -1.0, the same "nowhere"
// value ResetProgress gives.
void SerializeCoordinate(BaseLib::CArchive& archive, float& value)
{
    archive.Serialize(value);
    if (!archive.IsSaving() && !std::isfinite(value))
    {
        value = -1.0f;
    }
}

} // namespace

ProgressRecord::ProgressRecord()
{
    ResetProgress();
}

void ProgressRecord::ResetProgress()
{
    for (int map = 0; map < MapCount; ++map)
    {
        m_Maps[map].ResetMapProgress();
        // Each block is reset first, so the level count set here is not cleared again.
        m_Maps[map].SetLevelCount(ResetLevelCounts[map]);
    }
    m_Maps[0].SetOpen(true);
    m_Maps[1].SetOpen(true);
    m_TreasureGoldMax = 220;
    m_FigureX = -1.0f;
    m_FigureY = -1.0f;
    m_CurrentMap = 1;
    m_PreviousMap = NoPreviousMap;
    m_LastSolvedMap = -1;
    m_LastSolvedLevel = -1;
    m_KeyCounts[0] = m_KeyCounts[1] = m_KeyCounts[2] = 0;
    m_PylonCount = 0;
    m_TreasureGold = 0;
}

MapProgress& ProgressRecord::GetMapProgress(int map)
{
    assert(map >= 0 && map < MapCount);
    return m_Maps[map];
}

const MapProgress& ProgressRecord::GetMapProgress(int map) const
{
    assert(map >= 0 && map < MapCount);
    return m_Maps[map];
}

// The sum is kept in 64 bits so five maps plus the gold cannot wrap before saturation. For
// example, mask 0x106 adds maps 1 and 2 and the treasure gold.
int ProgressRecord::CountStars(std::uint32_t mask) const
{
    std::int64_t stars = 0;
    for (int map = 0; map < MapCount; ++map)
    {
        // Bits 5 to 7 and bits above 8 select nothing.
        if ((mask & (1u << map)) != 0)
        {
            stars += m_Maps[map].CountStars();
        }
    }
    if ((mask & TreasureMask) != 0)
    {
        stars += m_TreasureGold;
    }
    return BaseLib::SaturateToInt32(stars);
}

int ProgressRecord::MaxStars(std::uint32_t mask) const
{
    std::int64_t stars = 0;
    for (int map = 0; map < MapCount; ++map)
    {
        if ((mask & (1u << map)) != 0)
        {
            // Each record in use counts 3, the rating ceiling this sum assumes; records not in use
            // add nothing.
            stars += 3 * m_Maps[map].GetUsedRecordCount();
        }
    }
    if ((mask & TreasureMask) != 0)
    {
        stars += m_TreasureGoldMax;
    }
    return BaseLib::SaturateToInt32(stars);
}

void ProgressRecord::SetFigurePosition(float x, float y)
{
    m_FigureX = x;
    m_FigureY = y;
}

void ProgressRecord::SetLastCell(std::int32_t map, std::int32_t level)
{
    m_LastSolvedMap = map;
    m_LastSolvedLevel = level;
}

std::int32_t ProgressRecord::GetKeyCount(int kind) const
{
    assert(kind >= 0 && kind < 3);
    return m_KeyCounts[kind];
}

void ProgressRecord::SetKeyCount(int kind, std::int32_t count)
{
    assert(kind >= 0 && kind < 3);
    m_KeyCounts[kind] = count;
}

ProgressRecord::ReadFault ProgressRecord::SerializeProgress(BaseLib::CArchive& archive,
                                                            std::uint32_t* faultBytesBack)
{
    const bool saving = archive.IsSaving();
    // Stores bytesBack only when the caller gave somewhere to put it, and passes the fault through
    // so each check can return in one statement.
    const auto fault = [faultBytesBack](ReadFault what, std::uint32_t bytesBack) {
        if (faultBytesBack != nullptr)
        {
            *faultBytesBack = bytesBack;
        }
        return what;
    };
    const auto counterOutside = [](std::int32_t count) { return count < 0 || count > MaxCounter; };
    // Values outside what a read accepts are written as the nearest it accepts, so a save never holds
    // what a read refuses.
    std::int32_t currentMap = std::clamp(m_CurrentMap, 0, MapCount - 1);
    // Reading goes into the local, so m_CurrentMap changes only when the read value is valid.
    archive.Serialize(currentMap);
    // After the archive fails, nothing is checked or stored; the caller sees the failure flag
    // instead.
    if (!saving && !archive.HasFailed())
    {
        if (currentMap < 0 || currentMap >= MapCount)
        {
            return fault(ReadFault::MapIndexOutOfRange, 4);
        }
        m_CurrentMap = currentMap;
    }
    SerializeCoordinate(archive, m_FigureX);
    SerializeCoordinate(archive, m_FigureY);
    for (int map = 0; map < MapCount; ++map)
    {
        MapProgress& block = m_Maps[map];
        // Map 0 is written without cell states, so its layout is shorter than that of maps 1 to 4.
        const bool withCellStates = map != 0;
        if (!block.SerializeMapProgress(archive, withCellStates))
        {
            return fault(ReadFault::NegativeLevelCount, 4);
        }
        if (saving || archive.HasFailed())
        {
            continue;
        }
        // Reading stopped after the records, the cell states and the open flag.
        const int used = block.GetUsedRecordCount();
        // These bytes follow the records. The formula below takes each record as 8 bytes with the
        // best time in the last 4. For map 0 with 2 records in use, a bad time in record 0 lies 1
        // + 16 - 4 = 13 bytes back.
        const std::uint32_t after = (withCellStates ? 4u * MapProgress::CellCount : 0u) + 1u;
        for (int i = 0; i < used; ++i)
        {
            const std::int32_t seconds = block.GetLevelRecord(i).GetBestValue();
            if (seconds < 0 || seconds > LevelRecord::NoTime)
            {
                return fault(ReadFault::BestTimeOutOfRange,
                             after + 8u * static_cast<std::uint32_t>(used - i) - 4u);
            }
        }
    }
    // Only clamped copies are written, and the members stay as they were.
    if (saving)
    {
        std::int32_t pylons = std::clamp(m_PylonCount, 0, MaxCounter);
        std::int32_t gold = std::clamp(m_TreasureGold, 0, MaxCounter);
        std::int32_t keys[3];
        for (int kind = 0; kind < 3; ++kind)
        {
            keys[kind] = std::clamp(m_KeyCounts[kind], 0, MaxCounter);
        }
        archive.Serialize(pylons);
        archive.Serialize(gold);
        // Key counts go out as little-endian words, unlike the pylon and gold counts before them.
        SerializeLittleEndianWords(archive, keys, 3);
        return ReadFault::None;
    }
    // These read straight into the members, so after a counter fault the member holds the refused
    // value.
    archive.Serialize(m_PylonCount);
    if (!archive.HasFailed() && counterOutside(m_PylonCount))
    {
        return fault(ReadFault::CounterOutOfRange, 4);
    }
    archive.Serialize(m_TreasureGold);
    if (!archive.HasFailed() && counterOutside(m_TreasureGold))
    {
        return fault(ReadFault::CounterOutOfRange, 4);
    }
    SerializeLittleEndianWords(archive, m_KeyCounts, 3);
    if (!archive.HasFailed())
    {
        for (std::uint32_t kind = 0; kind < 3; ++kind)
        {
            if (counterOutside(m_KeyCounts[kind]))
            {
                // The three keys are 4-byte words read as one group, so key 0 starts 12 bytes
                // back, key 1 starts 8, and key 2 starts 4.
                return fault(ReadFault::CounterOutOfRange, 12 - 4 * kind);
            }
        }
    }
    // A read that ran out of data also ends here with None; only the archive's failure flag shows
    // it.
    return ReadFault::None;
}

const char* DescribeReadFault(ProgressRecord::ReadFault fault)
{
    switch (fault)
    {
    case ProgressRecord::ReadFault::None:
        return "no fault";
    case ProgressRecord::ReadFault::NegativeLevelCount:
        return "a negative level count";
    case ProgressRecord::ReadFault::MapIndexOutOfRange:
        return "a current map index outside 0..4";
    case ProgressRecord::ReadFault::CounterOutOfRange:
        return "a key, pylon or treasure gold count outside 0..1000000";
    case ProgressRecord::ReadFault::BestTimeOutOfRange:
        return "a best time outside 0..65535 seconds";
    }
    // Reached only for a value outside the enumerators.
    return "an unknown fault";
}
