#pragma once

#include <cstdint>

namespace Platform::BareGl
{

// Where a twin draws its picture, as the device draws a back buffer that needs depth: a framebuffer of
// its own, its colour and depth `samples` a pixel (0: single-sample), copied into the window after the
// frame (the samples resolved).
class PictureTarget
{
public:
    // depthFormat: the depth surface's OpenGL format, as the device's depth-stencil surface has it.
    PictureTarget(int width, int height, int samples, std::uint32_t depthFormat);
    ~PictureTarget();
    PictureTarget(const PictureTarget&) = delete;
    PictureTarget& operator=(const PictureTarget&) = delete;

    void Bind();
    // The picture into the window's back buffer, which is left bound.
    void IntoWindow();

private:
    int width_ = 0;
    int height_ = 0;
    std::uint32_t framebuffer_ = 0;
    std::uint32_t colour_ = 0;
    std::uint32_t depth_ = 0;
};

} // namespace Platform::BareGl
