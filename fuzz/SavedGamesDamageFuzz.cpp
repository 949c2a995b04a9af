// A saved-games file the game wrote, of two to six profiles, damaged at random: bits flipped, bytes
// inserted or deleted, blocks zeroed, runs of the file copied over other places, the file cut short; one
// to four of them an input. What the parse keeps of it is held to the reader's two promises:
//   - no damaged profile kept: every profile kept is byte for byte one the game wrote, where its own
//     CRC-32 proved it; where the damage zeroed that and what follows it proved it, where one damage was
//     done (two may damage a profile and its CRC-32 alike); a file that shows no check proves lengths only;
//   - no profile the damage left whole lost: every profile whose bytes stand whole before the check and
//     whose CRC-32 stands whole where the check keeps it (the check found by its count or its mark, either
//     whole in its place) is kept.
// A broken promise aborts with what broke it.
//
// Input: the profile count and a byte that varies their level counts, the number of damages, then for
// each: its kind (low three bits: a flip, an insertion, a deletion, zeros, a copy twice, a cut twice; bit
// 3: its place counted from the file's end), a 24-bit place, a 16-bit length and a 24-bit source place for
// a copy; the bytes an insertion writes follow it.

#include "foundation/Archive.h"
#include "fuzz/FuzzSupport.h"
#include "game/savegame/ByteBufferStream.h"
#include "game/savegame/SaveGameList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Reads the input's bytes in order; past its end, zeros.
class InputReader
{
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint32_t Take(int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
        {
            value = value << 8 | (m_at < m_size ? m_data[m_at++] : 0u);
        }
        return value;
    }
    bool AtEnd() const { return m_at >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

std::string Written(CQuarrowSaveGame& profile)
{
    CByteBufferStream stream;
    {
        BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeSave);
        profile.Serialize(archive);
    }
    return stream.GetBytes();
}

[[noreturn]] void Broken(const std::string& what)
{
    std::fprintf(stderr, "saved games damage: %s\n", what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::MuteTraces();
    InputReader input(data, size);

    // The game's file: distinct profiles whose maps hold a few levels each, so that they stay short.
    const int count = 2 + static_cast<int>(input.Take(1) % 5);
    const std::uint32_t variety = input.Take(1);
    CSaveGameList list;
    for (int i = 0; i < count; ++i)
    {
        CQuarrowSaveGame& profile = *list.Get(list.Add());
        profile.SetName("Player " + std::to_string(i));
        ProgressRecord& progress = profile.GetProgress();
        for (int map = 0; map < ProgressRecord::MapCount; ++map)
        {
            progress.GetMapProgress(map).SetLevelCount(
                static_cast<std::int32_t>((variety + 7u * i + 3u * map) % 12));
        }
        progress.GetMapProgress(1).GetLevelRecord(0).SetSolved(10 + i);
        progress.SetTreasureGold(static_cast<std::int32_t>(variety) + i);
        progress.SetKeyCount(i % 3, i + 1);
    }
    const std::string original = list.WriteToBytes();
    std::vector<std::string> profiles;
    std::size_t checkAt = 8;
    for (int i = 0; i < count; ++i)
    {
        const std::size_t length = CSaveGameList::ProfileLength(original, checkAt);
        profiles.push_back(original.substr(checkAt, length));
        checkAt += length;
    }

    // The damage.
    std::string damaged = original;
    const int wanted = 1 + static_cast<int>(input.Take(1) % 4);
    int damages = 0;
    for (; damages < wanted && !input.AtEnd(); ++damages)
    {
        const std::uint32_t kind = input.Take(1);
        const std::uint32_t place = input.Take(3);
        const std::uint32_t length = input.Take(2);
        const std::uint32_t source = input.Take(3);
        const auto at = [&damaged, kind](std::uint32_t value) {
            const std::size_t offset = value % (damaged.size() + 1);
            return (kind & 8u) != 0 ? damaged.size() - offset : offset;
        };
        const std::size_t from = at(place);
        const std::size_t reach = damaged.size() - from;
        switch (kind & 7u)
        {
        case 0:
            if (from < damaged.size())
            {
                damaged[from] = static_cast<char>(damaged[from] ^ (1 << (length % 8)));
            }
            break;
        case 1: {
            std::string inserted;
            for (std::uint32_t n = length % 64 + 1; n > 0; --n)
            {
                inserted.push_back(static_cast<char>(input.Take(1)));
            }
            damaged.insert(from, inserted);
            break;
        }
        case 2:
            damaged.erase(from, std::min<std::size_t>(reach, length % 512 + 1));
            break;
        case 3:
            damaged.replace(from, std::min<std::size_t>(reach, length % 4096 + 1),
                            std::min<std::size_t>(reach, length % 4096 + 1), '\0');
            break;
        case 4:
        case 5: {
            // Over the bytes at from, lengthening the file where it runs past its end.
            const std::size_t sourceAt = source % (damaged.size() + 1);
            const std::string run = damaged.substr(sourceAt, length % 6000 + 1);
            damaged.replace(from, std::min(reach, run.size()), run);
            break;
        }
        default:
            damaged.resize(from);
            break;
        }
    }

    CSaveGameList::ParseFault fault;
    CSaveGameList::Parsed parsed;
    CSaveGameList::Parse(damaged, "input", fault, parsed);
    std::vector<std::string> kept;
    for (std::size_t k = 0; k < parsed.saveGames.size(); ++k)
    {
        kept.push_back(Written(*parsed.saveGames[k]));
        const bool wrote = std::find(profiles.begin(), profiles.end(), kept.back()) != profiles.end();
        const CSaveGameList::Proof proof = parsed.proofs[k];
        if (!wrote && (proof == CSaveGameList::Proof::OwnCheck ||
                       (proof == CSaveGameList::Proof::WhatFollows && damages == 1)))
        {
            Broken("profile " + std::to_string(parsed.fileIndices[k]) + " was kept damaged, proved by " +
                   (proof == CSaveGameList::Proof::OwnCheck ? "its own check" : "what follows it"));
        }
    }

    // Whether the original's bytes at offset stand at the same distance from the damaged file's end.
    const auto wholeFromTheEnd = [&](std::size_t offset, std::size_t length) {
        const std::size_t back = original.size() - offset;
        return damaged.size() >= back &&
               damaged.compare(damaged.size() - back, length, original, offset, length) == 0;
    };
    if (!wholeFromTheEnd(original.size() - 8, 4) && !wholeFromTheEnd(checkAt, 4))
    {
        return 0;
    }
    const std::size_t back = original.size() - checkAt;
    const std::string_view beforeCheck =
        std::string_view(damaged).substr(0, damaged.size() >= back ? damaged.size() - back : 0);
    for (int i = 0; i < count; ++i)
    {
        const std::string& profile = profiles[static_cast<std::size_t>(i)];
        if (wholeFromTheEnd(checkAt + 4 + 4 * static_cast<std::size_t>(i), 4) &&
            beforeCheck.find(profile) != std::string_view::npos &&
            std::find(kept.begin(), kept.end(), profile) == kept.end())
        {
            Broken("profile " + std::to_string(i) +
                   " stands whole and its check lists it, yet it was lost (" + fault.reason + ")");
        }
    }
    return 0;
}
