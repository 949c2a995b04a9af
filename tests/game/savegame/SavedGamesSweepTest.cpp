#include "game/savegame/SaveGameList.h"

#include "foundation/Archive.h"
#include "game/savegame/ByteBufferStream.h"
#include "platform/os/DebugOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// A small file the game wrote: three profiles of a few levels each, played (cells visited, levels
// solved, counters), the last current.
std::string ThreeProfiles()
{
    CSaveGameList list;
    for (int i = 0; i < 3; ++i)
    {
        CQuarrowSaveGame& profile = *list.Get(list.Add());
        profile.SetName("Player " + std::to_string(i));
        ProgressRecord& progress = profile.GetProgress();
        for (int map = 0; map < ProgressRecord::MapCount; ++map)
        {
            MapProgress& block = progress.GetMapProgress(map);
            block.SetLevelCount((5 * i + 3 * map + 2) % 12);
            block.SetOpen(map <= i + 1);
            for (int cell = 0; cell < 128; ++cell)
            {
                block.SetCellState(cell, static_cast<std::uint32_t>((cell * 7 + map + i) % 127 + 1));
            }
            for (int level = 0; level < block.GetLevelCount(); level += 2)
            {
                block.GetLevelRecord(level).SetSolved(10 + level + i);
                block.GetLevelRecord(level).SetBestValue(60 + level);
            }
        }
        progress.SetFigurePosition(2.5f + i, 3.0f);
        progress.SetTreasureGold(7 + i);
        progress.SetKeyCount(i % 3, i + 1);
    }
    return list.WriteToBytes();
}

std::string Written(CQuarrowSaveGame& profile)
{
    CByteBufferStream stream;
    {
        BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeSave);
        profile.Serialize(archive);
    }
    return stream.GetBytes();
}

// One damaged file: its bytes, and the profiles whose bytes and CRC-32 entry it left whole, or that
// stand wholly before its cut.
struct Damage
{
    std::string bytes;
    std::vector<bool> survives;
};

// What the sweep found, per kind of damage.
struct Figures
{
    int files = 0;
    // Files the damage did not change (a zero byte zeroed): they read whole.
    int unchanged = 0;
    int kept = 0;
    int lost = 0;
    int countTrue = 0;
    int countNotKnown = 0;
    // Files that broke a promise, and what the first few broke.
    int failing = 0;
    std::vector<std::string> faults;
};

} // namespace

