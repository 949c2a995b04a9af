#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::GfxKit
{

// Decodes the bytes of a JPEG file with libjpeg into width × height 8-bit RGB pixels, top row first.
// Every error libjpeg reports and every warning it gives of damaged data (a segment running past the
// end, data that ends early, a corrupt entropy stream, ...) refuses the file, and data that ends is
// never made up: the decode ends after one pass over the bytes. An image of another size than the
// checked step read from its header, or of a colour space libjpeg cannot turn into RGB (CMYK), is
// refused too. False with the reason; rgb is then left empty.
bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, std::uint32_t width, std::uint32_t height,
                std::vector<std::uint8_t>& rgb, std::string& error);

} // namespace Platform::GfxKit
