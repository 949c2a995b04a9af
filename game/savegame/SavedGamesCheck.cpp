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

// Whether what follows markAt is the check of the profiles with the CRC-32s given (the bytes before markAt
// are the header and those profiles), cut short or with its end zeroed from inside it: its first byte
// stands, and every byte up to where the zeros at the end start is the one it would have.
bool CutShortOf(std::string_view bytes, std::size_t markAt, const std::vector<std::uint32_t>& profileChecks)
{
    std::string whole(bytes.substr(0, markAt));
    SavedGamesCheck::Append(whole, profileChecks);
    const std::string_view expected = std::string_view(whole).substr(markAt);
    const std::string_view rest = bytes.substr(markAt);
    const std::size_t standing = ZerosFrom(rest);
    return standing > 0 && rest.size() <= expected.size() &&
           (rest.size() < expected.size() || standing < rest.size()) &&
           rest.substr(0, standing) == expected.substr(0, standing);
}

} // namespace

std::uint64_t SavedGamesCheck::Candidate::Order() const
{
    std::uint64_t kind = 0;
    switch (found)
    {
    case Found::Whole:
        kind = holds ? 0 : 2;
        break;
    case Found::Cut:
        kind = 1;
        break;
    case Found::ByChain:
        kind = 3;
        break;
    case Found::ByMark:
        kind = 4;
        break;
    case Found::ByCount:
        kind = 5;
        break;
    }
    constexpr std::uint64_t Places = std::uint64_t{1} << 48;
    return kind * Places + (Places - 1 - std::min<std::uint64_t>(markAt, Places - 1));
}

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
        check.candidates.back().holds =
            BaseLib::Crc32(bytes.substr(0, bytes.size() - 4)) == BigEndianWordAt(bytes, bytes.size() - 4);
    }
    // A mark may stand in the damage too (a copy of the check, another file's written over this one's end,
    // the bytes "QCHK" written in): every one on the places a count gives. Their lists end where the count
    // stands, so each lies inside the longest.
    for (std::size_t listed = 0; listed <= most && markFor(listed) != 0; ++listed)
    {
        if (markAt(markFor(listed)) && !(whole && listed == static_cast<std::size_t>(count)))
        {
            check.candidates.push_back(listAt(Found::ByMark, markFor(listed)));
        }
    }
    if (count > 0 && count <= maxCount && markFor(static_cast<std::size_t>(count)) != 0)
    {
        check.endCount = count;
        if (!whole)
        {
            check.candidates.push_back(listAt(Found::ByCount, markFor(static_cast<std::size_t>(count))));
        }
    }
    // The profiles chained from the header: how many reach the last place a candidate gives, or a mark (or
    // where the file ends inside one), which ends them.
    const std::size_t zerosFrom = ZerosFrom(bytes);
    std::vector<std::size_t> chain;
    std::size_t chainMarkAt = 0;
    for (std::size_t at = HeaderSize; chain.size() <= most && at < bytes.size();)
    {
        const bool mark = MarkOrItsStartAt(bytes, at, zerosFrom);
        if (mark || std::any_of(check.candidates.begin(), check.candidates.end(),
                                [at](const Candidate& c) { return c.markAt == at; }))
        {
            check.chained = static_cast<std::int32_t>(chain.size());
        }
        const std::size_t length = mark ? 0 : ProfileLayout::LengthAt(bytes, at);
        if (length == 0)
        {
            chainMarkAt = mark ? at : 0;
            break;
        }
        chain.push_back(at);
        at += length;
    }
    // Where they reach a mark, that is a check's place, whose CRC-32s run to the file's end where it was
    // cut short; a whole check there stays the one. Where they are as many as the header counts and what
    // follows the mark is their check cut short, it is the cut check.
    if (chainMarkAt != 0)
    {
        const auto here = std::find_if(check.candidates.begin(), check.candidates.end(),
                                       [chainMarkAt](const Candidate& c) { return c.markAt == chainMarkAt; });
        if (here == check.candidates.end() || here->found != Found::Whole)
        {
            if (here != check.candidates.end())
            {
                check.candidates.erase(here);
            }
            check.candidates.push_back({Found::ByChain, chainMarkAt,
                                        Words(bytes, chainMarkAt + Mark.size(), bytes.size(), chain.size())});
        }
        if (check.chained == static_cast<std::int32_t>(BigEndianWordAt(bytes, 4)))
        {
            std::vector<std::uint32_t> crcs;
            for (std::size_t i = 0; i < chain.size(); ++i)
            {
                const std::size_t end = i + 1 < chain.size() ? chain[i + 1] : chainMarkAt;
                crcs.push_back(BaseLib::Crc32(bytes.substr(chain[i], end - chain[i])));
            }
            if (CutShortOf(bytes, chainMarkAt, crcs))
            {
                const std::size_t left = ZerosFrom(bytes.substr(chainMarkAt));
                const std::size_t entries =
                    left < Mark.size() ? 0 : std::min(chain.size(), (left - Mark.size()) / 4);
                check.candidates.push_back({Found::Cut, chainMarkAt,
                                            Words(bytes, chainMarkAt + Mark.size(), bytes.size(), entries)});
            }
        }
    }
    std::stable_sort(check.candidates.begin(), check.candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.Order() < b.Order(); });
    return check;
}
