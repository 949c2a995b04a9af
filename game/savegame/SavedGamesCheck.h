#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The check a saved-games file carries after its profiles: the mark "QCHK", one CRC-32 a profile (of the
// profile's stored bytes, in file order), their count, and last the CRC-32 of every byte before it (all
// 32-bit big-endian). What damage left of it is found at every place it may stand, so that one search for
// profiles weighs every CRC-32 that is left at once.
struct SavedGamesCheck
{
    static constexpr std::string_view Mark{"QCHK", 4};

    enum class Found
    {
        // The count, and the mark where the count puts it.
        Whole,
        // The check the profiles chained from the header (as many as it counts) end at, cut short or its
        // end zeroed from inside it: from its mark's first byte, every byte left is the one it would have.
        // Its CRC-32s are those the cut left whole.
        Cut,
        // The mark, or its first bytes where the file ends inside it (or zeros follow them to the end),
        // where the profiles chained from the header end: the CRC-32s after it up to the file's end, one
        // a profile chained.
        ByChain,
        // A mark where a count of 0 to the most a file holds puts it, the count damaged.
        ByMark,
        // The mark is damaged; the count (1 to the most) tells where it was.
        ByCount,
    };

    // One place a check may stand, and the CRC-32s it lists there, one a profile in file order.
    struct Candidate
    {
        Found found = Found::Whole;
        // Where the mark stands: where the profiles end.
        std::size_t markAt = 0;
        std::vector<std::uint32_t> entries;
        // A whole check only: whether the CRC-32 of the file holds.
        bool holds = false;

        // Where the candidate stands among the others, as one value, the lowest weighed first: by kind (a
        // whole check whose file CRC-32 holds; the cut check the profiles chain to; a whole check that
        // fails; the mark the profiles chain to; a mark a count puts; the count's place), then the nearest
        // the file's end first.
        std::uint64_t Order() const;
    };

    // In the order of Candidate::Order; empty where the bytes show no check.
    std::vector<Candidate> candidates;
    // How many profiles chain from the header (each starting where the one before ends, by the length it
    // reads) to a mark, or where they reach none, to the last place a candidate gives; -1 where they
    // reach no such place.
    std::int32_t chained = -1;
    // The count the file's last 8 bytes start with (a whole check's too) where it lies in 1..the most a file
    // holds and the bytes before it could hold its list; -1 else.
    std::int32_t endCount = -1;

    // Appends the check of bytes (the header and the profiles) whose profiles have the CRC-32s given.
    static void Append(std::string& bytes, const std::vector<std::uint32_t>& profileChecks);
    // What bytes carry of a check, after a header of 8 bytes at least.
    static SavedGamesCheck Find(std::string_view bytes, std::int32_t maxCount);
};
