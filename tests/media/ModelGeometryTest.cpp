// The shapes of the committed models as the X-file reader returns them: where they lie, what their
// meshes carry, how large they are, and that every name the game asks for is there.
#include "platform/gfxkit/xfile/XFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace Platform::GfxKit;

// Root of the committed media, taken from the build's QUARROW_MEDIA_DIR definition; every path the
// tests check is joined onto it.
const fs::path kMedia = QUARROW_MEDIA_DIR;
// Kept in sorted order, because the first test compares it with the sorted listing of the models
// directory, so a new gfx set has to be added here in its sorted place.
const std::vector<std::string> kGfxSets = {"gs_plastic", "jungle"};
// Board sizes as width and height. For each size, every gfx set must hold a board model and a
// camera animation, so {8, 6} asks for field_8x6 in both.
const std::vector<std::pair<int, int>> kBoards = {{4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 6}};
// Block parts every gfx set must hold; each of them, together with exit, has to fit in one cell
// under the scene box.
const std::vector<std::string> kParts = {
    "blk_default",  "blk1_endb",    "blk1_mid",     "blk1_midb",    "blkplay_end",
    "blkplay_mid",  "blkwall",      "blkspr",       "blkmagn_end",  "blkmagn_mid",
    "blkmagn_midb", "blkmagp_end",  "blkmagp_mid",  "blkmagp_midb", "blktwin_endb",
    "blktwin_mid",  "blktwin_midb", "blkbri",       "blkcol_red",   "blkcol_yellow",
    "blkcol_blue",  "blkcol_green", "blkcol_black", "blkcol_white", "blkcol_orange"};
// Ceiling on z for parts, exits, markers and the pick cube. The cell floor is z = 0.
constexpr float kSceneBoxHeight = 2.7f;

std::string BoardName(int width, int height)
{
    // For example, width 8 and height 6 give "field_8x6".
    return "field_" + std::to_string(width) + "x" + std::to_string(height);
}

XFileModel Read(const fs::path& path)
{
    // A failed read is only a non-fatal expectation, so the test goes on with whatever ReadXFile
    // left in the model.
    XFileModel model;
    EXPECT_EQ(Platform::Gfx::Ok, ReadXFile(path.string(), model)) << path;
    return model;
}

XFloat3 Transformed(const XFloat3& p, const XMatrix& m)
{
    // Treats p as a row vector with w = 1 times a row-major matrix, with the translation in
    // m[12..14] and no perspective divide. For example, the identity with m[12] = 2 moves x by 2.
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

// Row-major product a·b. With the row vectors of Transformed, applying the result is the same as
// applying a first and then b.
XMatrix Multiplied(const XMatrix& a, const XMatrix& b)
{
    // Zero-initialised because each entry is built up by the += below.
    XMatrix result{};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            for (int k = 0; k < 4; ++k)
            {
                result[4 * r + c] += a[4 * r + k] * b[4 * k + c];
            }
        }
    }
    return result;
}

// Every vertex position of the model in its rest pose (each frame's matrix applied).
std::vector<XFloat3> RestPositions(const XFileModel& model)
{
    std::vector<XFloat3> points;
    // Appends each vertex of the mesh at the given index, moved by m.
    auto addMesh = [&](std::uint32_t mesh, const XMatrix& m) {
        for (const XFloat3& p : model.meshes[mesh].positions)
        {
            points.push_back(Transformed(p, m));
        }
    };
    std::function<void(const XFrame&, const XMatrix&)> walk = [&](const XFrame& frame,
                                                                  const XMatrix& parent) {
        // The frame's own transform is applied first and its parent's combined transform second,
        // so a vertex climbs from its frame up to the root. Swapping the operands would apply
        // parents before children.
        const XMatrix combined = Multiplied(frame.transform, parent);
        for (const std::uint32_t mesh : frame.meshes)
        {
            addMesh(mesh, combined);
        }
        for (const XFrame& child : frame.children)
        {
            walk(child, combined);
        }
    };
    // Meshes that hang outside any frame are taken as they are, with no transform.
    for (const std::uint32_t mesh : model.rootMeshes)
    {
        addMesh(mesh, XIdentity);
    }
    // Each top-level frame starts from the identity and hands its combined matrix on to its
    // children.
    for (const XFrame& frame : model.frames)
    {
        walk(frame, XIdentity);
    }
    return points;
}

// Axis-aligned bounds. They start inverted so that the first point sets both corners; with no
// points, low stays above high.
struct Box
{
    XFloat3 low = {1e30f, 1e30f, 1e30f};
    XFloat3 high = {-1e30f, -1e30f, -1e30f};
};

