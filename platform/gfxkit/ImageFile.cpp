/*
 * Reads image files into a size and format description and, when asked, into pixel levels. DDS
 * files go to the DDS reader and keep their stored levels. PNG, JPEG and BMP are recognised by
 * their first bytes and TGA only by a .tga ending. Each format's header and declared data size are
 * checked before the image library decodes anything. CheckHeader is the common gate for
 * LoadImageFile, which decodes into one A8R8G8B8 level, and for ReadImageFileForLibrary, which
 * passes the checked bytes on undecoded.
 */
#include "platform/gfxkit/ImageFile.h"

#include "platform/gfx/Constants.h"
#include "platform/gfxkit/DdsFile.h"
#include "platform/gfxkit/ImageLibrary.h"
#include "platform/os/Files.h"

#include <cstring>

namespace Platform::GfxKit
{
namespace
{

// Cap passed to ReadWholeFile; the TooLarge message below states the same 256 MiB.
constexpr std::size_t kLargestFile = 256u * 1024 * 1024;
// ReadImageFileForLibrary compares the error text against this to tell a missing file from an
// unreadable one, so it must stay the exact wording.
constexpr const char* kCannotOpen = "cannot open the file";

// Big-endian: bytes 00 00 01 00 give 256.
std::uint32_t Big32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::uint32_t Big16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}

std::uint32_t Little16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

// Little-endian: bytes 00 01 00 00 give 256.
std::uint32_t Little32(const std::uint8_t* p)
{
    return Little16(p) | Little16(p + 2) << 16;
}

// The whole file; false with the error's text when it cannot be had or is empty.
bool ReadImageBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    // Any outcome besides Read or the two named failures becomes a generic read error.
    switch (ReadWholeFile(path, bytes, kLargestFile))
    {
    case FileRead::Read:
        break;
    case FileRead::CannotOpen:
        error = kCannotOpen;
        return false;
    case FileRead::TooLarge:
        error = "file larger than 256 MiB";
        return false;
    default:
        error = "cannot read the file";
        return false;
    }
    // An empty file is refused here with its own message before any format test.
    if (bytes.empty())
    {
        error = "empty file";
        return false;
    }
    return true;
}

struct Header
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;
};

// Both edges must lie in 1..MaxImageEdge and their product within MaxImageTexels. The product is
// taken in 64 bits, so two large edges cannot wrap.
bool SizeAllowed(const Header& header, std::string& error)
{
    if (header.width < 1 || header.height < 1 || header.width > MaxImageEdge ||
        header.height > MaxImageEdge ||
        static_cast<std::uint64_t>(header.width) * header.height > MaxImageTexels)
    {
        error = "image size " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " out of range";
        return false;
    }
    return true;
}

