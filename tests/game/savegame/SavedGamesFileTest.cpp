#include "game/savegame/SaveGameList.h"

#include "foundation/Archive.h"
#include "foundation/Crc32.h"
#include "game/savegame/ByteBufferStream.h"
#include "game/savegame/SavedGamesCheck.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/Files.h"
#include "tests/game/savegame/SavedGamesFolder.h"
#include "tests/game/savegame/SearchWorstFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using SavedGamesFile = SavedGamesFolder;

const std::string FileName = CSaveGameList::FileName;
const std::string Damaged = FileName + ".damaged";

// Offsets in the file of FillTwoProfiles: the first profile's name "Ann" at 8, its camera value at 17,
// its progress at 21 (current map 21, figure x 25, map 0's level count 33, level 0's best time 41, the
// pylons 4858, the treasure gold 4862, the keys 4866); the second profile at 4878, its treasure gold at
// 9742; the check after the profiles at 9758.
constexpr std::size_t FirstCameraValue = 17;
constexpr std::size_t FirstCurrentMap = 21;
constexpr std::size_t FirstFigureX = 25;
constexpr std::size_t FirstLevelCount = 33;
constexpr std::size_t FirstBestTime = 41;
constexpr std::size_t FirstPylons = 4858;
constexpr std::size_t FirstTreasureGold = 4862;
constexpr std::size_t FirstKeyC = 4874;
constexpr std::size_t SecondProfile = 8 + 13 + 4857;
constexpr std::size_t SecondTreasureGold = SecondProfile + 4880 - 16;
constexpr std::size_t SecondLastLevelCount = SecondProfile + 35 + 1605 + 3 * 805;
constexpr std::size_t CheckStart = SecondProfile + 23 + 4857;

std::string Patched(std::string bytes, std::size_t offset, std::string_view with)
{
    bytes.replace(offset, with.size(), with);
    return bytes;
}

std::string Flipped(std::string bytes, std::size_t offset)
{
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x01);
    return bytes;
}

std::string BigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// The bytes with the four at patch chosen so that the CRC-32 of length bytes from start is crc: the CRC-32
// is affine in the bits of those four bytes, so the bits that give crc are solved for.
std::string WithCrc(std::string bytes, std::size_t start, std::size_t length, std::size_t patch,
                    std::uint32_t crc)
{
    const auto runCrc = [&] { return BaseLib::Crc32(std::string_view(bytes).substr(start, length)); };
    bytes.replace(patch, 4, std::string(4, '\0'));
    const std::uint32_t base = runCrc();
    // Column b: what bit b of the patch changes in the CRC-32; each row of the system carries the
    // columns' bits in bit b (as a 32-bit mask) and the wanted difference.
    std::uint32_t columns[32];
    for (int b = 0; b < 32; ++b)
    {
        bytes[patch + static_cast<std::size_t>(b / 8)] = static_cast<char>(1u << (b % 8));
        columns[b] = runCrc() ^ base;
        bytes[patch + static_cast<std::size_t>(b / 8)] = '\0';
    }
    std::uint32_t rows[32];
    std::uint32_t wanted = crc ^ base;
    std::uint32_t rhs[32];
    for (int r = 0; r < 32; ++r)
    {
        rows[r] = 0;
        for (int b = 0; b < 32; ++b)
        {
            rows[r] |= ((columns[b] >> r) & 1u) << b;
        }
        rhs[r] = (wanted >> r) & 1u;
    }
    // Gauss-Jordan elimination over GF(2).
    for (int b = 0, r = 0; b < 32; ++b, ++r)
    {
        int pivot = r;
        while (pivot < 32 && ((rows[pivot] >> b) & 1u) == 0)
        {
            ++pivot;
        }
        EXPECT_LT(pivot, 32) << "four consecutive bytes reach every CRC-32";
        if (pivot == 32)
        {
            return bytes;
        }
        std::swap(rows[r], rows[pivot]);
        std::swap(rhs[r], rhs[pivot]);
        for (int other = 0; other < 32; ++other)
        {
            if (other != r && ((rows[other] >> b) & 1u) != 0)
            {
                rows[other] ^= rows[r];
                rhs[other] ^= rhs[r];
            }
        }
    }
    for (int b = 0; b < 32; ++b)
    {
        if (rhs[b] != 0)
        {
            bytes[patch + static_cast<std::size_t>(b / 8)] =
                static_cast<char>(bytes[patch + static_cast<std::size_t>(b / 8)] | (1 << (b % 8)));
        }
    }
    EXPECT_EQ(runCrc(), crc);
    return bytes;
}

std::string TwoProfileBytes()
{
    CSaveGameList list;
    SavedGamesFolder::FillTwoProfiles(list);
    return list.WriteToBytes();
}

// The two-profile file with its defined bytes patched and its check made anew, so that only the value
// itself can refuse it.
std::string Resealed(std::size_t offset, std::string_view with)
{
    const std::string content = Patched(TwoProfileBytes().substr(0, CheckStart), offset, with);
    std::string bytes = content + "QCHK" + BigEndian(BaseLib::Crc32(content.substr(8, SecondProfile - 8))) +
                        BigEndian(BaseLib::Crc32(content.substr(SecondProfile))) + BigEndian(2);
    return bytes + BigEndian(BaseLib::Crc32(bytes));
}

// The player's file in the working folder holding the bytes, and no damaged file beside it from an
// earlier case.
void PlaceFile(const std::string& bytes)
{
    fs::remove(Damaged);
    std::ofstream(FileName, std::ios::binary) << bytes;
}

std::vector<std::string> Names(const CSaveGameList& list)
{
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.GetCount(); ++i)
    {
        names.push_back(list.Get(i)->GetName());
    }
    return names;
}

} // namespace