Box BoundsOf(const std::vector<XFloat3>& points)
{
    Box box;
    for (const XFloat3& p : points)
    {
        for (int i = 0; i < 3; ++i)
        {
            // Each axis is widened on its own, so the corners need not be vertices of the model.
            box.low[i] = std::min(box.low[i], p[i]);
            box.high[i] = std::max(box.high[i], p[i]);
        }
    }
    return box;
}

// Allows 1e-4 of slack on both sides of each axis. An empty, still-inverted box passes every
// check, since 1e30 is above any low and -1e30 is below any high.
void ExpectWithin(const fs::path& file, const Box& box, const XFloat3& low, const XFloat3& high)
{
    // Indexed by axis so that the failure message can name x, y or z.
    const char* axes = "xyz";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_GE(box.low[i], low[i] - 1e-4f) << file << " reaches below " << axes[i] << " = " << low[i];
        EXPECT_LE(box.high[i], high[i] + 1e-4f) << file << " reaches beyond " << axes[i] << " = " << high[i];
    }
}

std::size_t Triangles(const XFileModel& model)
{
    // A face with n corners counts as n - 2 triangles, as in a fan, so a quad counts as 2.
    std::size_t triangles = 0;
    for (const XMesh& mesh : model.meshes)
    {
        for (const std::uint32_t size : mesh.faces.faceSizes)
        {
            triangles += size - 2;
        }
    }
    return triangles;
}

TEST(ModelGeometryTest, EveryGfxSetHoldsTheModelsTheGameAsksFor)
{
    std::vector<std::string> sets;
    // Only the direct subdirectories of models are gfx sets. The top-level files such as env_*.x
    // and plastic_cube.x are skipped here.
    for (const fs::directory_entry& entry : fs::directory_iterator(kMedia / "models"))
    {
        // Names that begin with a dot are left out, so hidden directories are not taken for sets.
        if (entry.is_directory() && entry.path().filename().string()[0] != '.')
        {
            sets.push_back(entry.path().filename().string());
        }
    }
    // directory_iterator gives no order, so the list is sorted before it is compared with
    // kGfxSets.
    std::sort(sets.begin(), sets.end());
    EXPECT_EQ(kGfxSets, sets) << "the game's fallback gfx set is the second of the sorted list";
    // Files outside the gfx sets that the game loads by fixed path; each set then adds its parts,
    // exit, environment, boards and camera animations.
    std::vector<std::string> expected = {"models/plastic_cube.x", "models/jungle/pointer.x",
                                         "models/jungle/pointer_down.x", "environments/jungle1.xml"};
    for (const std::string& set : kGfxSets)
    {
        for (const std::string& name : kParts)
        {
            expected.push_back("models/" + set + "/" + name + ".x");
        }
        for (const char* name : {"exit", "environment"})
        {
            expected.push_back("models/" + set + "/" + name + ".x");
        }
        for (const auto& [width, height] : kBoards)
        {
            expected.push_back("models/" + set + "/" + BoardName(width, height) + ".x");
            expected.push_back("animations/camera_" + set + "_" + BoardName(width, height) + ".x");
        }
    }
    for (const std::string& file : expected)
    {
        EXPECT_TRUE(fs::is_regular_file(kMedia / file)) << file;
    }
}

