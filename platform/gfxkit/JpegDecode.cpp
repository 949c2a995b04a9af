#include "platform/gfxkit/JpegDecode.h"

#include <cstdio>
// libjpeg's header expects the C library's FILE and size_t declared before it.
#include <jpeglib.h>

#include "platform/gfxkit/JpegErrors.h"

namespace Platform::GfxKit
{

namespace
{

// A warning (level -1) is libjpeg finding the data damaged: it goes on with made-up data, so the file is
// refused as for an error. Trace messages (levels 0 and up) are dropped.
void RefuseOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
    {
        JumpOnJpegError(info);
    }
}

// The decode with its jump target; nothing in it has a destructor, so the jump skips none. The rows go
// into rgb, which the caller sized.
bool DecodeRows(jpeg_decompress_struct& info, JpegErrorJump& errors, const std::uint8_t* bytes,
                std::size_t size, std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t>& rgb,
                const char*& refusal)
{
    if (setjmp(errors.jump) != 0)
    {
        refusal = errors.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width != width || info.image_height != height)
    {
        refusal = "the image is of another size than its header declares";
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width != width || info.output_height != height || info.output_components != 3)
    {
        refusal = "the decoder gives another size or layout than the header declares";
        return false;
    }
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = rgb.data() + static_cast<std::size_t>(info.output_scanline) * width * 3;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
        {
            refusal = "the data ends before the last row";
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, std::uint32_t width, std::uint32_t height,
                std::vector<std::uint8_t>& rgb, std::string& error)
{
    rgb.clear();
    if (size > 0xFFFFFFFFu)
    {
        error = "JPEG too large";
        return false;
    }
    jpeg_decompress_struct info{};
    JpegErrorJump errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JumpOnJpegError;
    errors.manager.emit_message = &RefuseOnWarning;
    const char* refusal = nullptr;
    const bool decoded = DecodeRows(info, errors, bytes, size, width, height, rgb, refusal);
    jpeg_destroy_decompress(&info);
    if (!decoded)
    {
        rgb.clear();
        error = std::string("damaged JPEG: ") + (refusal != nullptr ? refusal : "unknown error");
    }
    return decoded;
}

} // namespace Platform::GfxKit
