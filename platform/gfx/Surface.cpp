/*
 * Implements Surface, one two-dimensional picture kept in one of three places: plain surfaces in a
 * zeroed byte vector, render targets and depth-stencil buffers in OpenGL textures and
 * renderbuffers, and texture levels in whatever their containing texture uses. Makers build a
 * Surface, and AllocateGl creates its OpenGL storage and resets its picture state. ReadRect,
 * WriteRect and LockRect pick a path by storage: memory copies, texture uploads, or a framebuffer
 * read. Surfaces whose rows are held bottom first are turned over on the way in or out, so callers
 * always see rows top first. Multisampled targets draw into a renderbuffer, and Resolve copies
 * that into the texture.
 */
#include "platform/gfx/Surface.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/GlContext.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Trace.h"

#include <algorithm>

namespace Platform::Gfx
{

// Turns a multisample type and quality into a sample count for OpenGL storage; 0 means
// single-sample. For example, non-maskable with quality 1 gives 2 << 1 = 4 samples.
std::uint32_t SamplesOf(std::uint32_t multiSampleType, std::uint32_t quality)
{
    if (multiSampleType == MultiSample::None)
    {
        return 0;
    }
    if (multiSampleType == MultiSample::NonMaskable)
    {
        return 2u << quality;
    }
    return multiSampleType;
}

void TurnRowsOver(std::uint8_t* rows, std::size_t rowBytes, std::size_t count)
{
    // Swaps row top with row count-1-top, moving inward. With count 5, rows 0↔4 and 1↔3 are
    // swapped, and the loop stops at top 2 because 2 < 2 fails, so the middle row stays put. The
    // count > 1 test keeps count - 1 from wrapping when count is 0.
    for (std::size_t top = 0; count > 1 && top < count - 1 - top; ++top)
    {
        std::swap_ranges(rows + top * rowBytes, rows + (top + 1) * rowBytes,
                         rows + (count - 1 - top) * rowBytes);
    }
}

Surface::Surface(Device& device, Kind kind, const SurfaceDesc& desc, bool ownedByDevice)
    : DeviceChild(device, ownedByDevice), kind_(kind), desc_(desc)
{}

Surface::~Surface()
{
    // OpenGL names can only be deleted with the owning context current, so the context is made
    // current before FreeGlObjects.
    OwnerDevice().MakeCurrent();
    FreeGlObjects();
    if (container_)
    {
        // This balances the Hold taken in MakeTextureLevel, after the texture has been told to
        // stop handing out this surface.
        container_->ForgetSurface(this);
        container_->Drop();
    }
}

Surface* Surface::MakeTextureLevel(BaseTexture& texture, const SurfaceDesc& desc, std::uint32_t face,
                                   std::uint32_t level)
{
    // A level of a render-target texture takes the RenderTarget kind, so ReadRect reads it through
    // a framebuffer rather than from memory.
    const Kind kind = texture.IsRenderTarget() ? Kind::RenderTarget : Kind::Plain;
    auto* surface = new Surface(texture.OwnerDevice(), kind, desc, false);
    surface->container_ = &texture;
    surface->face_ = face;
    surface->level_ = level;
    // The level keeps its texture alive; the destructor drops this reference.
    texture.Hold();
    return surface;
}

std::uint32_t Surface::GlTexture() const
{
    return container_ ? container_->GlTexture() : texture_;
}

std::uint32_t Surface::GlTextureTarget() const
{
    return container_ ? container_->GlFaceTarget(face_) : GL_TEXTURE_2D;
}

std::vector<std::uint8_t>& Surface::Memory()
{
    return container_ ? container_->LevelMemory(face_, level_) : memory_;
}

bool Surface::ReadRect(const Rect& rect, std::vector<std::uint8_t>& bytes)
{
    const std::uint32_t format = desc_.Format;
    const std::size_t pixel = IsCompressed(format) ? BlockBytes(format) : BytesPerPixel(format);
    const auto width = static_cast<std::size_t>(rect.right - rect.left);
    const auto height = static_cast<std::size_t>(rect.bottom - rect.top);
    // The vector is resized before the refusal checks, so it has the rectangle's size even when
    // false is returned. For a 4 × 2 rectangle of 4-byte pixels, that is 32 bytes.
    bytes.resize(width * height * pixel);
    if (kind_ == Kind::DepthStencil || pixel == 0)
    {
        return false;
    }
    if (kind_ == Kind::Plain)
    {
        const std::vector<std::uint8_t>& memory = Memory();
        const std::size_t pitch = RowPitchOf(format, desc_.Width);
        for (std::size_t y = 0; y < height; ++y)
        {
            // Source rows are pitch bytes apart, and output rows are packed at width × pixel. With
            // a rectangle whose left is 2 and top is 1, and 4-byte pixels, row y starts at (1 + y)
            // × pitch + 8.
            const std::size_t from = (static_cast<std::size_t>(rect.top) + y) * pitch + rect.left * pixel;
            std::copy_n(memory.begin() + static_cast<std::ptrdiff_t>(from), width * pixel,
                        bytes.begin() + static_cast<std::ptrdiff_t>(y * width * pixel));
        }
        return true;
    }
    Device& device = OwnerDevice();
    device.BindForReading(*this);
    const GlFormat gl = GlFormatOf(format);
    // A pack alignment of 1 and a row length of 0 make OpenGL write rows tightly packed at width ×
    // pixel bytes, which matches the size of bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    const bool upward = RowsBottomFirst();
    // OpenGL counts rows from the bottom when a surface holds its rows bottom first. For a surface
    // 480 high and a rectangle with top 10 and bottom 20, reading starts at row 460, and the rows
    // are turned over afterwards.
    glReadPixels(rect.left, upward ? static_cast<GLint>(desc_.Height) - rect.bottom : rect.top,
                 static_cast<GLsizei>(width), static_cast<GLsizei>(height), gl.format, gl.type, bytes.data());
    device.EndReading();
    if (upward)
    {
        TurnRowsOver(bytes.data(), width * pixel, height);
    }
    return true;
}

bool Surface::WriteRect(const Rect& rect, const std::uint8_t* bytes)
{
    const std::uint32_t format = desc_.Format;
    const std::size_t pixel = IsCompressed(format) ? BlockBytes(format) : BytesPerPixel(format);
    const auto width = static_cast<std::size_t>(rect.right - rect.left);
    const auto height = static_cast<std::size_t>(rect.bottom - rect.top);
    // Multisampled storage cannot take a texture upload, so such surfaces refuse writes along with
    // depth-stencil surfaces.
    if (kind_ == Kind::DepthStencil || pixel == 0 || samples_ > 0)
    {
        return false;
    }
    if (container_)
    {
        // Texture levels are written through their texture, and the source rows are packed, so the
        // row pitch passed is width × pixel.
        container_->WriteRect(face_, level_, rect, bytes, static_cast<std::uint32_t>(width * pixel));
        return true;
    }
    if (kind_ == Kind::Plain)
    {
        const std::size_t pitch = RowPitchOf(format, desc_.Width);
        for (std::size_t y = 0; y < height; ++y)
        {
            std::copy_n(bytes + y * width * pixel, width * pixel,
                        memory_.begin() +
                            static_cast<std::ptrdiff_t>((rect.top + y) * pitch + rect.left * pixel));
        }
        return true;
    }
    OwnerDevice().MakeCurrent();
    GLint y = rect.top;
    if (RowsBottomFirst())
    {
        // The texture is the picture from now on.
        OwnerDevice().TakePictureFromWindow(*this);
        // A buffer per thread, reused across calls, so that the turned-over copy leaves the
        // caller's bytes unchanged and avoids a new allocation on each write.
        static thread_local std::vector<std::uint8_t> turned;
        turned.assign(bytes, bytes + width * height * pixel);
        TurnRowsOver(turned.data(), width * pixel, height);
        bytes = turned.data();
        y = static_cast<GLint>(desc_.Height) - rect.bottom;
    }
    const GlFormat gl = GlFormatOf(format);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.left, y, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                    gl.format, gl.type, bytes);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture binding was changed behind the device's back, so its cached bindings must be
    // refreshed before the next draw.
    OwnerDevice().TextureBindingsTouched();
    return true;
}