TEST_F(SavedGamesFile, DamageKeepsEveryProfileProvedWholeMovesTheFileAsideAndWritesThemInItsPlace)
{
    const std::string good = TwoProfileBytes();
    ASSERT_EQ(good.size(), CheckStart + 4 + 2 * 4 + 4 + 4);
    ASSERT_EQ(good.substr(8, 7), std::string("\0\0\0\3Ann", 7));
    ASSERT_EQ(good.substr(CheckStart, 4), "QCHK");
    const std::vector<std::string> none;
    const std::vector<std::string> first = {"Ann"};
    const std::vector<std::string> second = {"Bertholdinger"};
    const std::vector<std::string> both = {"Ann", "Bertholdinger"};

    // Without a check, the last profile and the check zeroed from a point on.
    const auto zeroedFrom = [&good](std::size_t offset) {
        return Patched(good, offset, std::string(good.size() - offset, '\0'));
    };
    struct Row
    {
        std::string name;
        std::string bytes;
        std::vector<std::string> kept;
        std::string trace; // what the trace line says, with the byte offset
        // The profiles that could not be found or read (LoadDamage::lostProfiles): where the file says
        // how many it held (its check, or a header the profiles found agree with), 2 less those kept;
        // -1 where it does not.
        std::optional<std::int32_t> lost = std::nullopt;
    };
    std::vector<Row> rows = {
        {"60 bytes changed in profile 0", Patched(good, 200, std::string(60, '\7')), second,
         "at byte 8: the check of profile 0 fails"},
        {"60 zero bytes in profile 0", Patched(good, 200, std::string(60, '\0')), second,
         "at byte 8: the check of profile 0 fails"},
        {"a byte of profile 0's name changed", Flipped(good, 12), second,
         "at byte 8: the check of profile 0 fails"},
        {"a byte of profile 0's progress changed", Flipped(good, 4000), second,
         "at byte 8: the check of profile 0 fails"},
        {"profile 0's first level count changed", Flipped(good, FirstLevelCount + 3), second,
         "at byte 8: the length of profile 0 cannot be read; moved to savedgames.bin.damaged; 1 profile "
         "kept, "
         "each proved by its own check; 1 of the file's 2 could not be found or read\n"},
        {"profile 1's last level count changed", Patched(good, SecondLastLevelCount, BigEndian(32)), first,
         "at byte 4878: the check of profile 1 fails; moved to savedgames.bin.damaged; 1 profile kept, each "
         "proved by its own check; 1 of the file's 2 could not be found or read\n"},
        {"a byte of profile 1's name changed", Flipped(good, SecondProfile + 6), first,
         "at byte 4878: the check of profile 1 fails"},
        {"a byte of profile 1's progress changed", Flipped(good, SecondProfile + 3000), first,
         "at byte 4878: the check of profile 1 fails"},
        {"the current index changed", Flipped(good, 3), both,
         "at byte 0: the check of the file fails outside its profiles"},
        {"the file's own check changed", Flipped(good, good.size() - 1), both,
         "at byte 0: the check of the file fails outside its profiles"},
        {"profile 1's check changed", Flipped(good, CheckStart + 8), first,
         "at byte 4878: the check of profile 1 fails"},
        // Cut short before its check, the file no longer has one: a profile is kept where the next one
        // reads (as far as the data goes) or the profiles end after it, and the header's count stands only
        // where the profiles found reach it. Cut inside the check, every profile before the mark is kept.
        {"cut at profile 0's start", good.substr(0, 8), none, "at byte 8: the data ends inside profile 0",
         -1},
        {"cut inside profile 0", good.substr(0, 100), none, "at byte 100: the data ends inside profile 0",
         -1},
        {"cut at profile 1's start", good.substr(0, SecondProfile), first, "the data ends inside profile 1",
         -1},
        {"cut inside profile 1 (the first 5000 bytes)", good.substr(0, 5000), first,
         "at byte 5000: the data ends inside profile 1"},
        {"cut inside the check", good.substr(0, CheckStart + 6), both,
         "at byte 9758: the check after the last profile is cut short or damaged"},
        {"one byte more", good + '\0', both,
         "at byte 9758: the check after the last profile is cut short or damaged"},
        // Zeros over the end of the file take the check with them, and zeros read as valid values: the
        // last profile is followed by zeros, not by the end, so it is not kept with its tail lost.
        {"zeros over profile 1's counters and the check", zeroedFrom(good.size() - 60), first,
         "at byte 9758: 20 bytes follow the last profile; moved to savedgames.bin.damaged; 1 profile read "
         "whole before the damage kept; 1 of the file's 2 could not be found or read\n"},
        {"zeros over profile 1's last three maps and the check", zeroedFrom(good.size() - 2500), first,
         "bytes follow the last profile; moved to savedgames.bin.damaged; 1 profile read whole before the "
         "damage kept; 1 of the file's 2 could not be found or read\n"},
        {"zeros from profile 0's counters on", zeroedFrom(SecondProfile - 10), none,
         "at byte 4878: profile 1 is nothing but zero bytes; moved to savedgames.bin.damaged; 0 profiles "
         "read whole before the damage kept; 2 of the file's 2 could not be found or read\n"},
        // Bytes other than zeros after the header's count of profiles may be one more: how many the file
        // held is not known.
        {"leftovers after the last profile", good.substr(0, CheckStart) + good.substr(5000, 300), first,
         "at byte 9758: 300 bytes follow the last profile", -1},
        // The header's count is damage too: the profiles are read as far as they read, and the page is
        // not told a count the file does not prove.
        {"count 259 without a check", Patched(good.substr(0, CheckStart), 4, BigEndian(259)), both,
         "at byte 9758: the data ends inside profile 2; moved to savedgames.bin.damaged; 2 profiles read "
         "whole before the damage kept; its header counts 259, 2 were found: how many could not be found "
         "or read is not known\n",
         -1},
        {"count 1 without a check", Patched(good.substr(0, CheckStart), 4, BigEndian(1)), both,
         "at byte 4878: 4880 bytes follow the last profile", -1},
        {"count 0 without a check, zeros after the profiles",
         Patched(good.substr(0, CheckStart), 4, BigEndian(0)) + std::string(40, '\0'), first,
         "at byte 8: 9790 bytes follow the last profile", -1},
        {"count -1", Patched(good, 4, "\xFF\xFF\xFF\xFF"), both, "at byte 4: a profile count of -1"},
        {"count 2^31 - 1", Patched(good, 4, "\x7F\xFF\xFF\xFF"), both,
         "at byte 4: a profile count of 2147483647"},
        {"count 3", Patched(good, 4, std::string("\0\0\0\3", 4)), both,
         "at byte 4: the file counts 3 profiles, its check 2"},
        {"name length -5", Patched(good, 8, "\xFF\xFF\xFF\xFB"), second,
         "at byte 8: the length of profile 0 cannot be read"},
        {"name length 2^31 - 1", Patched(good, SecondProfile, "\x7F\xFF\xFF\xFF"), first,
         "at byte 4878: the length of profile 1 cannot be read"},
        {"level count -1", Patched(good, FirstLevelCount, "\xFF\xFF\xFF\xFF"), second,
         "at byte 8: the length of profile 0 cannot be read"},
        {"current map 9", Patched(good, FirstCurrentMap, std::string("\0\0\0\x09", 4)), second,
         "at byte 8: the check of profile 0 fails"},
        {"a file from before the check, current map 9 in profile 0",
         Patched(good.substr(0, CheckStart), FirstCurrentMap, std::string("\0\0\0\x09", 4)), none,
         "at byte 21: profile 0 holds a current map index outside 0..4", -1},
        {"a file from before the check, cut inside profile 1", good.substr(0, 6000), first,
         "at byte 6000: the data ends inside profile 1"},
    };
    // Every length the file may be cut to but the one that leaves exactly the profiles (that is a file
    // from before the check, read below).
    for (std::size_t length = 0; length < good.size(); length += length < 64 ? 1 : 97)
    {
        if (length != CheckStart)
        {
            rows.push_back({"cut to " + std::to_string(length) + " bytes", good.substr(0, length),
                            length < SecondProfile ? none
                            : length < CheckStart  ? first
                                                   : both,
                            "", length <= SecondProfile ? std::optional<std::int32_t>(-1) : std::nullopt});
        }
    }

    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PlaceFile(row.bytes);
        CSaveGameList list;
        list.Add();
        Platform::DebugOutputCapture trace;
        EXPECT_FALSE(list.Load());
        EXPECT_TRUE(ReadFile(Damaged) == row.bytes) << "the damaged file is set aside whole";
        EXPECT_TRUE(ReadFile(FileName) == list.WriteToBytes()) << "what is kept is written at once";
        EXPECT_EQ(Names(list), row.kept);
        // The file names the second profile current; where that one is lost (or the index itself is
        // damaged) the first kept is.
        const bool secondCurrent = row.name != "the current index changed" && !row.kept.empty() &&
                                   row.kept.back() == "Bertholdinger";
        EXPECT_EQ(list.GetCurrentIndex(), row.kept.empty() ? -1
                                          : secondCurrent  ? static_cast<std::int32_t>(row.kept.size()) - 1
                                                           : 0);
        const CSaveGameList::LoadDamage* damage = list.GetLoadDamage();
        ASSERT_NE(damage, nullptr);
        EXPECT_EQ(damage->keptProfiles, static_cast<std::int32_t>(row.kept.size()));
        EXPECT_EQ(damage->lostProfiles, row.lost.value_or(2 - damage->keptProfiles));
        EXPECT_EQ(damage->movedTo, fs::absolute(Damaged).string());
        const std::string traced = trace.Text();
        EXPECT_EQ(traced.find("Saved games: savedgames.bin refused at byte "), 0u) << traced;
        EXPECT_NE(traced.find(row.trace), std::string::npos) << traced;
        const std::string kept =
            std::to_string(row.kept.size()) + (row.kept.size() == 1 ? " profile" : " profiles");
        EXPECT_NE(traced.find("; moved to savedgames.bin.damaged; " + kept + " "), std::string::npos)
            << traced;
        EXPECT_EQ(list.GetSaveFault(), nullptr);
        // What was kept is in the damaged file's place, with a check of its own.
        CSaveGameList again;
        EXPECT_TRUE(again.Load());
        EXPECT_EQ(Names(again), row.kept);
        fs::remove(FileName);
        if (HasFailure())
        {
            break;
        }
    }

    // A second refused file does not take the place of the first, nor a third that of either.
    WriteFile(FileName, "\1");
    Platform::DebugOutputCapture trace;
    CSaveGameList held;
    EXPECT_FALSE(held.Load());
    EXPECT_NE(trace.Text().find("; moved to savedgames.bin.damaged1; 0 profiles"), std::string::npos)
        << trace.Text();
    EXPECT_EQ(ReadFile(Damaged + "1"), "\1");
    EXPECT_EQ(Entries(), (std::vector<std::string>{FileName, Damaged, Damaged + "1"}));

    // A file above 16 MiB is refused without being read.
    WriteFile(FileName, good);
    fs::resize_file(FileName, CSaveGameList::MaxFileSize + 1);
    trace.Clear();
    EXPECT_FALSE(held.Load());
    EXPECT_NE(
        trace.Text().find("the file is larger than 16 MiB; moved to savedgames.bin.damaged2; 0 profiles"),
        std::string::npos)
        << trace.Text();
    EXPECT_EQ(fs::file_size(Damaged + "2"), CSaveGameList::MaxFileSize + 1);
    EXPECT_TRUE(ReadFile(Damaged) == rows.back().bytes) << "the first damaged file is kept as it was";
    EXPECT_TRUE(held.Save()) << "the file is out of the way, so a fresh start may be saved";
}

