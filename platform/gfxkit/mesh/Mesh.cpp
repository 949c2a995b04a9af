/*
 * Creates and runs a mesh whose vertices and indices live in device buffers, while its per-face
 * attributes and attribute table live in host vectors. Make validates the counts and declaration,
 * creates the device declaration through UpdateSemantics, then the buffers through MakeBuffers,
 * taking one reference on the device and on each object it makes; the destructor releases them.
 * The attribute table is a cache: BuildAttributeTable fills it, and a write lock of the attributes
 * or a Rebuild clears it. DrawSubset uses the table when present and otherwise scans runs of
 * faces. Indices are handled as 32-bit values in memory whatever their stored width.
 */
#include "platform/gfxkit/mesh/Mesh.h"

#include "platform/gfx/Constants.h"
#include "platform/gfxkit/mesh/ElementValues.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace Platform::GfxKit
{

using namespace Gfx;

namespace
{

// System memory wins when both pool bits are set, and neither bit gives the default pool.
std::uint32_t VertexPool(std::uint32_t options)
{
    if (options & MeshOption::VbSystemMem)
    {
        return Pool::SystemMemory;
    }
    return (options & MeshOption::VbManaged) ? Pool::Managed : Pool::Default;
}

std::uint32_t IndexPool(std::uint32_t options)
{
    if (options & MeshOption::IbSystemMem)
    {
        return Pool::SystemMemory;
    }
    return (options & MeshOption::IbManaged) ? Pool::Managed : Pool::Default;
}

// Only the two usage bits map across; every other option bit is ignored here.
std::uint32_t VertexUsage(std::uint32_t options)
{
    return ((options & MeshOption::VbWriteOnly) ? Usage::WriteOnly : 0) |
           ((options & MeshOption::VbDynamic) ? Usage::Dynamic : 0);
}

std::uint32_t IndexUsage(std::uint32_t options)
{
    return ((options & MeshOption::IbWriteOnly) ? Usage::WriteOnly : 0) |
           ((options & MeshOption::IbDynamic) ? Usage::Dynamic : 0);
}

} // namespace

// Counts elements up to the 0xFF stream marker. A null pointer gives 0, and a declaration with no
// marker in range stops at MaxDeclarationLength, which callers reject.
std::uint32_t GetDeclLength(const VertexElement* declaration)
{
    std::uint32_t length = 0;
    while (declaration != nullptr && declaration[length].Stream != 0xFF && length < MaxDeclarationLength)
    {
        ++length;
    }
    return length;
}

// Element order does not matter and gaps count. For example, a Float3 at 0 and a Float2 at 12 give
// max(12, 20) = 20.
std::uint32_t StreamVertexSize(const VertexElement* elements, std::size_t count, std::uint32_t stream)
{
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (elements[i].Stream == stream)
        {
            size = std::max(size, elements[i].Offset + ElementSize(elements[i].Type));
        }
    }
    return size;
}

std::uint32_t GetDeclVertexSize(const VertexElement* declaration, std::uint32_t stream)
{
    return StreamVertexSize(declaration, GetDeclLength(declaration), stream);
}

Result Mesh::Make(Device* device, std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                  const VertexElement* declaration, std::uint32_t fvf, Mesh** mesh)
{
    // Cleared first so every failure leaves the output null.
    if (mesh != nullptr)
    {
        *mesh = nullptr;
    }
    // faces * 3 indices of up to 4 bytes must fit a 32-bit byte size, and the 64-bit product keeps
    // the test itself from overflowing. More than 65,535 vertices need 32-bit indices.
    if (device == nullptr || mesh == nullptr || declaration == nullptr || faces == 0 || vertices == 0 ||
        (!(options & MeshOption::Use32Bit) && vertices > 0xFFFF) ||
        std::uint64_t(faces) * 3 > 0xFFFFFFFFu / 4)
    {
        return InvalidCall;
    }
    const std::uint32_t length = GetDeclLength(declaration);
    // A length of MaxDeclarationLength means no end marker was found, and stream 0 must hold at
    // least one element, since its size is the stride.
    if (length >= MaxDeclarationLength || GetDeclVertexSize(declaration, 0) == 0)
    {
        return InvalidCall;
    }
    Mesh* made = new Mesh();
    made->device_ = device;
    // The device reference is taken before any step that can fail, so the destructor's Release
    // balances it on every path.
    device->AddRef();
    made->elements_.assign(declaration, declaration + length);
    made->options_ = options;
    made->fvf_ = fvf;
    made->stride_ = GetDeclVertexSize(declaration, 0);
    // With declaration_ still null, UpdateSemantics skips its stream-size check and only creates
    // the device declaration.
    const Result result = made->UpdateSemantics(declaration);
    if (Failed(result) || Failed(made->MakeBuffers(vertices, faces)))
    {
        made->Release();
        // A buffer failure is reported as OutOfVideoMemory, whatever the device returned.
        return Failed(result) ? result : OutOfVideoMemory;
    }
    made->attributes_.assign(faces, 0);
    *mesh = made;
    return Ok;
}

