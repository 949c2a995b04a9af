/*
 * Keeps a CPU copy of a vertex or index buffer's bytes beside an OpenGL buffer object, and sends
 * changes to OpenGL through a dirty byte range. Lock hands out a pointer into the CPU copy. Unlock
 * widens the dirty range, unless the lock was read-only, and uploads it at once. PreLoad and
 * GlBuffer also flush any range still waiting. VertexBuffer and IndexBuffer add only the vertex or
 * index format that GetDesc reports, and every OpenGL call first makes the owning device's context
 * current.
 */
#include "platform/gfx/Buffer.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/GlContext.h"

#include <algorithm>

namespace Platform::Gfx
{

Buffer::Buffer(Device& device, std::uint32_t type, std::uint32_t size, std::uint32_t usage,
               std::uint32_t pool)
    : Resource(device, type, usage, pool), memory_(size, 0)
{
    device.MakeCurrent();
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The store starts from the zero-filled CPU copy, so both copies agree before the first lock;
    // the Dynamic usage bit picks the GL_DYNAMIC_DRAW hint.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), memory_.data(),
                 (usage & Usage::Dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

Buffer::~Buffer()
{
    OwnerDevice().MakeCurrent();
    FreeGlObjects();
}

void Buffer::FreeGlObjects()
{
    // A zero name means the object is already gone, for example when the device's destructor freed
    // it, so this buffer's own destructor skips the deletion.
    if (buffer_)
    {
        glDeleteBuffers(1, &buffer_);
        buffer_ = 0;
        OwnerDevice().BuffersTouched();
    }
}

Result Buffer::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags)
{
    OwnerDevice().AssertThread();
    const auto total = static_cast<std::uint32_t>(memory_.size());
    // A size of zero means up to the end. Offset is checked against total first, so total - offset
    // cannot wrap. Example: total 100, offset 40, size 70 gives 70 > 60, which is refused.
    if (!data || locked_ || offset > total || (size != 0 && size > total - offset))
    {
        return InvalidCall;
    }
    lockBegin_ = offset;
    // Example: offset 40 with size 0 locks bytes 40 to 100.
    lockEnd_ = size == 0 ? total : offset + size;
    readOnly_ = (flags & LockFlag::ReadOnly) != 0;
    locked_ = true;
    *data = memory_.data() + offset;
    return Ok;
}

Result Buffer::Unlock()
{
    if (!locked_)
    {
        return InvalidCall;
    }
    locked_ = false;
    if (!readOnly_ && lockEnd_ > lockBegin_)
    {
        // An empty dirty range starts afresh at the lock; otherwise the two ranges are joined.
        // Example: dirty [10,20) and lock [40,100) give [10,100).
        dirtyBegin_ = dirtyEnd_ > dirtyBegin_ ? std::min(dirtyBegin_, lockBegin_) : lockBegin_;
        dirtyEnd_ = std::max(dirtyEnd_, lockEnd_);
        Upload();
    }
    return Ok;
}

void Buffer::Upload()
{
    // The upload is skipped when nothing is dirty or the OpenGL object has been freed.
    if (dirtyEnd_ <= dirtyBegin_ || !buffer_)
    {
        return;
    }
    OwnerDevice().MakeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferSubData(GL_ARRAY_BUFFER, dirtyBegin_, dirtyEnd_ - dirtyBegin_, memory_.data() + dirtyBegin_);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The range is emptied only after a successful upload.
    dirtyBegin_ = 0;
    dirtyEnd_ = 0;
}

void Buffer::PreLoad()
{
    Upload();
}

std::uint32_t Buffer::GlBuffer()
{
    // Pending bytes are flushed first, so callers always draw from current contents.
    Upload();
    return buffer_;
}

std::string Buffer::Describe() const
{
    return std::string(GetType() == ResourceType::VertexBuffer ? "vertex buffer " : "index buffer ") +
           std::to_string(memory_.size()) + " bytes pool " + std::to_string(GetPool());
}

VertexBuffer::VertexBuffer(Device& device, std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                           std::uint32_t pool)
    : Buffer(device, ResourceType::VertexBuffer, length, usage, pool), fvf_(fvf)
{}

VertexBuffer* VertexBuffer::Make(Device& device, std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                 std::uint32_t pool)
{
    return new VertexBuffer(device, length, usage, fvf, pool);
}

Result VertexBuffer::GetDesc(VertexBufferDesc* desc) const
{
    if (!desc)
    {
        return InvalidCall;
    }
    *desc = {};
    desc->Usage = GetUsage();
    desc->Pool = GetPool();
    desc->Size = Size();
    desc->FVF = fvf_;
    return Ok;
}

IndexBuffer::IndexBuffer(Device& device, std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                         std::uint32_t pool)
    : Buffer(device, ResourceType::IndexBuffer, length, usage, pool), format_(format)
{}

IndexBuffer* IndexBuffer::Make(Device& device, std::uint32_t length, std::uint32_t usage,
                               std::uint32_t format, std::uint32_t pool)
{
    return new IndexBuffer(device, length, usage, format, pool);
}

Result IndexBuffer::GetDesc(IndexBufferDesc* desc) const
{
    if (!desc)
    {
        return InvalidCall;
    }
    *desc = {};
    desc->Format = format_;
    desc->Usage = GetUsage();
    desc->Pool = GetPool();
    desc->Size = Size();
    return Ok;
}

} // namespace Platform::Gfx
