#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// What a parse of the saved-games file finds wrong. Their words stand in one table (FileFaults.cpp), with
// {0}, {1} and {2} for the values each names.
enum class FileFault
{
    // The data ends inside the header.
    HeaderCut,
    // {0}: the count; {1}: the most a file holds.
    CountOutside,
    // {0}: the header's count; {1}: the check's.
    CountDisagrees,
    CheckMarkDamaged,
    CheckCountDamaged,
    CheckCut,
    FileCheckFails,
    // {0}: how many bytes (more than one).
    BytesFollow,
    OneByteFollows,
    // {0}: the profile's index, here and below.
    DataEndsInside,
    // {1}: the name length; {2}: the longest a name may be.
    NameLengthOutside,
    // {1}: what it holds (DescribeReadFault).
    HoldsValue,
    NothingButZeros,
    ReadsShorter,
    LengthUnreadable,
    CheckFails,
    // {0}: the profile copied; {1}: the one whose place it takes.
    CopyStandsInPlace,
    // {0}: the profile that stands there; {1}: the one whose place it is.
    OtherStandsInPlace,
    // {0}: where the run starts; {1}: the profile whose CRC-32 it carries.
    OutOfPlace,
    // {0}, {1} as above; {2}: the profile kept whose bytes it shares.
    SharesBytes,
    NotFound,
    // {0}: the largest file read, in MiB.
    TooLarge,
};

// The words of a fault with its values put in.
std::string DescribeFileFault(FileFault fault, std::string_view value0 = {}, std::string_view value1 = {},
                              std::string_view value2 = {});

// The faults a parse meets, of which only the first is told: where it lies and its words.
class FaultNotes
{
public:
    // Notes the fault unless one was noted before; the values are numbers or text.
    template <typename... Values> void Note(std::size_t offset, FileFault fault, const Values&... values)
    {
        if (m_any)
        {
            return;
        }
        m_any = true;
        m_offset = offset;
        m_reason = DescribeFileFault(fault, Text(values)...);
    }
    // "N bytes follow the last profile", in the singular for one.
    void NoteBytesFollow(std::size_t offset, std::size_t bytes)
    {
        bytes == 1 ? Note(offset, FileFault::OneByteFollows) : Note(offset, FileFault::BytesFollow, bytes);
    }

    bool Any() const { return m_any; }
    std::size_t Offset() const { return m_offset; }
    const std::string& Reason() const { return m_reason; }

private:
    template <typename Value> static std::string Text(const Value& value)
    {
        if constexpr (std::is_arithmetic_v<Value>)
        {
            return std::to_string(value);
        }
        else
        {
            return std::string(value);
        }
    }

    bool m_any = false;
    std::size_t m_offset = 0;
    std::string m_reason;
};
