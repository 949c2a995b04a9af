#include "bench/twin/ModelFrameTwin.h"

#include "engine/Animation.h"
#include "platform/gfxkit/anim/AnimationSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace BenchModels
{
namespace
{

using Platform::BareGl::BareDraw;
using Platform::BareGl::BareMesh;
using Platform::BareGl::BareScene;

// The first bone of each half of the skinned strip: a palette holds 26 bones.
constexpr int FirstBones[2] = {0, Bones - 26};

// A matrix of the engine's (rows of four) as the twin takes it.
template <class Matrix> std::array<float, 16> Floats(const Matrix& matrix)
{
    std::array<float, 16> out{};
    for (int i = 0; i < 16; ++i)
    {
        out[static_cast<std::size_t>(i)] = matrix.m[i / 4][i % 4];
    }
    return out;
}

// The vertices of a sheet: position, normal, texture coordinates.
void AppendVertex(const XMesh& mesh, std::uint32_t i, std::vector<float>& vertices)
{
    const auto& position = mesh.positions[i];
    const auto& normal = mesh.normals->normals[i];
    const auto& uv = mesh.texCoords[i];
    vertices.insert(vertices.end(),
                    {position[0], position[1], position[2], normal[0], normal[1], normal[2], uv[0], uv[1]});
}

// The static sheet with its faces ordered by material, the textured ones (material 0) first; texturedCount
// receives how many indices they take.
BareMesh StaticMesh(const XMesh& sheet, std::uint32_t& texturedCount)
{
    BareMesh mesh;
    for (std::uint32_t i = 0; i < sheet.positions.size(); ++i)
    {
        AppendVertex(sheet, i, mesh.vertices);
    }
    for (std::uint32_t material : {0u, 1u})
    {
        for (std::size_t face = 0; face < sheet.faceMaterials.size(); ++face)
        {
            if (sheet.faceMaterials[face] == material)
            {
                for (int k = 0; k < 3; ++k)
                {
                    mesh.indices.push_back(sheet.faces.indices[face * 3 + static_cast<std::size_t>(k)]);
                }
            }
        }
        if (material == 0)
        {
            texturedCount = static_cast<std::uint32_t>(mesh.indices.size());
        }
    }
    return mesh;
}

// Each vertex's skin from the strip's weights: the first bone's weight, the first bone and the second.
std::vector<std::array<float, 3>> SkinOf(const XMesh& strip)
{
    std::vector<std::array<float, 3>> skin(strip.positions.size(), {0.0f, 0.0f, 0.0f});
    std::vector<int> seen(strip.positions.size(), 0);
    for (std::size_t bone = 0; bone < strip.skinWeights.size(); ++bone)
    {
        const XSkinWeights& weights = strip.skinWeights[bone];
        for (std::size_t k = 0; k < weights.vertices.size(); ++k)
        {
            auto& entry = skin[weights.vertices[k]];
            int& count = seen[weights.vertices[k]];
            if (count == 0)
            {
                entry = {weights.weights[k], static_cast<float>(bone), static_cast<float>(bone)};
            }
            else
            {
                entry[2] = static_cast<float>(bone);
            }
            ++count;
        }
    }
    return skin;
}

// Half of the skinned strip's faces with the vertices they use, each vertex's bones counted from the
// half's first bone (its palette entry 0).
BareMesh SkinnedHalf(const XMesh& strip, const std::vector<std::array<float, 3>>& skin, int half)
{
    BareMesh mesh;
    mesh.skinned = true;
    const std::size_t faces = strip.faces.indices.size() / 3;
    const auto firstBone = static_cast<float>(FirstBones[half]);
    std::vector<std::int64_t> local(strip.positions.size(), -1);
    for (std::size_t face = half * faces / 2; face < (half + 1) * faces / 2; ++face)
    {
        for (int k = 0; k < 3; ++k)
        {
            const std::uint32_t vertex = strip.faces.indices[face * 3 + static_cast<std::size_t>(k)];
            if (local[vertex] < 0)
            {
                local[vertex] = static_cast<std::int64_t>(mesh.vertices.size() / 11);
                AppendVertex(strip, vertex, mesh.vertices);
                const auto& entry = skin[vertex];
                mesh.vertices.insert(mesh.vertices.end(), {entry[0], std::max(0.0f, entry[1] - firstBone),
                                                           std::max(0.0f, entry[2] - firstBone)});
            }
            mesh.indices.push_back(static_cast<std::uint32_t>(local[vertex]));
        }
    }
    return mesh;
}

// A draw's material: its face colour, its specular colour and power.
void TakeMaterial(const XMaterial& material, BareDraw& draw)
{
    draw.diffuse = {material.faceColor[0], material.faceColor[1], material.faceColor[2],
                    material.faceColor[3]};
    draw.specular = {material.specular[0], material.specular[1], material.specular[2]};
    draw.power = material.power;
}

// Per static instance and frame of the model, the textured draw of the sheet's first material and the
// untextured one of its second.
void AddStaticDraws(const XFileModel& still, std::uint32_t texturedCount, BareScene& scene)
{
    const XMesh& sheet = still.meshes[0];
    const auto total = static_cast<std::uint32_t>(scene.meshes[0].indices.size());
    for (int i = 0; i < StaticInstances; ++i)
    {
        const Qen::Matrix world = StaticWorld(i);
        for (const XFrame& part : still.frames[0].children)
        {
            Qen::Matrix frame;
            for (int k = 0; k < 16; ++k)
            {
                frame.m[k / 4][k % 4] = part.transform[static_cast<std::size_t>(k)];
            }
            Qen::Matrix placed;
            MatrixMultiply(&placed, &frame, &world);
            BareDraw textured;
            textured.mesh = 0;
            textured.firstIndex = 0;
            textured.indexCount = texturedCount;
            textured.world = Floats(placed);
            TakeMaterial(sheet.materials[0], textured);
            scene.draws.push_back(textured);
            BareDraw untextured = textured;
            untextured.firstIndex = texturedCount;
            untextured.indexCount = total - texturedCount;
            untextured.textured = false;
            TakeMaterial(sheet.materials[1], untextured);
            scene.draws.push_back(untextured);
        }
    }
}

// Per skinned instance, a draw of each half of the strip on the instance's chain.
void AddSkinnedDraws(const XMesh& strip, BareScene& scene)
{
    for (int i = 0; i < SkinnedInstances; ++i)
    {
        for (int half = 0; half < 2; ++half)
        {
            BareDraw draw;
            draw.mesh = static_cast<std::uint32_t>(1 + half);
            draw.indexCount = static_cast<std::uint32_t>(scene.meshes[draw.mesh].indices.size());
            draw.world = Floats(SkinnedWorld(i));
            TakeMaterial(strip.materials[0], draw);
            draw.chain = i;
            draw.firstBone = FirstBones[half];
            scene.draws.push_back(draw);
        }
    }
}

// The joints' angles as the engine keeps them (it thins the keys it loads), at every key time of the
// file: the engine's pose between them is the turn between the kept keys around it.
void TakeJointAngles(const ModelFrame& frame, BareScene& scene)
{
    const BaseLib::CResourcePtr<Qen::CAnimation> wave = frame.skinned.empty()
                                                            ? BaseLib::CResourcePtr<Qen::CAnimation>()
                                                            : frame.skinned[0]->FindAnimation(".default");
    Platform::GfxKit::AnimationSet* set = wave ? wave->GetAnimationSet() : nullptr;
    scene.bones = Bones;
    scene.spacing = 3.0f / static_cast<float>(Bones);
    scene.jointKeys = KeysPerBone;
    scene.keyInterval = 0.1f;
    scene.jointAngles.assign(static_cast<std::size_t>(Bones * KeysPerBone), 0.0f);
    for (int bone = 0; set != nullptr && bone < Bones; ++bone)
    {
        std::uint32_t index = 0;
        if (Platform::Gfx::Failed(
                set->GetAnimationIndexByName(("Bone" + std::to_string(bone)).c_str(), &index)))
        {
            continue;
        }
        for (int k = 0; k < KeysPerBone; ++k)
        {
            Platform::GfxKit::Quaternion rotation{};
            set->GetSRT(0.1 * k, index, nullptr, &rotation, nullptr);
            scene.jointAngles[static_cast<std::size_t>(bone * KeysPerBone + k)] =
                2.0f * std::atan2(rotation.z, rotation.w);
        }
    }
}

} // namespace

BareScene TwinScene(const ModelFrame& frame)
{
    BareScene scene;
    const XFileModel still = StaticModel();
    std::uint32_t texturedCount = 0;
    scene.meshes.push_back(StaticMesh(still.meshes[0], texturedCount));
    const XFileModel skinned = SkinnedModel();
    const XMesh& strip = skinned.meshes[0];
    const std::vector<std::array<float, 3>> skin = SkinOf(strip);
    for (int half = 0; half < 2; ++half)
    {
        scene.meshes.push_back(SkinnedHalf(strip, skin, half));
    }
    AddStaticDraws(still, texturedCount, scene);
    AddSkinnedDraws(strip, scene);

    const Qen::CCamera camera = FrameCamera();
    scene.viewProjection = Floats(camera.viewProjection);
    scene.viewInverse = Floats(camera.view.GetRigidInverse());
    scene.lightDirection = {LightDirection[0], LightDirection[1], LightDirection[2]};
    scene.clearColour = ClearColour;
    scene.textureSize = TextureSize;
    for (int y = 0; y < TextureSize; ++y)
    {
        for (int x = 0; x < TextureSize; ++x)
        {
            scene.texture.push_back(StripeTexel(x, y));
        }
    }
    TakeJointAngles(frame, scene);
    return scene;
}

} // namespace BenchModels
