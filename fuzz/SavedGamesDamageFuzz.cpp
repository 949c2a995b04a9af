// A saved-games file the game wrote, of two to six profiles, damaged at random: bits flipped, bytes
// inserted or deleted, blocks zeroed, runs of the file copied over other places, a check's remains (a copy
// of the file's own, or of another file's) written in, bytes garbled, the file cut short; one to eight of
// them an input, each at any place or inside the check on purpose. What the parse keeps of it is held to
// the reader's promises:
//   - no damaged profile kept: every profile kept is byte for byte one the game wrote, but for the
//     README's limit of damage that took a profile's CRC-32 and also changed bytes inside that profile: a
//     profile proved by its length alone (no check found: one run copied over a profile's end and the
//     check can do both), or by standing before a cut that took its CRC-32 (the check stands as the game
//     wrote it up to the cut or the zeros at the file's end, and ends before that profile's);
//   - none lost that its CRC-32 proves: every profile whose bytes stand whole before the check (or over
//     its mark, where the mark is damaged) and whose CRC-32 stands whole in what is left of the list (found
//     by its count or mark in place from the file's end, or after the whole header and profiles from its
//     start) is kept;
//   - what a cut leaves is kept: a file whose bytes up to the mark's first stand whole, cut short inside
//     its check or with its end zeroed from inside it, keeps every profile;
//   - no more kept than the bytes hold: kept profiles share no byte but a junction of three at the most;
//   - the lost count true or not known, never more than the file could hold, but for the README's limit
//     of damage that changed the count it came from (the header's or the check's) as well.
// The README's third limit, a run whose CRC-32 equals a listed word by chance, is not excused: random
// damage meets it about once in four billion runs that carry a listed CRC-32's low bits.
// A broken promise aborts with what broke it.
//
// Input: the profile count and a byte that varies their level counts, the number of damages, then for
// each: its kind (low three bits: a flip, an insertion, a deletion, zeros, a copy, a check's remains, a
// garble, a cut; bit 3: its place counted from the file's end; bit 4: its place counted inside the check;
// bit 5: a check's remains inserted rather than written over), a 24-bit place, a 16-bit length and a
// 24-bit source; the bytes an insertion or a garble writes follow it.

#include "foundation/Archive.h"
#include "foundation/Crc32.h"
#include "fuzz/FuzzSupport.h"
#include "game/savegame/ByteBufferStream.h"
#include "game/savegame/ProfileLayout.h"
#include "game/savegame/SaveGameList.h"
#include "game/savegame/SavedGamesCheck.h"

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
    std::string TakeBytes(std::size_t count)
    {
        std::string bytes;
        for (; count > 0; --count)
        {
            bytes.push_back(static_cast<char>(Take(1)));
        }
        return bytes;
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

std::uint32_t WordAt(std::string_view bytes, std::size_t offset)
{
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i)
    {
        word = word << 8 | static_cast<unsigned char>(bytes[offset + i]);
    }
    return word;
}

