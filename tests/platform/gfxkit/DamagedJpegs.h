#pragma once

#include <string>
#include <vector>

// JPEG files whose header the checked reading step accepts (a start of frame of 16 × 16 comes first)
// but whose bytes are damaged after it: a segment whose length runs past the end of the file, ending
// right where the segment's data would be skipped (the 39-byte file and its kin made the image
// library's own reader loop for ever), tables cut short or missing, an entropy stream cut off or
// scrambled. Each must be refused at once by both image paths.
namespace DamagedJpegs
{

struct Case
{
    const char* name;
    std::string bytes;
};

inline std::string Frame16()
{
    // Start of image, then a baseline frame of 16 × 16 with one component.
    return std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00", 15);
}

// The cases; valid is a whole, decodable JPEG of 16 × 16 to cut and scramble.
inline std::vector<Case> Cases(const std::string& valid)
{
    // Start of image, a frame of three components, then an APP0 segment of 256 bytes of which the file
    // holds the 14 its reader examines: 39 bytes.
    const std::string app0 =
        std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01",
                    21) +
        std::string("\xFF\xE0\x01\x00JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    std::string scrambled = valid;
    for (std::size_t i = valid.size() / 2; i + 2 < valid.size(); i += 5)
    {
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0xA5);
    }
    return {
        {"app0-past-the-end.jpg", app0},
        {"app1-past-the-end.jpg", Frame16() + std::string("\xFF\xE1\x01\x00", 4)},
        {"comment-past-the-end.jpg", Frame16() + std::string("\xFF\xFE\x01\x00", 4)},
        {"tables-past-the-end.jpg", Frame16() + std::string("\xFF\xDB\x7F\xF0\x00\x01\x02\x03", 8)},
        {"huffman-counts-past-the-end.jpg",
         Frame16() +
             std::string("\xFF\xC4\x00\x14\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                         "\xFF\xFF\xFF\xD9",
                         23)},
        {"scan-without-tables.jpg",
         Frame16() + std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x12\x34\x56\xFF\xD9", 15)},
        {"frame-without-components.jpg",
         std::string("\xFF\xD8\xFF\xC0\x00\x08\x08\x00\x10\x00\x10\x00\xFF\xD9", 14)},
        {"cut-in-the-scan.jpg", valid.substr(0, valid.size() * 2 / 3)},
        {"scrambled-scan.jpg", scrambled},
    };
}

} // namespace DamagedJpegs