void Surface::FreeGlObjects()
{
    if (texture_)
    {
        glDeleteTextures(1, &texture_);
        OwnerDevice().TextureBindingsTouched();
        // Each name is zeroed after deletion, so a later call deletes nothing twice.
        texture_ = 0;
    }
    if (renderbuffer_)
    {
        glDeleteRenderbuffers(1, &renderbuffer_);
        renderbuffer_ = 0;
    }
}

bool Surface::AllocateGl()
{
    Device& device = OwnerDevice();
    device.MakeCurrent();
    const GlFormat gl = GlFormatOf(desc_.Format);
    // A format with no OpenGL internal format cannot get storage, so the maker returns null.
    if (gl.internalFormat == 0)
    {
        return false;
    }
    samples_ = SamplesOf(desc_.MultiSampleType, desc_.MultiSampleQuality);
    // A fresh multisampled surface holds its picture in its samples, and a single-sample one holds
    // it in its texture. Any uniform colour or waiting clear from earlier storage no longer
    // applies.
    holder_ = samples_ > 0 ? Holder::Samples : Holder::Texture;
    uniform_ = false;
    pendingClear_ = {};
    // Errors left over from earlier calls are drained, so the check at the end reports only errors
    // raised by the storage made here.
    while (glGetError() != GL_NO_ERROR)
    {}
    const auto width = static_cast<GLsizei>(desc_.Width);
    const auto height = static_cast<GLsizei>(desc_.Height);
    // A depth-stencil surface gets only a renderbuffer. A multisampled render target gets a
    // renderbuffer here and also the texture below, into which it is resolved.
    if (kind_ == Kind::DepthStencil || samples_ > 0)
    {
        glGenRenderbuffers(1, &renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        if (samples_ > 0)
        {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples_),
                                             gl.internalFormat, width, height);
        }
        else
        {
            glRenderbufferStorage(GL_RENDERBUFFER, gl.internalFormat, width, height);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    if (kind_ == Kind::RenderTarget)
    {
        // The single-sample picture: the target itself, or where a multisampled one is resolved.
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internalFormat), width, height, 0, gl.format,
                     gl.type, nullptr);
        // With a single level and no mipmap filtering, the texture is complete and can be sampled
        // without mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        OwnerDevice().TextureBindingsTouched();
    }
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
    {
        Trace("cannot make the storage of " + Describe() + ": OpenGL error " + std::to_string(error));
        return false;
    }
    return true;
}

