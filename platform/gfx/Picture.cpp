/*
 * Reads surface pixels through the owning device and encodes 0xAARRGGBB pixel arrays as PNG or
 * JPEG bytes, optionally replacing a file with them. Both encoders convert one row at a time into
 * a reusable buffer, taking red, green and blue from bits 16, 8 and 0, and alpha from bits 24 for
 * PNG. Each catches its library's fatal errors by a longjmp back into the encoding function. The
 * Write functions encode fully in memory before touching the file, so an encoding failure never
 * reaches ReplaceFileContents.
 */
#include "platform/gfx/Picture.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Trace.h"
#include "platform/os/FileReplace.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

// libjpeg's header expects the C library's FILE and size_t declared before it.
#include <jpeglib.h>

#include "platform/gfxkit/JpegErrors.h"

namespace Platform::Gfx
{

using GfxKit::JpegErrorJump;
using GfxKit::JumpOnJpegError;

Result ReadSurfacePixels(Surface* surface, std::vector<std::uint32_t>& pixels)
{
    // Only null is checked here; every other rule of the read belongs to the device.
    if (!surface)
    {
        return InvalidCall;
    }
    return surface->OwnerDevice().ReadPixels(surface, pixels);
}

namespace
{

// libpng's output: appended to the string the write structure carries.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    // libpng calls this for each piece of output. The io pointer is the std::string passed to
    // png_set_write_fn, so bytes accumulate in order.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Appending to a string needs no flush, but libpng takes a flush callback along with the write
// function.
void FlushNothing(png_structp) {}

} // namespace

bool EncodePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels,
               bool withAlpha, std::string& bytes)
{
    bytes.clear();
    // Checked before libpng is involved, so bad input never creates a write structure. The product
    // is formed in size_t to avoid 32-bit overflow.
    if (width == 0 || height == 0 || pixels.size() < static_cast<std::size_t>(width) * height)
    {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const std::size_t channels = withAlpha ? 4 : 3;
    // Allocated before setjmp, so a longjmp out of libpng skips no destructor created after the
    // jump point.
    std::vector<png_byte> row(width * channels);
    bool encoded = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0)
    {
        png_set_write_fn(png, &bytes, &AppendPngBytes, &FlushNothing);
        png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
                png_byte* out = &row[x * channels];
                // For example, 0x80FF4020 writes the bytes FF, 40 and 20, and 80 as well when
                // alpha is kept.
                out[0] = static_cast<png_byte>(pixel >> 16);
                out[1] = static_cast<png_byte>(pixel >> 8);
                out[2] = static_cast<png_byte>(pixel);
                if (withAlpha)
                {
                    out[3] = static_cast<png_byte>(pixel >> 24);
                }
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        encoded = true;
    }
    // Passing null for a structure that was never created lets this one call clean up every
    // outcome.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!encoded)
    {
        // A failure partway leaves partial output, which is cleared so that false always comes
        // with empty bytes.
        bytes.clear();
    }
    return encoded;
}

bool WritePng(const std::string& path, std::uint32_t width, std::uint32_t height,
              const std::vector<std::uint32_t>& pixels, bool withAlpha)
{
    // Repeats EncodePng's checks, so invalid arguments return false without a trace.
    if (width == 0 || height == 0 || pixels.size() < static_cast<std::size_t>(width) * height)
    {
        return false;
    }
    std::string bytes;
    if (!EncodePng(width, height, pixels, withAlpha, bytes) || !ReplaceFileContents(path, bytes))
    {
        Trace("cannot write " + path);
        return false;
    }
    return true;
}

namespace
{

// The encoder proper: false when libjpeg reported a fatal error (the compressor is destroyed either way).
bool CompressJpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels,
                  int quality, std::string& bytes)
{
    jpeg_compress_struct info{};
    JpegErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    // Fatal libjpeg errors go through this replaced error_exit and come back at the setjmp on
    // error.jump below, instead of ending the process.
    error.manager.error_exit = &JumpOnJpegError;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    // libjpeg's memory destination grows a buffer of its own with malloc; it is freed here either way.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // On the error path the compressor is destroyed and any buffer libjpeg has grown so far is
    // freed.
    if (setjmp(error.jump) != 0)
    {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates and grows the buffer itself, writing its address and size back through
    // these two pointers.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE forces baseline-compatible quantisation tables, keeping every entry within 8 bits.
    jpeg_set_quality(&info, quality, TRUE);
    // Plain baseline: integer transform, standard tables, no JFIF comment beyond the fixed header.
    info.dct_method = JDCT_ISLOW;
    info.optimize_coding = FALSE;
    jpeg_start_compress(&info, TRUE);
    // next_scanline advances by one for each jpeg_write_scanlines call, so each pass converts
    // exactly the row libjpeg expects next.
    while (info.next_scanline < info.image_height)
    {
        // Held as size_t so that y * width is computed without 32-bit overflow.
        const std::size_t y = info.next_scanline;
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::uint32_t pixel = pixels[y * width + x];
            row[x * 3] = static_cast<JSAMPLE>(pixel >> 16);
            row[x * 3 + 1] = static_cast<JSAMPLE>(pixel >> 8);
            row[x * 3 + 2] = static_cast<JSAMPLE>(pixel);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // size is final only after jpeg_finish_compress, and the bytes are copied out before libjpeg's
    // buffer is freed.
    bytes.assign(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return true;
}

} // namespace

bool EncodeJpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels,
                int quality, std::string& bytes)
{
    bytes.clear();
    // 65500 is libjpeg's largest image dimension. A quality outside 1 to 100 is refused, not
    // clamped.
    if (width == 0 || height == 0 || width > 65500 || height > 65500 || quality < 1 || quality > 100 ||
        pixels.size() < static_cast<std::size_t>(width) * height)
    {
        return false;
    }
    return CompressJpeg(width, height, pixels, quality, bytes);
}

bool WriteJpeg(const std::string& path, std::uint32_t width, std::uint32_t height,
               const std::vector<std::uint32_t>& pixels, int quality)
{
    std::string bytes;
    if (!EncodeJpeg(width, height, pixels, quality, bytes))
    {
        return false;
    }
    // Unlike WritePng, only this file step traces; bad arguments return false silently.
    if (!ReplaceFileContents(path, bytes))
    {
        Trace("cannot write " + path);
        return false;
    }
    return true;
}

Result SaveSurfaceToPng(Surface* surface, const std::string& path)
{
    std::vector<std::uint32_t> pixels;
    const Result read = ReadSurfacePixels(surface, pixels);
    if (Failed(read))
    {
        return read;
    }
    // Reached only after a successful read, so surface is not null here.
    const SurfaceDesc& desc = surface->Desc();
    // HasAlpha picks the PNG channel count, so alpha is kept only for formats that have it.
    return WritePng(path, desc.Width, desc.Height, pixels, HasAlpha(desc.Format)) ? Ok : Fail;
}

} // namespace Platform::Gfx
