#include "game/savegame/SavedGamesCheck.h"

#include "foundation/Crc32.h"
#include "game/savegame/ArchiveWords.h"
#include "game/savegame/ProfileLayout.h"

#include <algorithm>

namespace
{

constexpr std::string_view Mark = SavedGamesCheck::Mark;
// The header the profiles follow.
constexpr std::size_t HeaderSize = 8;
// After the list: the count and the file's CRC-32.
constexpr std::size_t TailSize = 8;

// The words from `from` on, up to `to`, at the most `most` of them.
std::vector<std::uint32_t> Words(std::string_view bytes, std::size_t from, std::size_t to, std::size_t most)
{
    std::vector<std::uint32_t> words;
    for (std::size_t at = from; at + 4 <= to && words.size() < most; at += 4)
    {
        words.push_back(BigEndianWordAt(bytes, at));
    }
    return words;
}

// Where the trailing zero bytes of bytes start.
std::size_t ZerosFrom(std::string_view bytes)
{
    const std::size_t last = bytes.find_last_not_of('\0');
    return last == std::string_view::npos ? 0 : last + 1;
}

// Whether the mark, or its first bytes with the file's end or zeros to the end after them, stands at at;
// zerosFrom: where the zeros at the end of bytes start.
bool MarkOrItsStartAt(std::string_view bytes, std::size_t at, std::size_t zerosFrom)
{
    const std::size_t standing = std::min(zerosFrom > at ? zerosFrom - at : 0, Mark.size());
    return standing > 0 && bytes.substr(at, standing) == Mark.substr(0, standing);
}

} // namespace

void SavedGamesCheck::Append(std::string& bytes, const std::vector<std::uint32_t>& profileChecks)
{
    bytes += Mark;
    for (const std::uint32_t check : profileChecks)
    {
        AppendBigEndianWord(bytes, check);
    }
    AppendBigEndianWord(bytes, static_cast<std::uint32_t>(profileChecks.size()));
    AppendBigEndianWord(bytes, BaseLib::Crc32(bytes));
}

SavedGamesCheck SavedGamesCheck::Find(std::string_view bytes, std::int32_t maxCount)
{
    SavedGamesCheck check;
    if (bytes.size() < HeaderSize)
    {
        return check;
    }
    // Where a list of count CRC-32s puts the mark; 0 where no header fits before it.
    const auto markFor = [&bytes](std::size_t count) -> std::size_t {
        const std::size_t fields = Mark.size() + 4 * count + TailSize;
        return bytes.size() >= HeaderSize + fields ? bytes.size() - fields : 0;
    };
    const auto markAt = [&bytes](std::size_t at) { return at != 0 && bytes.substr(at, Mark.size()) == Mark; };
    const std::size_t most = static_cast<std::size_t>(maxCount);
    const std::int32_t count =
        bytes.size() >= HeaderSize + TailSize
            ? static_cast<std::int32_t>(BigEndianWordAt(bytes, bytes.size() - TailSize))
            : -1;
    const auto listAt = [&](Found found, std::size_t at) {
        return Candidate{found, at, Words(bytes, at + Mark.size(), bytes.size() - TailSize, most)};
    };
    const bool whole = count >= 0 && count <= maxCount && markAt(markFor(static_cast<std::size_t>(count)));
    if (whole)
    {
        check.candidates.push_back(listAt(Found::Whole, markFor(static_cast<std::size_t>(count))));
        check.holds =
            BaseLib::Crc32(bytes.substr(0, bytes.size() - 4)) == BigEndianWordAt(bytes, bytes.size() - 4);
    }
    // A mark may stand in the damage too (a copy of the check, another file's written over this one's end,
    // the bytes "QCHK" written in): every one on the places a count gives, the nearest the end first. Their
    // lists end where the count stands, so each lies inside the longest.
    for (std::size_t listed = 0; listed <= most && markFor(listed) != 0; ++listed)
    {
        if (markAt(markFor(listed)) && !(whole && listed == static_cast<std::size_t>(count)))
        {
            check.candidates.push_back(listAt(Found::ByMark, markFor(listed)));
        }
    }
    if (!whole && count > 0 && count <= maxCount && markFor(static_cast<std::size_t>(count)) != 0)
    {
        check.endCount = count;
        check.candidates.push_back(listAt(Found::ByCount, markFor(static_cast<std::size_t>(count))));
    }
    // The profiles chained from the header: to a mark (or where the file ends inside one) they are the
    // check's place before all others, whose CRC-32s run to the file's end where it was cut short. Where
    // they reach no mark, how many reached the last place a count or mark gives is kept.
    const std::size_t zerosFrom = ZerosFrom(bytes);
    std::size_t at = HeaderSize;
    for (std::int32_t chained = 0; chained <= maxCount && at < bytes.size(); ++chained)
    {
        const auto candidate = std::find_if(check.candidates.begin(), check.candidates.end(),
                                            [at](const Candidate& c) { return c.markAt == at; });
        // A whole check where they end stays the one; a whole one elsewhere (another file's written over
        // this one's end) stands first, with this one after it.
        const bool wholeHere = candidate != check.candidates.end() && candidate->found == Found::Whole;
        const bool mark = MarkOrItsStartAt(bytes, at, zerosFrom);
        if (mark)
        {
            check.chainMarkAt = at;
        }
        if (!wholeHere && mark)
        {
            if (candidate != check.candidates.end())
            {
                check.candidates.erase(candidate);
            }
            const auto listed = static_cast<std::size_t>(chained);
            const bool wholeFirst =
                !check.candidates.empty() && check.candidates.front().found == Found::Whole;
            check.candidates.insert(
                check.candidates.begin() + (wholeFirst ? 1 : 0),
                Candidate{Found::ByChain, at, Words(bytes, at + Mark.size(), bytes.size(), listed)});
            check.chained = chained;
            break;
        }
        if (candidate != check.candidates.end())
        {
            check.chained = chained;
        }
        const std::size_t length = ProfileLayout::LengthAt(bytes, at);
        if (length == 0)
        {
            break;
        }
        at += length;
    }
    return check;
}

bool SavedGamesCheck::CutShortOf(std::string_view bytes, std::size_t markAt,
                                 const std::vector<std::uint32_t>& profileChecks)
{
    std::string whole(bytes.substr(0, markAt));
    Append(whole, profileChecks);
    const std::string_view expected = std::string_view(whole).substr(markAt);
    const std::string_view rest = bytes.substr(markAt);
    const std::size_t standing = ZerosFrom(rest);
    return standing > 0 && rest.size() <= expected.size() &&
           (rest.size() < expected.size() || standing < rest.size()) &&
           rest.substr(0, standing) == expected.substr(0, standing);
}

std::size_t SavedGamesCheck::EntriesLeft(std::string_view bytes, std::size_t markAt, std::size_t count)
{
    const std::size_t standing = ZerosFrom(bytes.substr(markAt));
    return standing < Mark.size() ? 0 : std::min(count, (standing - Mark.size()) / 4);
}