// Damage to a length (a name length, a level count) or over a profile's start hides where the profiles
// after it start; their own checks still find them. Three profiles of 4.9 KB each (the file 14.6 KB, two
// 4 KiB disk blocks over profile starts), each case with the profiles kept and how the page counts them.
TEST_F(SavedGamesFile, ADamagedLengthHidesNoProfileWhoseCheckHolds)
{
    CSaveGameList list;
    FillTwoProfiles(list);
    CQuarrowSaveGame& third = *list.Get(list.Add());
    third.SetName("Cid");
    third.GetProgress().GetMapProgress(2).GetLevelRecord(7).SetSolved(12);
    const std::string good = list.WriteToBytes();
    // Where each profile starts, where its map 0 and map 1 level counts lie, and the check's place.
    const std::size_t starts[] = {8, 8 + 4870, 8 + 4870 + 4880};
    const std::size_t checkStart = starts[2] + 4870;
    ASSERT_EQ(good.size(), checkStart + 4 + 3 * 4 + 4 + 4);
    ASSERT_EQ(good.substr(checkStart, 4), "QCHK");
    ASSERT_EQ(good.substr(starts[2], 7), std::string("\0\0\0\3Cid", 7));
    const auto mapOneCount = [&](int profile, std::size_t nameLength) {
        return starts[profile] + 25 + nameLength - 3 + 4 + 200 * 8 + 1;
    };
    ASSERT_EQ(good.substr(mapOneCount(0, 3), 4), BigEndian(36));
    ASSERT_EQ(good.substr(mapOneCount(1, 13) - 1605, 4), BigEndian(200));
    ASSERT_EQ(good.substr(mapOneCount(2, 3), 4), BigEndian(36));
    const auto zeroBlock = [](std::string bytes, std::size_t at) {
        return Patched(std::move(bytes), at, std::string(4096, '\0'));
    };
    const std::vector<std::string> ann = {"Ann"};
    const std::vector<std::string> bert = {"Bertholdinger"};
    const std::vector<std::string> cid = {"Cid"};
    const std::vector<std::string> annBert = {"Ann", "Bertholdinger"};
    const std::vector<std::string> annCid = {"Ann", "Cid"};
    const std::vector<std::string> bertCid = {"Bertholdinger", "Cid"};

    // The same with a fourth profile, Dan, after them (Cid stays current), for damage that moves whole
    // profiles: a copy in front of the one it copies hides neither that one nor those between, and a run
    // in damage that carries a later profile's CRC-32 (by chance, here forged) hides none of those
    // between it and that profile.
    list.Get(list.Add())->SetName("Dan");
    list.SetCurrentIndex(2);
    const std::string four = list.WriteToBytes();
    const std::size_t fourStarts[] = {starts[0], starts[1], starts[2], checkStart, checkStart + 4870};
    ASSERT_EQ(four.substr(fourStarts[4], 4), "QCHK");
    const auto profile = [&four, &fourStarts](int index) {
        return four.substr(fourStarts[index], fourStarts[index + 1] - fourStarts[index]);
    };
    const std::string fourHeader = four.substr(0, 8);
    const std::string fourCheck = four.substr(fourStarts[4]);
    const std::vector<std::string> all = {"Ann", "Bertholdinger", "Cid", "Dan"};
    const std::vector<std::string> allButAnn = {"Bertholdinger", "Cid", "Dan"};
    // The first own bytes of a profile of the least length (no name, no level in use) placed at offset
    // in the four-profile file, and four of its cell state bytes chosen so that the CRC-32 of the run a
    // search reads there is Dan's.
    const auto forgedDan = [&](std::size_t offset, std::size_t own) {
        CSaveGameList shortest;
        CQuarrowSaveGame& least = *shortest.Get(shortest.Add());
        least.SetName("");
        for (int map = 0; map < ProgressRecord::MapCount; ++map)
        {
            least.GetProgress().GetMapProgress(map).SetLevelCount(0);
        }
        const std::string leastBytes = shortest.WriteToBytes();
        const std::size_t leastLength = leastBytes.size() - 8 - 16;
        std::string bytes = Patched(four, offset, leastBytes.substr(8, std::min(own, leastLength)));
        const std::size_t length = CSaveGameList::ProfileLength(bytes, offset);
        EXPECT_GE(length, std::min(own, leastLength));
        return WithCrc(std::move(bytes), offset, length, offset + 22 + 5 + 4 + 40,
                       BaseLib::Crc32(profile(3)));
    };

    struct Row
    {
        std::string name;
        std::string bytes;
        std::vector<std::string> kept;
        // The profiles the file's check lists.
        std::int32_t total = 3;
    };
    const Row rows[] = {
        {"profile 0's name length 3 -> 4", Patched(good, 8, BigEndian(4)), bertCid},
        {"profile 0's name length -1", Patched(good, 8, BigEndian(0xFFFFFFFF)), bertCid},
        {"profile 0's map 1 level count 36 -> 37", Patched(good, mapOneCount(0, 3), BigEndian(37)), bertCid},
        {"profile 0's map 1 level count -1", Patched(good, mapOneCount(0, 3), BigEndian(0xFFFFFFFF)),
         bertCid},
        {"profile 1's map 0 level count 200 -> 0", Patched(good, mapOneCount(1, 13) - 1605, BigEndian(0)),
         annCid},
        {"profile 1's name length 13 -> 1000", Patched(good, starts[1], BigEndian(1000)), annCid},
        {"profile 2's map 1 level count 36 -> 256", Patched(good, mapOneCount(2, 3), BigEndian(256)),
         annBert},
        {"a zeroed 4 KiB block over profile 1's start", zeroBlock(good, 4096), cid},
        {"a zeroed 4 KiB block over profile 2's start", zeroBlock(good, 8192), ann},
        {"profile 0's stored check changed", Flipped(good, checkStart + 4), bertCid},
        {"profile 1's stored check changed", Flipped(good, checkStart + 8), annCid},
        {"profile 0's name length and profile 2's level count",
         Patched(Patched(good, 8, BigEndian(9)), mapOneCount(2, 3), BigEndian(35)), bert},
        // The file's current index is zeroed too: the first profile kept stands in for it.
        {"a zeroed 4 KiB block over the file's start", zeroBlock(good, 0), bertCid},
        {"8 bytes inserted into profile 0", good.substr(0, 100) + std::string(8, 'x') + good.substr(100),
         bertCid},
        {"200 bytes of profile 1 missing", good.substr(0, 6000) + good.substr(6200), annCid},
        {"a copy of profile 2 before profile 0", fourHeader + profile(2) + four.substr(8), all, 4},
        {"a copy of profile 3 before profile 0 and one of profile 2 after profile 3",
         fourHeader + profile(3) + four.substr(8, fourStarts[4] - 8) + profile(2) + fourCheck, all, 4},
        {"profiles 1 and 0 swapped",
         fourHeader + profile(1) + profile(0) + profile(2) + profile(3) + fourCheck, all, 4},
        {"the profiles in reverse order",
         fourHeader + profile(3) + profile(2) + profile(1) + profile(0) + fourCheck, all, 4},
        {"a run in profile 0's damage forged to carry profile 3's CRC-32",
         forgedDan(fourStarts[0] + 200, 4096), allButAnn, 4},
        {"a run in profile 0's damage forged to carry profile 3's CRC-32, over profile 1's start",
         forgedDan(fourStarts[1] - 1000, 1000), allButAnn, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PlaceFile(row.bytes);
        CSaveGameList loaded;
        Platform::DebugOutputCapture trace;
        EXPECT_FALSE(loaded.Load());
        EXPECT_EQ(Names(loaded), row.kept);
        const CSaveGameList::LoadDamage* damage = loaded.GetLoadDamage();
        ASSERT_NE(damage, nullptr);
        EXPECT_TRUE(damage->checked);
        const auto kept = static_cast<std::int32_t>(row.kept.size());
        EXPECT_EQ(damage->keptProfiles, kept);
        EXPECT_EQ(damage->lostProfiles, row.total - kept);
        EXPECT_NE(trace.Text().find(
                      "; moved to savedgames.bin.damaged; " + std::to_string(kept) +
                      (kept == 1 ? " profile" : " profiles") + " kept, each proved by its own check" +
                      (kept == row.total ? std::string("\n")
                                         : "; " + std::to_string(row.total - kept) + " of the file's " +
                                               std::to_string(row.total) + " could not be found or read\n")),
                  std::string::npos)
            << trace.Text();
        // The file's current profile, Cid, stays current where it is kept.
        const bool cidCurrent = std::find(row.kept.begin(), row.kept.end(), "Cid") != row.kept.end() &&
                                row.bytes.substr(0, 4) == good.substr(0, 4);
        ASSERT_NE(loaded.GetCurrent(), nullptr);
        EXPECT_EQ(loaded.GetCurrent()->GetName(), cidCurrent ? "Cid" : row.kept.front());
        // Each profile kept is the one the file holds, not a run that only carries its CRC-32.
        for (std::int32_t i = 0; i < std::min(loaded.GetCount(), kept); ++i)
        {
            const auto original = std::find(all.begin(), all.end(), loaded.Get(i)->GetName()) - all.begin();
            if (original == 4)
            {
                ADD_FAILURE() << "no profile of the file is named \"" << loaded.Get(i)->GetName() << "\"";
                continue;
            }
            EXPECT_EQ(loaded.Get(i)->GetProgress(),
                      list.Get(static_cast<std::int32_t>(original))->GetProgress());
        }
    }

    // Copies of one profile share one check: each is found in its place.
    CSaveGameList copies;
    copies.Get(copies.Add())->SetName("Dee");
    copies.AddCopy(0);
    copies.AddCopy(0);
    copies.Get(2)->SetName("Eve");
    const std::string same = copies.WriteToBytes();
    ASSERT_EQ(same.substr(8, 4870), same.substr(8 + 4870, 4870));
    PlaceFile(Patched(same, 8 + 25 + 4 + 1600 + 1, BigEndian(37)));
    CSaveGameList loaded;
    EXPECT_FALSE(loaded.Load());
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"Dee", "Eve"}));

    // The most a search can meet: 16 MiB of zero bytes, each of them a place where a profile of zeros
    // could start, and a check that names 1024 profiles. Each place costs a few operations.
    const std::string zeros = SearchWorstFiles::PlainZeros();
    ASSERT_EQ(zeros.size(), CSaveGameList::MaxFileSize);
    PlaceFile(zeros);
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(loaded.Load());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::printf("a 16 MiB file of zeros searched in %.2f s\n", seconds);
    EXPECT_EQ(loaded.GetCount(), 0);
    EXPECT_EQ(loaded.GetLoadDamage()->lostProfiles, 1024);

    // The worst file the search allows: every byte carries a CRC-32 the check lists 1023 times (that of the
    // profile zeros read as: 1023 profiles of zeros are what the check proves) and one no run carries, so
    // that the search runs to the end. A byte costs what it costs above; a search that weighed each
    // byte's run against every profile listing its CRC-32 would take about a thousand times as long.
    PlaceFile(SearchWorstFiles::WorstZeros());
    const auto worstBegun = std::chrono::steady_clock::now();
    EXPECT_FALSE(loaded.Load());
    const double worstSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - worstBegun).count();
    std::printf("the worst file for the search searched in %.2f s\n", worstSeconds);
    EXPECT_EQ(loaded.GetCount(), 1023);
    EXPECT_EQ(loaded.GetLoadDamage()->lostProfiles, 1);
    EXPECT_LT(worstSeconds, 3 * seconds + 1.0) << "16 MiB of zeros took " << seconds << " s";
}

