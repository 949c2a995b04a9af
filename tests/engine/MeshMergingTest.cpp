/*
 * Tests mesh merging, which gathers the mesh containers of a frame group into one container. Rigid
 * parts become bones of a generated skin, and their frames are renamed. Large vertex totals switch
 * the merged mesh to 32-bit indices, and repeated frame names raise one warning box plus a trace
 * line for each repeat. The fixture builds frames and one-triangle containers through MeshFixture.
 * Merge updates frame matrices before merging, and Skinned recomputes a vertex from the skin so
 * the tests can check that the skin reproduces the merged positions, even after a frame moves.
 */
#include "tests/engine/MeshFixture.h"

#include "engine/MeshMerging.h"
#include "engine/ModelLoadOptions.h"
#include "engine/VertexElements.h"
#include "foundation/Helpers.h"
#include "platform/gfxkit/mesh/SkinInfo.h"
#include "platform/os/DebugOutput.h"

#include <cmath>
#include <cstring>

namespace EngineTesting
{
namespace
{

using Platform::GfxKit::Mesh;
using Qen::CFrame;
using Qen::CMeshContainer;
using Qen::Vector3;

class MeshMergingTest : public MeshFixture
{
protected:
    // A container with one triangle at x0 and one material slot whose effect instance names the file.
    CMeshContainer* Part(CFrame* frame, float x0, const char* effect, std::uint32_t extraVertices = 0)
    {
        // Vertices (x0,0,0), (x0+1,0,0) and (x0,1,0); for example, x0 = 2 gives a triangle
        // spanning x 2..3.
        std::vector<float> positions = {x0, 0, 0, x0 + 1, 0, 0, x0, 1, 0};
        // The extra vertices are zeros that the single face never references; they only raise the
        // vertex count, so 40000 - 3 extras give a 40000-vertex mesh.
        positions.resize(positions.size() + 3 * extraVertices, 0.0f);
        Mesh* mesh = MakeMesh(positions, {0, 1, 2});
        CMeshContainer* container = AddContainer(frame, mesh, 1);
        // Released right after AddContainer, so the helper keeps no reference of its own.
        mesh->Release();
        // Duplicated so the slot holds its own copy of the name rather than the caller's literal.
        container->pEffects[0].pEffectFilename = BaseLib::StrDup(effect);
        return container;
    }

    // What preparation does before merging: links, matrices; then the merge.
    void Merge(CFrame* root)
    {
        // Links and combined matrices must exist before MergeMeshes, because the merged vertices
        // come out where their frame's combined matrix places them (see the x = 5 check below).
        Qen::LinkFrames(root);
        Qen::UpdateFrameMatrices(root, Qen::Matrix{});
        Qen::MergeMeshes(&controller, options, root);
    }

    // Position of merged vertex v as the skin moves it: Σ weight × (p × offset × bone frame's combined).
    Vector3 Skinned(CFrame* root, const CMeshContainer& merged, std::uint32_t v)
    {
        Vector3 p;
        // Reads the first three floats of vertex v as its position.
        std::memcpy(&p, merged.mesh->Vertex(v), sizeof p);
        const Platform::GfxKit::SkinInfo& skin = *merged.pSkinInfo;
        Vector3 sum{0, 0, 0};
        // Visits every bone's influence list, and only entries naming v contribute; a vertex with
        // no influence sums to (0,0,0).
        for (std::uint32_t b = 0; b < skin.GetNumBones(); ++b)
        {
            std::vector<std::uint32_t> vertices(skin.GetNumBoneInfluences(b));
            std::vector<float> weights(vertices.size());
            skin.GetBoneInfluence(b, vertices.data(), weights.data());
            for (std::size_t k = 0; k < vertices.size(); ++k)
            {
                if (vertices[k] != v)
                {
                    continue;
                }
                auto* frame = static_cast<CFrame*>(Platform::GfxKit::FrameFind(root, skin.GetBoneName(b)));
                Qen::Matrix m;
                // Uses the row-vector order p × offset × combined, so the offset applies before
                // the bone frame's current combined matrix.
                Platform::GfxKit::MatrixMultiply(&m, skin.GetBoneOffsetMatrix(b), &frame->combinedMatrix);
                Vector3 moved;
                Platform::GfxKit::Vec3TransformCoord(&moved, &p, &m);
                // Accumulates the transformed point scaled by this influence's weight.
                sum = {sum.x + moved.x * weights[k], sum.y + moved.y * weights[k],
                       sum.z + moved.z * weights[k]};
            }
        }
        return sum;
    }