TEST(ModelGeometryTest, PartsExitsAndThePickCubeStayInTheirCellUnderTheSceneBox)
{
    for (const std::string& set : kGfxSets)
    {
        // A copy of the parts list, so that exit can be checked under the same cell bounds without
        // changing kParts.
        std::vector<std::string> names = kParts;
        names.push_back("exit");
        for (const std::string& name : names)
        {
            const fs::path file = kMedia / "models" / set / (name + ".x");
            // The cell spans x and y from -0.5 to 0.5 and rises from the board at z = 0 to the
            // scene box height.
            ExpectWithin(file, BoundsOf(RestPositions(Read(file))), {-0.5f, -0.5f, 0.0f},
                         {0.5f, 0.5f, kSceneBoxHeight});
        }
    }
    // The pick cube fills its cell exactly, from the board up to the top of a block.
    const XFileModel cube = Read(kMedia / "models/plastic_cube.x");
    const Box box = BoundsOf(RestPositions(cube));
    // The low corner has to match exactly, while the high x and y only within float tolerance, so
    // the cube sits flush on the board at the cell's corner.
    EXPECT_EQ((XFloat3{-0.5f, -0.5f, 0.0f}), box.low);
    EXPECT_FLOAT_EQ(0.5f, box.high[0]);
    EXPECT_FLOAT_EQ(0.5f, box.high[1]);
    // Its top, taken as the height of a block, has to be more than 0.4 and no higher than the
    // scene box.
    EXPECT_GT(box.high[2], 0.4f);
    EXPECT_LE(box.high[2], kSceneBoxHeight);
    // One closed mesh: every edge is crossed once in each direction.
    ASSERT_EQ(1u, cube.meshes.size());
    // Counts each directed edge (from a corner to the next corner of the same face) across all
    // faces.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    std::size_t corner = 0;
    for (const std::uint32_t size : cube.meshes[0].faces.faceSizes)
    {
        for (std::uint32_t i = 0; i < size; ++i)
        {
            const std::uint32_t a = cube.meshes[0].faces.indices[corner + i];
            // The modulo wraps the last corner back to the first, so a triangle 0-1-2 yields the
            // edges 0-1, 1-2 and 2-0.
            const std::uint32_t b = cube.meshes[0].faces.indices[corner + (i + 1) % size];
            ++edges[{a, b}];
        }
        // Indices are stored flat, so each face starts where the previous one ended.
        corner += size;
    }
    for (const auto& [edge, count] : edges)
    {
        // A directed edge used twice would mean two faces wound the same way across a shared edge.
        EXPECT_EQ(1, count);
        // The reverse edge must be present too. An edge crossed in only one direction borders a
        // single face, which is a hole in the mesh.
        EXPECT_EQ(1u, edges.count({edge.second, edge.first}))
            << "open edge " << edge.first << "-" << edge.second;
    }
}

// A marker floats over a block without dipping into it: above the pick cube, which is as high as a block.
TEST(ModelGeometryTest, MarkersStayInTheirCellAboveBlocksUnderTheSceneBoxWhereverTheyBob)
{
    // The top of the pick cube serves as the height of a block, the floor a marker has to stay
    // above.
    const float blockTop = BoundsOf(RestPositions(Read(kMedia / "models/plastic_cube.x"))).high[2];
    for (const char* name : {"pointer", "pointer_down"})
    {
        const fs::path file = kMedia / "models/jungle" / (std::string(name) + ".x");
        const XFileModel model = Read(file);
        // Exactly one animation set is required, because only set 0 is walked below.
        ASSERT_EQ(1u, model.animationSets.size()) << file;
        const std::vector<XFloat3> rest = RestPositions(model);
        // Every key moves the bobbing frame (a child of an identity root) to its matrix.
        for (const XAnimation& animation : model.animationSets[0].animations)
        {
            for (const XAnimationKeys& keys : animation.keys)
            {
                // Only matrix keys are handled; the 16 values per key are read as one matrix.
                ASSERT_EQ(XKeyType::Matrix, keys.type) << file;
                for (std::size_t k = 0; k < keys.times.size(); ++k)
                {
                    XMatrix m;
                    // Key k takes the values from 16 * k up to 16 * k + 15. The key matrix alone
                    // is applied to every mesh, with no other frame transforms.
                    std::copy_n(keys.values.begin() + static_cast<std::ptrdiff_t>(16 * k), 16, m.begin());
                    std::vector<XFloat3> posed;
                    for (const XMesh& mesh : model.meshes)
                    {
                        for (const XFloat3& p : mesh.positions)
                        {
                            posed.push_back(Transformed(p, m));
                        }
                    }
                    // Each pose of the bob has to stay in its cell, between the block top and the
                    // scene box.
                    ExpectWithin(file, BoundsOf(posed), {-0.5f, -0.5f, blockTop},
                                 {0.5f, 0.5f, kSceneBoxHeight});
                }
            }
        }
        // The rest pose has to meet the same bounds as every key.
        ExpectWithin(file, BoundsOf(rest), {-0.5f, -0.5f, blockTop}, {0.5f, 0.5f, kSceneBoxHeight});
    }
}

