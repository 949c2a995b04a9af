#pragma once

#include "platform/gfx/DeviceChild.h"
#include "platform/gfx/Records.h"

#include <cstdint>
#include <vector>

namespace Platform::Gfx
{

// A two-dimensional array of pixels: a render target (a back buffer among them), a depth-stencil
// buffer, or a plain surface in memory. Render targets and depth-stencil buffers live in OpenGL and
// hold their top row first, as textures are sampled, except back buffers where the driver allows: they
// hold their bottom row first, as the windows they are shown in do, so that a picture goes into a
// window (or is drawn there in the first place) without turning over. Plain surfaces live in memory in
// the engine's layout and can be locked.
class BaseTexture;

class Surface : public DeviceChild
{
public:
    enum class Kind
    {
        RenderTarget,
        DepthStencil,
        Plain,
    };

    Result GetDesc(SurfaceDesc* desc) const;

    // Locks a plain surface (any pool): rows top first, Pitch bytes apart, pixels in the engine's
    // layout of the format (compressed formats: rows of 4 × 4 blocks, rectangles starting on block
    // bounds). A null rectangle locks the whole surface. Render targets and depth-stencil buffers, a
    // rectangle outside the surface and a second lock answer InvalidCall.
    Result LockRect(LockedRect* locked, const Rect* rect, std::uint32_t flags);
    Result UnlockRect();

    Kind GetKind() const { return kind_; }
    const SurfaceDesc& Desc() const { return desc_; }
    bool IsBackBuffer() const { return backBuffer_; }
    bool RowsBottomFirst() const { return bottomFirst_; }
    // The window a back buffer is shown in; null for other surfaces. A back buffer holds its rows bottom
    // first where the device can draw so.
    WindowHandle ShownIn() const { return shownIn_; }
    void SetShownIn(WindowHandle window, bool rowsBottomFirst)
    {
        shownIn_ = window;
        bottomFirst_ = rowsBottomFirst;
    }
    std::string Describe() const override;
    bool BlocksReset() const override;
    void FreeGlObjects() override;

    // OpenGL storage (render targets and depth-stencil buffers). A multisampled surface draws into
    // its renderbuffer and is resolved into its single-sample texture before being read or shown.
    // A texture's level is that texture's storage at GlLevel of GlTextureTarget (a cube face).
    std::uint32_t GlTexture() const;
    std::uint32_t GlTextureTarget() const;
    std::uint32_t GlLevel() const { return level_; }
    // The texture whose level this is, or null.
    BaseTexture* Container() const { return container_; }
    std::uint32_t GlRenderbuffer() const { return renderbuffer_; }
    std::uint32_t GlSamples() const { return samples_; }
    // Resolves a multisampled render target into its texture unless the texture already holds its
    // picture; nothing for the others.
    void Resolve();

    // Where a render target's picture is (platform/gfx/README.md has every state of the picture and what
    // each operation does in it). A whole-target colour clear puts a multisampled target's
    // picture in the texture alone, and draws that need no samples (no antialiasing, no depth or
    // stencil) go there too: such a draw gives every sample of a pixel one value, which the resolve
    // gives back unchanged, so drawing single-sample is the same picture at a quarter of the work.
    // The first draw that needs the samples copies the texture into them. A back buffer that the
    // device draws where it is shown (Device.h) keeps such a picture in its window's own framebuffer
    // instead of the texture, and the present swaps it without a copy. Single-sample targets hold
    // their picture in the texture or, as back buffers, in the window.
    enum class Holder
    {
        Samples,  // the samples; the texture is stale
        Resolved, // both: the texture is the samples resolved
        Texture,  // the texture; the samples are stale
        Window,   // the window's framebuffer; the texture and the samples are stale
    };
    Holder PictureHolder() const { return holder_; }
    void SetPictureHolder(Holder holder) { holder_ = holder; }
    // While the texture alone holds a whole-target clear and nothing drew since: its colour
    // (0xAARRGGBB), so that the samples can take it by a clear.
    bool HoldsUniformColour(std::uint32_t& colour) const;
    void SetUniformColour(bool uniform, std::uint32_t colour = 0);

