/*
 * Implements the shared texture machinery and the thin 2D, cube and volume front ends over it.
 * Locks hand out pointers into the per-level memory copy. Unlocks and WriteRect push the changed
 * box to OpenGL through Upload. If a draw of this frame sampled the current storage, Upload first
 * switches to another storage through RenewStorage and records the box as stale in every other
 * storage, so each storage can catch up when it becomes current again. PrepareForDraw stamps the
 * current storage with the frame number and lazily makes mipmaps. Make builds the object and then
 * calls Allocate through Allocated; until Allocate succeeds, texture_ is 0 and Upload does
 * nothing.
 */
#include "platform/gfx/Texture.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/GlContext.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Trace.h"

#include <algorithm>
#include <cstring>

namespace Platform::Gfx
{
namespace
{

// Size of a level: the base size shifted right once per level, floored at 1. For example, width
// 100 at level 3 gives 12, and at level 7 gives 0, which becomes 1.
std::uint32_t Halve(std::uint32_t size, std::uint32_t level)
{
    return std::max(1u, size >> level);
}

// Unpacking state for a box of a tightly packed level of that size.
void SetUnpackBox(const Box& box, std::uint32_t width, std::uint32_t height)
{
    // Alignment 1 matches the tightly packed level memory. Row length and image height give OpenGL
    // the stride of the whole level. The skips then start reading at the box's corner, so the
    // caller can pass the start of the level's memory rather than the start of the box.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(width));
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(height));
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, static_cast<GLint>(box.Left));
    glPixelStorei(GL_UNPACK_SKIP_ROWS, static_cast<GLint>(box.Top));
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, static_cast<GLint>(box.Front));
}

// Returns the stride and skip state to OpenGL's defaults so later uploads whose data begins at the
// image's first pixel are not offset or misread. Unpack alignment is left as set.
void ClearUnpackBox()
{
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
}

const char* KindName(std::uint32_t type)
{
    switch (type)
    {
    case ResourceType::CubeTexture:
        return "cube texture";
    case ResourceType::VolumeTexture:
        return "volume texture";
    default:
        return "texture";
    }
}

} // namespace