// Creates both new buffers before touching the mesh, so a failure leaves the old buffers and
// counts in place. Index bytes are faces * 3 * 2 or * 4, for example 600 for 100 faces with 16-bit
// indices.
Result Mesh::MakeBuffers(std::uint32_t vertices, std::uint32_t faces)
{
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    const bool wide = options_ & MeshOption::Use32Bit;
    Result result = device_->CreateVertexBuffer(vertices * stride_, VertexUsage(options_), fvf_,
                                                VertexPool(options_), &vertexBuffer, nullptr);
    if (Succeeded(result))
    {
        result = device_->CreateIndexBuffer(faces * 3 * (wide ? 4 : 2), IndexUsage(options_),
                                            wide ? Format::Index32 : Format::Index16, IndexPool(options_),
                                            &indexBuffer, nullptr);
    }
    if (Failed(result))
    {
        // Only the vertex buffer can exist here, since the index buffer is created last.
        if (vertexBuffer != nullptr)
        {
            vertexBuffer->Release();
        }
        return result;
    }
    // The old buffers are released only after both new ones exist.
    if (vertices_ != nullptr)
    {
        vertices_->Release();
    }
    if (indices_ != nullptr)
    {
        indices_->Release();
    }
    vertices_ = vertexBuffer;
    indices_ = indexBuffer;
    vertexCount_ = vertices;
    faceCount_ = faces;
    return Ok;
}

// The buffers are remade first, so a failure returns before any contents change. The table is
// cleared because its face and vertex ranges refer to the old layout.
Result Mesh::Rebuild(std::uint32_t faces, std::uint32_t vertices,
                     const std::vector<std::uint8_t>& vertexBytes, const std::vector<std::uint32_t>& indices,
                     const std::vector<std::uint32_t>& attributes)
{
    const Result result = MakeBuffers(vertices, faces);
    if (Failed(result))
    {
        return result;
    }
    SetVertexBytes(vertexBytes);
    SetIndices(indices);
    attributes_ = attributes;
    table_.clear();
    return Ok;
}

// declaration_ and the buffers may still be null when Make failed part-way.
Mesh::~Mesh()
{
    for (CountedObject* object :
         std::initializer_list<CountedObject*>{declaration_, indices_, vertices_, device_})
    {
        if (object != nullptr)
        {
            object->Release();
        }
    }
}

Result CreateMesh(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                  const VertexElement* declaration, Device* device, Mesh** mesh)
{
    return Mesh::Make(device, faces, vertices, options, declaration, 0, mesh);
}

// An FVF that yields no elements fails before Make, and the marker is appended because Make
// expects a terminated declaration.
Result CreateMeshFVF(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options, std::uint32_t fvf,
                     Device* device, Mesh** mesh)
{
    std::vector<VertexElement> elements = ElementsOfFvf(fvf);
    if (elements.empty())
    {
        if (mesh != nullptr)
        {
            *mesh = nullptr;
        }
        return InvalidCall;
    }
    elements.push_back(DeclarationEnd);
    return Mesh::Make(device, faces, vertices, options, elements.data(), fvf, mesh);
}

// The caller's array must hold elements_.size() + 1 entries.
Result Mesh::GetDeclaration(VertexElement* declaration) const
{
    if (declaration == nullptr)
    {
        return InvalidCall;
    }
    std::copy(elements_.begin(), elements_.end(), declaration);
    declaration[elements_.size()] = DeclarationEnd;
    return Ok;
}

Result Mesh::GetDevice(Device** device) const
{
    if (device == nullptr)
    {
        return InvalidCall;
    }
    // No member null check is needed, because Make returns only meshes whose device and buffers
    // were all created.
    device_->AddRef();
    *device = device_;
    return Ok;
}

Result Mesh::GetVertexBuffer(VertexBuffer** buffer) const
{
    if (buffer == nullptr)
    {
        return InvalidCall;
    }
    vertices_->AddRef();
    *buffer = vertices_;
    return Ok;
}