Surface* Surface::MakeRenderTarget(Device& device, const SurfaceDesc& desc, bool backBuffer)
{
    // A back buffer is passed as owned by the device; other render targets belong to their
    // creator.
    auto* surface = new Surface(device, Kind::RenderTarget, desc, backBuffer);
    surface->backBuffer_ = backBuffer;
    if (!surface->AllocateGl())
    {
        // The reference count is dropped instead of calling delete, because the destructor is
        // private and frees any partial OpenGL storage.
        surface->Release();
        return nullptr;
    }
    return surface;
}

Surface* Surface::MakeDepthStencil(Device& device, const SurfaceDesc& desc, bool ownedByDevice)
{
    auto* surface = new Surface(device, Kind::DepthStencil, desc, ownedByDevice);
    surface->automatic_ = ownedByDevice;
    if (!surface->AllocateGl())
    {
        surface->Release();
        return nullptr;
    }
    return surface;
}

Surface* Surface::MakePlain(Device& device, const SurfaceDesc& desc)
{
    auto* surface = new Surface(device, Kind::Plain, desc, false);
    // One row pitch per row from RowCountOf, zero-filled, so a new plain surface reads back as
    // zeros.
    surface->memory_.assign(static_cast<std::size_t>(RowPitchOf(desc.Format, desc.Width)) *
                                RowCountOf(desc.Format, desc.Height),
                            0);
    return surface;
}

void Surface::Resolve()
{
    // Only a multisampled render target whose picture lives only in its samples needs a copy; in
    // every other holder state the texture is already current.
    if (kind_ != Kind::RenderTarget || samples_ == 0 || holder_ != Holder::Samples)
    {
        return;
    }
    Device& device = OwnerDevice();
    device.MakeCurrent();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device.ReadFramebuffer());
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, device.DrawFramebuffer());
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    const auto width = static_cast<GLint>(desc_.Width);
    const auto height = static_cast<GLint>(desc_.Height);
    // The scissor test limits blits, so it is disabled for the whole-surface copy.
    // RenderStatesTouched tells the device that its cached state is now stale.
    glDisable(GL_SCISSOR_TEST);
    device.RenderStatesTouched();
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Both attachments are detached afterwards, so the device's shared framebuffers keep no
    // reference to this surface's storage.
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    holder_ = Holder::Resolved;
    ++device.Counters().resolves;
}