    // A whole clear of a depth-stencil surface that no draw has tested or written since: the device
    // carries it out only when one does, so a frame that draws nothing with depth pays nothing for it.
    // Flags are ClearFlag's depth and stencil bits; 0 when nothing waits.
    struct PendingClear
    {
        std::uint32_t flags = 0;
        float z = 1.0f;
        std::uint32_t stencil = 0;
    };
    const PendingClear& WaitingClear() const { return pendingClear_; }
    void SetWaitingClear(const PendingClear& clear) { pendingClear_ = clear; }

    // A back buffer's picture in its window (Holder::Window). The window's framebuffer keeps it only
    // while the device's context stays current on that window: tenure is the device's count of context
    // switches when it went there. presented: the last present swapped it from there, so what the
    // window's framebuffer holds now is what the driver left of it after the swap. refused: the device
    // no longer draws this back buffer in its window (it was read after such a present, or a picture
    // there was lost).
    struct WindowPicture
    {
        std::uint64_t tenure = 0;
        bool presented = false;
        bool refused = false;
    };
    WindowPicture& InWindow() { return inWindow_; }

    // Memory of a plain surface (or of a texture level kept in memory), rows top first without
    // padding.
    std::vector<std::uint8_t>& Memory();

    // Copies a rectangle of bytes in the engine's layout out of or into the surface, whatever its
    // storage. Compressed formats take block coordinates. Depth-stencil surfaces refuse (false).
    bool ReadRect(const Rect& rect, std::vector<std::uint8_t>& bytes);
    bool WriteRect(const Rect& rect, const std::uint8_t* bytes);

    // Makers used by the device; null when the storage cannot be made (traced).
    static Surface* MakeRenderTarget(Device& device, const SurfaceDesc& desc, bool backBuffer);
    static Surface* MakeDepthStencil(Device& device, const SurfaceDesc& desc, bool ownedByDevice);
    static Surface* MakePlain(Device& device, const SurfaceDesc& desc);
    // The shared surface of a texture's level; holds the texture.
    static Surface* MakeTextureLevel(BaseTexture& texture, const SurfaceDesc& desc, std::uint32_t face,
                                     std::uint32_t level);

private:
    Surface(Device& device, Kind kind, const SurfaceDesc& desc, bool ownedByDevice);
    ~Surface() override;

    bool AllocateGl();

    Kind kind_;
    SurfaceDesc desc_;
    bool backBuffer_ = false;
    WindowHandle shownIn_ = nullptr;
    bool bottomFirst_ = false;
    WindowPicture inWindow_;
    bool automatic_ = false; // a swap chain's automatic depth-stencil buffer
    bool locked_ = false;
    std::uint32_t texture_ = 0;
    std::uint32_t renderbuffer_ = 0;
    std::uint32_t samples_ = 0;
    Holder holder_ = Holder::Samples;
    bool uniform_ = false;
    std::uint32_t uniformColour_ = 0;
    PendingClear pendingClear_;
    std::vector<std::uint8_t> memory_;
    BaseTexture* container_ = nullptr;
    std::uint32_t face_ = 0;
    std::uint32_t level_ = 0;
};

// Number of samples that a multisample type and quality ask for: 0 for none; non-maskable with
// quality q gives 2^(q + 1); types 2 to 16 give their own number.
std::uint32_t SamplesOf(std::uint32_t multiSampleType, std::uint32_t quality);

// Reverses the order of count rows of rowBytes bytes each, in place: a picture read from a surface
// that holds its rows bottom first, or written into one.
void TurnRowsOver(std::uint8_t* rows, std::size_t rowBytes, std::size_t count);

} // namespace Platform::Gfx
