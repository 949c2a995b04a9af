#include "bench/twin/LitSceneTwin.h"

#include "engine/Camera.h"
#include "engine/FrameHierarchy.h"
#include "engine/Material.h"
#include "engine/Model.h"
#include "engine/TextureFactory.h"
#include "framework/LightSourceNode.h"
#include "framework/ModelNode.h"
#include "framework/ParticleSourceNode.h"
#include "framework/SceneManager.h"
#include "game/puzzle/QuarrowRenderer.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/VertexDeclaration.h"
#include "platform/gfxkit/mesh/Mesh.h"

#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace BenchTwin
{
namespace
{

namespace Gfx = Platform::Gfx;
using Platform::BareGl::LitDraw;
using Platform::BareGl::LitScene;
using Platform::BareGl::LitTexture;

// The device's textures read so far: each one's index among the twin's textures, or -1 when it could not
// be read.
using TextureIndices = std::map<Gfx::BaseTexture*, int>;

std::array<float, 16> Floats(const BaseLib::CMatrix& m)
{
    std::array<float, 16> out{};
    std::memcpy(out.data(), m.m, sizeof m.m);
    return out;
}

// A colour parameter of a material (four floats), when it has one.
bool MaterialColour(const Qen::CMaterial& material, const char* name, std::array<float, 4>& colour)
{
    const int row = material.FindParameter(name);
    if (row < 0)
    {
        return false;
    }
    const Qen::CMaterialParameterValue& value = material.GetParameterRow(static_cast<std::size_t>(row)).value;
    if (value.Count() < sizeof(float) * 4)
    {
        return false;
    }
    std::memcpy(colour.data(), value.Bytes(), sizeof(float) * 4);
    return true;
}

// The device's texture of a material's texture parameter; null when it has none.
Gfx::BaseTexture* MaterialTexture(const Qen::CMaterial& material, const char* name)
{
    const int row = material.FindParameter(name);
    const Qen::CTexture* map =
        row >= 0 ? material.GetParameterRow(static_cast<std::size_t>(row)).value.Texture() : nullptr;
    return map != nullptr ? map->GetTexture() : nullptr;
}

// The levels of a 32-bit texture as the device holds them; false for other formats or kinds.
bool ReadTexture(Gfx::BaseTexture* base, LitTexture& out)
{
    if (base == nullptr || base->GetType() != Gfx::ResourceType::Texture)
    {
        return false;
    }
    auto* texture = static_cast<Gfx::Texture*>(base);
    for (std::uint32_t level = 0; level < texture->GetLevelCount(); ++level)
    {
        Gfx::SurfaceDesc desc;
        texture->GetLevelDesc(level, &desc);
        if (desc.Format != Gfx::Format::A8R8G8B8 && desc.Format != Gfx::Format::X8R8G8B8)
        {
            return false;
        }
        if (level == 0)
        {
            out.width = static_cast<int>(desc.Width);
            out.height = static_cast<int>(desc.Height);
        }
        Gfx::LockedRect locked;
        if (Gfx::Failed(texture->LockRect(level, &locked, nullptr, Gfx::LockFlag::ReadOnly)))
        {
            return false;
        }
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(desc.Width) * desc.Height);
        for (std::uint32_t row = 0; row < desc.Height; ++row)
        {
            std::memcpy(pixels.data() + static_cast<std::size_t>(row) * desc.Width,
                        static_cast<const std::uint8_t*>(locked.pBits) +
                            static_cast<std::size_t>(row) * locked.Pitch,
                        desc.Width * sizeof(std::uint32_t));
        }
        texture->UnlockRect(level);
        if (desc.Format == Gfx::Format::X8R8G8B8)
        {
            for (std::uint32_t& pixel : pixels)
            {
                pixel |= 0xFF000000u;
            }
        }
        out.levels.push_back(std::move(pixels));
    }
    return !out.levels.empty();
}

// The samples a pixel of the device's back buffer; 0 when it cannot be asked.
int BackBufferSamples(Gfx::Device& device)
{
    Gfx::Surface* backBuffer = nullptr;
    if (Gfx::Failed(device.GetBackBuffer(0, 0, 0, &backBuffer)) || backBuffer == nullptr)
    {
        return 0;
    }
    const auto samples = static_cast<int>(backBuffer->GlSamples());
    backBuffer->Release();
    return samples;
}

// A particle source as the twin draws it: the quads of its live particles as it last wrote them, its
// world matrix (the identity when it follows its node: its particles are then in world space), its
// texture ("g_tTexture" of its material) and its passes. Nothing when it has no buffer or material.
void AddParticles(GameLib::CParticleSourceNode& source, LitScene& twin)
{
    Gfx::VertexBuffer* buffer = source.GetVertexBuffer() ? source.GetVertexBuffer()->GetBuffer() : nullptr;
    const BaseLib::CResourcePtr<Qen::CMaterial> material = source.GetMaterial();
    if (buffer == nullptr || !material || source.IsVisible() == 0)
    {
        return;
    }
    Platform::BareGl::LitParticles particles;
    particles.capacity = static_cast<std::uint32_t>(source.GetMaxParticles());
    particles.count = static_cast<std::uint32_t>(source.GetParticleCount());
    const std::uint32_t bytes = particles.count * 4 * sizeof(GameLib::CParticleVertex);
    void* data = nullptr;
    if (bytes > 0 && Gfx::Succeeded(buffer->Lock(0, bytes, &data, Gfx::LockFlag::ReadOnly)))
    {
        const auto* first = static_cast<const std::uint8_t*>(data);
        particles.vertices.assign(first, first + bytes);
        buffer->Unlock();
    }
    else
    {
        particles.count = 0;
    }
    particles.world =
        Floats(source.GetFollowNode() ? BaseLib::CMatrix::Identity : source.GetWorldTransform());
    ReadTexture(MaterialTexture(*material, "g_tTexture"), particles.texture);

    LitDraw draw;
    draw.particles = static_cast<int>(twin.particles.size());
    draw.lit = (source.IsVisible() & CQuarrowRenderer::kLitPassMask) != 0;
    draw.castsShadow = false; // the particles' effect has no shadow-map technique
    twin.particles.push_back(std::move(particles));
    twin.draws.push_back(draw);
}

// A mesh's vertices as the twin's 8 floats (position, normal, texture coordinates; zeros for what the
// mesh lacks) and its indices.
Platform::BareGl::LitMesh ReadMesh(Platform::GfxKit::Mesh& mesh)
{
    int offsets[3] = {-1, -1, -1}; // position, normal, texture coordinates
    for (const Gfx::VertexElement& element : mesh.Elements())
    {
        if (element.Stream != 0 || element.UsageIndex != 0)
        {
            continue;
        }
        if (element.Usage == Gfx::DeclUsage::Position && element.Type == Gfx::DeclType::Float3)
        {
            offsets[0] = element.Offset;
        }
        else if (element.Usage == Gfx::DeclUsage::Normal && element.Type == Gfx::DeclType::Float3)
        {
            offsets[1] = element.Offset;
        }
        else if (element.Usage == Gfx::DeclUsage::TexCoord && element.Type == Gfx::DeclType::Float2)
        {
            offsets[2] = element.Offset;
        }
    }
    Platform::BareGl::LitMesh lit;
    const int sizes[3] = {3, 3, 2};
    for (std::uint32_t v = 0; v < mesh.GetNumVertices(); ++v)
    {
        const std::uint8_t* vertex = mesh.Vertex(v);
        for (int part = 0; part < 3; ++part)
        {
            float values[3] = {0.0f, 0.0f, 0.0f};
            if (offsets[part] >= 0)
            {
                std::memcpy(values, vertex + offsets[part],
                            sizeof(float) * static_cast<std::size_t>(sizes[part]));
            }
            lit.vertices.insert(lit.vertices.end(), values, values + sizes[part]);
        }
    }
    lit.indices = mesh.Indices();
    return lit;
}

// The mesh's attribute ranges; one range over every face when it has no table.
std::vector<Platform::GfxKit::AttributeRange> AttributeRanges(Platform::GfxKit::Mesh& mesh)
{
    std::uint32_t ranges = 0;
    mesh.GetAttributeTable(nullptr, &ranges);
    std::vector<Platform::GfxKit::AttributeRange> table(ranges);
    if (ranges > 0)
    {
        mesh.GetAttributeTable(table.data(), &ranges);
    }
    else
    {
        table.push_back({0, 0, mesh.GetNumFaces(), 0, mesh.GetNumVertices()});
    }
    return table;
}

// The index of a material's diffuse map among the twin's textures, read back the first time it is met;
// -1 when it has none or it cannot be read.
int DiffuseMapIndex(const Qen::CMaterial& material, TextureIndices& textures, LitScene& twin)
{
    Gfx::BaseTexture* base = MaterialTexture(material, "c_tDiffuseMap");
    if (base == nullptr)
    {
        return -1;
    }
    auto found = textures.find(base);
    if (found == textures.end())
    {
        LitTexture read;
        const int index = ReadTexture(base, read) ? static_cast<int>(twin.textures.size()) : -1;
        if (index >= 0)
        {
            twin.textures.push_back(std::move(read));
        }
        found = textures.emplace(base, index).first;
    }
    return found->second;
}

// A range's colours and diffuse map: the container's material record, then what its material's
// parameters say instead.
void TakeMaterial(const Qen::CMeshContainer& container, std::uint32_t attribute, LitDraw& draw,
                  TextureIndices& textures, LitScene& twin)
{
    if (container.pMaterials != nullptr && attribute < container.NumMaterials)
    {
        const Gfx::ColorValue& d = container.pMaterials[attribute].MatD3D.Diffuse;
        draw.diffuse = {d.r, d.g, d.b, d.a};
        const Gfx::ColorValue& e = container.pMaterials[attribute].MatD3D.Emissive;
        draw.emissive = {e.r, e.g, e.b};
    }
    const Qen::CMaterial* material = container.materials != nullptr && attribute < container.NumMaterials
                                         ? container.materials[attribute].Get()
                                         : nullptr;
    if (material == nullptr)
    {
        return;
    }
    MaterialColour(*material, "c_vMaterialDiffuse", draw.diffuse);
    std::array<float, 4> emissive{};
    if (MaterialColour(*material, "c_vMaterialEmissive", emissive))
    {
        draw.emissive = {emissive[0], emissive[1], emissive[2]};
    }
    draw.texture = DiffuseMapIndex(*material, textures, twin);
}

// A container's mesh and one draw per attribute range, at its combined matrix × the node's world
// matrix, in the passes the node's visibility names.
void AddMeshContainer(Qen::CMeshContainer& container, const BaseLib::CMatrix& world, std::uint32_t visible,
                      TextureIndices& textures, LitScene& twin)
{
    Platform::GfxKit::Mesh* mesh = container.mesh;
    if (mesh == nullptr || !container.enabled)
    {
        return;
    }
    const auto meshIndex = static_cast<std::uint32_t>(twin.meshes.size());
    twin.meshes.push_back(ReadMesh(*mesh));
    BaseLib::CMatrix combined = BaseLib::CMatrix::Identity;
    if (container.boneMatrices != nullptr && container.boneMatrices[0] != nullptr)
    {
        std::memcpy(combined.m, container.boneMatrices[0]->m, sizeof combined.m);
    }
    for (const Platform::GfxKit::AttributeRange& range : AttributeRanges(*mesh))
    {
        LitDraw draw;
        draw.mesh = meshIndex;
        draw.firstIndex = range.FaceStart * 3;
        draw.indexCount = range.FaceCount * 3;
        draw.world = Floats(combined * world);
        TakeMaterial(container, range.AttribId, draw, textures, twin);
        draw.lit = (visible & CQuarrowRenderer::kLitPassMask) != 0;
        draw.castsShadow = (visible & CQuarrowRenderer::kShadowPassMask) != 0;
        twin.draws.push_back(draw);
    }
}

void AddModel(GameLib::CModelNode& node, TextureIndices& textures, LitScene& twin)
{
    const BaseLib::CResourcePtr<Qen::CModel> model = node.GetModel();
    if (!model || model->GetFrameRoot() == nullptr || node.IsVisible() == 0)
    {
        return;
    }
    const BaseLib::CMatrix& world = node.GetWorldTransform();
    const std::uint32_t visible = node.IsVisible();
    Qen::ForEachMeshContainer(model->GetFrameRoot(), [&](Qen::CMeshContainer& container) {
        AddMeshContainer(container, world, visible, textures, twin);
    });
}

// The first batch's lights (at most three) with the renderer's matrices for their shadow maps, and each
// map's transform from world space (v = 0 at the top row).
void AddLights(GameLib::CSceneManager& sceneManager, const CQuarrowRenderer& renderer, LitScene& twin)
{
    GameLib::CSceneManager::NodeArray lights;
    sceneManager.GetNodesOfType(typeid(GameLib::CLightSourceNode), lights);
    const BaseLib::CMatrix toMap(BaseLib::CVector4(0.5f, 0, 0, 0), BaseLib::CVector4(0, -0.5f, 0, 0),
                                 BaseLib::CVector4(0, 0, 1, 0), BaseLib::CVector4(0.5f, 0.5f, 0, 1));
    for (GameLib::CSceneGraphNode* node : lights)
    {
        const Qen::CLightDescription& light = *static_cast<GameLib::CLightSourceNode*>(node)->GetLight();
        BaseLib::CMatrix view;
        BaseLib::CMatrix projection;
        if (!renderer.ComputeLightMatrices(light.direction, view, projection) || twin.lights.size() == 3)
        {
            continue;
        }
        Platform::BareGl::LitLight lit;
        lit.direction = {light.direction.x, light.direction.y, light.direction.z};
        lit.colour = {light.colour.x, light.colour.y, light.colour.z};
        lit.viewProjection = Floats(view * projection);
        lit.shadowTransform = Floats(view * projection * toMap);
        lit.castsShadow = light.castsShadows;
        twin.lights.push_back(lit);
    }
}

} // namespace