bool Surface::HoldsUniformColour(std::uint32_t& colour) const
{
    // The colour is written whether or not the flag is set, so it only means something when the
    // function returns true.
    colour = uniformColour_;
    return uniform_;
}

void Surface::SetUniformColour(bool uniform, std::uint32_t colour)
{
    uniform_ = uniform;
    uniformColour_ = colour;
}

Result Surface::GetDesc(SurfaceDesc* desc) const
{
    if (!desc)
    {
        return InvalidCall;
    }
    *desc = desc_;
    return Ok;
}

Result Surface::LockRect(LockedRect* locked, const Rect* rect, std::uint32_t flags)
{
    OwnerDevice().AssertThread();
    if (container_)
    {
        // Texture levels are passed to their texture before any argument check here, so the
        // container's own rules apply to them.
        return container_->LockLevelRect(face_, level_, locked, rect, flags);
    }
    if (!locked || kind_ != Kind::Plain || locked_)
    {
        return InvalidCall;
    }
    // Compressed formats lock whole 4 × 4 blocks.
    const bool compressed = IsCompressed(desc_.Format);
    const std::int32_t unit = compressed ? 4 : 1;
    const std::uint32_t bytes = compressed ? BlockBytes(desc_.Format) : BytesPerPixel(desc_.Format);
    Rect area{0, 0, static_cast<std::int32_t>(desc_.Width), static_cast<std::int32_t>(desc_.Height)};
    if (rect)
    {
        // The rectangle must be non-empty and inside the surface, and its top-left corner must lie
        // on a block boundary when the format is compressed.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > area.right || rect->bottom > area.bottom || rect->left % unit != 0 ||
            rect->top % unit != 0)
        {
            return InvalidCall;
        }
        area = *rect;
    }
    const std::size_t pitch = RowPitchOf(desc_.Format, desc_.Width);
    locked->Pitch = static_cast<std::int32_t>(pitch);
    // The offset is counted in blocks for compressed formats. For example, left 8 and top 4 with 4
    // × 4 blocks gives block row 1 and block column 2, which is one pitch plus two block sizes.
    locked->pBits = memory_.data() + static_cast<std::size_t>(area.top / unit) * pitch +
                    static_cast<std::size_t>(area.left / unit) * bytes;
    // Only one lock at a time is allowed; another LockRect answers InvalidCall until UnlockRect
    // clears this flag.
    locked_ = true;
    return Ok;
}

Result Surface::UnlockRect()
{
    if (container_)
    {
        return container_->UnlockRegion(face_, level_);
    }
    if (!locked_)
    {
        return InvalidCall;
    }
    locked_ = false;
    return Ok;
}

std::string Surface::Describe() const
{
    if (container_)
    {
        return "level " + std::to_string(level_) + " of " + container_->Describe();
    }
    std::string kind;
    switch (kind_)
    {
    case Kind::RenderTarget:
        kind = backBuffer_ ? "back buffer" : "render target";
        break;
    case Kind::DepthStencil:
        kind = "depth-stencil surface";
        break;
    case Kind::Plain:
        kind = "plain surface";
        break;
    }
    return kind + " " + std::to_string(desc_.Width) + "x" + std::to_string(desc_.Height) + " format " +
           std::to_string(desc_.Format) + " pool " + std::to_string(desc_.Pool);
}

bool Surface::BlocksReset() const
{
    // A surface that nothing references does not hold up a reset.
    if (RefCount() == 0)
    {
        return false;
    }
    if (container_)
    {
        // A texture level blocks a reset exactly when its texture lives in the default pool.
        return container_->GetPool() == Pool::Default;
    }
    // A swap chain's automatic depth-stencil buffer is replaced by a reset, never waited for.
    return backBuffer_ || (desc_.Pool == Pool::Default && !automatic_);
}

} // namespace Platform::Gfx
