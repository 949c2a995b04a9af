#pragma once

#include <cstddef>
#include <string_view>

// How long a stored profile is and where the fields lie that its length follows from: its name's length
// and its maps' level counts. Learned once from what CQuarrowSaveGame::Serialize writes, by serialising a
// few profiles into an archive that only counts, so that what Serialize writes decides it alone: a field
// added to a profile moves the counts and lengthens every profile here too, and the most records a level
// count governs is the number Serialize writes for the largest one. Where Serialize breaks what the
// layout takes for granted (the name first, each map's records after its count, records of one size, no
// other field whose length varies: shown on a profile read with every field filled), the first use throws
// std::logic_error in every build.
namespace ProfileLayout
{

// The stored length in bytes of the profile at start, read from its name length and level counts alone
// (the values no record can hold are a reader's business, not its length's); 0 when the name length lies
// outside 0..CQuarrowSaveGame::MaxNameLength, a level count is negative, or the profile would run past the
// end of bytes. Reads six 32-bit fields at the most, however long the profile is.
std::size_t LengthAt(std::string_view bytes, std::size_t start);

// The length of the shortest profile: no name, no level in use.
std::size_t ShortestLength();

} // namespace ProfileLayout