TEST(ModelGeometryTest, BoardsFillTheirCellsAndTheRimAndNothingBeyond)
{
    for (const std::string& set : kGfxSets)
    {
        for (const auto& [width, height] : kBoards)
        {
            const fs::path file = kMedia / "models" / set / (BoardName(width, height) + ".x");
            const std::vector<XFloat3> points = RestPositions(Read(file));
            const Box box = BoundsOf(points);
            // Cell centres lie at x = 0 to w - 1 and y = 0 down to -(h - 1), so the cells span x
            // from -0.5 to w - 0.5 and y from 0.5 down to -(h - 0.5).
            const auto w = static_cast<float>(width);
            const auto h = static_cast<float>(height);
            // The rim is the ring of exit cells, exactly.
            EXPECT_FLOAT_EQ(-1.5f, box.low[0]) << file;
            // The rim adds one cell on every side. For width 4, x runs exactly from -1.5 to 4.5.
            EXPECT_FLOAT_EQ(w + 0.5f, box.high[0]) << file;
            // Rows go toward negative y, so a height of 6 reaches down to exactly -6.5.
            EXPECT_FLOAT_EQ(-(h + 0.5f), box.low[1]) << file;
            EXPECT_FLOAT_EQ(1.5f, box.high[1]) << file;
            EXPECT_LE(box.high[2], 1.0f) << file;
            // Over the cells nothing rises above z = 0, and the cells' tops lie there.
            bool top = false;
            for (const XFloat3& p : points)
            {
                // Strict bounds, so vertices on the outer edge of the cells, which the rim may
                // share, do not count as over the cells.
                const bool overCells = p[0] > -0.5f && p[0] < w - 0.5f && p[1] > -(h - 0.5f) && p[1] < 0.5f;
                if (overCells)
                {
                    EXPECT_LE(p[2], 0.0f) << file << " at " << p[0] << ", " << p[1];
                }
                // At least one vertex must lie at z = 0 exactly within the cells' x range; y is
                // not checked here.
                top = top || (p[2] == 0.0f && p[0] >= -0.5f && p[0] <= w - 0.5f);
            }
            EXPECT_TRUE(top) << file;
        }
    }
}

// The board of every size, rim included, in world space (the puzzle node centres it), and the air
// above it: environment models keep out of it, except below the lowest board.
TEST(ModelGeometryTest, EnvironmentModelsSurroundTheBoardAndKeepItsSpaceClear)
{
    // Every extent starts at 0, so the origin always falls inside the rectangle and lowestBoard is
    // never above 0.
    float lowestBoard = 0.0f;
    float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
    for (const std::string& set : kGfxSets)
    {
        for (const auto& [width, height] : kBoards)
        {
            const Box box =
                BoundsOf(RestPositions(Read(kMedia / "models" / set / (BoardName(width, height) + ".x"))));
            // Shifts each board as if centred where a 6x6 board lies. Width 4 gives dx = 1, width
            // 8 gives dx = -1, and height 4 gives dy = -1.
            const float dx = -(static_cast<float>(width) - 6.0f) * 0.5f;
            const float dy = (static_cast<float>(height) - 6.0f) * 0.5f;
            lowestBoard = std::min(lowestBoard, box.low[2]);
            left = std::min(left, box.low[0] + dx);
            right = std::max(right, box.high[0] + dx);
            bottom = std::min(bottom, box.low[1] + dy);
            // After the loops, left, right, bottom and top bound the union of all shifted boards
            // with their rims.
            top = std::max(top, box.high[1] + dy);
        }
    }
    std::vector<fs::path> files;
    for (const char* region : {"basic", "jungle", "swamp", "cave", "temple"})
    {
        files.push_back(kMedia / "models" / ("env_" + std::string(region) + ".x"));
    }
    for (const std::string& set : kGfxSets)
    {
        files.push_back(kMedia / "models" / set / "environment.x");
    }
    for (const fs::path& file : files)
    {
        float farthest = 0.0f;
        for (const XFloat3& p : RestPositions(Read(file)))
        {
            // Horizontal distance from (2.5, -2.5), the middle of the cells of a 6x6 board.
            const float distance = std::hypot(p[0] - 2.5f, p[1] + 2.5f);
            farthest = std::max(farthest, distance);
            EXPECT_LE(distance, 50.0f) << file;
            // Strictly inside the union of the boards, a vertex has to lie below the bottom of the
            // lowest board.
            if (p[0] > left && p[0] < right && p[1] > bottom && p[1] < top)
            {
                // ASSERT ends the whole test at the first vertex that intrudes, so later files are
                // not checked.
                ASSERT_LT(p[2], lowestBoard) << file << " reaches into the board at " << p[0] << ", " << p[1];
            }
        }
        // At least one vertex has to reach more than 30 out, and no vertex more than 50.
        EXPECT_GT(farthest, 30.0f) << file << " does not surround the board";
    }
}