// Damage that reaches the check or the header, or that puts a run carrying a profile's CRC-32 where the
// profiles start, in files the game wrote: no profile it damaged is kept, none it left whole is lost where
// what is left of the check lists it, and what a cut inside the check leaves is kept. Each kept profile is
// compared byte for byte with the one the game wrote, and the page's counts with what the file held.
TEST_F(SavedGamesFile, DamageToTheCheckOrHeaderKeepsNoDamagedProfileAndLosesNoneItLeftWhole)
{
    // Profiles that differ in their names and progress, the last current.
    const auto written = [](int count) {
        auto list = std::make_unique<CSaveGameList>();
        for (int i = 0; i < count; ++i)
        {
            CQuarrowSaveGame& profile = *list->Get(list->Add());
            profile.SetName("Player " + std::to_string(i));
            profile.GetProgress().SetTreasureGold(10 * i + 1);
            profile.GetProgress().SetKeyCount(i % 3, i + 1);
            profile.GetProgress().GetMapProgress(1 + i % 4).GetLevelRecord(i % 36).SetSolved(i + 5);
        }
        return list;
    };
    const std::unique_ptr<CSaveGameList> three = written(3);
    const std::unique_ptr<CSaveGameList> four = written(4);
    const std::unique_ptr<CSaveGameList> five = written(5);
    const std::unique_ptr<CSaveGameList> six = written(6);
    const std::unique_ptr<CSaveGameList> many = written(300);
    const std::string threeBytes = three->WriteToBytes();
    const std::string fourBytes = four->WriteToBytes();
    const std::string fiveBytes = five->WriteToBytes();
    const std::string sixBytes = six->WriteToBytes();
    const std::string manyBytes = many->WriteToBytes();
    // Where each profile of a file starts, and where its check does (the last entry).
    const auto starts = [](const std::string& bytes, int count) {
        std::vector<std::size_t> at = {8};
        for (int i = 0; i < count; ++i)
        {
            at.push_back(at.back() + CSaveGameList::ProfileLength(bytes, at.back()));
        }
        return at;
    };
    const std::vector<std::size_t> threeAt = starts(threeBytes, 3);
    const std::vector<std::size_t> fourAt = starts(fourBytes, 4);
    const std::vector<std::size_t> fiveAt = starts(fiveBytes, 5);
    const std::vector<std::size_t> sixAt = starts(sixBytes, 6);
    const std::vector<std::size_t> manyAt = starts(manyBytes, 300);
    ASSERT_EQ(sixBytes.substr(sixAt[6], 4), "QCHK");
    ASSERT_EQ(manyBytes.substr(manyAt[300], 4), "QCHK");
    const auto profile = [&sixBytes, &sixAt](int index) {
        return sixBytes.substr(sixAt[static_cast<std::size_t>(index)],
                               sixAt[static_cast<std::size_t>(index) + 1] -
                                   sixAt[static_cast<std::size_t>(index)]);
    };
    // Zeros from 300 bytes before the end of the last profile over the check's mark, stopping the bytes
    // given before the file's end.
    const auto zerosOverTheMark = [](const std::string& bytes, std::size_t markAt,
                                     std::size_t stopBeforeEnd) {
        const std::size_t from = markAt - 300;
        return Patched(bytes, from, std::string(bytes.size() - stopBeforeEnd - from, '\0'));
    };
    // The first bytes of profile 0 written over the end of profile 5 and the check, up to its count.
    const std::string copyOverTheCheck =
        Patched(sixBytes, sixAt[6] - 300, sixBytes.substr(8, sixBytes.size() - 8 - (sixAt[6] - 300)));
    // A run of zeros from inside profile 1 written over the last 20 bytes of profile 5, the mark and the
    // first two CRC-32s.
    const std::size_t zerosInOne = profile(1).find(std::string(32, '\0'));
    ASSERT_NE(zerosInOne, std::string::npos);
    const std::string runOverTheMark =
        Patched(sixBytes, sixAt[6] - 20, sixBytes.substr(sixAt[1] + zerosInOne, 32));
    // A profile of the least length (no name, no level in use) inserted where the profiles start, with four
    // of its cell state bytes chosen so that it carries the CRC-32 of profile 4.
    CSaveGameList shortest;
    CQuarrowSaveGame& least = *shortest.Get(shortest.Add());
    least.SetName("");
    for (int map = 0; map < ProgressRecord::MapCount; ++map)
    {
        least.GetProgress().GetMapProgress(map).SetLevelCount(0);
    }
    const std::string leastBytes =
        shortest.WriteToBytes().substr(8, CSaveGameList::ProfileLength(shortest.WriteToBytes(), 8));
    const std::string runAtTheStart =
        WithCrc(sixBytes.substr(0, 8) + leastBytes + sixBytes.substr(8), 8, leastBytes.size(),
                8 + 22 + 5 + 4 + 40, BaseLib::Crc32(profile(4)));
    // The three-profile file with its mark zeroed and a copy of its check before profile 2.
    const std::string threeCheck = threeBytes.substr(threeAt[3]);
    const std::string copyOfTheCheck =
        Patched(threeBytes, threeAt[3], std::string(4, '\0')).insert(threeAt[2], threeCheck);

    // The last profile of a file moved later by the bytes given, over the first bytes of its check (the
    // file's length kept).
    const auto lastMoved = [](const std::string& bytes, const std::vector<std::size_t>& at, std::size_t by) {
        const std::size_t last = at[at.size() - 2];
        return Patched(bytes, last + by, bytes.substr(last, at.back() - last));
    };
    // The profile zero bytes read as, which files of zeros hold where their check lists it.
    CSaveGameList zeroProfile;
    {
        const std::string zeros(CSaveGameList::ProfileLength(std::string(1 << 16, '\0'), 0), '\0');
        std::string bytes = BigEndian(0) + BigEndian(1) + zeros;
        SavedGamesCheck::Append(bytes, {BaseLib::Crc32(zeros)});
        CSaveGameList::ParseFault fault;
        ASSERT_TRUE(zeroProfile.ParseBytes(bytes, "", fault)) << fault.reason;
    }

    const auto range = [](int from, int to) {
        std::vector<int> indices;
        for (int i = from; i < to; ++i)
        {
            indices.push_back(i);
        }
        return indices;
    };
    enum class Proof
    {
        // Each kept profile by its own CRC-32 in the check: the page says each was proved by its check.
        OwnCheck,
        // Some stand before a cut inside the check that took their CRC-32s: the page says they were read
        // whole before the damage.
        SomeBeforeTheCut,
        // No check was found: every kept profile by what follows it, and the page says as above.
        NoCheck,
    };
    // The page's words for each: the text over the counts, and the lost count or that it is not known.
    constexpr std::int32_t NotKnown = -1;
    struct Row
    {
        std::string name;
        std::string bytes;
        const CSaveGameList* source;
        std::vector<int> kept;
        std::int32_t lost;
        Proof proof = Proof::OwnCheck;
        // With SomeBeforeTheCut: how many.
        std::int32_t beforeTheCut = 0;
    };
    const std::vector<int> allSix = range(0, 6);
    const auto cutAfterTheMark = [&sixBytes, &sixAt](std::size_t bytes) {
        return sixBytes.substr(0, sixAt[6] + bytes);
    };
    const Row rows[] = {
        // The check's count stands, its mark and every CRC-32 are zeros: a count that proves no profile is
        // no check, and what follows each profile proves its length; the count at the end agrees with the
        // header's.
        {"zeros from inside the last profile over the mark, stopping 8 bytes before the end",
         zerosOverTheMark(sixBytes, sixAt[6], 8), six.get(), range(0, 5), 1, Proof::NoCheck},
        // Two CRC-32s zeroed with the mark: their profiles are lost, whatever follows them.
        {"zeros from inside the last profile over the mark, stopping 24 bytes before the end",
         zerosOverTheMark(sixBytes, sixAt[6], 24), six.get(), range(2, 5), 3},
        {"zeros from inside the last of 300 profiles over the mark, stopping 1000 bytes before the end",
         zerosOverTheMark(manyBytes, manyAt[300], 1000), many.get(), range(52, 299), 53},
        // No CRC-32 is left and the mark is gone: the file reads as one without a check, where a profile
        // followed by one that holds what no profile can (the last, damaged) is not proved either.
        {"the head of profile 0 copied over the last profile's tail and the check", copyOverTheCheck,
         six.get(), range(0, 4), 2, Proof::NoCheck},
        {"a byte of the check's mark changed", Flipped(sixBytes, sixAt[6] + 1), six.get(), allSix, 0},
        {"a byte of the check's count changed", Flipped(sixBytes, sixBytes.size() - 5), six.get(), allSix, 0},
        {"the header's first byte deleted", sixBytes.substr(1), six.get(), allSix, 0},
        {"the header's first 4 bytes deleted", sixBytes.substr(4), six.get(), allSix, 0},
        {"the header deleted", sixBytes.substr(8), six.get(), allSix, 0},
        {"a copy of profile 0 over the header", Patched(sixBytes, 0, profile(0)), six.get(), allSix, 0},
        {"a copy of profile 5 before the header", profile(5) + sixBytes, six.get(), allSix, 0},
        {"a run carrying profile 4's CRC-32 where the profiles start", runAtTheStart, six.get(), allSix, 0},
        // What a cut inside the check leaves is kept: the CRC-32s left prove theirs in place, the profiles
        // chain from the header to the mark.
        {"cut 12 bytes after the mark", cutAfterTheMark(12), six.get(), allSix, 0, Proof::SomeBeforeTheCut,
         4},
        {"cut 16 bytes after the mark", cutAfterTheMark(16), six.get(), allSix, 0, Proof::SomeBeforeTheCut,
         3},
        {"cut 20 bytes after the mark", cutAfterTheMark(20), six.get(), allSix, 0, Proof::SomeBeforeTheCut,
         2},
        {"cut 28 bytes after the mark", cutAfterTheMark(28), six.get(), allSix, 0},
        {"cut inside the check's count", cutAfterTheMark(4 + 24 + 2), six.get(), allSix, 0},
        {"cut inside the mark", cutAfterTheMark(2), six.get(), allSix, 0, Proof::SomeBeforeTheCut, 6},
        // What the cut left reads as a whole check of no profiles (its mark, then a count of 0): the
        // profiles chain to it all the same.
        {"the file cut 12 bytes after the mark and its CRC-32s zeroed",
         Patched(cutAfterTheMark(12), sixAt[6] + 4, std::string(8, '\0')), six.get(), allSix, 0,
         Proof::SomeBeforeTheCut, 6},
        {"zeros from inside CRC-32 1 to the end",
         Patched(fiveBytes, fiveBytes.size() - 21, std::string(21, '\0')), five.get(), range(0, 5), 0,
         Proof::SomeBeforeTheCut, 4},
        // Anything else keeps only what its CRC-32 proves.
        {"zeros inside profile 3 and over its CRC-32",
         Patched(Patched(sixBytes, sixAt[3] + 4, std::string(4, '\0')), sixAt[6] + 4 + 12,
                 std::string(4, '\0')),
         six.get(),
         {0, 1, 2, 4, 5},
         1},
        {"a run of zeros from profile 1 over the last profile's end, the mark and two CRC-32s",
         runOverTheMark, six.get(), range(2, 5), 3},
        {"13 zero bytes over every CRC-32 of the list",
         Patched(fourBytes, fourAt[4] + 4 + 1, std::string(13, '\0')),
         four.get(),
         {},
         4},
        {"13 zero bytes over CRC-32s 1 to 3 and the count",
         Patched(fourBytes, fourAt[4] + 4 + 4, std::string(13, '\0')),
         four.get(),
         {0},
         3},
        {"the check's last 16 bytes written again", threeBytes + threeBytes.substr(threeBytes.size() - 16),
         three.get(), range(0, 3), 0},
        {"the mark zeroed and a copy of the check before profile 2", copyOfTheCheck, three.get(), range(0, 3),
         0},
        // Another file's whole check written over this one's from inside its first CRC-32: its count is not
        // this file's, as it lists no profile kept; the profiles chain to the header's count.
        {"another file's check written over the check from 9 bytes after the mark",
         Patched(threeBytes, threeAt[3] + 9,
                 "QCHK" + BigEndian(0x12345678) + BigEndian(0x9ABCDEF0) + BigEndian(2) + BigEndian(0)),
         three.get(),
         {0},
         2},
        {"a byte inserted before the last profile", std::string(sixBytes).insert(sixAt[5], 1, 'x'), six.get(),
         allSix, 0},
        // A header's count that the zeros at the file's end cover says nothing: they may have made it.
        {"every byte zeroed",
         std::string(threeBytes.size(), '\0'),
         three.get(),
         {},
         NotKnown,
         Proof::NoCheck},
        {"zeros from byte 4 to the end",
         Patched(threeBytes, 4, std::string(threeBytes.size() - 4, '\0')),
         three.get(),
         {},
         NotKnown,
         Proof::NoCheck},
        {"zeros from byte 7 to the end",
         Patched(threeBytes, 7, std::string(threeBytes.size() - 7, '\0')),
         three.get(),
         {},
         NotKnown,
         Proof::NoCheck},
        // What a cut leaves of a profile's name length is the cut's, not a damaged profile.
        {"cut 2 bytes past profile 0's end",
         sixBytes.substr(0, sixAt[1] + 2),
         six.get(),
         {0},
         NotKnown,
         Proof::NoCheck},
        {"cut 3 bytes past profile 1's end",
         threeBytes.substr(0, threeAt[2] + 3),
         three.get(),
         {0, 1},
         1,
         Proof::NoCheck},
        // A profile moved over the check's damaged mark, and the first CRC-32s of its list, is proved by its
        // own further on.
        {"the last profile moved 3 bytes later, over the mark", lastMoved(sixBytes, sixAt, 3), six.get(),
         allSix, 0},
        {"the last profile moved 6 bytes later, over the mark and CRC-32 0", lastMoved(sixBytes, sixAt, 6),
         six.get(), range(1, 6), 1},
        // A whole check whose own CRC-32 fails and that proves no profile says nothing.
        {"3 MiB of zeros with the mark at every place a count puts it and an end count of 1024",
         SearchWorstFiles::MarksEverywhere(3u << 20),
         nullptr,
         {},
         NotKnown},
        // Profiles kept share no byte, so no more are kept than the bytes hold: the check's count says more.
        {"1 MiB of zeros whose check lists the zero profile's CRC-32 1023 times",
         SearchWorstFiles::ZerosListedTooOften(), &zeroProfile, std::vector<int>(493, 0), NotKnown},
        // Four marks, none of which proves a profile: nothing is kept and how many the file held is not
        // known.
        {"16 MiB of zeros with four marks and a damaged count",
         SearchWorstFiles::FourMarks(),
         nullptr,
         {},
         NotKnown},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PlaceFile(row.bytes);
        Platform::DebugOutputCapture trace;
        CSaveGameList loaded;
        EXPECT_FALSE(loaded.Load()) << "the file is refused";
        ASSERT_EQ(loaded.GetCount(), static_cast<std::int32_t>(row.kept.size())) << trace.Text();
        for (std::size_t i = 0; i < row.kept.size(); ++i)
        {
            const CQuarrowSaveGame& original = *row.source->Get(row.kept[i]);
            const CQuarrowSaveGame& read = *loaded.Get(static_cast<std::int32_t>(i));
            EXPECT_EQ(read.GetName(), original.GetName());
            EXPECT_EQ(read.GetOptions(), original.GetOptions()) << original.GetName();
            EXPECT_EQ(read.GetProgress(), original.GetProgress()) << original.GetName();
        }
        const CSaveGameList::LoadDamage* damage = loaded.GetLoadDamage();
        ASSERT_NE(damage, nullptr);
        const auto kept = static_cast<std::int32_t>(row.kept.size());
        EXPECT_EQ(damage->keptProfiles, kept);
        EXPECT_EQ(damage->lostProfiles, row.lost);
        EXPECT_EQ(damage->checked, row.proof == Proof::OwnCheck);
        const std::string how = row.proof == Proof::OwnCheck ? " kept, each proved by its own check"
                                : row.proof == Proof::NoCheck
                                    ? " read whole before the damage kept"
                                    : " kept: " + std::to_string(kept - row.beforeTheCut) +
                                          " proved by their own check, " + std::to_string(row.beforeTheCut) +
                                          " before the cut that took their check";
        // Without a check, the words before "how many" name the header's count and the profiles found.
        const std::string lost =
            row.lost > 0 ? "; " + std::to_string(row.lost) + " of the file's " +
                               std::to_string(kept + row.lost) + " could not be found or read\n"
            : row.lost < 0 ? (row.proof == Proof::NoCheck ? "; its header counts " : "; ")
                           : "\n";
        const std::string traced = trace.Text();
        EXPECT_NE(traced.find("; moved to savedgames.bin.damaged; " + std::to_string(kept) +
                              (kept == 1 ? " profile" : " profiles") + how + lost),
                  std::string::npos)
            << traced;
        if (row.lost < 0)
        {
            const std::string notKnown = "how many could not be found or read is not known\n";
            EXPECT_EQ(traced.substr(traced.size() - std::min(traced.size(), notKnown.size())), notKnown)
                << traced;
        }
        if (HasFailure())
        {
            break;
        }
    }
}