Result Mesh::GetIndexBuffer(IndexBuffer** buffer) const
{
    if (buffer == nullptr)
    {
        return InvalidCall;
    }
    indices_->AddRef();
    *buffer = indices_;
    return Ok;
}

Result Mesh::LockVertexBuffer(std::uint32_t flags, void** data)
{
    return vertices_->Lock(0, 0, data, flags);
}

Result Mesh::UnlockVertexBuffer()
{
    return vertices_->Unlock();
}

Result Mesh::LockIndexBuffer(std::uint32_t flags, void** data)
{
    return indices_->Lock(0, 0, data, flags);
}

Result Mesh::UnlockIndexBuffer()
{
    return indices_->Unlock();
}

// The attribute array is host memory. The pointer stays valid until attributes_ is reassigned by
// SetAttributes or Rebuild, and unlocking does nothing.
Result Mesh::LockAttributeBuffer(std::uint32_t flags, std::uint32_t** data)
{
    if (data == nullptr)
    {
        return InvalidCall;
    }
    if (!(flags & LockFlag::ReadOnly))
    {
        table_.clear();
    }
    *data = attributes_.data();
    return Ok;
}

Result Mesh::UnlockAttributeBuffer()
{
    return Ok;
}

Result Mesh::GetAttributeTable(AttributeRange* table, std::uint32_t* size) const
{
    if (size == nullptr)
    {
        return InvalidCall;
    }
    if (table == nullptr)
    {
        *size = static_cast<std::uint32_t>(table_.size());
        return Ok;
    }
    // Copies no more entries than the caller offered, and reports how many were copied.
    const std::uint32_t count = std::min<std::uint32_t>(*size, static_cast<std::uint32_t>(table_.size()));
    std::copy(table_.begin(), table_.begin() + count, table);
    *size = count;
    return Ok;
}

// Reads the buffer's memory directly, without a lock. 16-bit indices are widened one at a time.
std::vector<std::uint32_t> Mesh::Indices() const
{
    std::vector<std::uint32_t> indices(std::size_t(faceCount_) * 3);
    const std::uint8_t* bytes = indices_->Memory().data();
    if (options_ & MeshOption::Use32Bit)
    {
        std::memcpy(indices.data(), bytes, indices.size() * 4);
    }
    else
    {
        for (std::size_t i = 0; i < indices.size(); ++i)
        {
            std::uint16_t index;
            std::memcpy(&index, bytes + i * 2, 2);
            indices[i] = index;
        }
    }
    return indices;
}

void Mesh::SetIndices(const std::vector<std::uint32_t>& indices)
{
    void* data = nullptr;
    // A failed lock leaves the buffer unchanged without reporting it.
    if (Failed(indices_->Lock(0, 0, &data, 0)))
    {
        return;
    }
    if (options_ & MeshOption::Use32Bit)
    {
        // The vector's size, not the buffer's, sets how much is written, hence the header's rule
        // that sizes must match. 16-bit storage keeps only the low 16 bits of each index.
        std::memcpy(data, indices.data(), indices.size() * 4);
    }
    else
    {
        for (std::size_t i = 0; i < indices.size(); ++i)
        {
            const auto index = static_cast<std::uint16_t>(indices[i]);
            std::memcpy(static_cast<std::uint8_t*>(data) + i * 2, &index, 2);
        }
    }
    indices_->Unlock();
}

void Mesh::SetVertexBytes(const std::vector<std::uint8_t>& bytes)
{
    void* data = nullptr;
    if (Succeeded(vertices_->Lock(0, 0, &data, 0)))
    {
        // Copies no more than the buffer holds. Shorter input leaves the rest of the buffer as it
        // was.
        std::memcpy(data, bytes.data(), std::min<std::size_t>(bytes.size(), vertices_->Size()));
        vertices_->Unlock();
    }
}

// Only stream 0 is searched, matching Vertex, which steps by stream 0's stride.
Vector3 Mesh::Position(std::uint32_t vertex) const
{
    for (const VertexElement& element : elements_)
    {
        if (element.Stream == 0 && element.Usage == DeclUsage::Position && element.UsageIndex == 0)
        {
            const Vector4 value = ReadElement(element.Type, Vertex(vertex) + element.Offset);
            return {value.x, value.y, value.z};
        }
    }
    return {};
}

