#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// Counter arithmetic that stops at the 32-bit limits instead of overflowing: counters raised by play or
// read from files (gold, keys, pylons, stars) add through these.
namespace BaseLib
{

// A wide sum brought back to the 32-bit range.
constexpr std::int32_t SaturateToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// a + b, held to the 32-bit range.
constexpr std::int32_t SaturatingSum(std::int32_t a, std::int32_t b)
{
    return SaturateToInt32(std::int64_t{a} + b);
}

} // namespace BaseLib