// The search past damage finds a profile by the length it reads from the name length and level counts
// alone; that length is what Serialize writes, with every field at its least and its most, and on a profile
// with every field filled.
TEST_F(SavedGamesFile, TheSearchsProfileLengthIsWhatSerializeWrites)
{
    const auto withLevelCounts = [](const std::string& name, std::initializer_list<std::int32_t> counts) {
        auto profile = std::make_unique<CQuarrowSaveGame>();
        profile->SetName(name);
        int map = 0;
        for (const std::int32_t count : counts)
        {
            profile->GetProgress().GetMapProgress(map++).SetLevelCount(count);
        }
        return profile;
    };
    const std::int32_t most = 0x7FFFFFFF;
    // A profile played far: a name, its options changed, every level of every map solved and rated, every
    // cell state set, the figure placed and every counter in use.
    const auto filled = [] {
        auto profile = std::make_unique<CQuarrowSaveGame>();
        profile->SetName("Filled in full");
        profile->GetOptions() = {0, 0, 0.5f};
        ProgressRecord& progress = profile->GetProgress();
        progress.SetCurrentMap(3);
        progress.SetFigurePosition(12.5f, 7.25f);
        for (int map = 0; map < ProgressRecord::MapCount; ++map)
        {
            MapProgress& block = progress.GetMapProgress(map);
            block.SetLevelCount(MapProgress::RecordCount);
            block.SetOpen(true);
            for (int cell = 0; cell < MapProgress::CellCount; ++cell)
            {
                block.SetCellState(cell, static_cast<std::uint32_t>(0x7F - cell % 64));
            }
            for (int level = 0; level < MapProgress::RecordCount; ++level)
            {
                LevelRecord& record = block.GetLevelRecord(level);
                record.SetSolved(100 + level);
                record.RaiseRating(1 + level % 3);
                record.SetBestValue(30 + level);
                record.IncrementPlayCount();
            }
        }
        for (int kind = 0; kind < 3; ++kind)
        {
            progress.SetKeyCount(kind, 4 + kind);
        }
        return profile;
    };
    const struct
    {
        const char* name;
        std::unique_ptr<CQuarrowSaveGame> profile;
    } rows[] = {
        {"no name, no level", withLevelCounts("", {0, 0, 0, 0, 0})},
        {"the longest name, every map at its most levels",
         withLevelCounts(std::string(CQuarrowSaveGame::MaxNameLength, 'n'), {most, most, most, most, most})},
        {"a name beyond the longest (written cut)",
         withLevelCounts(std::string(3000, 'n'), {256, 256, 256, 256, 256})},
        {"negative level counts (written as 0)",
         withLevelCounts("Ann", {-1, -7, -1, -1, std::numeric_limits<std::int32_t>::min()})},
        {"level counts about the record count", withLevelCounts("Bertholdinger", {255, 256, 257, 1, 0})},
        {"as reset", withLevelCounts("Cid", {})},
        {"every field filled", filled()},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ProgressRecord& progress = row.profile->GetProgress();
        progress.SetTreasureGold(most);
        progress.SetPylonCount(-1);
        progress.SetKeyCount(2, most);
        CByteBufferStream stream;
        {
            BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeSave);
            row.profile->Serialize(archive);
        }
        const std::string written = stream.GetBytes();
        EXPECT_EQ(CSaveGameList::ProfileLength(written, 0), written.size());
        EXPECT_EQ(CSaveGameList::ProfileLength("\xFF" + written + "\xFF", 1), written.size());
        EXPECT_EQ(CSaveGameList::ProfileLength(written.substr(0, written.size() - 1), 0), 0u)
            << "a profile cut short has no length";
    }
}

