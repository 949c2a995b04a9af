#pragma once

#include "game/savegame/QuarrowSaveGame.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class FaultNotes;

// The profiles of a saved-games file without a check (written before saves carried one, or one whose
// check the damage took), read in order from the header on until the first that does not read, past the
// header's count too (the count may be the damage). Nothing but what follows a profile proves its length:
// the next profile read whole, the next one that the data ends inside where the header counts it (a file
// cut short), or the end of the profiles (the file's end, or a check's mark). A profile followed by
// anything else (zeros, leftovers, the middle of a profile whose length was damaged, a run past the
// header's count that the data ends inside) may hold the start of the damage and is not kept. Zero bytes
// read as valid values, so a run of nothing but zero bytes is never taken for a profile.
struct UncheckedProfiles
{
    // The profiles kept, with their indices in the file.
    std::vector<std::unique_ptr<CQuarrowSaveGame>> kept;
    std::vector<std::int32_t> fileIndices;
    // The profiles found: each one read whole, read in part or refused in the header's count, and each
    // one read whole past it.
    std::int32_t found = 0;
    // Whether what was found agrees with the header's count: as many profiles as it counts, and after
    // them the end of the data or a check's mark (or the data ends inside the last of them), or zeros that
    // start past the count (zeros over the count too may have made it); not bytes that may be one more.
    bool countAgrees = false;

    // content: the whole file (a check's mark ends the profiles where it follows one); count: the header's;
    // maxCount: the most a file holds. Faults go to notes.
    static UncheckedProfiles Read(std::string_view content, std::int32_t count, std::int32_t maxCount,
                                  FaultNotes& notes);
};
