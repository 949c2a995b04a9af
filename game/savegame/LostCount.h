#pragma once

#include <cstdint>

// How many profiles a damaged saved-games file held, and so how many it lost: one rule over every source
// that may say it (LostCount.cpp holds them in one table, each with when it is believed and what it says).
// A source is believed only where the damage cannot have made it: the first believed whose count is not
// below the profiles kept nor above what the bytes hold gives the count; where none is, it is not known.
namespace LostCount
{

// The sources, in the order they are weighed.
enum class Source
{
    None,
    // The check's count where the check stands whole and proves something: its file CRC-32 holds or it
    // lists a profile kept. It lists every profile kept (one that does not is another file's check).
    WholeCheck,
    // The header's count where the profiles it counts end where the file ends or a check begins.
    HeaderMeetsTheEnd,
    // The header's count where every profile it counts is kept.
    HeaderAllKept,
    // The header's count where the count at the file's end (a check's, whole or not) is the same: two
    // counts at the file's two ends that one damage cannot both make.
    HeaderAsTheEnd,
};

// What a parse found that the sources are weighed by.
struct Evidence
{
    // The profiles kept, and the most the file's bytes could hold, those kept among them.
    std::int32_t kept = 0;
    std::int32_t mostHeld = 0;
    // The count of a check found whole (the mark where the count puts it); -1 for none. Whether the CRC-32
    // of the file holds, and whether every profile kept is one it lists.
    std::int32_t wholeCheck = -1;
    bool wholeCheckHolds = false;
    bool wholeCheckListsEveryKept = false;
    // The header's count; -1 where the header is cut short or the count lies outside what a file holds.
    std::int32_t header = -1;
    // Whether a profile was found past the header's count.
    bool foundPastHeader = false;
    // Whether the profiles the header counts end where the file ends (or inside the last of them, a cut)
    // or where a check begins: its mark, the place its count gives, or zeros to the file's end that start
    // past the header's count.
    bool headerMeetsTheEnd = false;
    // The count the file's last 8 bytes start with (a whole check's too), where it lies in 1..the most a
    // file holds; -1 else.
    std::int32_t endCount = -1;
};

struct Count
{
    // The profiles the file held; -1 where not known.
    std::int32_t held = -1;
    Source source = Source::None;
};

// The profiles the file held, from the first source believed.
Count ProfilesHeld(const Evidence& evidence);

// The profiles the file held that were not kept; -1 where how many it held is not known.
std::int32_t Lost(const Evidence& evidence);

} // namespace LostCount