// Meshes load without a box or a warning: normals and one set of texture coordinates everywhere, no
// skin, no face without area or wound against its normals, textures named bare that lie in textures/ with no
// map of the material converter's suffixes beside them, one animation set at most, and within the triangle
// budgets.
TEST(ModelGeometryTest, MeshesCarryWhatTheLoaderNeedsWithinTheirBudgets)
{
    const std::vector<std::string> suffixes = {"_specular",    "_bump",   "_normal", "_detail",
                                               "_environment", "_shadow", "_light"};
    std::map<std::string, std::size_t> largest;
    std::size_t files = 0;
    // Recursive, so this covers the models in every gfx set as well as the top-level ones.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kMedia / "models"))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".x")
        {
            continue;
        }
        ++files;
        const fs::path& file = entry.path();
        const XFileModel model = Read(file);
        EXPECT_LE(model.animationSets.size(), 1u) << file;
        for (const XMesh& mesh : model.meshes)
        {
            ASSERT_TRUE(mesh.normals.has_value()) << file;
            // The normal faces must match the position faces one for one, because the normal
            // indices below are read at the same flat offsets.
            EXPECT_EQ(mesh.faces.faceSizes, mesh.normals->faces.faceSizes) << file;
            // One texture coordinate per position.
            EXPECT_EQ(mesh.positions.size(), mesh.texCoords.size()) << file;
            EXPECT_TRUE(mesh.skinWeights.empty() && !mesh.skinHeader) << file;
            EXPECT_FALSE(mesh.materials.empty()) << file;
            std::size_t corner = 0;
            for (const std::uint32_t size : mesh.faces.faceSizes)
            {
                // Fatal, because the area and winding checks read exactly three corners per face.
                ASSERT_EQ(3u, size) << file;
                const XFloat3& a = mesh.positions[mesh.faces.indices[corner]];
                const XFloat3& b = mesh.positions[mesh.faces.indices[corner + 1]];
                const XFloat3& c = mesh.positions[mesh.faces.indices[corner + 2]];
                const XFloat3 u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const XFloat3 v = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                const XFloat3 cross = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                       u[0] * v[1] - u[1] * v[0]};
                // A face of zero area gives a zero cross product.
                EXPECT_GT(std::hypot(cross[0], cross[1], cross[2]), 0.0f) << file << " face " << corner / 3;
                // The winding agrees with the normals: the engine culls by winding, lights by normals.
                float facing = 0.0f;
                for (int i = 0; i < 3; ++i)
                {
                    const XFloat3& n = mesh.normals->normals[mesh.normals->faces.indices[corner + i]];
                    // Sums the dot product of each corner's normal with the face's cross product,
                    // so a positive total means the normals, taken together, point to the side the
                    // winding faces.
                    facing += n[0] * cross[0] + n[1] * cross[1] + n[2] * cross[2];
                }
                EXPECT_GT(facing, 0.0f) << file << " face " << corner / 3 << " winds against its normals";
                corner += size;
            }
            for (const XMaterial& material : mesh.materials)
            {
                EXPECT_FALSE(material.effect) << file;
                if (!material.textureFile)
                {
                    continue;
                }
                const std::string& texture = *material.textureFile;
                // Bare name: no forward slash, backslash or '>' anywhere in it.
                EXPECT_EQ(std::string::npos, texture.find_first_of("/\\>")) << file << ": " << texture;
                EXPECT_TRUE(fs::is_regular_file(kMedia / "textures" / texture)) << file << ": " << texture;
                const fs::path stem = fs::path(texture).stem();
                for (const std::string& suffix : suffixes)
                {
                    // For example, wood.png would fail if textures/wood_bump.png lay beside it.
                    const fs::path map = kMedia / "textures" /
                                         (stem.string() + suffix + fs::path(texture).extension().string());
                    EXPECT_FALSE(fs::exists(map)) << map << " would become a map of " << texture;
                }
            }
        }
        const std::string name = file.stem().string();
        // Scenery is told by its name: boards, region environments and a set's environment.x.
        const bool scenery =
            name.rfind("field_", 0) == 0 || name.rfind("env_", 0) == 0 || name == "environment";
        const std::size_t triangles = Triangles(model);
        // Scenery is held to under 20000 triangles and every other model to under 2000.
        EXPECT_LT(triangles, scenery ? 20000u : 2000u) << file;
        // Groups by kind for the report, with boards kept apart from the rest of the scenery.
        const std::string kind = name.rfind("field_", 0) == 0 ? "board" : scenery ? "environment" : "part";
        largest[kind] = std::max(largest[kind], triangles);
    }
    // A floor on the number of models found, so that a missing or empty media directory cannot
    // pass unnoticed.
    EXPECT_GE(files, 60u);
    for (const auto& [kind, triangles] : largest)
    {
        // Informational output only; nothing here can fail the test.
        std::printf("largest %s: %zu triangles\n", kind.c_str(), triangles);
    }
}

} // namespace