// Opens a new entry whenever the attribute changes, so unsorted faces give several entries for one
// attribute. VertexStart starts at 0xFFFFFFFF so the first min takes the first index.
void Mesh::BuildAttributeTable()
{
    table_.clear();
    const std::vector<std::uint32_t> indices = Indices();
    for (std::uint32_t face = 0; face < faceCount_; ++face)
    {
        if (table_.empty() || table_.back().AttribId != attributes_[face])
        {
            table_.push_back({attributes_[face], face, 0, 0xFFFFFFFF, 0});
        }
        AttributeRange& range = table_.back();
        ++range.FaceCount;
        // VertexCount 0 marks an entry with no vertices yet. For faces (4,5,6) then (2,3,4), the
        // first gives start 4 and count 3, then the second gives last 6 and start 2, so count 5.
        std::uint32_t last = range.VertexCount == 0 ? 0 : range.VertexStart + range.VertexCount - 1;
        for (int k = 0; k < 3; ++k)
        {
            const std::uint32_t index = indices[std::size_t(face) * 3 + k];
            last = std::max(last, index);
            range.VertexStart = std::min(range.VertexStart, index);
        }
        range.VertexCount = last - range.VertexStart + 1;
    }
}

Result Mesh::DrawSubset(std::uint32_t attributeId)
{
    // Binds stream 0 with the stride, the indices and the declaration, stopping at the first
    // refusal.
    Result result = device_->SetStreamSource(0, vertices_, 0, stride_);
    if (Succeeded(result))
    {
        result = device_->SetIndices(indices_);
    }
    if (Succeeded(result))
    {
        result = device_->SetVertexDeclaration(declaration_);
    }
    if (Failed(result))
    {
        return result;
    }
    const auto draw = [&](std::uint32_t faceStart, std::uint32_t faceCount, std::uint32_t vertexStart,
                          std::uint32_t vertexCount) {
        // Base vertex 0: vertexStart and vertexCount bound the indices used, faceStart * 3 is the
        // first index, and faceCount is the triangle count.
        return device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, vertexStart, vertexCount,
                                             faceStart * 3, faceCount);
    };
    if (!table_.empty())
    {
        for (const AttributeRange& range : table_)
        {
            // Every entry of the attribute is drawn, and entries without faces are skipped.
            if (range.AttribId == attributeId && range.FaceCount > 0)
            {
                result = draw(range.FaceStart, range.FaceCount, range.VertexStart, range.VertexCount);
                if (Failed(result))
                {
                    return result;
                }
            }
        }
        return Ok;
    }
    // Without a table each run of consecutive faces is drawn on its own. For attributes 1, 1, 0,
    // 1, subset 1 draws faces 0 and 1, then face 3, each with the low and high index of its run.
    const std::vector<std::uint32_t> indices = Indices();
    for (std::uint32_t face = 0; face < faceCount_;)
    {
        if (attributes_[face] != attributeId)
        {
            ++face;
            continue;
        }
        const std::uint32_t start = face;
        std::uint32_t low = 0xFFFFFFFF;
        std::uint32_t high = 0;
        for (; face < faceCount_ && attributes_[face] == attributeId; ++face)
        {
            for (int k = 0; k < 3; ++k)
            {
                low = std::min(low, indices[std::size_t(face) * 3 + k]);
                high = std::max(high, indices[std::size_t(face) * 3 + k]);
            }
        }
        result = draw(start, face - start, low, high - low + 1);
        if (Failed(result))
        {
            return result;
        }
    }
    return Ok;
}

Result Mesh::UpdateSemantics(const VertexElement* declaration)
{
    const std::uint32_t length = GetDeclLength(declaration);
    if (declaration == nullptr || length >= MaxDeclarationLength)
    {
        return InvalidCall;
    }
    // Every stream either declaration names keeps its vertex size.
    for (std::uint32_t stream = 0; stream < 16; ++stream)
    {
        if (declaration_ != nullptr && GetDeclVertexSize(declaration, stream) !=
                                           StreamVertexSize(elements_.data(), elements_.size(), stream))
        {
            return InvalidCall;
        }
    }
    std::vector<VertexElement> elements(declaration, declaration + length);
    // The device needs the end marker, while elements_ holds none, so it is popped again after the
    // device declaration is made.
    elements.push_back(DeclarationEnd);
    VertexDeclaration* made = nullptr;
    const Result result = device_->CreateVertexDeclaration(elements.data(), &made);
    if (Failed(result))
    {
        // Any device refusal is reported as InvalidCall, and the old declaration stays.
        return InvalidCall;
    }
    // The old declaration is released only after the new one exists.
    if (declaration_ != nullptr)
    {
        declaration_->Release();
    }
    declaration_ = made;
    elements.pop_back();
    elements_ = std::move(elements);
    return Ok;
}

} // namespace Platform::GfxKit