// Takes the size from IHDR and walks every chunk up to IEND to learn whether image data and a tRNS
// chunk exist. The size limits are left to the caller's SizeAllowed.
bool ReadPngHeader(const std::vector<std::uint8_t>& bytes, Header& header, std::string& error)
{
    // The signature, then chunks of length, type, data and checksum; IHDR comes first.
    const std::size_t size = bytes.size();
    // 33 bytes hold the signature and the whole IHDR chunk: length 13 at offset 8, type at 12,
    // width at 16, height at 20, colour type at 25.
    if (size < 8 + 25 || std::memcmp(&bytes[12], "IHDR", 4) != 0 || Big32(&bytes[8]) != 13)
    {
        error = "PNG header cut short";
        return false;
    }
    header.width = Big32(&bytes[16]);
    header.height = Big32(&bytes[20]);
    const std::uint8_t colourType = bytes[25];
    bool transparency = false;
    bool pixels = false;
    // The walk starts at the first chunk, IHDR, right after the 8-byte signature.
    std::size_t at = 8;
    for (;;)
    {
        // Twelve bytes frame each chunk: length, type and checksum around its data.
        if (at + 12 > size)
        {
            error = "PNG cut short before its end chunk";
            return false;
        }
        // Held in 64 bits so at + 12 + length cannot wrap even for a length near 4 GiB.
        const std::uint64_t length = Big32(&bytes[at]);
        const std::uint8_t* type = &bytes[at + 4];
        if (at + 12 + length > size)
        {
            error = "PNG chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(type, "tRNS", 4) == 0)
        {
            transparency = true;
        }
        else if (std::memcmp(type, "IDAT", 4) == 0)
        {
            pixels = true;
        }
        else if (std::memcmp(type, "IEND", 4) == 0)
        {
            break;
        }
        // Data length plus the 12 framing bytes; the bound check above keeps this inside the file.
        at += 12 + static_cast<std::size_t>(length);
    }
    if (!pixels)
    {
        error = "PNG without image data";
        return false;
    }
    // Colour type 4 is grey with alpha, 6 is RGBA, and 3 is paletted, whose transparency lives in
    // tRNS.
    header.alpha = colourType == 4 || colourType == 6 || (colourType == 3 && transparency);
    return true;
}

// DevIL answers success for some compressed files whose data stops before the last pixel and leaves
// their pixels half-converted, so the packets are walked here first: they must describe every pixel of
// the picture, none past it, within the file's bytes.
constexpr const char* kCompressedEndsEarly = "the compressed data ends early";

// TGA run-length packets: a count byte (high bit set: one pixel repeated, else that many raw pixels),
// count = low seven bits + 1.
bool TgaRunsCoverPicture(const std::vector<std::uint8_t>& bytes, std::size_t at, const Header& header,
                         std::uint32_t pixelBytes, std::string& error)
{
    // Pixel count of the picture; the walk must land exactly on it.
    const std::uint64_t total = static_cast<std::uint64_t>(header.width) * header.height;
    std::uint64_t covered = 0;
    while (covered < total)
    {
        if (at >= bytes.size())
        {
            error = std::string("TGA: ") + kCompressedEndsEarly;
            return false;
        }
        const std::uint8_t packet = bytes[at++];
        const std::uint64_t count = (packet & 0x7Fu) + 1u;
        // A run packet carries one pixel value, a raw packet count values. With 3-byte pixels,
        // 0x83 covers 4 pixels using 3 data bytes and 0x03 covers 4 pixels using 12.
        const std::uint64_t data = (packet & 0x80u) != 0 ? pixelBytes : count * pixelBytes;
        // Rejects an overshooting packet, so the walk ends only with covered equal to total.
        if (covered + count > total)
        {
            error = "TGA: a compressed packet runs past the last pixel";
            return false;
        }
        // Subtracting avoids overflow; at is at most the size here because of the check above.
        if (bytes.size() - at < data)
        {
            error = std::string("TGA: ") + kCompressedEndsEarly;
            return false;
        }
        at += static_cast<std::size_t>(data);
        covered += count;
    }
    return true;
}

// BMP run-length data (RLE8, or RLE4 with two pixels a byte): byte pairs (count, index) repeat a pixel;
// a zero count escapes: 0 ends the row, 1 ends the picture (what is left stays background), 2 moves by
// the two bytes after it, 3 and more are that many raw pixels padded to an even byte count.
bool BmpRunsCoverPicture(const std::vector<std::uint8_t>& bytes, std::uint64_t start, const Header& header,
                         bool fourBits, std::string& error)
{
    const std::uint64_t width = header.width;
    const std::uint64_t height = header.height;
    const std::string endsEarly = std::string("BMP: ") + kCompressedEndsEarly;
    const std::string pastEnd = "BMP: compressed data runs past the last pixel";
    // Start offset from the file header; if it lies past the end there is nothing to walk.
    if (start > bytes.size())
    {
        error = endsEarly;
        return false;
    }
    std::size_t at = static_cast<std::size_t>(start);
    // x counts pixels within the current row and y counts rows from the first stored row.
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    while (y < height)
    {
        if (bytes.size() - at < 2)
        {
            error = endsEarly;
            return false;
        }
        const std::uint32_t count = bytes[at];
        const std::uint32_t value = bytes[at + 1];
        at += 2;
        // Encoded run of count pixels of one value; it must fit in the row. With width 10 and x at
        // 8, a count of 3 reaches 11 and is rejected.
        if (count > 0)
        {
            x += count;
            if (x > width)
            {
                error = pastEnd;
                return false;
            }
            continue;
        }
        // End of row: the rest of the row stays background.
        if (value == 0)
        {
            x = 0;
            ++y;
        }
        else if (value == 1)
        {
            // End of picture: pixels not yet reached stay background, so an early end is accepted.
            return true;
        }
        else if (value == 2)
        {
            // Delta: right by the first byte and down by the second. Landing on column 0 of the
            // row just past the last ends the walk as complete.
            if (bytes.size() - at < 2)
            {
                error = endsEarly;
                return false;
            }
            x += bytes[at];
            y += bytes[at + 1];
            at += 2;
            if (x > width || y > height || (y == height && x > 0))
            {
                error = pastEnd;
                return false;
            }
        }
        else
        {
            // Absolute run of value pixels. RLE4 packs two per byte, rounded up, and the bytes are
            // padded to an even count: value 5 takes 3 bytes padded to 4 in RLE4, and 5 padded to
            // 6 in RLE8.
            const std::size_t dataBytes = fourBits ? (value + 1) / 2 : value;
            const std::size_t padded = dataBytes + (dataBytes & 1u);
            x += value;
            if (x > width)
            {
                error = pastEnd;
                return false;
            }
            if (bytes.size() - at < padded)
            {
                error = endsEarly;
                return false;
            }
            at += padded;
        }
        if (x == width && y + 1 == height)
        {
            // The last row is full: an end-of-row or end-of-picture mark may follow, or nothing.
            return true;
        }
    }
    // Reached after an end of row on the last row, or a delta onto the row past it.
    return true;
}

// Accepts the 12-byte core header and info headers of 40 bytes or more. It then checks size, bit
// depth and compression, and that the declared pixel data lies within the file, walking run-length
// data packet by packet.
bool ReadBmpHeader(const std::vector<std::uint8_t>& bytes, Header& header, std::string& error)
{
    const std::size_t size = bytes.size();
    // 26 bytes cover the core header's fields: pixel offset at 10, header size at 14, sizes at 18
    // and 20, bit count at 24.
    if (size < 26)
    {
        error = "BMP header cut short";
        return false;
    }
    const std::uint32_t infoSize = Little32(&bytes[14]);
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    // The core header has 16-bit unsigned sizes and no compression field, so compression stays 0.
    if (infoSize == 12)
    {
        header.width = Little16(&bytes[18]);
        header.height = Little16(&bytes[20]);
        bits = Little16(&bytes[24]);
    }
    else if (infoSize >= 40 && size >= 14 + 40)
    {
        // Info header: signed 32-bit sizes at 18 and 22, bit count at 28, compression at 30.
        const auto width = static_cast<std::int32_t>(Little32(&bytes[18]));
        const auto height = static_cast<std::int32_t>(Little32(&bytes[22]));
        // A negative height stores the rows top first.
        header.width = width > 0 ? static_cast<std::uint32_t>(width) : 0;
        // INT32_MIN cannot be negated, so it becomes 0, as does any non-positive width, and
        // SizeAllowed then rejects it.
        header.height = height == INT32_MIN ? 0 : static_cast<std::uint32_t>(height < 0 ? -height : height);
        bits = Little16(&bytes[28]);
        compression = Little32(&bytes[30]);
        // The alpha mask follows the red, green and blue masks after the 40-byte header. It is
        // read only when the header is at least 56 bytes and the file holds them.
        const bool alphaMask = infoSize >= 56 && size >= 14 + 56 && Little32(&bytes[14 + 40 + 12]) != 0;
        // Only 32-bit pixels with bitfields and a nonzero alpha mask, or compression 6, count as
        // having alpha.
        header.alpha = bits == 32 && ((compression == 3 && alphaMask) || compression == 6);
    }
    else
    {
        error = "BMP header of an unknown kind";
        return false;
    }
    if (!SizeAllowed(header, error))
    {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    {
        error = "BMP with " + std::to_string(bits) + " bits per pixel";
        return false;
    }
    // Compression 1 is RLE8 and 2 is RLE4; 0 is uncompressed, while 3 and 6 are bitfields.
    const bool runLength = compression == 1 || compression == 2;
    if (!runLength && compression != 0 && compression != 3 && compression != 6)
    {
        error = "BMP compression " + std::to_string(compression) + " not supported";
        return false;
    }
    if (runLength)
    {
        // RLE8 demands 8 bits per pixel and RLE4 demands 4.
        if (bits != (compression == 1 ? 8u : 4u))
        {
            error = "BMP run-length compression " + std::to_string(compression) + " with " +
                    std::to_string(bits) + " bits per pixel";
            return false;
        }
        // Offset 10 holds where the pixel data starts.
        return BmpRunsCoverPicture(bytes, Little32(&bytes[10]), header, compression == 2, error);
    }
    {
        // Rows are padded to four bytes: 3 pixels at 24 bits need 9 bytes and are stored as 12.
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(header.width) * bits + 31) / 32 * 4;
        // Computed in 64 bits, so offset plus rows cannot wrap before the comparison.
        const std::uint64_t needed =
            static_cast<std::uint64_t>(Little32(&bytes[10])) + rowBytes * header.height;
        if (needed > size)
        {
            error = "BMP shorter than the pixels it declares";
            return false;
        }
    }
    return true;
}

bool ReadJpegHeader(const std::vector<std::uint8_t>& bytes, Header& header, std::string& error)
{
    // Segments FF xx with a big-endian length follow the start mark; a start-of-frame segment holds the
    // sizes. Markers without a length (restart marks, fill bytes) are stepped over.
    const std::size_t size = bytes.size();
    // Starts after the FF D8 start mark that CheckHeader matched.
    std::size_t at = 2;
    // Four bytes hold a marker and its length; a shorter tail ends the search with the error
    // below.
    while (at + 4 <= size)
    {
        if (bytes[at] != 0xFF)
        {
            break;
        }
        const std::uint8_t marker = bytes[at + 1];
        // Fill byte: one FF is skipped and the next byte is read as the marker.
        if (marker == 0xFF)
        {
            ++at;
            continue;
        }
        // Marker 01 and restart marks D0 to D7 have no length field, so only the two marker bytes
        // are stepped over.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
        {
            at += 2;
            continue;
        }
        const std::uint32_t length = Big16(&bytes[at + 2]);
        // C0 to CF are start-of-frame markers except C4, C8 and CC, which share the range but are
        // other segments.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
        {
            if (length < 8 || at + 2 + length > size)
            {
                break;
            }
            // A frame segment holds length (2 bytes), precision (1), then height and width, each
            // 16-bit big-endian.
            header.height = Big16(&bytes[at + 5]);
            header.width = Big16(&bytes[at + 7]);
            return SizeAllowed(header, error);
        }
        // End of image or start of scan before any frame header ends the search. A length below 2
        // could not move forward.
        if (marker == 0xD9 || marker == 0xDA || length < 2)
        {
            break;
        }
        at += 2 + length;
    }
    error = "JPEG without a readable frame header";
    return false;
}

// Checks the 18-byte header's image type, size and bit depth. It then walks the run-length
// packets, or checks that the uncompressed pixels fit after the id field and colour map.
bool ReadTgaHeader(const std::vector<std::uint8_t>& bytes, Header& header, std::string& error)
{
    const std::size_t size = bytes.size();
    if (size < 18)
    {
        error = "TGA header cut short";
        return false;
    }
    const std::uint32_t idLength = bytes[0];
    const std::uint32_t mapType = bytes[1];
    const std::uint32_t imageType = bytes[2];
    const std::uint32_t mapLength = Little16(&bytes[5]);
    const std::uint32_t mapBits = bytes[7];
    header.width = Little16(&bytes[12]);
    header.height = Little16(&bytes[14]);
    const std::uint32_t bits = bytes[16];
    // Low four bits of the descriptor byte give the alpha bits per pixel.
    const std::uint32_t alphaBits = bytes[17] & 0x0F;
    // Types 1 to 3 are colour-mapped, true-colour and grey; 9 to 11 are their run-length forms.
    if (imageType != 1 && imageType != 2 && imageType != 3 && imageType != 9 && imageType != 10 &&
        imageType != 11)
    {
        error = "TGA image type " + std::to_string(imageType) + " not supported";
        return false;
    }
    if (!SizeAllowed(header, error))
    {
        return false;
    }
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
    {
        error = "TGA with " + std::to_string(bits) + " bits per pixel";
        return false;
    }
    // A 32-bit colour map also counts as alpha.
    header.alpha = alphaBits > 0 || (mapType == 1 && mapBits == 32);
    // Entry sizes round up to whole bytes: 15-bit entries take 2 bytes, so 256 of them take 512.
    const std::uint64_t mapBytes =
        mapType == 1 ? static_cast<std::uint64_t>(mapLength) * ((mapBits + 7) / 8) : 0;
    // Pixel data follows the header, the id field and the colour map.
    const std::uint64_t start = 18 + idLength + mapBytes;
    const bool runLength = imageType >= 9;
    if (runLength)
    {
        if (start > size)
        {
            error = "TGA shorter than its colour map";
            return false;
        }
        return TgaRunsCoverPicture(bytes, static_cast<std::size_t>(start), header, (bits + 7) / 8, error);
    }
    // Example: 100 × 50 at 24 bits needs 15000 bytes after start.
    const std::uint64_t pixelBytes =
        static_cast<std::uint64_t>(header.width) * header.height * ((bits + 7) / 8);
    if (start + pixelBytes > size)
    {
        error = "TGA shorter than the pixels it declares";
        return false;
    }
    return true;
}

// Compares the last four characters case-insensitively, folding ASCII capitals only.
bool EndsWithTga(const std::string& path)
{
    if (path.size() < 4)
    {
        return false;
    }
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending)
    {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return ending == ".tga";
}

// Chooses the format by signature, or by a .tga ending when no signature matches, and runs that
// format's header reader. Only on success are the bytes and header moved into checked. fileFormat
// is set once a format is chosen, even if its header then fails.
bool CheckHeader(const std::string& path, std::vector<std::uint8_t> bytes, CheckedImageFile& checked,
                 std::uint32_t& fileFormat, std::string& error)
{
    Header header;
    std::uint32_t libraryType = 0;
    bool read = false;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
    {
        fileFormat = ImageFileFormat::Png;
        libraryType = ImageLibraryType::Png;
        // ReadPngHeader leaves the size limits to this call.
        read = ReadPngHeader(bytes, header, error) && SizeAllowed(header, error);
    }
    else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    {
        fileFormat = ImageFileFormat::Jpg;
        libraryType = ImageLibraryType::Jpg;
        read = ReadJpegHeader(bytes, header, error);
    }
    else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
    {
        fileFormat = ImageFileFormat::Bmp;
        libraryType = ImageLibraryType::Bmp;
        read = ReadBmpHeader(bytes, header, error);
    }
    else if (EndsWithTga(path))
    {
        // TGA has no signature, so only the file name identifies it.
        fileFormat = ImageFileFormat::Tga;
        libraryType = ImageLibraryType::Tga;
        read = ReadTgaHeader(bytes, header, error);
    }
    else
    {
        error = "not an image file of a known type";
    }
    if (!read)
    {
        return false;
    }
    checked.bytes = std::move(bytes);
    checked.libraryType = libraryType;
    checked.width = header.width;
    checked.height = header.height;
    checked.alpha = header.alpha;
    return true;
}

} // namespace

