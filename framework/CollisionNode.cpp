/*
 * Answers ray queries against triangle meshes using Embree. Triangles come either from lists given
 * to SetTriangles or from the meshes of a model file's visible frames, gathered by WalkFrames and
 * AddMesh. BuildModel copies them into a TCollisionModel with unit face normals and a committed
 * Embree scene. All scenes share one Embree device, counted by AcquireDevice and ReleaseDevice,
 * and nodes loading the same file share one model through the weak-pointer map g_fileModels.
 * IntersectRay carries the world ray into model space with a cached inverse world matrix, while
 * CullBackFaces reads the culling flag and normals through the query context.
 */
#include "framework/CollisionNode.h"

#include "engine/EngineController.h"
#include "engine/FrameHierarchy.h"
#include "engine/ModelFactory.h"
#include "engine/VertexElements.h"
#include "foundation/Debug.h"
#include "foundation/Matrix.h"
#include "platform/gfx/Constants.h"
#include "platform/gfxkit/mesh/Mesh.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

namespace GameLib
{

using BaseLib::CMatrix;
using BaseLib::CVector3;
using BaseLib::CVector4;

namespace
{

// The one ray-query device of the process: made with the first collision model, released with the last.
// threads=1 keeps the task system from starting worker threads.
struct TRayDevice
{
    // Null while no scene holds the device, or after a failed creation.
    RTCDevice device = nullptr;
    // Number of scenes holding the device; it is raised only when the device exists.
    std::size_t users = 0;
    // Set by the first failed creation, so the message is written once and later failures stay
    // silent.
    bool failureTraced = false;
};

TRayDevice g_rayDevice;
// Counts every TCollisionModel alive, empty ones without a scene included.
std::size_t g_modelCount = 0;
// Net bytes that Embree reports through TrackDeviceMemory; signed because frees arrive as negative
// amounts.
std::atomic<std::int64_t> g_deviceBytes{0};
// Bytes of all models' normal arrays: added in BuildModel, subtracted in the destructor.
std::size_t g_normalBytes = 0;

// Embree's memory monitor callback adds each reported change; returning true lets the allocation
// go ahead.
bool TrackDeviceMemory(void*, ssize_t bytes, bool)
{
    g_deviceBytes += bytes;
    return true;
}

// Returns the shared device and counts one more user, making the device on first use. On failure
// it returns null without counting, so a caller that got null must not call ReleaseDevice.
RTCDevice AcquireDevice()
{
    if (g_rayDevice.device == nullptr)
    {
        g_rayDevice.device = rtcNewDevice("threads=1");
        if (g_rayDevice.device == nullptr)
        {
            if (!g_rayDevice.failureTraced)
            {
                BaseLib::DebugOutput(
                    "Collision: the ray-query device could not be made (error %d); every ray misses.\n",
                    static_cast<int>(rtcGetDeviceError(nullptr)));
                g_rayDevice.failureTraced = true;
            }
            return nullptr;
        }
        // Installed before any scene exists, so g_deviceBytes sees every allocation of the device.
        rtcSetDeviceMemoryMonitorFunction(g_rayDevice.device, TrackDeviceMemory, nullptr);
    }
    ++g_rayDevice.users;
    return g_rayDevice.device;
}

// Drops one user and frees the device when the last one goes; the users > 0 guard makes an extra
// call harmless.
void ReleaseDevice()
{
    if (g_rayDevice.users > 0 && --g_rayDevice.users == 0)
    {
        rtcReleaseDevice(g_rayDevice.device);
        g_rayDevice.device = nullptr;
    }
}

// The query context: Embree's own first, so the filter can reach the rest from the pointer it gets.
struct TQueryContext
{
    // Must stay the first member: CullBackFaces casts the RTCIntersectContext pointer Embree hands
    // back to a TQueryContext.
    RTCIntersectContext base;
    bool cull;
    const TCollisionModel* model;
};

} // namespace

// The triangles of one collision model, kept in model space, and the scene built over them.
struct TCollisionModel
{
    // Counted from construction, so a model left without a scene still shows in GetModelCount.
    TCollisionModel() { ++g_modelCount; }
    ~TCollisionModel()
    {
        // Only a model with a scene acquired the device, so only such a model releases it,
        // matching BuildModel.
        if (scene != nullptr)
        {
            rtcReleaseScene(scene);
            ReleaseDevice();
        }
        g_normalBytes -= normals.size() * sizeof(CVector3);
        --g_modelCount;
    }
    TCollisionModel(const TCollisionModel&) = delete;
    TCollisionModel& operator=(const TCollisionModel&) = delete;

