#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The CRC-32 of the zip and PNG formats (reflected polynomial 0xEDB88320, initial value and final
// complement 0xFFFFFFFF): "123456789" gives 0xCBF43926. Files the program writes carry it to prove that
// their bytes are the ones written.
namespace BaseLib
{

// The CRC-32 of the bytes.
std::uint32_t Crc32(std::string_view bytes);

} // namespace BaseLib