// Entries are grouped by face: face f, level l is entry f × levels + l, so with 3 levels face 1
// level 2 is entry 5.
const std::uint8_t* ImageLevels::Level(std::uint32_t face, std::uint32_t level) const
{
    return storage_.data() + offsets_[static_cast<std::size_t>(face) * levels_ + level];
}

std::size_t ImageLevels::LevelSize(std::uint32_t face, std::uint32_t level) const
{
    return sizes_[static_cast<std::size_t>(face) * levels_ + level];
}

// Fills info from the file's header and, when levels is not null, also its pixels. Without levels
// nothing is decoded. On failure info and levels are left untouched.
bool LoadImageFile(const std::string& path, ImageInfo& info, ImageLevels* levels, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadImageBytes(path, bytes, error))
    {
        return false;
    }
    if (LooksLikeDds(bytes.data(), bytes.size()))
    {
        DdsLayout layout;
        if (!ReadDdsLayout(bytes.data(), bytes.size(), layout, error))
        {
            return false;
        }
        if (levels)
        {
            levels->format_ = layout.info.Format;
            levels->faces_ = layout.faces;
            levels->levels_ = layout.info.MipLevels;
            levels->offsets_ = std::move(layout.offsets);
            levels->sizes_ = std::move(layout.sizes);
            // The file's bytes become the level storage, so the DDS offsets point into the file as
            // read.
            levels->storage_ = std::move(bytes);
        }
        info = layout.info;
        return true;
    }

    CheckedImageFile checked;
    std::uint32_t fileFormat = 0;
    if (!CheckHeader(path, std::move(bytes), checked, fileFormat, error))
    {
        return false;
    }
    Header header;
    header.width = checked.width;
    header.height = checked.height;
    header.alpha = checked.alpha;
    // Takes the bytes back out of checked for the decoder.
    bytes = std::move(checked.bytes);
    const std::uint32_t libraryType = checked.libraryType;
    ImageInfo result;
    result.Width = header.width;
    result.Height = header.height;
    result.Depth = 1;
    result.MipLevels = 1;
    // The reported format follows the alpha test, while the decoded level below is always
    // A8R8G8B8.
    result.Format = header.alpha ? Gfx::Format::A8R8G8B8 : Gfx::Format::X8R8G8B8;
    result.ResourceType = Gfx::ResourceType::Texture;
    result.ImageFileFormat = fileFormat;
    if (levels)
    {
        std::vector<std::uint32_t> pixels;
        if (!DecodeWithImageLibrary(libraryType, bytes.data(), bytes.size(), header.width, header.height,
                                    pixels, error))
        {
            return false;
        }
        // Opaque images get alpha forced to 255, so the level draws opaque whatever the decoder
        // left there.
        if (!header.alpha)
        {
            for (std::uint32_t& pixel : pixels)
            {
                pixel |= 0xFF000000u;
            }
        }
        levels->format_ = Gfx::Format::A8R8G8B8;
        levels->faces_ = 1;
        levels->levels_ = 1;
        // Four bytes per pixel, copied as the decoder's 32-bit words.
        levels->storage_.resize(pixels.size() * 4);
        std::memcpy(levels->storage_.data(), pixels.data(), levels->storage_.size());
        levels->offsets_.assign(1, 0);
        levels->sizes_.assign(1, levels->storage_.size());
    }
    info = result;
    return true;
}

bool ReadImageFileForLibrary(const std::string& path, CheckedImageFile& file, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    const bool read = ReadImageBytes(path, bytes, error);
    // found is false only when the file could not be opened, detected by the exact message text; a
    // file that is too large, unreadable or empty still counts as found.
    file.found = read || error != kCannotOpen;
    if (!read)
    {
        return false;
    }
    // DDS files are refused here as an error, while LoadImageFile reads them itself.
    if (LooksLikeDds(bytes.data(), bytes.size()))
    {
        error = "a DDS file, which the image library is not given";
        return false;
    }
    std::uint32_t fileFormat = 0;
    return CheckHeader(path, std::move(bytes), file, fileFormat, error);
}

} // namespace Platform::GfxKit
