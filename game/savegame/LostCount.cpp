#include "game/savegame/LostCount.h"

namespace
{

using LostCount::Evidence;
using LostCount::Source;

struct Row
{
    Source source;
    bool (*believed)(const Evidence&);
    std::int32_t (*says)(const Evidence&);
};

std::int32_t WholeCheck(const Evidence& evidence)
{
    return evidence.wholeCheck;
}

std::int32_t Header(const Evidence& evidence)
{
    return evidence.header;
}

// Each source, when it is believed and what it says, in the order they are weighed. A header's count is a
// source only where no profile was found past it.
constexpr Row Table[] = {
    // A check of zeros or of marks written in (its CRC-32 failing) that proves no profile says nothing.
    {Source::WholeCheck,
     [](const Evidence& e) {
         return e.wholeCheck >= 0 && (e.wholeCheckHolds || e.kept > 0) && e.wholeCheckListsEveryKept;
     },
     WholeCheck},
    // Profiles that end where nothing follows or a check starts are as many as the header counts.
    {Source::HeaderMeetsTheEnd,
     [](const Evidence& e) { return e.header >= 0 && !e.foundPastHeader && e.headerMeetsTheEnd; }, Header},
    {Source::HeaderAllKept,
     [](const Evidence& e) { return e.header > 0 && !e.foundPastHeader && e.header == e.kept; }, Header},
    // Two counts at the file's two ends that agree.
    {Source::HeaderAsTheEnd,
     [](const Evidence& e) { return e.header > 0 && !e.foundPastHeader && e.header == e.endCount; }, Header},
};

} // namespace

LostCount::Count LostCount::ProfilesHeld(const Evidence& evidence)
{
    for (const Row& row : Table)
    {
        const std::int32_t held = row.says(evidence);
        if (row.believed(evidence) && held >= evidence.kept && held <= evidence.mostHeld)
        {
            return {held, row.source};
        }
    }
    return {};
}

std::int32_t LostCount::Lost(const Evidence& evidence)
{
    const Count count = ProfilesHeld(evidence);
    return count.held >= 0 ? count.held - evidence.kept : -1;
}