// Counts halvings of the largest dimension until it reaches 1, plus one for the base level. For
// 256 × 64 × 1, 256 halves eight times, giving 9 levels. Zero sizes are lifted to 1 by the max, so
// they give 1 level.
std::uint32_t FullChainLength(std::uint32_t width, std::uint32_t height, std::uint32_t depth)
{
    std::uint32_t largest = std::max({width, height, depth, 1u});
    std::uint32_t levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

BaseTexture::BaseTexture(Device& device, std::uint32_t type, std::uint32_t width, std::uint32_t height,
                         std::uint32_t depth, std::uint32_t levels, std::uint32_t usage, std::uint32_t format,
                         std::uint32_t pool, std::uint32_t faces)
    : Resource(device, type, usage, pool), width_(width), height_(height), depth_(depth), format_(format),
      faces_(faces)
{
    const std::uint32_t full = FullChainLength(width, height, depth);
    // Zero levels or automatic mipmaps mean the full chain; any other request is capped at it. For
    // example, 64 × 32 with 10 requested gives min(10, 7) = 7.
    levels_ = (levels == 0 || (usage & Usage::AutoGenMipMap)) ? full : std::min(levels, full);
    // Every per-level table is indexed as face * levels_ + level, so a cube texture with 7 levels
    // has 42 entries.
    const std::size_t count = static_cast<std::size_t>(faces_) * levels_;
    memory_.resize(count);
    locked_.assign(count, false);
    lockedBox_.resize(count);
    lockedFlags_.assign(count, 0);
    surfaces_.assign(count, nullptr);
    // Render targets keep no memory copy, so their entries stay empty and MakeStorage passes null
    // data for them. Other levels start zero-filled.
    if (!IsRenderTarget())
    {
        for (std::uint32_t face = 0; face < faces_; ++face)
        {
            for (std::uint32_t level = 0; level < levels_; ++level)
            {
                memory_[face * levels_ + level].assign(LevelBytes(level), 0);
            }
        }
    }
}

BaseTexture::~BaseTexture()
{
    // The OpenGL deletions below need the device's context current.
    OwnerDevice().MakeCurrent();
    FreeGlObjects();
}

void BaseTexture::FreeGlObjects()
{
    // Deletes every storage, not only the current one. It then resets current_ so the storage list
    // and index stay consistent.
    if (texture_)
    {
        for (const Storage& storage : storages_)
        {
            glDeleteTextures(1, &storage.name);
        }
        storages_.clear();
        current_ = 0;
        OwnerDevice().TextureBindingsTouched();
        texture_ = 0;
    }
}

bool BaseTexture::IsRenderTarget() const
{
    return (GetUsage() & Usage::RenderTarget) != 0;
}

std::uint32_t BaseTexture::GetLevelCount() const
{
    // OpenGL still holds the full chain in levels_, but callers see only level 0. As a result,
    // locks, surfaces and descriptions reject the generated levels.
    return (GetUsage() & Usage::AutoGenMipMap) ? 1 : levels_;
}

std::uint32_t BaseTexture::LevelWidth(std::uint32_t level) const
{
    return Halve(width_, level);
}

std::uint32_t BaseTexture::LevelHeight(std::uint32_t level) const
{
    return Halve(height_, level);
}

std::uint32_t BaseTexture::LevelDepth(std::uint32_t level) const
{
    return Halve(depth_, level);
}

std::size_t BaseTexture::LevelBytes(std::uint32_t level) const
{
    // Row pitch times row count times depth, with both counts taken from the format helpers. Depth
    // is 1 for 2D and cube textures, so only volumes multiply by slices.
    return static_cast<std::size_t>(RowPitchOf(format_, LevelWidth(level))) *
           RowCountOf(format_, LevelHeight(level)) * LevelDepth(level);
}

std::uint32_t BaseTexture::GlFaceTarget(std::uint32_t face) const
{
    // The cube face enums are consecutive from positive X, so faces 0 to 5 map to +X, -X, +Y, -Y,
    // +Z, -Z.
    return target_ == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target_;
}

std::vector<std::uint8_t>& BaseTexture::LevelMemory(std::uint32_t face, std::uint32_t level)
{
    // No bounds check: face and level must already be valid.
    return memory_[face * levels_ + level];
}

bool BaseTexture::Allocate()
{
    OwnerDevice().MakeCurrent();
    // An internal format of 0 marks a format OpenGL cannot hold; the texture then fails before any
    // storage exists.
    if (GlFormatOf(format_).internalFormat == 0)
    {
        return false;
    }
    if (GlFormatOf(format_).compressed && !epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc"))
    {
        // The locked data stays compressed; OpenGL receives it decoded.
        decodeBlocks_ = true;
    }
    // The target must be set before MakeStorage, which binds and fills it.
    target_ = GetType() == ResourceType::CubeTexture     ? GL_TEXTURE_CUBE_MAP
              : GetType() == ResourceType::VolumeTexture ? GL_TEXTURE_3D
                                                         : GL_TEXTURE_2D;
    texture_ = MakeStorage();
    if (!texture_)
    {
        return false;
    }
    // The first storage starts current with an empty stale box for every face and level.
    storages_.push_back({texture_, 0, false, std::vector<Box>(memory_.size())});
    current_ = 0;
    return true;
}

std::uint32_t BaseTexture::MakeStorage()
{
    // With blocks decoded, the OpenGL storage uses the 32-bit format while memory keeps the
    // compressed blocks.
    const GlFormat gl = GlFormatOf(decodeBlocks_ ? Format::A8R8G8B8 : format_);
    // Drains errors left by earlier calls so the single check after the uploads reports only this
    // storage's failures.
    while (glGetError() != GL_NO_ERROR)
    {}
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(target_, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ClearUnpackBox();
    for (std::uint32_t face = 0; face < faces_; ++face)
    {
        for (std::uint32_t level = 0; level < levels_; ++level)
        {
            const auto width = static_cast<GLsizei>(LevelWidth(level));
            const auto height = static_cast<GLsizei>(LevelHeight(level));
            // An empty memory entry (a render target) gives null, which allocates the level
            // without contents.
            const std::uint8_t* data =
                memory_[face * levels_ + level].empty() ? nullptr : memory_[face * levels_ + level].data();
            const auto glLevel = static_cast<GLint>(level);
            if (decodeBlocks_)
            {
                // Decodes the whole level to 32-bit pixels; for a render target this receives null
                // data and size 0.
                const std::vector<std::uint32_t> pixels =
                    DecodeBlocks(format_, LevelWidth(level), LevelHeight(level), data,
                                 memory_[face * levels_ + level].size());
                glTexImage2D(GlFaceTarget(face), glLevel, static_cast<GLint>(gl.internalFormat), width,
                             height, 0, gl.format, gl.type, pixels.data());
            }
            else if (gl.compressed)
            {
                glCompressedTexImage2D(GlFaceTarget(face), glLevel, gl.internalFormat, width, height, 0,
                                       static_cast<GLsizei>(LevelBytes(level)), data);
            }
            else if (target_ == GL_TEXTURE_3D)
            {
                glTexImage3D(target_, glLevel, static_cast<GLint>(gl.internalFormat), width, height,
                             static_cast<GLsizei>(LevelDepth(level)), 0, gl.format, gl.type, data);
            }
            else
            {
                glTexImage2D(GlFaceTarget(face), glLevel, static_cast<GLint>(gl.internalFormat), width,
                             height, 0, gl.format, gl.type, data);
            }
        }
    }
    glTexParameteri(target_, GL_TEXTURE_BASE_LEVEL, 0);
    // Limits sampling to the levels actually held. A chain shorter than the full one, such as 3 of
    // 7, is then still complete for OpenGL.
    glTexParameteri(target_, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1));
    glTexParameteriv(target_, GL_TEXTURE_SWIZZLE_RGBA, gl.swizzle);
    glBindTexture(target_, 0);
    OwnerDevice().TextureBindingsTouched();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
    {
        Trace("cannot make the storage of " + Describe() + ": OpenGL error " + std::to_string(error));
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

// Takes the first storage that is neither current nor drawn this frame. For example, at frame 5
// with storage 0 current and drawn in frame 5, and storage 1 last drawn in frame 4, storage 1 is
// caught up and made current. Catching up rewrites each stale box from memory, which always holds
// the newest contents.
bool BaseTexture::RenewStorage()
{
    const std::uint64_t frame = OwnerDevice().FrameNumber();
    const bool autoMipmaps = (GetUsage() & Usage::AutoGenMipMap) != 0;
    for (std::size_t i = 0; i < storages_.size(); ++i)
    {
        Storage& storage = storages_[i];
        if (i == current_ || storage.drawnInFrame == frame)
        {
            continue;
        }
        glBindTexture(target_, storage.name);
        for (std::uint32_t face = 0; face < faces_; ++face)
        {
            for (std::uint32_t level = 0; level < levels_; ++level)
            {
                Box& stale = storage.stale[face * levels_ + level];
                if (stale.Right > stale.Left)
                {
                    WriteBox(face, level, stale);
                    stale = {};
                    // A level-0 change left for this storage means its own mipmaps must be made
                    // again before mipmap sampling.
                    storage.mipmapsStale = storage.mipmapsStale || (level == 0 && autoMipmaps);
                }
            }
        }
        glBindTexture(target_, 0);
        current_ = i;
        texture_ = storage.name;
        return true;
    }
    // At the cap, Upload counts the update as in use and writes into the storage the frame's draw
    // samples.
    if (storages_.size() >= kMaxStorages)
    {
        return false;
    }
    const std::uint32_t made = MakeStorage();
    if (!made)
    {
        return false;
    }
    // A new storage is filled entirely from memory, so its stale boxes start empty. Its mipmaps
    // are marked stale for automatic mipmaps because its lower levels come from memory rather than
    // from a generation.
    storages_.push_back({made, 0, autoMipmaps, std::vector<Box>(memory_.size())});
    current_ = storages_.size() - 1;
    texture_ = made;
    return true;
}

// The storage must already be bound to target_; WriteBox neither binds nor reports the binding.
void BaseTexture::WriteBox(std::uint32_t face, std::uint32_t level, const Box& box)
{
    const GlFormat gl = GlFormatOf(format_);
    const std::vector<std::uint8_t>& memory = memory_[face * levels_ + level];
    const auto glLevel = static_cast<GLint>(level);
    // The decoded path ignores the box and re-decodes and re-sends the whole level.
    if (decodeBlocks_)
    {
        const std::vector<std::uint32_t> pixels =
            DecodeBlocks(format_, LevelWidth(level), LevelHeight(level), memory.data(), memory.size());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        ClearUnpackBox();
        glTexSubImage2D(GlFaceTarget(face), glLevel, 0, 0, static_cast<GLsizei>(LevelWidth(level)),
                        static_cast<GLsizei>(LevelHeight(level)), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        pixels.data());
    }
    else if (gl.compressed)
    {
        // Compressed levels go up whole: their blocks cannot be unpacked by rectangle.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        ClearUnpackBox();
        glCompressedTexSubImage2D(GlFaceTarget(face), glLevel, 0, 0, static_cast<GLsizei>(LevelWidth(level)),
                                  static_cast<GLsizei>(LevelHeight(level)), gl.internalFormat,
                                  static_cast<GLsizei>(memory.size()), memory.data());
    }
    else
    {
        // The unpack skips select the box inside the full level, so the data pointer is the
        // level's first byte rather than the box's.
        SetUnpackBox(box, LevelWidth(level), LevelHeight(level));
        const auto width = static_cast<GLsizei>(box.Right - box.Left);
        const auto height = static_cast<GLsizei>(box.Bottom - box.Top);
        // Only volumes use the box's front and back; 2D and cube faces write one slice.
        if (target_ == GL_TEXTURE_3D)
        {
            glTexSubImage3D(target_, glLevel, static_cast<GLint>(box.Left), static_cast<GLint>(box.Top),
                            static_cast<GLint>(box.Front), width, height,
                            static_cast<GLsizei>(box.Back - box.Front), gl.format, gl.type, memory.data());
        }
        else
        {
            glTexSubImage2D(GlFaceTarget(face), glLevel, static_cast<GLint>(box.Left),
                            static_cast<GLint>(box.Top), width, height, gl.format, gl.type, memory.data());
        }
        ClearUnpackBox();
    }
}

void BaseTexture::Upload(std::uint32_t face, std::uint32_t level, const Box& box)
{
    // Returns before Allocate has made a storage, and for render targets, which have no memory to
    // send.
    if (!texture_ || IsRenderTarget())
    {
        return;
    }
    Device& device = OwnerDevice();
    device.MakeCurrent();
    // The current storage is sampled by a draw of this frame. The renewal counter records a
    // switch, or the in-use counter records that the write goes into the drawn storage anyway.
    if (storages_[current_].drawnInFrame == device.FrameNumber())
    {
        ++(RenewStorage() ? device.Counters().storageRenewals : device.Counters().updatesInUse);
    }
    // The other storages take this box when they are current again.
    const std::size_t index = face * levels_ + level;
    // This runs after any switch, so the storage just left also receives the box. It will take the
    // box when RenewStorage makes it current again.
    for (std::size_t i = 0; i < storages_.size(); ++i)
    {
        Box& stale = storages_[i].stale[index];
        if (i == current_)
        {
            continue;
        }
        // A box with Right > Left is already pending, so the two are merged into their bounding
        // box. For example, {0,0,16,16,0,1} and {8,8,32,24,0,1} give {0,0,32,24,0,1}.
        if (stale.Right > stale.Left)
        {
            stale = {std::min(stale.Left, box.Left),   std::min(stale.Top, box.Top),
                     std::max(stale.Right, box.Right), std::max(stale.Bottom, box.Bottom),
                     std::min(stale.Front, box.Front), std::max(stale.Back, box.Back)};
        }
        else
        {
            stale = box;
        }
    }
    glBindTexture(target_, texture_);
    WriteBox(face, level, box);
    glBindTexture(target_, 0);
    device.TextureBindingsTouched();
    // Only the current storage is flagged here; the others are flagged when they catch up the
    // level-0 box in RenewStorage.
    if (level == 0 && (GetUsage() & Usage::AutoGenMipMap))
    {
        storages_[current_].mipmapsStale = true;
    }
}

void BaseTexture::UploadLevel(std::uint32_t face, std::uint32_t level)
{
    Upload(face, level, {0, 0, LevelWidth(level), LevelHeight(level), 0, LevelDepth(level)});
}

void BaseTexture::PrepareForDraw(bool mipmapFilter)
{
    // Nothing to do before Allocate has made a storage.
    if (storages_.empty())
    {
        return;
    }
    Storage& storage = storages_[current_];
    // Marks the storage as drawn in this frame, so any update until the frame number changes goes
    // to another storage.
    storage.drawnInFrame = OwnerDevice().FrameNumber();
    // Stale mipmaps stay stale through draws without a mipmap filter and are made only at the
    // first draw that filters with them.
    if (mipmapFilter && storage.mipmapsStale)
    {
        storage.mipmapsStale = false;
        GenerateMipmaps();
        ++OwnerDevice().Counters().mipmapGenerations;
    }
}

void BaseTexture::GenerateMipmaps()
{
    // Skipped without a texture, with a single level, or for compressed formats.
    if (!texture_ || levels_ < 2 || IsCompressed(format_))
    {
        return;
    }
    OwnerDevice().MakeCurrent();
    glBindTexture(target_, texture_);
    glGenerateMipmap(target_);
    glBindTexture(target_, 0);
    OwnerDevice().TextureBindingsTouched();
}

void BaseTexture::PreLoad()
{
    // Re-sends every face and level of the chain once, then clears the flag so later calls do
    // nothing.
    if (pendingUpload_)
    {
        pendingUpload_ = false;
        for (std::uint32_t face = 0; face < faces_; ++face)
        {
            for (std::uint32_t level = 0; level < levels_; ++level)
            {
                Upload(face, level, {0, 0, LevelWidth(level), LevelHeight(level), 0, LevelDepth(level)});
            }
        }
    }
}

Result BaseTexture::LockRegion(std::uint32_t face, std::uint32_t level, const Box* box, std::uint32_t flags,
                               LockedBox* locked)
{
    OwnerDevice().AssertThread();
    if (!locked || face >= faces_ || level >= GetLevelCount() || IsRenderTarget())
    {
        return InvalidCall;
    }
    // Default-pool textures can be locked only with the dynamic usage.
    if (GetPool() == Pool::Default && !(GetUsage() & Usage::Dynamic))
    {
        return InvalidCall;
    }
    const std::size_t index = face * levels_ + level;
    // One lock per face and level at a time; a second lock before unlocking fails.
    if (locked_[index])
    {
        return InvalidCall;
    }
    Box area{0, 0, LevelWidth(level), LevelHeight(level), 0, LevelDepth(level)};
    if (box)
    {
        if (box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back ||
            box->Right > area.Right || box->Bottom > area.Bottom || box->Back > area.Back)
        {
            return InvalidCall;
        }
        // Compressed boxes must start on a 4 × 4 block corner, because the pointer below addresses
        // whole blocks.
        if (IsCompressed(format_) && (box->Left % 4 != 0 || box->Top % 4 != 0))
        {
            return InvalidCall;
        }
        area = *box;
    }
    const std::uint32_t rowPitch = RowPitchOf(format_, LevelWidth(level));
    const std::uint32_t slicePitch = rowPitch * RowCountOf(format_, LevelHeight(level));
    const std::uint32_t pixelBytes = IsCompressed(format_) ? BlockBytes(format_) : BytesPerPixel(format_);
    // The unit turns pixel coordinates into block coordinates for compressed formats. For example,
    // Left 8 and Top 4 give block column 2 and block row 1, so pBits = start + 1 × rowPitch + 2 ×
    // BlockBytes.
    const std::uint32_t unit = IsCompressed(format_) ? 4 : 1;
    locked->RowPitch = static_cast<std::int32_t>(rowPitch);
    locked->SlicePitch = static_cast<std::int32_t>(slicePitch);
    // For an uncompressed 4-byte format with row pitch 256, a box at Left 3, Top 2, Front 0 gives
    // an offset of 2 × 256 + 3 × 4 = 524 bytes.
    locked->pBits = memory_[index].data() + static_cast<std::size_t>(area.Front) * slicePitch +
                    static_cast<std::size_t>(area.Top / unit) * rowPitch +
                    static_cast<std::size_t>(area.Left / unit) * pixelBytes;
    locked_[index] = true;
    // The box and flags are kept so the unlock knows what to send, and whether to send anything at
    // all.
    lockedBox_[index] = area;
    lockedFlags_[index] = flags;
    return Ok;
}

Result BaseTexture::UnlockRegion(std::uint32_t face, std::uint32_t level)
{
    OwnerDevice().AssertThread();
    if (face >= faces_ || level >= levels_ || !locked_[face * levels_ + level])
    {
        return InvalidCall;
    }
    const std::size_t index = face * levels_ + level;
    locked_[index] = false;
    // Read-only locks send nothing; any other unlock uploads only the locked box.
    if (!(lockedFlags_[index] & LockFlag::ReadOnly))
    {
        Upload(face, level, lockedBox_[index]);
    }
    return Ok;
}

void BaseTexture::WriteRect(std::uint32_t face, std::uint32_t level, const Rect& rect,
                            const std::uint8_t* data, std::uint32_t pitch)
{
    const std::uint32_t pixelBytes = IsCompressed(format_) ? BlockBytes(format_) : BytesPerPixel(format_);
    const auto width = static_cast<std::size_t>(rect.right - rect.left);
    const auto height = static_cast<std::size_t>(rect.bottom - rect.top);
    // Render targets have no memory copy, so the bytes go straight into the current storage. The
    // row length in pixels is pitch / pixelBytes, which assumes a pitch that is a multiple of the
    // pixel size.
    if (IsRenderTarget())
    {
        OwnerDevice().MakeCurrent();
        const GlFormat gl = GlFormatOf(format_);
        glBindTexture(target_, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        ClearUnpackBox();
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / pixelBytes));
        glTexSubImage2D(GlFaceTarget(face), static_cast<GLint>(level), rect.left, rect.top,
                        static_cast<GLsizei>(width), static_cast<GLsizei>(height), gl.format, gl.type, data);
        ClearUnpackBox();
        glBindTexture(target_, 0);
        OwnerDevice().TextureBindingsTouched();
        return;
    }
    std::vector<std::uint8_t>& memory = memory_[face * levels_ + level];
    const std::size_t levelPitch = RowPitchOf(format_, LevelWidth(level));
    for (std::size_t y = 0; y < height; ++y)
    {
        // Row y of the source lands at (top + y) × levelPitch + left × pixelBytes. For compressed
        // formats these rows and columns are block rows and block columns.
        std::memcpy(memory.data() + (rect.top + y) * levelPitch + rect.left * pixelBytes, data + y * pitch,
                    width * pixelBytes);
    }
    const std::uint32_t unit = IsCompressed(format_) ? 4 : 1;
    // Block coordinates become pixel coordinates, clamped to the level. For example, blocks 0 to 3
    // of a 10 × 10 level give pixels 0 to 12, clamped to 10.
    Upload(face, level,
           {static_cast<std::uint32_t>(rect.left) * unit, static_cast<std::uint32_t>(rect.top) * unit,
            std::min(LevelWidth(level), static_cast<std::uint32_t>(rect.right) * unit),
            std::min(LevelHeight(level), static_cast<std::uint32_t>(rect.bottom) * unit), 0, 1});
}

std::vector<std::uint8_t> BaseTexture::ReadLevel(std::uint32_t face, std::uint32_t level)
{
    if (!IsRenderTarget())
    {
        // Returns a copy of the memory, so later locks do not change the result.
        return memory_[face * levels_ + level];
    }
    std::vector<std::uint8_t> bytes(LevelBytes(level));
    OwnerDevice().MakeCurrent();
    const GlFormat gl = GlFormatOf(format_);
    glBindTexture(target_, texture_);
    // Pack alignment 1 keeps rows tight, matching the LevelBytes size of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GlFaceTarget(face), static_cast<GLint>(level), gl.format, gl.type, bytes.data());
    glBindTexture(target_, 0);
    OwnerDevice().TextureBindingsTouched();
    return bytes;
}

Result BaseTexture::GetSurface(std::uint32_t face, std::uint32_t level, Surface** surface)
{
    // Volume levels have no surfaces.
    if (!surface || face >= faces_ || level >= GetLevelCount() || GetType() == ResourceType::VolumeTexture)
    {
        return InvalidCall;
    }
    // The table keeps one surface per face and level. Later requests add a reference to it instead
    // of making another.
    Surface*& shared = surfaces_[face * levels_ + level];
    if (shared)
    {
        shared->AddRef();
    }
    else
    {
        SurfaceDesc desc;
        desc.Format = format_;
        desc.Usage = GetUsage();
        desc.Pool = GetPool();
        desc.Width = LevelWidth(level);
        desc.Height = LevelHeight(level);
        shared = Surface::MakeTextureLevel(*this, desc, face, level);
    }
    *surface = shared;
    return Ok;
}

void BaseTexture::ForgetSurface(Surface* surface)
{
    // Clears every slot holding this surface, so the next GetSurface for that level makes a new
    // one.
    std::replace(surfaces_.begin(), surfaces_.end(), surface, static_cast<Surface*>(nullptr));
}

std::string BaseTexture::Describe() const
{
    std::string size = std::to_string(width_) + "x" + std::to_string(height_);
    if (GetType() == ResourceType::VolumeTexture)
    {
        size += "x" + std::to_string(depth_);
    }
    // Produces text such as "cube texture 128x128 format N pool P", used in traces.
    return std::string(KindName(GetType())) + " " + size + " format " + std::to_string(format_) + " pool " +
           std::to_string(GetPool());
}

Result BaseTexture::DescribeLevel(std::uint32_t level, SurfaceDesc* desc) const
{
    if (!desc || level >= GetLevelCount())
    {
        return InvalidCall;
    }
    *desc = {};
    desc->Format = format_;
    desc->Type = ResourceType::Surface;
    desc->Usage = GetUsage();
    desc->Pool = GetPool();
    desc->Width = LevelWidth(level);
    desc->Height = LevelHeight(level);
    return Ok;
}

Result BaseTexture::LockLevelRect(std::uint32_t face, std::uint32_t level, LockedRect* locked,
                                  const Rect* rect, std::uint32_t flags)
{
    // Negative left or top is refused before the cast to unsigned, which would otherwise wrap to
    // huge values.
    if (!locked || (rect && (rect->left < 0 || rect->top < 0)))
    {
        return InvalidCall;
    }
    Box box;
    if (rect)
    {
        // The rectangle becomes a one-slice box; LockRegion then checks it against the level.
        box = {static_cast<std::uint32_t>(rect->left),
               static_cast<std::uint32_t>(rect->top),
               static_cast<std::uint32_t>(rect->right),
               static_cast<std::uint32_t>(rect->bottom),
               0,
               1};
    }
    LockedBox lockedBox;
    const Result result = LockRegion(face, level, rect ? &box : nullptr, flags, &lockedBox);
    // Copies the pitch and pointer from LockRegion's result, then returns LockRegion's result
    // code.
    locked->Pitch = lockedBox.RowPitch;
    locked->pBits = lockedBox.pBits;
    return result;
}

template <typename T> T* BaseTexture::Allocated(T* texture)
{
    // When storage cannot be made, the texture is released and the caller gets null instead of an
    // object without storage.
    if (!texture->Allocate())
    {
        texture->Release();
        return nullptr;
    }
    return texture;
}

Texture* Texture::Make(Device& device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                       std::uint32_t usage, std::uint32_t format, std::uint32_t pool)
{
    // A 2D texture is one face with depth 1.
    auto* texture =
        new Texture(device, ResourceType::Texture, width, height, 1, levels, usage, format, pool, 1);
    return Allocated(texture);
}

Result Texture::GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const
{
    return DescribeLevel(level, desc);
}

Result Texture::GetSurfaceLevel(std::uint32_t level, Surface** surface)
{
    return GetSurface(0, level, surface);
}

Result Texture::LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect, std::uint32_t flags)
{
    return LockLevelRect(0, level, locked, rect, flags);
}

Result Texture::UnlockRect(std::uint32_t level)
{
    return UnlockRegion(0, level);
}

CubeTexture* CubeTexture::Make(Device& device, std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                               std::uint32_t format, std::uint32_t pool)
{
    // The edge serves as both width and height, and the texture has six faces.
    auto* texture =
        new CubeTexture(device, ResourceType::CubeTexture, edge, edge, 1, levels, usage, format, pool, 6);
    return Allocated(texture);
}

Result CubeTexture::GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const
{
    return DescribeLevel(level, desc);
}

Result CubeTexture::GetCubeMapSurface(std::uint32_t face, std::uint32_t level, Surface** surface)
{
    return GetSurface(face, level, surface);
}

Result CubeTexture::LockRect(std::uint32_t face, std::uint32_t level, LockedRect* locked, const Rect* rect,
                             std::uint32_t flags)
{
    return LockLevelRect(face, level, locked, rect, flags);
}

Result CubeTexture::UnlockRect(std::uint32_t face, std::uint32_t level)
{
    return UnlockRegion(face, level);
}

VolumeTexture* VolumeTexture::Make(Device& device, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t depth, std::uint32_t levels, std::uint32_t usage,
                                   std::uint32_t format, std::uint32_t pool)
{
    // A volume is one face with a real depth.
    auto* texture = new VolumeTexture(device, ResourceType::VolumeTexture, width, height, depth, levels,
                                      usage, format, pool, 1);
    return Allocated(texture);
}

Result VolumeTexture::GetLevelDesc(std::uint32_t level, VolumeDesc* desc) const
{
    if (!desc || level >= GetLevelCount())
    {
        return InvalidCall;
    }
    *desc = {Format(),          ResourceType::Volume, GetUsage(),       GetPool(),
             LevelWidth(level), LevelHeight(level),   LevelDepth(level)};
    return Ok;
}

Result VolumeTexture::LockBox(std::uint32_t level, LockedBox* locked, const Box* box, std::uint32_t flags)
{
    // Volumes have a single face, so face 0 is always used.
    return LockRegion(0, level, box, flags, locked);
}

Result VolumeTexture::UnlockBox(std::uint32_t level)
{
    return UnlockRegion(0, level);
}

} // namespace Platform::Gfx
