/*
 * Builds a bare OpenGL scene that mirrors the engine's model frame from the same X-file models.
 * TwinScene turns the static sheet into one mesh whose indices are grouped by material, and the
 * skinned strip into two meshes that each carry palette-relative bone indices. It then adds two
 * draws per static child frame per instance and two per skinned instance. Last it copies the
 * camera, light and texture, and samples joint angles from the animation the engine frame loaded.
 * Floats flattens either matrix type into the 16-float arrays the bare scene stores.
 */
#pragma once

// The bare OpenGL twin of the engine's model frame (BenchModels.h): the same meshes as plain arrays,
// split into the engine's draws, with the frame's camera, light, texture and skinning chains, the chains'
// joints turning as the frame's loaded animation turns them.
#include "bench/BenchModels.h"
#include "engine/Animation.h"
#include "platform/baregl/BareGl.h"
#include "platform/gfxkit/anim/AnimationSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace BenchModels
{

// Row by row: element i comes from row i / 4, column i % 4, so i = 6 reads m[1][2].
inline std::array<float, 16> Floats(const Qen::Matrix& matrix)
{
    std::array<float, 16> out{};
    for (int i = 0; i < 16; ++i)
    {
        out[static_cast<std::size_t>(i)] = matrix.m[i / 4][i % 4];
    }
    return out;
}

// Same order as the Qen overload, so both matrix types give arrays of one layout.
inline std::array<float, 16> Floats(const BaseLib::CMatrix& matrix)
{
    std::array<float, 16> out{};
    for (int i = 0; i < 16; ++i)
    {
        out[static_cast<std::size_t>(i)] = matrix.m[i / 4][i % 4];
    }
    return out;
}

// The vertices of a sheet: position, normal, texture coordinates.
inline void AppendVertex(const XMesh& mesh, std::uint32_t i, std::vector<float>& vertices)
{
    // Reads normals and texture coordinates at the position's index, so the mesh needs one of each
    // for every position.
    const auto& position = mesh.positions[i];
    const auto& normal = mesh.normals->normals[i];
    const auto& uv = mesh.texCoords[i];
    vertices.insert(vertices.end(),
                    {position[0], position[1], position[2], normal[0], normal[1], normal[2], uv[0], uv[1]});
}

// The twin's scene: the engine's meshes as plain arrays, split into the engine's draws (each static
// frame by material, the skinned strip into the two halves whose bones fit one palette each).
inline Platform::BareGl::BareScene TwinScene(const ModelFrame& frame)
{
    Platform::BareGl::BareScene scene;
    const XFileModel still = StaticModel();
    const XMesh& sheet = still.meshes[0];
    Platform::BareGl::BareMesh staticMesh;
    for (std::uint32_t i = 0; i < sheet.positions.size(); ++i)
    {
        AppendVertex(sheet, i, staticMesh.vertices);
    }
    // Counts the indices of material 0, which come first, so the draws can split the index buffer
    // into two ranges.
    std::uint32_t texturedCount = 0;
    // One pass per material, so each material's triangles form a contiguous index range; faces
    // with any other material number are left out.
    for (std::uint32_t material : {0u, 1u})
    {
        for (std::size_t face = 0; face < sheet.faceMaterials.size(); ++face)
        {
            if (sheet.faceMaterials[face] == material)
            {
                for (int k = 0; k < 3; ++k)
                {
                    staticMesh.indices.push_back(sheet.faces.indices[face * 3 + static_cast<std::size_t>(k)]);
                }
            }
        }
        if (material == 0)
        {
            texturedCount = static_cast<std::uint32_t>(staticMesh.indices.size());
        }
    }
    scene.meshes.push_back(std::move(staticMesh));

    const XFileModel skinned = SkinnedModel();
    const XMesh& strip = skinned.meshes[0];
    // Each vertex's two bones and the first one's weight, from the skin.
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
                // A vertex's first bone fills both index slots, so a vertex with one bone names it
                // twice; later bones overwrite only the last slot.
                entry = {weights.weights[k], static_cast<float>(bone), static_cast<float>(bone)};
            }
            else
            {
                entry[2] = static_cast<float>(bone);
            }
            ++count;
        }
    }
    const std::size_t faces = strip.faces.indices.size() / 3;
    // The second half's palette starts 26 bones before the last bone, so with 30 bones it starts
    // at bone 4.
    const int firstBones[2] = {0, Bones - 26};
    for (int half = 0; half < 2; ++half)
    {
        Platform::BareGl::BareMesh mesh;
        mesh.skinned = true;
        // Maps a strip vertex to its index in this half's mesh, −1 until added; vertices shared by
        // both halves are copied into each.
        std::vector<std::int64_t> local(strip.positions.size(), -1);
        // Integer halves cover every face even when the count is odd: with 5 faces the halves are
        // 0–1 and 2–4.
        for (std::size_t face = half * faces / 2; face < (half + 1) * faces / 2; ++face)
        {
            for (int k = 0; k < 3; ++k)
            {
                const std::uint32_t vertex = strip.faces.indices[face * 3 + static_cast<std::size_t>(k)];
                if (local[vertex] < 0)
                {
                    // A skinned vertex is 11 floats (8 from AppendVertex plus weight and two
                    // bones), so size / 11 is the next vertex's index.
                    local[vertex] = static_cast<std::int64_t>(mesh.vertices.size() / 11);
                    AppendVertex(strip, vertex, mesh.vertices);
                    const auto& entry = skin[vertex];
                    // Rebases the bone indices onto the half's palette and clamps below at 0: bone
                    // 2 in the second half gives 2 − 4 = −2, stored as 0.
                    mesh.vertices.insert(mesh.vertices.end(),
                                         {entry[0],
                                          std::max(0.0f, entry[1] - static_cast<float>(firstBones[half])),
                                          std::max(0.0f, entry[2] - static_cast<float>(firstBones[half]))});
                }
                mesh.indices.push_back(static_cast<std::uint32_t>(local[vertex]));
            }
        }
        scene.meshes.push_back(std::move(mesh));
    }

    const XMaterial& painted = sheet.materials[0];
    const XMaterial& plain = sheet.materials[1];
    // The untextured range runs from texturedCount to this total.
    const auto total = static_cast<std::uint32_t>(scene.meshes[0].indices.size());
    for (int i = 0; i < StaticInstances; ++i)
    {
        const Qen::Matrix world = StaticWorld(i);
        // Each child frame of the root frame gets its own pair of draws, its transform placed by
        // the instance's world matrix.
        for (const XFrame& part : still.frames[0].children)
        {
            Qen::Matrix frame;
            for (int k = 0; k < 16; ++k)
            {
                frame.m[k / 4][k % 4] = part.transform[static_cast<std::size_t>(k)];
            }
            Qen::Matrix placed;
            MatrixMultiply(&placed, &frame, &world);
            Platform::BareGl::BareDraw textured;
            textured.mesh = 0;
            textured.firstIndex = 0;
            textured.indexCount = texturedCount;
            textured.world = Floats(placed);
            textured.diffuse = {painted.faceColor[0], painted.faceColor[1], painted.faceColor[2],
                                painted.faceColor[3]};
            textured.specular = {painted.specular[0], painted.specular[1], painted.specular[2]};
            textured.power = painted.power;
            scene.draws.push_back(textured);
            // Starts as a copy so it keeps the mesh and world matrix, then swaps in the second
            // index range and the plain material.
            Platform::BareGl::BareDraw untextured = textured;
            untextured.firstIndex = texturedCount;
            untextured.indexCount = total - texturedCount;
            untextured.textured = false;
            untextured.diffuse = {plain.faceColor[0], plain.faceColor[1], plain.faceColor[2],
                                  plain.faceColor[3]};
            untextured.specular = {plain.specular[0], plain.specular[1], plain.specular[2]};
            untextured.power = plain.power;
            scene.draws.push_back(untextured);
        }
    }
    const XMaterial& stripMaterial = strip.materials[0];
    for (int i = 0; i < SkinnedInstances; ++i)
    {
        for (int half = 0; half < 2; ++half)
        {
            Platform::BareGl::BareDraw draw;
            // Mesh 0 is the static sheet, so the strip's halves are meshes 1 and 2.
            draw.mesh = static_cast<std::uint32_t>(1 + half);
            draw.indexCount = static_cast<std::uint32_t>(scene.meshes[draw.mesh].indices.size());
            draw.world = Floats(SkinnedWorld(i));
            draw.diffuse = {stripMaterial.faceColor[0], stripMaterial.faceColor[1],
                            stripMaterial.faceColor[2], stripMaterial.faceColor[3]};
            draw.specular = {stripMaterial.specular[0], stripMaterial.specular[1], stripMaterial.specular[2]};
            draw.power = stripMaterial.power;
            // Each skinned instance uses its own joint chain; firstBone tells the renderer where
            // this half's palette starts.
            draw.chain = i;
            draw.firstBone = firstBones[half];
            scene.draws.push_back(draw);
        }
    }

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
            // Texels go row by row, y outermost.
            scene.texture.push_back(StripeTexel(x, y));
        }
    }
    scene.bones = Bones;
    scene.spacing = 3.0f / static_cast<float>(Bones);
    // The joints' angles as the engine keeps them (it thins the keys it loads), at every key time of the
    // file: the engine's pose between them is the turn between the kept keys around it.
    const BaseLib::CResourcePtr<Qen::CAnimation> wave = frame.skinned.empty()
                                                            ? BaseLib::CResourcePtr<Qen::CAnimation>()
                                                            : frame.skinned[0]->FindAnimation(".default");
    Platform::GfxKit::AnimationSet* set = wave ? wave->GetAnimationSet() : nullptr;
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
            // Samples at k × 0.1 seconds, the same step as keyInterval.
            set->GetSRT(0.1 * k, index, nullptr, &rotation, nullptr);
            // Reads the turn about z from the quaternion and ignores x and y: z = w = 0.7071 gives
            // 2 × atan2(0.7071, 0.7071) = π/2.
            scene.jointAngles[static_cast<std::size_t>(bone * KeysPerBone + k)] =
                2.0f * std::atan2(rotation.z, rotation.w);
        }
    }
    return scene;
}

} // namespace BenchModels