    // The face normal (p1 - p0) × (p2 - p0), unnormalised.
    CVector3 Normal(std::uint32_t triangle) const
    {
        // Precondition: triangle < indices.size() / 3 and its three indices inside vertices;
        // BuildModel checks the latter before calling.
        const std::uint32_t* corner = &indices[3 * static_cast<std::size_t>(triangle)];
        const CVector3& p0 = vertices[corner[0]];
        return (vertices[corner[1]] - p0).Cross(vertices[corner[2]] - p0);
    }

    std::vector<CVector3> vertices;
    std::vector<std::uint32_t> indices;
    // Normal(t) of every triangle t made unit length, computed once when the scene is built: the
    // back-face filter reads it for every candidate hit, and a hit reports it.
    std::vector<CVector3> normals;
    RTCScene scene = nullptr; // null: no triangle, or no device
};

namespace
{

// Rejects, with culling on, candidates whose normal does not face the ray; Embree then goes on to the
// next-closest triangle.
void CullBackFaces(const RTCFilterFunctionNArguments* args)
{
    const auto* context = reinterpret_cast<const TQueryContext*>(args->context);
    if (!context->cull)
    {
        return;
    }
    for (unsigned int i = 0; i < args->N; ++i)
    {
        // Inactive lanes are left alone.
        if (args->valid[i] == 0)
        {
            continue;
        }
        // The dot product written out (as CVector3::Dot computes it): this runs for every candidate hit.
        const CVector3& normal = context->model->normals[RTCHitN_primID(args->hit, args->N, i)];
        // Example: a ray direction (0,0,-1) against normal (0,0,1) gives -1, and the hit is kept;
        // against (0,0,-1) it gives 1, and the hit is rejected.
        const double facing = double{RTCRayN_dir_x(args->ray, args->N, i)} * normal.x +
                              double{RTCRayN_dir_y(args->ray, args->N, i)} * normal.y +
                              double{RTCRayN_dir_z(args->ray, args->N, i)} * normal.z;
        // A grazing ray (facing exactly 0) and a zero normal both count as back-facing and are
        // rejected.
        if (static_cast<float>(facing) >= 0.0f)
        {
            args->valid[i] = 0;
        }
    }
}

std::shared_ptr<TCollisionModel> BuildModel(const std::vector<CVector3>& vertices,
                                            const std::vector<std::uint32_t>& indices)
{
    // Made before any check, so every call returns a model, possibly an empty one.
    auto model = std::make_shared<TCollisionModel>();
    model->vertices = vertices;
    // Drops a trailing partial triangle: 7 indices keep the first 6.
    model->indices.assign(indices.begin(),
                          indices.begin() + static_cast<std::ptrdiff_t>(indices.size() / 3 * 3));
    // An empty model acquires no device, so its scene stays null and every ray misses it.
    if (model->indices.empty() || model->vertices.empty())
    {
        return model;
    }
    RTCDevice device = AcquireDevice();
    if (device == nullptr)
    {
        return model;
    }
    RTCScene scene = rtcNewScene(device);
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    const std::size_t triangles = model->indices.size() / 3;
    auto* vertexData = static_cast<float*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), model->vertices.size()));
    auto* indexData = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), triangles));
    // Everything made so far is released, including the device user counted by AcquireDevice, and
    // the model stays without a scene.
    if (vertexData == nullptr || indexData == nullptr)
    {
        BaseLib::DebugOutput("Collision: no room for %zu triangles; every ray misses.\n", triangles);
        rtcReleaseGeometry(geometry);
        rtcReleaseScene(scene);
        ReleaseDevice();
        return model;
    }
    // A triangle with an index outside the vertex list is left out of the scene and never reported: its
    // entry stays zero rather than read past the list.
    model->normals.assign(triangles, CVector3(0.0f, 0.0f, 0.0f));
    for (std::size_t t = 0; t < triangles; ++t)
    {
        const std::uint32_t* corner = &model->indices[3 * t];
        if (corner[0] < model->vertices.size() && corner[1] < model->vertices.size() &&
            corner[2] < model->vertices.size())
        {
            const CVector3 normal = model->Normal(static_cast<std::uint32_t>(t));
            const float length = normal.Length();
            // A zero-area triangle keeps its zero normal instead of being divided by zero.
            model->normals[t] = length > 0.0f ? normal / length : normal;
        }
    }
    g_normalBytes += model->normals.size() * sizeof(CVector3);
    // The bulk copy relies on CVector3 having the layout of three floats, the stride given for the
    // vertex buffer.
    std::memcpy(vertexData, model->vertices.data(), model->vertices.size() * sizeof(CVector3));
    std::memcpy(indexData, model->indices.data(), model->indices.size() * sizeof(std::uint32_t));
    // The filter runs for every candidate hit; with culling off it returns at once.
    rtcSetGeometryIntersectFilterFunction(geometry, CullBackFaces);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    // The attached scene keeps its own reference, so the local one is dropped here.
    rtcReleaseGeometry(geometry);
    // The commit builds the structure queries use; scene is stored only after it, so IntersectRay
    // never sees an uncommitted scene.
    rtcCommitScene(scene);
    model->scene = scene;
    return model;
}

