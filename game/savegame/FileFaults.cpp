/*
 * Turns a FileFault into readable words. A search of a fixed table finds the fault's template,
 * then each {0}, {1} or {2} in it is replaced by the matching value.
 */
#include "game/savegame/FileFaults.h"

#include <array>

namespace
{

// Pairs a fault with its template. A placeholder is exactly three characters: a brace, one digit
// from 0 to 2, and a closing brace.
struct FaultWords
{
    FileFault fault;
    const char* words;
};

// Each fault has one entry. A fault absent from the table reads as "an unknown fault". Because the
// search does not stop at a match, the entry order does not matter.
constexpr FaultWords Table[] = {
    {FileFault::HeaderCut, "the data ends inside the header"},
    {FileFault::CountOutside, "a profile count of {0}, outside 0..{1}"},
    {FileFault::CountDisagrees, "the file counts {0} profiles, its check {1}"},
    {FileFault::CheckMarkDamaged,
     "the mark of the check after the profiles is damaged; its CRC-32s are read where its count puts them"},
    {FileFault::CheckCountDamaged,
     "the count of the check after the profiles is damaged; its CRC-32s are read where its mark puts them"},
    {FileFault::CheckCut, "the check after the last profile is cut short or damaged"},
    {FileFault::FileCheckFails, "the check of the file fails outside its profiles"},
    {FileFault::BytesFollow, "{0} bytes follow the last profile"},
    {FileFault::OneByteFollows, "1 byte follows the last profile"},
    {FileFault::DataEndsInside, "the data ends inside profile {0}"},
    {FileFault::NameLengthOutside, "profile {0} has a name length of {1}, outside 0..{2}"},
    {FileFault::HoldsValue, "profile {0} holds {1}"},
    {FileFault::NothingButZeros, "profile {0} is nothing but zero bytes"},
    {FileFault::ReadsShorter, "profile {0} does not read as long as it is stored"},
    {FileFault::LengthUnreadable, "the length of profile {0} cannot be read"},
    {FileFault::CheckFails, "the check of profile {0} fails"},
    {FileFault::CopyStandsInPlace, "a copy of profile {0} stands where profile {1} should"},
    {FileFault::OtherStandsInPlace, "profile {0} stands where profile {1} should"},
    {FileFault::OutOfPlace,
     "the run at byte {0} carries the CRC-32 of profile {1} out of its place; the one in its place is kept"},
    {FileFault::SharesBytes, "the run at byte {0} carries the CRC-32 of profile {1} but shares bytes with "
                             "profile {2}, which is kept"},
    {FileFault::NotFound, "profile {0} cannot be found"},
    {FileFault::TooLarge, "the file is larger than {0} MiB"},
};

} // namespace

std::string DescribeFileFault(FileFault fault, std::string_view value0, std::string_view value1,
                              std::string_view value2)
{
    const char* words = "an unknown fault";
    for (const FaultWords& entry : Table)
    {
        if (entry.fault == fault)
        {
            words = entry.words;
        }
    }
    const std::array<std::string_view, 3> values = {value0, value1, value2};
    std::string text;
    // Scans the template once. The && chain stops at the first mismatch, including the terminator,
    // so the three-character test never reads past the string's end.
    for (const char* at = words; *at != '\0'; ++at)
    {
        if (at[0] == '{' && at[1] >= '0' && at[1] <= '2' && at[2] == '}')
        {
            // The digit indexes values directly, so "profile {0} holds {1}" with "3" and "x" gives
            // "profile 3 holds x". An omitted value is empty and leaves nothing. The += 2 and the
            // loop's ++ step over the whole placeholder.
            text += values[static_cast<std::size_t>(at[1] - '0')];
            at += 2;
            continue;
        }
        text += *at;
    }
    return text;
}
