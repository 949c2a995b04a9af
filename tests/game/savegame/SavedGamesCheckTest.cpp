#include "game/savegame/SavedGamesCheck.h"

#include "game/savegame/SaveGameList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using Found = SavedGamesCheck::Found;

std::string KindName(Found found, bool holds)
{
    switch (found)
    {
    case Found::Whole:
        return holds ? "whole" : "whole, failing";
    case Found::Cut:
        return "cut";
    case Found::ByChain:
        return "chain";
    case Found::ByMark:
        return "mark";
    case Found::ByCount:
        return "count";
    }
    return "?";
}

std::vector<std::string> Kinds(const std::vector<SavedGamesCheck::Candidate>& candidates)
{
    std::vector<std::string> kinds;
    for (const SavedGamesCheck::Candidate& candidate : candidates)
    {
        kinds.push_back(KindName(candidate.found, candidate.holds) + " at " +
                        std::to_string(candidate.markAt));
    }
    return kinds;
}

} // namespace

// The candidates are weighed by one value: the kind first (a whole check whose CRC-32 holds, the cut check
// the profiles chain to, a whole check that fails, the chain's mark, a mark a count puts, the count's
// place), then the nearest the file's end first.
TEST(SavedGamesCheck, TheCandidatesAreWeighedByKindThenNearestTheEnd)
{
    const std::vector<SavedGamesCheck::Candidate> given = {
        {Found::ByCount, 900, {}, false}, {Found::ByMark, 300, {}, false},  {Found::ByMark, 700, {}, false},
        {Found::ByChain, 500, {}, false}, {Found::Whole, 100, {}, false},   {Found::Cut, 500, {}, false},
        {Found::Whole, 50, {}, true},     {Found::ByMark, 1000, {}, false},
    };
    std::vector<SavedGamesCheck::Candidate> ordered = given;
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.Order() < b.Order(); });
    EXPECT_EQ(Kinds(ordered),
              (std::vector<std::string>{"whole at 50", "cut at 500", "whole, failing at 100", "chain at 500",
                                        "mark at 1000", "mark at 700", "mark at 300", "count at 900"}));
}

// What Find makes of files the game wrote, damaged where the check stands: each place the check may stand,
// in the order it is weighed.
TEST(SavedGamesCheck, FindGivesEveryPlaceTheCheckMayStandInItsOrder)
{
    CSaveGameList list;
    for (int i = 0; i < 3; ++i)
    {
        list.Get(list.Add())->SetName("Player " + std::to_string(i));
    }
    const std::string good = list.WriteToBytes();
    const std::size_t markAt = good.size() - 4 - 3 * 4 - 8;
    ASSERT_EQ(good.substr(markAt, 4), "QCHK");
    const std::string at = " at " + std::to_string(markAt);
    const auto changed = [&good](std::size_t offset, char to) {
        std::string bytes = good;
        bytes[offset] = to;
        return bytes;
    };
    // Another check's mark where a count of 1 puts it, over CRC-32 1.
    const std::string secondMark = good.substr(0, good.size() - 16) + "QCHK" + good.substr(good.size() - 12);
    const struct
    {
        std::string name;
        std::string bytes;
        std::vector<std::string> kinds;
        std::int32_t chained;
    } rows[] = {
        {"as written", good, {"whole" + at}, 3},
        {"its CRC-32 changed", changed(good.size() - 1, 'x'), {"whole, failing" + at}, 3},
        {"a mark's byte changed", changed(markAt + 1, 'x'), {"count" + at}, 3},
        {"its count changed to 9",
         changed(good.size() - 5, '\x09'),
         {"chain" + at, "count at " + std::to_string(good.size() - 4 - 9 * 4 - 8)},
         3},
        {"cut 6 bytes after the mark", good.substr(0, markAt + 6), {"cut" + at, "chain" + at}, 3},
        {"cut inside the mark", good.substr(0, markAt + 2), {"cut" + at, "chain" + at}, 3},
        {"the header's count changed, cut 6 bytes after the mark",
         changed(7, '\x02').substr(0, markAt + 6),
         {"chain" + at},
         3},
        {"another mark over CRC-32 1",
         secondMark,
         {"whole, failing" + at, "mark at " + std::to_string(good.size() - 16)},
         3},
        {"no check", good.substr(0, markAt), {}, -1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const SavedGamesCheck check = SavedGamesCheck::Find(row.bytes, CSaveGameList::MaxCount);
        EXPECT_EQ(Kinds(check.candidates), row.kinds);
        EXPECT_EQ(check.chained, row.chained);
    }
}