// Models built from files, by the factory's key of the file and the load options: nodes of one file
// share one model while any of them holds it.
std::map<std::string, std::weak_ptr<TCollisionModel>> g_fileModels;

// The load options of collision meshes: readable by the processor, nothing the collision model does
// not need prepared.
Qen::CModelLoadOptions CollisionLoadOptions()
{
    Qen::CModelLoadOptions options;
    options.readStreamsFromEffects = false;
    options.loadMaterials = false;
    options.mergeSkinnedMeshes = false;
    options.finalMeshOptions = 0x990; // system memory, dynamic
    return options;
}

// Appends the mesh's positions placed by the matrix and its indices offset by the vertices already there.
void AddMesh(Platform::GfxKit::Mesh& mesh, const CMatrix& combined, const std::string& fileName,
             std::vector<CVector3>& vertices, std::vector<std::uint32_t>& indices)
{
    // Position must be Float3 at usage index 0; otherwise the mesh adds nothing.
    Qen::VertexElement declaration[Qen::kVertexDeclarationRoom];
    Qen::ReadMeshDeclaration(mesh, declaration);
    const int position = Qen::FindVertexElement(declaration, Platform::Gfx::DeclUsage::Position, 0);
    if (position < 0 || declaration[position].Type != Platform::Gfx::DeclType::Float3)
    {
        BaseLib::DebugOutput("Collision: a mesh of \"%s\" has no position; skipped.\n", fileName.c_str());
        return;
    }
    const std::uint32_t vertexCount = mesh.GetNumVertices();
    const std::uint32_t stride = mesh.GetNumBytesPerVertex();
    // Offset for this mesh's indices: with 4 vertices already present from earlier meshes, this
    // mesh's index 0 becomes 4.
    const std::size_t base = vertices.size();
    void* data = nullptr;
    if (mesh.LockVertexBuffer(Platform::Gfx::LockFlag::ReadOnly, &data) != Platform::Gfx::Ok ||
        data == nullptr)
    {
        BaseLib::DebugOutput("Collision: a mesh of \"%s\" could not be read; skipped.\n", fileName.c_str());
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::uint32_t v = 0; v < vertexCount; ++v)
    {
        float p[3];
        // memcpy reads the three floats without assuming the vertex bytes are float-aligned.
        std::memcpy(p, bytes + static_cast<std::size_t>(v) * stride + declaration[position].Offset,
                    sizeof(p));
        CVector4 placed;
        // w = 1 so the translation of combined applies to the position.
        BaseLib::TransformVector4(placed, CVector4(p[0], p[1], p[2], 1.0f), combined);
        vertices.emplace_back(placed.x, placed.y, placed.z);
    }
    mesh.UnlockVertexBuffer();
    const std::size_t indexCount = static_cast<std::size_t>(mesh.GetNumFaces()) * 3;
    if (mesh.LockIndexBuffer(Platform::Gfx::LockFlag::ReadOnly, &data) != Platform::Gfx::Ok ||
        data == nullptr)
    {
        BaseLib::DebugOutput("Collision: a mesh of \"%s\" could not be read; skipped.\n", fileName.c_str());
        // Rolls back this mesh's vertices, so a mesh whose indices cannot be read leaves both
        // lists as they were.
        vertices.resize(base);
        return;
    }
    // The mesh option decides whether index entries are 16 or 32 bits wide.
    const bool wide = (mesh.GetOptions() & Platform::GfxKit::MeshOption::Use32Bit) != 0;
    for (std::size_t i = 0; i < indexCount; ++i)
    {
        const std::uint32_t index =
            wide ? static_cast<const std::uint32_t*>(data)[i] : static_cast<const std::uint16_t*>(data)[i];
        indices.push_back(index + static_cast<std::uint32_t>(base));
    }
    mesh.UnlockIndexBuffer();
}