LitScene TwinScene(GameLib::CSceneManager& sceneManager, const CQuarrowRenderer& renderer,
                   const Qen::CCamera& camera, Platform::Gfx::Device* device)
{
    LitScene twin;
    twin.clearColour = 0xFF000000u | CQuarrowRenderer::kClearColour;
    twin.shadows = renderer.GetShadowsEnabled();
    twin.samples = device != nullptr ? BackBufferSamples(*device) : 0;
    TextureIndices textures;
    GameLib::CSceneManager::NodeArray nodes;
    sceneManager.GetNodesOfType(typeid(GameLib::CRenderableNode), nodes);
    CQuarrowRenderer::OrderForDrawing(nodes);
    for (GameLib::CSceneGraphNode* node : nodes)
    {
        if (node->IsKindOf(typeid(GameLib::CParticleSourceNode)))
        {
            AddParticles(*static_cast<GameLib::CParticleSourceNode*>(node), twin);
        }
        else if (node->IsKindOf(typeid(GameLib::CModelNode)))
        {
            AddModel(*static_cast<GameLib::CModelNode*>(node), textures, twin);
        }
    }
    AddLights(sceneManager, renderer, twin);
    twin.viewProjection = Floats(camera.viewProjection);
    twin.mirrored = !camera.leftHanded;
    return twin;
}

} // namespace BenchTwin
