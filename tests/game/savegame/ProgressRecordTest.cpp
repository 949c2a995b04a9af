/*
 * Tests the save-progress records: LevelRecord's packed 32-bit flags and best value, and
 * ProgressRecord's per-map blocks, counters, star counts and binary form. Write serializes a
 * record through CArchiveBinaryStream into a CByteBufferStream and returns the bytes. Read loads
 * bytes back into a record and demands that every byte is consumed. Byte-level checks lean on the
 * layout the size test implies: current map, figure position, then one block per map, then the
 * pylons, treasure gold and three key counts.
 */
#include "game/savegame/ProgressRecord.h"

#include "foundation/Archive.h"
#include "game/savegame/ByteBufferStream.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::string Write(ProgressRecord& record)
{
    // The archive lives in an inner scope so its life ends before GetBytes reads the stream.
    CByteBufferStream stream;
    {
        BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeSave);
        EXPECT_EQ(record.SerializeProgress(archive), ProgressRecord::ReadFault::None);
    }
    return stream.GetBytes();
}

// Reads bytes into record; expects every byte to be taken and nothing to be missing.
void Read(const std::string& bytes, ProgressRecord& record)
{
    // The SerializeProgress used for writing also reads, with the archive in load mode.
    CByteBufferStream stream(bytes);
    BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeLoad);
    EXPECT_EQ(record.SerializeProgress(archive), ProgressRecord::ReadFault::None);
    EXPECT_FALSE(archive.HasFailed());
    EXPECT_TRUE(stream.IsAtEnd());
}

// Values are taken as bytes 0 to 255, truncated into chars.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
    {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// The best moves take 14 bits, 15 to 28, so 16383 is the largest storable count.
constexpr std::uint32_t BestMovesBits = 16383u << 15;

} // namespace

TEST(LevelRecord, BestMovesKeepTheSmallestCappedAt16383)
{
    LevelRecord record;
    EXPECT_FALSE(record.IsSolved());
    EXPECT_EQ(record.GetBestMoves(), LevelRecord::NoMoves);
    const struct
    {
        std::uint32_t moves;
        std::uint32_t best;
    } solutions[] = {{20000, 16383}, {50, 50}, {60, 50}, {49, 49}};
    for (const auto& solution : solutions)
    {
        record.SetSolved(solution.moves);
        EXPECT_TRUE(record.IsSolved());
        EXPECT_EQ(record.GetBestMoves(), solution.best) << solution.moves << " moves";
    }
    EXPECT_EQ(record.GetFlags() & ~(BestMovesBits | 1u), 0u)
        << "only the solved bit and the best moves change";
}

// From the masks used below: bit 0 solved, bits 1 and 2 the rating, bits 3 to 14 the play count,
// bits 15 to 28 the best moves.
TEST(LevelRecord, CountersAndBestTimeTouchOnlyTheirOwnBits)
{
    // The play count stays at 4095 without carrying into the best moves.
    LevelRecord full(0xFFFFFFFFu, 7);
    full.IncrementPlayCount();
    EXPECT_EQ(full.GetFlags(), 0xFFFFFFFFu);

    LevelRecord counted(0xA0000000u | (123u << 15) | (2u << 1), 7);
    counted.IncrementPlayCount();
    counted.IncrementPlayCount();
    EXPECT_EQ(counted.GetPlayCount(), 2u);
    // Two increments add 2 << 3 and leave the rating (2 << 1), the best moves and bits 29 and 31
    // as they were.
    EXPECT_EQ(counted.GetFlags(), 0xA0000000u | (123u << 15) | (2u << 3) | (2u << 1));

    // Raising to 1 leaves the rating at 2, so RaiseRating keeps the larger value.
    counted.RaiseRating(1);
    EXPECT_EQ(counted.GetRating(), 2u);
    counted.RaiseRating(3);
    EXPECT_EQ(counted.GetRating(), 3u);
    counted.RaiseRating(7);
    EXPECT_EQ(counted.GetRating(), 3u) << "a rating only rises";
    EXPECT_EQ(counted.GetPlayCount(), 2u);

    LevelRecord timed;
    timed.SetBestValue(-5);
    EXPECT_EQ(timed.GetBestValue(), -5) << "signed comparison: a negative time replaces none (65535)";
    timed.SetBestValue(10);
    EXPECT_EQ(timed.GetBestValue(), -5);

    // A reset clears bits 0 to 14, sets no best moves and no time, and keeps the unused bits 29 to 31.
    LevelRecord reset(0xFFFFFFFFu, 12);
    reset.Reset();
    // The best moves bits all set mean no best moves, not a count of 16383 stored by a solve.
    EXPECT_EQ(reset.GetFlags(), 0xE0000000u | BestMovesBits);
    EXPECT_EQ(reset.GetBestValue(), LevelRecord::NoTime);
}