// Where the zero bytes at the end of bytes start.
std::size_t ZerosFrom(std::string_view bytes)
{
    const std::size_t last = bytes.find_last_not_of('\0');
    return last == std::string_view::npos ? 0 : last + 1;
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
    const std::size_t checkLength = original.size() - checkAt;
    // Another file's check: other CRC-32s, another count.
    std::string secondCheck = original.substr(0, checkAt);
    {
        std::vector<std::uint32_t> others;
        for (std::uint32_t i = 0; i < 1 + variety % 8; ++i)
        {
            others.push_back(BaseLib::Crc32(profiles[i % profiles.size()] + "other"));
        }
        SavedGamesCheck::Append(secondCheck, others);
        secondCheck.erase(0, checkAt);
    }

    // The damage.
    std::string damaged = original;
    const int wanted = 1 + static_cast<int>(input.Take(1) % 8);
    int damages = 0;
    for (; damages < wanted && !input.AtEnd(); ++damages)
    {
        const std::uint32_t kind = input.Take(1);
        const std::uint32_t place = input.Take(3);
        const std::uint32_t length = input.Take(2);
        const std::uint32_t source = input.Take(3);
        // Inside the check: counted from where it stands from the file's end.
        const std::size_t base =
            (kind & 16u) != 0 && damaged.size() >= checkLength ? damaged.size() - checkLength : 0;
        const auto at = [&damaged, kind, base](std::uint32_t value) {
            const std::size_t offset = value % (damaged.size() - base + 1);
            return (kind & 8u) != 0 ? damaged.size() - offset : base + offset;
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
        case 1:
            damaged.insert(from, input.TakeBytes(length % 64 + 1));
            break;
        case 2:
            damaged.erase(from, std::min<std::size_t>(reach, length % 512 + 1));
            break;
        case 3:
            damaged.replace(from, std::min<std::size_t>(reach, length % 4096 + 1),
                            std::min<std::size_t>(reach, length % 4096 + 1), '\0');
            break;
        case 4: {
            // Over the bytes at from, lengthening the file where it runs past its end.
            const std::size_t sourceAt = source % (damaged.size() + 1);
            const std::string run = damaged.substr(sourceAt, length % 6000 + 1);
            damaged.replace(from, std::min(reach, run.size()), run);
            break;
        }
        case 5: {
            // The file's own check or another's, whole or a part of it.
            const std::string& check = source % 2 == 0 ? original.substr(checkAt) : secondCheck;
            const std::size_t start = length % 3 == 0 ? 0 : (source / 2) % check.size();
            const std::string part = check.substr(start, length % 3 == 0 ? check.size() : length % 64 + 1);
            if ((kind & 32u) != 0)
            {
                damaged.insert(from, part);
            }
            else
            {
                damaged.replace(from, std::min(reach, part.size()), part);
            }
            break;
        }
        case 6: {
            const std::string garble = input.TakeBytes(length % 16 + 1);
            damaged.replace(from, std::min(reach, garble.size()), garble);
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
    const auto kept = static_cast<std::int32_t>(parsed.saveGames.size());
    // Where the check stands after the profiles kept, chained from the header, and how many of its bytes,
    // from its mark's first, stand as the game wrote them before the file's end or the zeros at its end.
    std::size_t chainEnd = 8;
    for (std::int32_t k = 0; k < kept && chainEnd <= damaged.size(); ++k)
    {
        const std::size_t length = CSaveGameList::ProfileLength(damaged, chainEnd);
        chainEnd = length == 0 ? damaged.size() + 1 : chainEnd + length;
    }
    const std::string_view afterChain =
        chainEnd <= damaged.size() ? std::string_view(damaged).substr(chainEnd) : std::string_view();
    const std::size_t checkStanding = ZerosFrom(afterChain);
    const bool checkCut =
        checkStanding > 0 && afterChain.size() <= checkLength &&
        (afterChain.size() < checkLength || checkStanding < afterChain.size()) &&
        afterChain.substr(0, checkStanding) == std::string_view(original).substr(checkAt, checkStanding);
    std::vector<std::string> keptBytes;
    std::size_t keptLength = 0;
    for (std::size_t k = 0; k < parsed.saveGames.size(); ++k)
    {
        keptBytes.push_back(Written(*parsed.saveGames[k]));
        keptLength += keptBytes.back().size();
        const bool wrote = std::find(profiles.begin(), profiles.end(), keptBytes.back()) != profiles.end();
        const CSaveGameList::Proof proof = parsed.proofs[k];
        // The README's limit: the damage took the profile's CRC-32 (the whole check lost, or the check cut
        // or zeroed before it, as the game wrote it up to there) and changed bytes inside it.
        const std::int32_t index = parsed.fileIndices[k];
        const bool crcTaken = proof == CSaveGameList::Proof::NoCheck ||
                              (proof == CSaveGameList::Proof::BeforeTheCut && checkCut &&
                               4 + 4 * static_cast<std::size_t>(index) + 4 > checkStanding);
        if (!wrote && !crcTaken)
        {
            Broken("profile " + std::to_string(index) + " was kept damaged, proved by " +
                   (proof == CSaveGameList::Proof::OwnCheck       ? "its own check"
                    : proof == CSaveGameList::Proof::BeforeTheCut ? "standing before the cut"
                                                                  : "its length alone"));
        }
    }
    // Kept profiles share no byte but junctions of three zeros at the most.
    if (kept > 0 && keptLength > damaged.size() - 8 + 3 * static_cast<std::size_t>(kept - 1))
    {
        Broken(std::to_string(kept) + " profiles of " + std::to_string(keptLength) +
               " bytes kept from a file of " + std::to_string(damaged.size()));
    }
    const auto isKept = [&keptBytes](const std::string& profile) {
        return std::find(keptBytes.begin(), keptBytes.end(), profile) != keptBytes.end();
    };

    // The lost count.
    if (parsed.total >= 0)
    {
        // As many whole profiles as the bytes hold, and one the data ends inside.
        const std::size_t most = damaged.size() / ProfileLayout::ShortestLength() + 1;
        if (parsed.total < kept || static_cast<std::size_t>(parsed.total) > most)
        {
            Broken("the file is said to hold " + std::to_string(parsed.total) + " profiles, " +
                   std::to_string(kept) + " kept, in " + std::to_string(damaged.size()) + " bytes");
        }
        const bool fromDamagedCount =
            damages > 1 &&
            ((damaged.size() >= 8 && WordAt(damaged, 4) == static_cast<std::uint32_t>(parsed.total)) ||
             (damaged.size() >= 8 &&
              WordAt(damaged, damaged.size() - 8) == static_cast<std::uint32_t>(parsed.total)));
        if (parsed.total != count && !fromDamagedCount)
        {
            Broken("the file is said to hold " + std::to_string(parsed.total) + " profiles, not " +
                   std::to_string(count) + " (" + fault.reason + ")");
        }
    }

    // What a cut inside the check leaves: every profile.
    const std::string_view rest = damaged.size() > checkAt ? std::string_view(damaged).substr(checkAt) : "";
    const std::size_t standing = ZerosFrom(rest);
    if (damaged.compare(0, checkAt + 1, original, 0, checkAt + 1) == 0 && rest.size() <= checkLength &&
        (rest.size() < checkLength || standing < rest.size()) &&
        rest.substr(0, standing) == std::string_view(original).substr(checkAt, standing))
    {
        for (int i = 0; i < count; ++i)
        {
            if (!isKept(profiles[static_cast<std::size_t>(i)]))
            {
                Broken("profile " + std::to_string(i) +
                       " stands before a cut inside the check, yet it was lost (" + fault.reason + ")");
            }
        }
    }

    // Every profile whose bytes and CRC-32 stand whole where the reader finds them.
    const auto wholeFromTheEnd = [&](std::size_t offset, std::size_t length) {
        const std::size_t back = original.size() - offset;
        return damaged.size() >= back &&
               damaged.compare(damaged.size() - back, length, original, offset, length) == 0;
    };
    const bool markWhole = wholeFromTheEnd(checkAt, 4);
    const bool byTheEnd = wholeFromTheEnd(original.size() - 8, 4) || markWhole;
    const bool byTheStart = damaged.compare(0, checkAt + 4, original, 0, checkAt + 4) == 0;
    for (int i = 0; i < count; ++i)
    {
        const std::string& profile = profiles[static_cast<std::size_t>(i)];
        const std::size_t entry = checkAt + 4 + 4 * static_cast<std::size_t>(i);
        // Where the mark is damaged, a profile may stand over it and the list's first CRC-32s, up to its own.
        const std::size_t back = original.size() - (markWhole ? checkAt : entry);
        const std::string_view beforeCheck =
            std::string_view(damaged).substr(0, damaged.size() >= back ? damaged.size() - back : 0);
        const bool listedAtTheEnd =
            byTheEnd && wholeFromTheEnd(entry, 4) && beforeCheck.find(profile) != std::string_view::npos;
        const bool listedAtTheStart =
            byTheStart && damaged.size() >= entry + 4 && damaged.compare(entry, 4, original, entry, 4) == 0;
        if ((listedAtTheEnd || listedAtTheStart) && !isKept(profile))
        {
            Broken("profile " + std::to_string(i) +
                   " stands whole and its check lists it, yet it was lost (" + fault.reason + ")");
        }
    }
    return 0;
}