    // Passed to MergeMeshes; each test sets its flags before calling Merge.
    Qen::CModelLoadOptions options;
};

TEST_F(MeshMergingTest, RigidPartsBecomeOneContainerWhoseSkinFollowsTheirFrames)
{
    options.mergeMeshes = true;
    CFrame* group = AddFrame("group");
    CFrame* left = AddFrame(nullptr, group);
    CFrame* right = AddFrame(nullptr, group);
    Platform::GfxKit::MatrixTranslation(&left->TransformationMatrix, 5, 0, 0);
    Platform::GfxKit::MatrixTranslation(&right->TransformationMatrix, 0, 5, 0);
    // Two of the three parts share a.fx, so the merge expects two material slots, ordered a then b
    // as first met.
    Part(left, 0, "xfl-shader>a.fx");
    Part(right, 0, "xfl-shader>b.fx");
    Part(right, 2, "xfl-shader>a.fx");
    Merge(group);

    // The unnamed part frames get numbered names in frame order, and the skin's bones refer to
    // them by these names.
    EXPECT_STREQ(".rigid_skinning_frame_0000", left->Name);
    EXPECT_STREQ(".rigid_skinning_frame_0001", right->Name);
    EXPECT_EQ(nullptr, left->pMeshContainer);
    EXPECT_EQ(nullptr, right->pMeshContainer);
    CMeshContainer* merged = group->FirstContainer();
    ASSERT_NE(nullptr, merged);
    EXPECT_EQ(nullptr, merged->Next());
    EXPECT_EQ(group, merged->owner);
    // 9 vertices is three triangles of three vertices each.
    ASSERT_EQ(9u, merged->mesh->GetNumVertices());
    ASSERT_EQ(2u, merged->NumMaterials);
    EXPECT_STREQ("xfl-shader>a.fx", merged->pEffects[0].pEffectFilename);
    EXPECT_STREQ("xfl-shader>b.fx", merged->pEffects[1].pEffectFilename);
    // One attribute per face: left a.fx → 0, right b.fx → 1, right a.fx → 0.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 0}), merged->mesh->Attributes());
    ASSERT_NE(nullptr, merged->pAdjacency);
    ASSERT_NE(nullptr, merged->pSkinInfo);
    ASSERT_EQ(2u, merged->pSkinInfo->GetNumBones());
    EXPECT_STREQ(".rigid_skinning_frame_0000", merged->pSkinInfo->GetBoneName(0));
    // Bone 1 is the right frame, which carries two triangles, so 6 vertices.
    EXPECT_EQ(6u, merged->pSkinInfo->GetNumBoneInfluences(1));

    // The parts sit where their frames put them, and the skin keeps them there.
    Vector3 first;
    std::memcpy(&first, merged->mesh->Vertex(0), sizeof first);
    // The left frame's translation by 5 is baked in, so vertex (0,0,0) is stored at x = 5.
    EXPECT_EQ(5.0f, first.x);
    for (std::uint32_t v = 0; v < 9; ++v)
    {
        Vector3 p;
        std::memcpy(&p, merged->mesh->Vertex(v), sizeof p);
        const Vector3 s = Skinned(group, *merged, v);
        EXPECT_NEAR(p.x, s.x, 1e-5f);
        EXPECT_NEAR(p.y, s.y, 1e-5f);
    }
    // Turning the left frame by 90° about z moves only the left part.
    Qen::Matrix turn;
    // A quarter turn of about π/2 radians.
    Platform::GfxKit::MatrixRotationZ(&turn, 1.5707964f);
    // The turn is placed before the existing translation, so the part rotates about its own
    // origin: (1,0,0) → (0,1,0), then moves by 5 to (5,1,0).
    Platform::GfxKit::MatrixMultiply(&left->TransformationMatrix, &turn, &left->TransformationMatrix);
    Qen::UpdateFrameMatrices(group, Qen::Matrix{});
    const Vector3 moved = Skinned(group, *merged, 1); // (1, 0) of the left triangle turns to (0, 1)
    EXPECT_NEAR(5.0f, moved.x, 1e-5f);
    EXPECT_NEAR(1.0f, moved.y, 1e-5f);
    // Vertices 3..8 are skinned to the right frame, which did not move.
    for (std::uint32_t v = 3; v < 9; ++v)
    {
        Vector3 p;
        std::memcpy(&p, merged->mesh->Vertex(v), sizeof p);
        EXPECT_NEAR(p.x, Skinned(group, *merged, v).x, 1e-5f);
        EXPECT_NEAR(p.y, Skinned(group, *merged, v).y, 1e-5f);
    }
}

TEST_F(MeshMergingTest, LargeTotalsGetLongIndicesAndSkinnedPartsStayAloneWithoutTheFlag)
{
    CFrame* root = AddFrame("root");
    CFrame* big = AddFrame("big", root);
    AddFrame("big_visibility", big);
    big->visibilityFrame = big->FirstChild();
    // The 40000 and 30000 vertices add up to 70000, too many for 16-bit indices, so the merged
    // mesh must use 32-bit ones.
    Part(big, 0, "xfl-shader>a.fx", 40000 - 3);
    Part(big, 0, "xfl-shader>a.fx", 30000 - 3);
    CFrame* lone = AddFrame("lone", root);
    lone->visibilityFrame = AddFrame("lone_visibility", lone);
    CMeshContainer* single = Part(lone, 0, "xfl-shader>a.fx");
    CMeshContainer* skinned = Part(root, 0, "xfl-shader>a.fx");
    VertexElement declaration[Qen::kVertexDeclarationRoom];
    skinned->mesh->GetDeclaration(declaration);
    // Giving it skin info with 3 vertices and 1 bone makes this container a skinned part.
    ASSERT_EQ(Ok, Platform::GfxKit::CreateSkinInfo(3, declaration, 1, &skinned->pSkinInfo));
    Part(root, 3, "xfl-shader>a.fx");
    Part(root, 6, "xfl-shader>b.fx");
    // With this false, the skinned container is kept out of the root's merge.
    options.mergeSkinnedMeshes = false;
    Merge(root);

    CMeshContainer* merged = big->FirstContainer();
    ASSERT_NE(nullptr, merged);
    EXPECT_EQ(nullptr, merged->Next());
    EXPECT_EQ(70000u, merged->mesh->GetNumVertices());
    EXPECT_NE(0u, merged->mesh->GetOptions() & Platform::GfxKit::MeshOption::Use32Bit);
    EXPECT_EQ(1u, merged->NumMaterials);
    EXPECT_EQ(single, lone->FirstContainer()) << "a group with one container is left alone";
    // The root's group: the skinned one stays, the two rigid ones merge without a skin.
    CMeshContainer* rootMerged = root->FirstContainer();
    ASSERT_NE(nullptr, rootMerged);
    EXPECT_EQ(nullptr, rootMerged->pSkinInfo);
    // 6 vertices come from the two rigid triangles at x0 = 3 and x0 = 6.
    EXPECT_EQ(6u, rootMerged->mesh->GetNumVertices());
    EXPECT_EQ(skinned, rootMerged->Next());
    EXPECT_EQ(nullptr, skinned->Next());
}

TEST_F(MeshMergingTest, RepeatedFrameNamesWarnOnceAndTraceEachRepeat)
{
    options.mergeMeshes = true;
    options.name = "dup.x";
    CFrame* root = AddFrame("root");
    // "arm" appears twice and "leg" three times: three repeats across two names.
    for (const char* name : {"arm", "leg", "arm", "leg", "leg"})
    {
        AddFrame(name, root);
    }
    Platform::DebugOutputCapture trace;
    Merge(root);
    // Only one box is shown, however many names repeat.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(
        "warning|frame names in model are not unique!\n(see debug output for details)\tmodelfile = dup.x",
        boxes[0]);
    EXPECT_NE(std::string::npos,
              trace.Text().find("WARNING: frame name \"arm\" exists multiple times in model dup.x\n"));
    std::size_t repeats = 0;
    for (std::size_t at = trace.Text().find("exists multiple times"); at != std::string::npos;
         at = trace.Text().find("exists multiple times", at + 1))
    {
        ++repeats;
    }
    // One trace line per repeat: the second "arm" plus the second and third "leg".
    EXPECT_EQ(3u, repeats);
    // A frame with no siblings has unique names, so the check passes.
    EXPECT_TRUE(Qen::CheckFrameNames(AddFrame("alone"), "dup.x"));
}

} // namespace
} // namespace EngineTesting