TEST(ProgressRecord, ResetGivesTheStartingProgress)
{
    ProgressRecord record;
    // Map 0 has 200 levels and maps 1 to 4 have 36 each; only maps 0 and 1 start open.
    const int counts[] = {200, 36, 36, 36, 36};
    for (int map = 0; map < ProgressRecord::MapCount; ++map)
    {
        const MapProgress& block = record.GetMapProgress(map);
        EXPECT_EQ(block.GetLevelCount(), counts[map]);
        EXPECT_EQ(block.IsOpen(), map < 2) << "map " << map;
        EXPECT_FALSE(block.HasSolvedLevel());
    }
    EXPECT_EQ(record.GetTreasureGoldMax(), 220);
    EXPECT_EQ(record.GetFigureX(), -1.0f);
    EXPECT_EQ(record.GetFigureY(), -1.0f);
    EXPECT_EQ(record.GetCurrentMap(), 1);
    EXPECT_EQ(record.GetPreviousMap(), 6);
    EXPECT_EQ(record.GetLastSolvedMap(), -1);
    EXPECT_EQ(record.GetLastSolvedLevel(), -1);
    EXPECT_EQ(record.GetKeyCount(0) | record.GetKeyCount(1) | record.GetKeyCount(2), 0);
    EXPECT_EQ(record.GetPylonCount(), 0);
    EXPECT_EQ(record.GetTreasureGold(), 0);
    EXPECT_EQ(record.CountStars(286), 0);
    // Mask 286 selects maps 1 to 4 and bit 8, the treasure gold: 3 stars times 144 levels, plus
    // 220 gold.
    EXPECT_EQ(record.MaxStars(286), 3 * 144 + 220);

    // The copy is the reference that ResetProgress must return to after the changes below.
    const ProgressRecord fresh = record;
    record.GetMapProgress(3).SetOpen(true);
    record.GetMapProgress(3).SetCellState(5, 9);
    record.GetMapProgress(0).GetLevelRecord(255).SetSolved(3);
    record.SetLastCell(2, 7);
    record.SetTreasureGoldMax(10);
    record.ResetProgress();
    EXPECT_EQ(record, fresh);
}

TEST(ProgressRecord, StarsCountTheRecordsInUseOfTheSelectedMaps)
{
    ProgressRecord record;
    record.GetMapProgress(0).GetLevelRecord(0).RaiseRating(3);
    record.GetMapProgress(1).GetLevelRecord(35).RaiseRating(2);
    record.GetMapProgress(1).GetLevelRecord(36).RaiseRating(3); // beyond the level count
    record.GetMapProgress(4).GetLevelRecord(0).RaiseRating(1);
    record.SetTreasureGold(40);
    EXPECT_EQ(record.CountStars(1), 3);
    EXPECT_EQ(record.CountStars(2 | 16), 3);
    // Mask 286 gives map 1's rating 2, map 4's rating 1 and 40 gold, which is 43. Level 36 of map
    // 1 lies past its 36 levels and is skipped.
    EXPECT_EQ(record.CountStars(286), 43);
    // Adding map 0 through bit 0 brings in its rating of 3, giving 46.
    EXPECT_EQ(record.CountStars(31 | 256), 46);

    // Level counts outside 0..256 count as clamped into that range.
    record.GetMapProgress(0).SetLevelCount(300);
    record.GetMapProgress(1).SetLevelCount(-4);
    // 300 counts as 256 and -4 as 0, so only map 0 adds to the maximum; map 1's rating of 2 is no
    // longer counted.
    EXPECT_EQ(record.MaxStars(1 | 2), 3 * 256);
    EXPECT_EQ(record.CountStars(1 | 2), 3);
}

TEST(ProgressRecord, ResetRecordWrites4857Bytes)
{
    ProgressRecord record;
    // Map 0 writes 4 + 200 * 8 + 1 = 1605 bytes. Maps 1 to 4 each write 4 + 36 * 8 + 512 + 1 = 805
    // bytes. With 12 bytes before the maps and 20 after them, the total is 1605 + 3220 + 32 =
    // 4857.
    EXPECT_EQ(Write(record).size(), 4857u);
}