// Every single damage of a small file the game wrote: cut at every byte, every byte zeroed, and a seeded
// sample of single-bit flips. Each kept profile is compared byte for byte with the ones the game wrote:
// every profile whose bytes and CRC-32 entry the damage left whole is kept (with a cut, every profile
// wholly before it), no other is, none twice, and the lost count is true or "not known". The README names
// what no reader can tell, and none of it can arise from one damage of this kind: a chance CRC-32 match
// needs more than one damaged run of 32 bits (the CRC-32 finds every burst that short), a cut that also
// damaged a profile and a count changed into one the rest agrees with need a second damage. So no case
// here is excused.
TEST(SavedGamesSweep, EverySingleDamageKeepsWhatSurvivesAndCountsTrueOrNotKnown)
{
    const std::string original = ThreeProfiles();
    constexpr std::size_t Count = 3;
    std::vector<std::size_t> starts = {8};
    for (std::size_t i = 0; i < Count; ++i)
    {
        starts.push_back(starts.back() + CSaveGameList::ProfileLength(original, starts.back()));
    }
    const std::size_t checkAt = starts.back();
    ASSERT_EQ(original.substr(checkAt, 4), "QCHK");
    ASSERT_EQ(original.size(), checkAt + 4 + 4 * Count + 8);
    std::vector<std::string> profiles;
    for (std::size_t i = 0; i < Count; ++i)
    {
        profiles.push_back(original.substr(starts[i], starts[i + 1] - starts[i]));
    }
    // Whether the damaged bytes [from, to) leave profile i and its CRC-32 entry whole.
    const auto untouched = [&](std::size_t from, std::size_t to) {
        std::vector<bool> survives;
        for (std::size_t i = 0; i < Count; ++i)
        {
            const std::size_t entry = checkAt + 4 + 4 * i;
            survives.push_back((to <= starts[i] || from >= starts[i + 1]) &&
                               (to <= entry || from >= entry + 4));
        }
        return survives;
    };

    std::map<std::string, std::function<std::vector<Damage>()>> kinds;
    kinds["cut"] = [&] {
        std::vector<Damage> damages;
        for (std::size_t length = 0; length < original.size(); ++length)
        {
            std::vector<bool> before;
            for (std::size_t i = 0; i < Count; ++i)
            {
                before.push_back(starts[i + 1] <= length);
            }
            damages.push_back({original.substr(0, length), before});
        }
        return damages;
    };
    kinds["zeroed byte"] = [&] {
        std::vector<Damage> damages;
        for (std::size_t at = 0; at < original.size(); ++at)
        {
            std::string bytes = original;
            bytes[at] = '\0';
            damages.push_back(
                {bytes, original[at] == '\0' ? std::vector<bool>(Count, true) : untouched(at, at + 1)});
        }
        return damages;
    };
    kinds["flipped bit"] = [&] {
        std::vector<Damage> damages;
        std::mt19937 random(20270130);
        std::uniform_int_distribution<std::size_t> place(0, original.size() * 8 - 1);
        for (int flip = 0; flip < 3000; ++flip)
        {
            const std::size_t bit = place(random);
            std::string bytes = original;
            bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
            damages.push_back({bytes, untouched(bit / 8, bit / 8 + 1)});
        }
        return damages;
    };

    Platform::DebugOutputCapture quiet;
    std::map<std::string, Figures> figures;
    for (const auto& [kind, make] : kinds)
    {
        Figures& tally = figures[kind];
        for (const Damage& damage : make())
        {
            ++tally.files;
            bool failed = false;
            const auto fault = [&](const std::string& what) {
                tally.failing += failed ? 0 : 1;
                failed = true;
                if (tally.faults.size() < 10)
                {
                    tally.faults.push_back(kind + " file " + std::to_string(tally.files - 1) + ": " + what);
                }
            };
            CSaveGameList::ParseFault parseFault;
            CSaveGameList::Parsed parsed;
            const bool whole = CSaveGameList::Parse(damage.bytes, "sweep", parseFault, parsed);
            quiet.Clear();
            if (damage.bytes == original)
            {
                ++tally.unchanged;
                if (!whole || parsed.saveGames.size() != Count)
                {
                    fault("the file the game wrote does not read whole");
                }
                continue;
            }
            std::vector<bool> kept(Count, false);
            for (const auto& saveGame : parsed.saveGames)
            {
                const auto found = std::find(profiles.begin(), profiles.end(), Written(*saveGame));
                if (found == profiles.end())
                {
                    fault("profile \"" + saveGame->GetName() +
                          "\" was kept though the game did not write it so");
                    continue;
                }
                const auto index = static_cast<std::size_t>(found - profiles.begin());
                if (kept[index])
                {
                    fault("profile " + std::to_string(index) + " was kept twice");
                }
                kept[index] = true;
            }
            for (std::size_t i = 0; i < Count; ++i)
            {
                if (damage.survives[i] && !kept[i])
                {
                    fault("profile " + std::to_string(i) + " survives but was lost (" + parseFault.reason +
                          ")");
                }
            }
            const auto keptCount = static_cast<std::int32_t>(parsed.saveGames.size());
            if (parsed.total == static_cast<std::int32_t>(Count))
            {
                ++tally.countTrue;
            }
            else if (parsed.total == -1)
            {
                ++tally.countNotKnown;
            }
            else
            {
                fault("the file is said to hold " + std::to_string(parsed.total) + " profiles (" +
                      parseFault.reason + ")");
            }
            tally.kept += keptCount;
            tally.lost += static_cast<std::int32_t>(Count) - keptCount;
        }
    }
    for (const auto& [kind, tally] : figures)
    {
        std::printf(
            "%s: %d files (%d unchanged), %d profiles kept, %d lost; lost count true in %d, not known in "
            "%d; excused: none; failing: %d\n",
            kind.c_str(), tally.files, tally.unchanged, tally.kept, tally.lost, tally.countTrue,
            tally.countNotKnown, tally.failing);
        for (const std::string& fault : tally.faults)
        {
            ADD_FAILURE() << fault;
        }
    }
}