TEST_F(SavedGamesFile, FileFromBeforeTheCheckIsReadOnceAndGetsOneAtTheNextSave)
{
    const std::string good = TwoProfileBytes();
    const std::string old = good.substr(0, CheckStart);
    WriteFile(FileName, old);
    CSaveGameList list;
    Platform::DebugOutputCapture trace;
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(trace.Text(),
              "Saved games: savedgames.bin carries no check of its content (it was written before "
              "saves had one); it gets one at the next save\n");
    EXPECT_EQ(list.GetLoadDamage(), nullptr);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Ann", "Bertholdinger"}));
    EXPECT_TRUE(list.WriteToBytes() == good);
    ASSERT_TRUE(list.Save());
    EXPECT_TRUE(ReadFile(FileName) == good);
    EXPECT_TRUE(ReadFile(FileName).substr(0, CheckStart) == old)
        << "every byte the format defines stays where it was";
}

TEST_F(SavedGamesFile, ValuesTheRecordCannotHoldAreMendedOnLoad)
{
    const std::string nan("\x00\x00\xC0\x7F", 4);
    const struct
    {
        const char* name;
        std::string bytes;
        std::function<void(const CSaveGameList&)> check;
        const char* trace;
    } rows[] = {
        {"current index 5 of two", Resealed(0, std::string("\0\0\0\5", 4)),
         [](const CSaveGameList& list) { EXPECT_EQ(list.GetCurrentIndex(), 0); },
         "Saved games: savedgames.bin names profile 5 as current in a list of 2; profile 0 becomes "
         "current\n"},
        {"figure x NaN", Resealed(FirstFigureX, nan),
         [](const CSaveGameList& list) {
             EXPECT_EQ(list.Get(0)->GetProgress().GetFigureX(), -1.0f);
             EXPECT_EQ(list.Get(0)->GetProgress().GetFigureY(), 4.5f);
         },
         ""},
        {"camera value infinite", Resealed(FirstCameraValue, std::string("\x00\x00\x80\x7F", 4)),
         [](const CSaveGameList& list) { EXPECT_EQ(list.Get(0)->GetOptions().cameraValue, 1.1f); }, ""},
        {"a zero byte in a name", Resealed(SecondProfile + 4 + 3, std::string(1, '\0')),
         [](const CSaveGameList& list) { EXPECT_EQ(list.Get(1)->GetName(), "Berholdinger"); },
         "Saved games: the profile name \"Berholdinger\" held 1 zero bytes; they are left out\n"},
    };
    for (const auto& row : rows)
    {
        WriteFile(FileName, row.bytes);
        CSaveGameList list;
        Platform::DebugOutputCapture trace;
        ASSERT_TRUE(list.Load()) << row.name << ": " << trace.Text();
        ASSERT_EQ(list.GetCount(), 2) << row.name;
        row.check(list);
        EXPECT_EQ(trace.Text(), row.trace) << row.name;
    }

    // A level count above 256 as written: the count, then 256 records.
    CSaveGameList list;
    FillTwoProfiles(list);
    list.Get(1)->GetProgress().GetMapProgress(2).SetLevelCount(300);
    list.Get(1)->GetProgress().GetMapProgress(2).GetLevelRecord(255).RaiseRating(3);
    WriteFile(FileName, list.WriteToBytes());
    CSaveGameList loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.Get(1)->GetProgress().GetMapProgress(2).GetLevelCount(), 256);
    EXPECT_EQ(loaded.Get(1)->GetProgress().CountStars(4), 3);
    EXPECT_EQ(loaded.Get(1)->GetProgress().GetTreasureGold(), 60);
}

