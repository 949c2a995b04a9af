#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The check a saved-games file carries after its profiles: the mark "QCHK", one CRC-32 a profile (of the
// profile's stored bytes, in file order), their count, and last the CRC-32 of every byte before it (all
// 32-bit big-endian). The CRC-32s stand at places counted from the file's end, so a damaged mark or count
// hides none of them: either one tells where the list starts.
struct SavedGamesCheck
{
    static constexpr std::string_view Mark{"QCHK", 4};

    enum class Found
    {
        // No check: a file from before saves carried one, or one whose end the damage took.
        None,
        // The count, and the mark where the count puts it.
        Whole,
        // The count is damaged; the mark stands where a count of 0 to maxCount puts it.
        ByMark,
        // The mark is damaged; the count (1 to maxCount) tells where it was.
        ByCount,
    };

    Found found = Found::None;
    // Where the mark stands: where the profiles end. The file's size when no check was found.
    std::size_t markAt = 0;
    std::vector<std::uint32_t> profileChecks;
    // Whether the CRC-32 of the file holds.
    bool holds = false;

    // Appends the check of bytes (the header and the profiles) whose profiles have the CRC-32s given.
    static void Append(std::string& bytes, const std::vector<std::uint32_t>& profileChecks);
    // What bytes may carry at their end, the most trusted first: a whole check; else those found by a mark
    // (up to four, the nearest the end first), then the one found by its count. Each lies after a header of
    // 8 bytes at least. None of them: a single entry with Found::None.
    static std::vector<SavedGamesCheck> Candidates(std::string_view bytes, std::int32_t maxCount);
};
