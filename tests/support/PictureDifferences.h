#pragma once
// Compares two pictures of one size pixel by pixel: how the tests hold a bare OpenGL twin's picture
// against the one the game draws, where rounding may move a channel by a step or two.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace TestSupport
{

// The pixels of two pictures that differ by more than 2 in a colour channel, and the largest difference.
inline std::pair<std::size_t, int> PictureDifferences(const std::vector<std::uint32_t>& a,
                                                      const std::vector<std::uint32_t>& b)
{
    std::size_t differing = 0;
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        int most = 0;
        for (int channel = 0; channel < 24; channel += 8)
        {
            most = std::max(most, std::abs(static_cast<int>((a[i] >> channel) & 0xFF) -
                                           static_cast<int>((b[i] >> channel) & 0xFF)));
        }
        differing += most > 2 ? 1 : 0;
        worst = std::max(worst, most);
    }
    return {differing, worst};
}

} // namespace TestSupport