// Counters a file holds at and over the game's limits, with a check that holds: the limits read, the
// values beyond are refused with the reason, and what reads counts its stars without overflow.
TEST_F(SavedGamesFile, CountersAtTheLimitsReadAndBeyondThemAreRefused)
{
    const std::string million = BigEndian(ProgressRecord::MaxCounter);
    const std::string aboveMillion = BigEndian(ProgressRecord::MaxCounter + 1);
    const std::string max = BigEndian(0x7FFFFFFF);
    const std::string minusOne = BigEndian(0xFFFFFFFF);
    const std::string counter = "holds a key, pylon or treasure gold count outside 0..1000000";
    const struct
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> kept; // the profiles kept when refused; with an empty trace: read whole
        std::string trace;
    } rows[] = {
        {"treasure gold 1000000", Resealed(FirstTreasureGold, million), {}, ""},
        {"treasure gold 1000001",
         Resealed(FirstTreasureGold, aboveMillion),
         {"Bertholdinger"},
         "at byte 4862: profile 0 " + counter},
        {"treasure gold 2^31 - 1",
         Resealed(FirstTreasureGold, max),
         {"Bertholdinger"},
         "at byte 4862: profile 0 " + counter},
        {"treasure gold -1",
         Resealed(FirstTreasureGold, minusOne),
         {"Bertholdinger"},
         "at byte 4862: profile 0 " + counter},
        {"second treasure gold 2^31 - 1",
         Resealed(SecondTreasureGold, max),
         {"Ann"},
         "at byte 9742: profile 1 " + counter},
        {"pylons 1000000", Resealed(FirstPylons, million), {}, ""},
        {"pylons 2^31 - 1",
         Resealed(FirstPylons, max),
         {"Bertholdinger"},
         "at byte 4858: profile 0 " + counter},
        {"key C 1000000", Resealed(FirstKeyC, std::string("\x40\x42\x0F\x00", 4)), {}, ""},
        {"key C -5",
         Resealed(FirstKeyC, std::string("\xFB\xFF\xFF\xFF", 4)),
         {"Bertholdinger"},
         "at byte 4874: profile 0 " + counter},
        {"best time 65535", Resealed(FirstBestTime, std::string("\xFF\xFF\x00\x00", 4)), {}, ""},
        {"best time 65536",
         Resealed(FirstBestTime, std::string("\x00\x00\x01\x00", 4)),
         {"Bertholdinger"},
         "at byte 41: profile 0 holds a best time outside 0..65535 seconds"},
        {"best time -1",
         Resealed(FirstBestTime, minusOne),
         {"Bertholdinger"},
         "at byte 41: profile 0 holds a best time outside 0..65535 seconds"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        PlaceFile(row.bytes);
        CSaveGameList list;
        Platform::DebugOutputCapture trace;
        const bool read = list.Load();
        EXPECT_EQ(read, row.trace.empty()) << trace.Text();
        if (read)
        {
            ASSERT_EQ(list.GetCount(), 2);
            const ProgressRecord& progress = list.Get(0)->GetProgress();
            EXPECT_LE(progress.CountStars(0x1F | ProgressRecord::TreasureMask),
                      3 * 256 * 5 + ProgressRecord::MaxCounter);
            EXPECT_TRUE(list.WriteToBytes() == row.bytes) << "what is read is written as it was";
        }
        else
        {
            EXPECT_EQ(Names(list), row.kept);
            EXPECT_NE(trace.Text().find(row.trace), std::string::npos) << trace.Text();
        }
    }

    // Counters beyond the limits in memory are written as the limits, so a save never holds what a read
    // refuses.
    CSaveGameList list;
    FillTwoProfiles(list);
    ProgressRecord& progress = list.Get(0)->GetProgress();
    progress.SetTreasureGold(0x7FFFFFFF);
    progress.SetPylonCount(-3);
    progress.SetKeyCount(1, ProgressRecord::MaxCounter + 1);
    progress.GetMapProgress(0).GetLevelRecord(0).SetBestValue(-20);
    fs::remove(FileName);
    ASSERT_TRUE(list.Save());
    CSaveGameList loaded;
    ASSERT_TRUE(loaded.Load());
    const ProgressRecord& read = loaded.Get(0)->GetProgress();
    EXPECT_EQ(read.GetTreasureGold(), ProgressRecord::MaxCounter);
    EXPECT_EQ(read.GetPylonCount(), 0);
    EXPECT_EQ(read.GetKeyCount(1), ProgressRecord::MaxCounter);
    EXPECT_EQ(read.GetMapProgress(0).GetLevelRecord(0).GetBestValue(), 0);
}

