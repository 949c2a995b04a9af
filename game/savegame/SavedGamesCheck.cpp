#include "game/savegame/SavedGamesCheck.h"

#include "foundation/Crc32.h"
#include "game/savegame/ArchiveWords.h"

namespace
{

constexpr std::string_view Mark = SavedGamesCheck::Mark;
// The header the profiles follow.
constexpr std::size_t HeaderSize = 8;
// After the list: the count and the file's CRC-32.
constexpr std::size_t TailSize = 8;
// The most marks at places a count of 0 to maxCount gives that are tried where the count is damaged.
constexpr std::size_t MarksTried = 4;

// The check whose mark stands at markAt, as far as the bytes show it.
SavedGamesCheck Read(std::string_view bytes, SavedGamesCheck::Found found, std::size_t markAt)
{
    SavedGamesCheck check;
    check.found = found;
    check.markAt = markAt;
    for (std::size_t at = markAt + Mark.size(); at < bytes.size() - TailSize; at += 4)
    {
        check.profileChecks.push_back(BigEndianWordAt(bytes, at));
    }
    check.holds =
        BaseLib::Crc32(bytes.substr(0, bytes.size() - 4)) == BigEndianWordAt(bytes, bytes.size() - 4);
    return check;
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

std::vector<SavedGamesCheck> SavedGamesCheck::Candidates(std::string_view bytes, std::int32_t maxCount)
{
    std::vector<SavedGamesCheck> candidates;
    // Where a list of count CRC-32s puts the mark; 0 where no header fits before it.
    const auto markFor = [&bytes](std::size_t count) -> std::size_t {
        const std::size_t fields = Mark.size() + 4 * count + TailSize;
        return bytes.size() >= HeaderSize + fields ? bytes.size() - fields : 0;
    };
    const auto markAt = [&bytes](std::size_t at) { return at != 0 && bytes.substr(at, Mark.size()) == Mark; };
    const std::int32_t count =
        bytes.size() >= TailSize ? static_cast<std::int32_t>(BigEndianWordAt(bytes, bytes.size() - TailSize))
                                 : -1;
    const bool countValid = count >= 0 && count <= maxCount;
    if (countValid && markAt(markFor(static_cast<std::size_t>(count))))
    {
        return {Read(bytes, Found::Whole, markFor(static_cast<std::size_t>(count)))};
    }
    // A mark may stand in the damage too (a copy of the check, the bytes "QCHK" written in): a few of them,
    // the nearest the end first.
    for (std::size_t listed = 0; listed <= static_cast<std::size_t>(maxCount) && markFor(listed) != 0 &&
                                 candidates.size() < MarksTried;
         ++listed)
    {
        if (markAt(markFor(listed)))
        {
            candidates.push_back(Read(bytes, Found::ByMark, markFor(listed)));
        }
    }
    if (countValid && count > 0 && markFor(static_cast<std::size_t>(count)) != 0)
    {
        candidates.push_back(Read(bytes, Found::ByCount, markFor(static_cast<std::size_t>(count))));
    }
    if (candidates.empty())
    {
        SavedGamesCheck none;
        none.markAt = bytes.size();
        candidates.push_back(none);
    }
    return candidates;
}