TEST(ProgressRecord, WritesIntegersBigEndianAndRawWordsLittleEndian)
{
    ProgressRecord record;
    for (int map = 0; map < ProgressRecord::MapCount; ++map)
    {
        record.GetMapProgress(map).SetLevelCount(0);
    }
    record.SetCurrentMap(2);
    record.SetFigurePosition(1.5f, -2.0f);
    record.GetMapProgress(0).SetLevelCount(1);
    record.GetMapProgress(0).GetLevelRecord(0) = LevelRecord(0x01020304u, 0xBEEF);
    record.GetMapProgress(1).SetCellState(0, 0x11223344u);
    record.SetPylonCount(ProgressRecord::MaxCounter);
    record.SetTreasureGold(-2); // written as the nearest count a read accepts
    record.SetKeyCount(0, 1);
    record.SetKeyCount(2, 0x000A0B0C);

    const std::string bytes = Write(record);
    // Maps 1 to 4 have no levels, so each is a count, 512 bytes of cell states and an open byte.
    ASSERT_EQ(bytes.size(), 4u + 8 + (4 + 8 + 1) + 4 * (4 + 512 + 1) + 8 + 12);
    // The level count is big-endian. The record's flags, its best value and the floats come out
    // least significant byte first. The byte after map 0's record is its open flag.
    const std::string head =
        Bytes({0,    0,    0,    2,                                        // current map
               0,    0,    0xC0, 0x3F, 0,    0,    0, 0xC0,                // figure 1.5, -2.0
               0,    0,    0,    1,                                        // map 0: one level
               4,    3,    2,    1,    0xEF, 0xBE, 0, 0,    1, 0, 0, 0, 0, // map 1: no level
               0x44, 0x33, 0x22, 0x11});                                   // its first cell state
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // Pylons and gold are big-endian, with -2 written as 0. The three key counts follow as
    // little-endian words.
    const std::string tail = Bytes({0, 0x0F, 0x42, 0x40, 0, 0, 0, 0, // pylons, treasure gold
                                    1, 0,    0,    0,    0, 0, 0, 0, 0x0C, 0x0B, 0x0A, 0});
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    // Offset 541: 12 header bytes, map 0's 13, then map 1's count and 512 cell-state bytes.
    EXPECT_EQ(bytes[8 + 4 + 13 + 4 + 512], 1) << "map 1 open";
    EXPECT_EQ(bytes[8 + 4 + 13 + 2 * 517], 0) << "map 2 closed";
}

// Only fields the binary form carries are overwritten. The maximum treasure gold, the previous map
// and the last cell keep their values from before the read.
TEST(ProgressRecord, ReadingGivesTheWrittenWordsAndKeepsTheUnwrittenFields)
{
    ProgressRecord written;
    written.SetCurrentMap(4);
    written.SetFigurePosition(12.25f, -0.5f);
    for (int map = 0; map < ProgressRecord::MapCount; ++map)
    {
        MapProgress& block = written.GetMapProgress(map);
        block.SetOpen(map % 2 == 0);
        block.SetLevelCount(map * 3);
        for (int level = 0; level < block.GetLevelCount(); ++level)
        {
            block.GetLevelRecord(level) = LevelRecord(0x80000001u * level + map, 100 * level + map);
        }
        // Cell state 127 is the last of the 128 words that make up the 512 cell-state bytes.
        block.SetCellState(map == 0 ? 0 : 127, 0xDEAD0000u + map);
    }
    written.GetMapProgress(0).SetCellState(0, 0); // map 0 keeps no cell states in the data
    written.SetKeyCount(0, 3);
    written.SetKeyCount(1, 0);
    written.SetKeyCount(2, ProgressRecord::MaxCounter);
    written.SetPylonCount(6);
    written.SetTreasureGold(180);
    written.SetTreasureGoldMax(999);
    written.SetPreviousMap(3);
    written.SetLastCell(4, 2);

    ProgressRecord read;
    read.SetTreasureGoldMax(17);
    read.SetPreviousMap(0);
    read.SetLastCell(1, 9);
    // Read also fails the test unless the stream ends exactly where the written bytes do.
    Read(Write(written), read);

    ProgressRecord expected = written;
    expected.SetTreasureGoldMax(17);
    expected.SetPreviousMap(0);
    expected.SetLastCell(1, 9);
    EXPECT_EQ(read, expected);
}

TEST(ProgressRecord, LevelCountAbove256ReadsAndKeeps256Records)
{
    ProgressRecord written;
    written.GetMapProgress(0).SetLevelCount(300);
    written.GetMapProgress(0).GetLevelRecord(255).SetSolved(77);
    written.SetTreasureGold(5);
    const std::string bytes = Write(written);
    // 56 more records than the 200 of a reset map, at 8 bytes each.
    EXPECT_EQ(bytes.size(), 4857u + 56 * 8) << "the count as held, then 256 records (2048 bytes)";
    // Offset 12 is map 0's count, 300 as 0x012C, written as set and not clamped.
    EXPECT_EQ(bytes.substr(12, 4), Bytes({0, 0, 0x01, 0x2C}));

    ProgressRecord read;
    Read(bytes, read);
    // After reading, the count is clamped to the 256 records stored, and record 255 keeps its best
    // moves.
    EXPECT_EQ(read.GetMapProgress(0).GetLevelCount(), 256);
    EXPECT_EQ(read.GetMapProgress(0).GetLevelRecord(255).GetBestMoves(), 77u);
    EXPECT_EQ(read.GetTreasureGold(), 5);
}