CMatrix ToMatrix(const Qen::Matrix& matrix)
{
    CMatrix result;
    // Copies the element array as is, relying on both matrix types having the same m layout.
    std::memcpy(result.m, matrix.m, sizeof(result.m));
    return result;
}

// A frame's sibling chain comes first with the same parent matrix (so the chain is taken from its end);
// an enabled frame then adds its children and its meshes with its combined matrix.
void WalkFrames(const Qen::CFrame* first, const CMatrix& parent, const std::string& fileName,
                std::vector<CVector3>& vertices, std::vector<std::uint32_t>& indices)
{
    // Siblings are gathered first so they can be visited from last to first.
    std::vector<const Qen::CFrame*> chain;
    for (const Qen::CFrame* frame = first; frame != nullptr; frame = frame->Sibling())
    {
        chain.push_back(frame);
    }
    for (auto frame = chain.rbegin(); frame != chain.rend(); ++frame)
    {
        // An invisible frame skips its own meshes and its whole subtree.
        if (!(*frame)->visible)
        {
            continue;
        }
        const CMatrix combined = ToMatrix((*frame)->TransformationMatrix) * parent;
        // Children receive this combined matrix, so a mesh gets the product of every matrix from
        // its frame up to the root.
        WalkFrames((*frame)->FirstChild(), combined, fileName, vertices, indices);
        for (const Qen::CMeshContainer* container = (*frame)->FirstContainer(); container != nullptr;
             container = container->Next())
        {
            if (container->mesh != nullptr)
            {
                AddMesh(*container->mesh, combined, fileName, vertices, indices);
            }
        }
    }
}

} // namespace

bool CCollisionNode::IsKindOf(const std::type_info& type) const
{
    return type == typeid(CCollisionNode) || CSceneGraphNode::IsKindOf(type);
}

CCollisionMeshNode::~CCollisionMeshNode() = default;

CCollisionMeshNode* CCollisionMeshNode::Create()
{
    return new (std::nothrow) CCollisionMeshNode();
}

void CCollisionMeshNode::Release(bool)
{
    delete this;
}

bool CCollisionMeshNode::IsKindOf(const std::type_info& type) const
{
    return type == typeid(CCollisionMeshNode) || CCollisionNode::IsKindOf(type);
}

void CCollisionMeshNode::SetTriangles(const std::vector<CVector3>& vertices,
                                      const std::vector<std::uint32_t>& indices)
{
    // Resetting first lets the old model, if this node held its last reference, go before the new
    // one is built, so the counters never include both.
    m_model.reset();
    m_model = BuildModel(vertices, indices);
}