TEST_F(SavedGamesFile, KillAtAnyInstantLeavesTheOldListOrTheNew)
{
    CSaveGameList a;
    FillTwoProfiles(a);
    const std::string bytesA = a.WriteToBytes();
    CSaveGameList b;
    FillTwoProfiles(b);
    b.Delete(0);
    b.Get(0)->SetName("b");
    b.AddCopy(0);
    b.Add();
    const std::string bytesB = b.WriteToBytes();

    // 200 kills at random moments from 0 to 10 ms after the child has read the file: a save takes from
    // microseconds (a file system in memory) to milliseconds (flushing to a disk), so the kills fall into
    // every step of one or more saves. Every other round starts in a folder without the file, so that
    // the very first save is killed too.
    std::srand(20261212);
    int foundB = 0;
    int foundNone = 0;
    constexpr int Rounds = 200;
    for (int round = 0; round < Rounds; ++round)
    {
        const bool fresh = round % 2 == 0;
        if (fresh)
        {
            fs::remove(FileName);
        }
        const bool existed = fs::exists(FileName);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::alarm(30); // never outlives a test that failed to kill it
            CSaveGameList list;
            if (!list.Load() && list.GetLoadDamage() != nullptr)
            {
                ::_exit(2);
            }
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
            {
                ::_exit(3);
            }
            CSaveGameList::ParseFault fault;
            for (int save = 0;; ++save)
            {
                list.ParseBytes(save % 2 == 0 ? bytesB : bytesA, "", fault);
                list.Save();
            }
        }
        ASSERT_GT(child, 0);
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 10000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": status " << status;

        if (!fs::exists(FileName))
        {
            ASSERT_FALSE(existed) << "round " << round << ": the file is gone";
            ++foundNone;
            continue;
        }
        const std::string bytes = ReadFile(FileName);
        ASSERT_TRUE(bytes == bytesA || bytes == bytesB)
            << "round " << round << ": " << bytes.size() << " bytes";
        CSaveGameList read;
        ASSERT_TRUE(read.Load()) << "round " << round;
        EXPECT_TRUE(read.WriteToBytes() == bytes);
        EXPECT_EQ(Entries(), std::vector<std::string>{FileName}) << "round " << round << ": temporaries left";
        foundB += bytes == bytesB ? 1 : 0;
    }
    std::printf("kills that found list B: %d, no file yet: %d, of %d\n", foundB, foundNone, Rounds);

    // Temporary files a kill left behind are removed by the next load and do not disturb a save.
    WriteFile(FileName, bytesA);
    WriteFile(FileName + ".Ab3xZ9", "left by a kill");
    WriteFile(FileName + ".tmp", "not ours");
    CSaveGameList last;
    ASSERT_TRUE(last.Load());
    EXPECT_EQ(Entries(), (std::vector<std::string>{FileName, FileName + ".tmp"}));
    last.Add();
    ASSERT_TRUE(last.Save());
    EXPECT_TRUE(ReadFile(FileName) == last.WriteToBytes());
}

TEST_F(SavedGamesFile, FailedWriteSaysSoAndLeavesTheFileAsItWas)
{
    CSaveGameList small;
    small.Add();
    ASSERT_TRUE(small.Save());
    const std::string before = ReadFile(FileName);

    // A file size limit below the new list, under the game's own setting: the write fails as on a full
    // disk, where without it the signal of the limit would end the process.
    const int code = RunInChild([&before] {
        Platform::FailWritesPastFileSizeLimit();
        CSaveGameList list;
        if (!list.Load())
        {
            return 2;
        }
        list.Add();
        list.Add();
        const rlimit limit = {before.size() + 100, before.size() + 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        {
            return 3;
        }
        Platform::DebugOutputCapture trace;
        const bool saved = list.Save();
        const std::string traced = trace.Text();
        if (saved || traced != "Saved games: savedgames.bin could not be written (" +
                                   std::string(std::strerror(EFBIG)) + "); the file keeps what it held\n")
        {
            std::fprintf(stderr, "saved: %d, traced: %s", saved, traced.c_str());
            return 4;
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(FileName), before);
    EXPECT_EQ(Entries(), std::vector<std::string>{FileName});

    CSaveGameList list;
    ASSERT_TRUE(list.Load());
    list.Add();
    list.Add();
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(ReadFile(FileName), list.WriteToBytes());
    EXPECT_EQ(Entries(), std::vector<std::string>{FileName});
}

TEST_F(SavedGamesFile, ListThatHasNotReadTheFileDoesNotWriteOverIt)
{
    CSaveGameList player;
    FillTwoProfiles(player);
    ASSERT_TRUE(player.Save());
    const std::string before = ReadFile(FileName);

    CSaveGameList unread; // as in developer mode, where nothing loads the list
    unread.Add();
    Platform::DebugOutputCapture trace;
    EXPECT_FALSE(unread.Save());
    EXPECT_EQ(ReadFile(FileName), before);
    EXPECT_EQ(trace.Text(),
              "Saved games: savedgames.bin not written: the file exists and this list has not read it\n");

    ASSERT_TRUE(unread.Load());
    unread.Add();
    EXPECT_TRUE(unread.Save());
    EXPECT_EQ(ReadFile(FileName), unread.WriteToBytes());

    fs::remove(FileName);
    CSaveGameList first;
    EXPECT_FALSE(first.Load()) << "no file";
    first.Add();
    EXPECT_TRUE(first.Save()) << "a list whose load found no file may save";
    EXPECT_EQ(ReadFile(FileName), first.WriteToBytes());
}

TEST_F(SavedGamesFile, SaveNeverWritesWhatLoadWouldRefuse)
{
    CSaveGameList list;
    CQuarrowSaveGame& profile = *list.Get(list.Add());
    profile.SetName(std::string(2000, 'n'));
    profile.GetProgress().SetCurrentMap(7);
    profile.GetProgress().GetMapProgress(1).SetLevelCount(-3);
    ASSERT_TRUE(list.Save());
    CSaveGameList loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.Get(0)->GetName(), std::string(1024, 'n'));
    EXPECT_EQ(loaded.Get(0)->GetProgress().GetCurrentMap(), 4);
    EXPECT_EQ(loaded.Get(0)->GetProgress().GetMapProgress(1).GetLevelCount(), 0);

    const std::string before = ReadFile(FileName);
    while (loaded.GetCount() <= CSaveGameList::MaxCount)
    {
        loaded.Add();
    }
    Platform::DebugOutputCapture trace;
    EXPECT_FALSE(loaded.Save());
    EXPECT_EQ(trace.Text(),
              "Saved games: savedgames.bin not written: the list would not read back (byte 4: a "
              "profile count of 1025, outside 0..1024)\n");
    EXPECT_EQ(ReadFile(FileName), before);
}

TEST_F(SavedGamesFile, UnwritableWorkingFolderSavesIntoTheDataFolder)
{
    fs::create_directories(Root() / "run");
    const std::string shipped = TwoProfileBytes();
    WriteFile("run/savedgames.bin", shipped);
    const std::string run = PathOf("run");
    const std::string home = PathOf("home");
    const std::string data = PathOf("xdg/data");

    constexpr int Skipped = 77;
    const int code = RunInChild([&]() -> int {
        // Root writes into a folder whatever its mode says: a read-only bind mount of its own instead.
        if (::geteuid() != 0)
        {
            if (::chmod(run.c_str(), 0555) != 0)
            {
                return Skipped;
            }
        }
        else if (::unshare(CLONE_NEWNS) != 0 ||
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount(run.c_str(), run.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                 ::mount(nullptr, run.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        {
            return Skipped;
        }
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        if (::chdir(run.c_str()) != 0)
        {
            return 2;
        }
        CSaveGameList list;
        if (!list.Load() || list.GetCount() != 2)
        {
            return 3; // the player's file in the working folder is read
        }
        list.Get(0)->SetName("moved");
        if (!list.Save())
        {
            return 4;
        }

        // With no home at all the name stays plain, one line says why, and the write fails.
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        CSaveGameList homeless;
        Platform::DebugOutputCapture trace;
        if (!homeless.Load() || homeless.Save())
        {
            return 5;
        }
        const std::string traced = trace.Text();
        if (traced.find(
                "User files: savedgames.bin stays in the working folder, which cannot take a file: no "
                "absolute HOME or XDG_DATA_HOME names a user folder\n") == std::string::npos ||
            traced.find("Saved games: savedgames.bin could not be written") == std::string::npos)
        {
            std::fprintf(stderr, "%s", traced.c_str());
            return 6;
        }
        return 0;
    });
    fs::permissions(run, fs::perms::owner_all);
    if (code == Skipped)
    {
        GTEST_SKIP() << "the working folder cannot be made unwritable here (no chmod, no mount namespace)";
    }
    ASSERT_EQ(code, 0);

    EXPECT_EQ(ReadFile("run/savedgames.bin"), shipped);
    EXPECT_EQ(std::distance(fs::directory_iterator(run), fs::directory_iterator()), 1);
    CSaveGameList saved;
    CSaveGameList::ParseFault fault;
    ASSERT_TRUE(saved.ParseBytes(ReadFile("xdg/data/quarrow/savedgames.bin"), "", fault)) << fault.reason;
    EXPECT_EQ(saved.Get(0)->GetName(), "moved");
    EXPECT_EQ(saved.GetCount(), 2);
    EXPECT_FALSE(fs::exists(Root() / "home" / ".local"));
}
