/*
 * Tests LostCount, which works out how many profiles a damaged save file held, and so how many
 * were lost, from several kinds of evidence. Each table row builds an Evidence value from three
 * helper lambdas. It names the source ProfilesHeld should pick and the count it should give, with
 * -1 when no source is believed. The loop then checks that Lost matches held minus kept, or -1
 * when nothing is believed. The rows pin the order: the whole check first, then the header's count
 * meeting the end, then every counted profile kept, then the header's count as the end's.
 */
#include "game/savegame/LostCount.h"

#include <gtest/gtest.h>

#include <string>

// Each source of the count a damaged file held, when it is believed and what it says; the bounds every
// source is held to (not below the profiles kept, not above what the bytes hold); and the order they are
// weighed in.
TEST(LostCount, EachSourceIsBelievedOnlyWhereTheDamageCannotHaveMadeIt)
{
    using LostCount::Source;
    // count profiles kept of a file whose bytes could hold ten.
    const auto kept = [](std::int32_t count) {
        // Every case has 10 as the bytes' ceiling, so 10 is accepted and 11 refused.
        LostCount::Evidence evidence;
        evidence.kept = count;
        evidence.mostHeld = 10;
        return evidence;
    };
    // The whole check is believed only if it lists every kept profile and lies between kept and
    // mostHeld. A failed CRC-32 is still believed when two profiles it lists are kept. It is not
    // believed when none are kept.
    const auto whole = [&kept](std::int32_t listed, bool holds, bool listsEveryKept, std::int32_t keptCount) {
        LostCount::Evidence evidence = kept(keptCount);
        evidence.wholeCheck = listed;
        evidence.wholeCheckHolds = holds;
        evidence.wholeCheckListsEveryKept = listsEveryKept;
        return evidence;
    };
    // Takes an already built Evidence by value, so header fields can be stacked on a whole check
    // to test which wins.
    const auto header = [](LostCount::Evidence evidence, std::int32_t count, bool meetsTheEnd, bool foundPast,
                           std::int32_t endCount) {
        evidence.header = count;
        evidence.headerMeetsTheEnd = meetsTheEnd;
        evidence.foundPastHeader = foundPast;
        evidence.endCount = endCount;
        return evidence;
    };
    // held is the expected count, -1 where source is None.
    const struct
    {
        std::string name;
        LostCount::Evidence evidence;
        Source source;
        std::int32_t held;
    } rows[] = {
        {"nothing says it", kept(3), Source::None, -1},
        {"a whole check whose CRC-32 holds, none kept", whole(5, true, true, 0), Source::WholeCheck, 5},
        {"a whole check whose CRC-32 fails, two kept that it lists", whole(5, false, true, 2),
         Source::WholeCheck, 5},
        {"a whole check whose CRC-32 fails and proves no profile", whole(5, false, true, 0), Source::None,
         -1},
        {"... the header's count meeting the end instead",
         header(whole(5, false, true, 0), 4, true, false, -1), Source::HeaderMeetsTheEnd, 4},
        {"a whole check that does not list a profile kept (another file's)", whole(5, true, false, 2),
         Source::None, -1},
        {"a whole check counting fewer than are kept", whole(2, true, true, 3), Source::None, -1},
        {"a whole check counting more than the bytes hold", whole(11, true, true, 3), Source::None, -1},
        {"a whole check counting as many as the bytes hold", whole(10, true, true, 3), Source::WholeCheck,
         10},
        {"the header's count, its profiles meeting the end", header(kept(3), 4, true, false, -1),
         Source::HeaderMeetsTheEnd, 4},
        {"the header's count of 0 meeting the end", header(kept(0), 0, true, false, -1),
         Source::HeaderMeetsTheEnd, 0},
        {"the header's count meeting the end, a profile found past it", header(kept(3), 2, true, true, -1),
         Source::None, -1},
        {"the header's count outside what a file holds", header(kept(3), -1, true, false, -1), Source::None,
         -1},
        {"the header's count with every profile it counts kept", header(kept(3), 3, false, false, -1),
         Source::HeaderAllKept, 3},
        {"the header's count of 0 with none kept", header(kept(0), 0, false, false, -1), Source::None, -1},
        {"the header's count as the count at the end", header(kept(1), 4, false, false, 4),
         Source::HeaderAsTheEnd, 4},
        {"the header's count not as the count at the end", header(kept(1), 4, false, false, 5), Source::None,
         -1},
        {"the header's and the end's count more than the bytes hold", header(kept(1), 12, false, false, 12),
         Source::None, -1},
        {"a whole check before the header", header(whole(6, false, true, 3), 4, true, false, 4),
         Source::WholeCheck, 6},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const LostCount::Count count = LostCount::ProfilesHeld(row.evidence);
        EXPECT_EQ(count.source, row.source);
        EXPECT_EQ(count.held, row.held);
        // With kept 2 and a whole check of 5, Lost is 3. With no source it is -1, not a
        // difference.
        EXPECT_EQ(LostCount::Lost(row.evidence), row.held < 0 ? -1 : row.held - row.evidence.kept);
    }
}