void CCollisionMeshNode::SetMesh(const std::string& fileName)
{
    m_model.reset();
    Qen::CEngineController* engine = Qen::CEngineController::GetEngine();
    if (engine == nullptr || engine->GetModelFactory() == nullptr)
    {
        BaseLib::DebugOutput("Collision: no engine to load \"%s\"; every ray misses.\n", fileName.c_str());
        // This empty model is not entered in g_fileModels, so a later call made once an engine
        // exists loads the file normally.
        m_model = std::make_shared<TCollisionModel>();
        return;
    }
    Qen::CModelFactory* factory = engine->GetModelFactory();
    Qen::CModelLoadOptions options = CollisionLoadOptions();
    const std::string key = factory->BuildModelKey(fileName, options);
    auto shared = g_fileModels.find(key);
    if (shared != g_fileModels.end())
    {
        // A live entry is shared as is; an expired one falls through to a reload and is
        // overwritten below.
        if ((m_model = shared->second.lock()) != nullptr)
        {
            return;
        }
    }
    std::vector<CVector3> vertices;
    std::vector<std::uint32_t> indices;
    {
        // The resource pointer goes out of scope before BuildModel, once the triangles have been
        // copied out.
        BaseLib::CResourcePtr<Qen::CModel> model = factory->GetModel(&options, fileName, false);
        if (model.Get() != nullptr)
        {
            WalkFrames(model->GetFrameRoot(), CMatrix::Identity, fileName, vertices, indices);
        }
    }
    // A file that fails to load gives empty lists and so an empty model, which is still stored
    // under its key for other nodes to share.
    m_model = BuildModel(vertices, indices);
    // Expired entries are pruned on each build, so the map does not keep keys of files no node
    // holds.
    for (auto entry = g_fileModels.begin(); entry != g_fileModels.end();)
    {
        entry = entry->second.expired() ? g_fileModels.erase(entry) : std::next(entry);
    }
    g_fileModels[key] = m_model;
}

bool CCollisionMeshNode::IntersectRay(const TCollisionRay& ray, CVector3* hitPoint, CVector3* hitNormal)
{
    if (m_model == nullptr || m_model->scene == nullptr)
    {
        return false;
    }
    // Refreshes m_worldTransform before the cached inverse is checked.
    GetWorldTransform();
    if (m_toModelStale)
    {
        m_toModel = m_worldTransform;
        // A singular world matrix, such as a zero scale, makes Invert fail; every query then
        // misses until the matrix changes.
        m_toModelValid = m_toModel.Invert();
        m_toModelIdentity = m_worldTransform == CMatrix::Identity;
        m_toModelStale = false;
    }
    if (!m_toModelValid)
    {
        return false;
    }
    CVector4 origin(ray.origin, 1.0f);
    // w = 0 keeps the inverse's translation off the direction.
    CVector4 direction(ray.direction, 0.0f);
    // With an identity world matrix, the two transforms are skipped.
    if (!m_toModelIdentity)
    {
        BaseLib::TransformVector4(origin, CVector4(ray.origin, 1.0f), m_toModel);
        BaseLib::TransformVector4(direction, CVector4(ray.direction, 0.0f), m_toModel);
    }

    TQueryContext context;
    rtcInitIntersectContext(&context.base);
    context.cull = m_cull;
    context.model = m_model.get();

    RTCRayHit query{};
    query.ray.org_x = origin.x;
    query.ray.org_y = origin.y;
    query.ray.org_z = origin.z;
    query.ray.dir_x = direction.x;
    query.ray.dir_y = direction.y;
    query.ray.dir_z = direction.z;
    query.ray.tnear = 0.0f;
    // The largest finite float leaves the ray unbounded, and tnear 0 allows hits from the origin
    // on.
    query.ray.tfar = 3.4028235e38f;
    query.ray.mask = 0xFFFFFFFFu;
    // Preset so a miss shows: Embree leaves geomID unchanged when nothing is hit.
    query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(m_model->scene, &context.base, &query);
    if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID)
    {
        return false;
    }
    // t is the same in both spaces because origin and direction got the same affine map. Example:
    // world origin (1,0,0), direction (0,0,2), and a model-space hit at t = 3 give the world point
    // (1,0,6).
    if (hitPoint != nullptr)
    {
        *hitPoint = ray.origin + ray.direction * query.ray.tfar;
    }
    if (hitNormal != nullptr)
    {
        *hitNormal = m_model->normals[query.hit.primID];
    }
    return true;
}

void CCollisionMeshNode::UpdateWorldTransform()
{
    CCollisionNode::UpdateWorldTransform();
    // Runs after the base class recomputes the world matrix, so the next IntersectRay inverts the
    // new one.
    m_toModelStale = true;
}

bool CCollisionMeshNode::Intersect(const CSceneGraphNode*)
{
    return false;
}

std::size_t CCollisionMeshNode::GetModelCount()
{
    return g_modelCount;
}

std::size_t CCollisionMeshNode::GetModelMemory()
{
    // Sums Embree's own allocations with the normal arrays, which Embree does not see.
    return static_cast<std::size_t>(g_deviceBytes.load()) + g_normalBytes;
}

} // namespace GameLib
