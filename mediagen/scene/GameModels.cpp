/*
 * Builds the game's 3D media and writes it under the media folder: the block textures, one shared
 * pick cube, and for every gfx set the block parts, exit gate and board models, plus two bobbing
 * marker models for the "jungle" set only. Each part is made with a MeshBuilder by adding a
 * material and then the shapes that follow it, finished with Build, wrapped by OneMeshModel into a
 * one-frame model and turned into X file text by WriteModelFile. The only shared state is the
 * static style table from SetStyles, whose texture names match the files WriteTextures produces.
 * Writers are chained as "write(...) && written", so every file is attempted even after a failure
 * and the overall result is false if any write failed.
 */
#include "mediagen/common/GameFacts.h"
#include "mediagen/common/MediaFile.h"
#include "mediagen/scene/Scene.h"

#include "mediagen/pictures/Picture.h"
#include "mediagen/scene/MeshBuilder.h"

#include "platform/gfxkit/xfile/XFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace MediaGen
{

using Platform::GfxKit::XAnimation;
using Platform::GfxKit::XAnimationKeys;
using Platform::GfxKit::XAnimationSet;
using Platform::GfxKit::XFileModel;
using Platform::GfxKit::XFrame;
using Platform::GfxKit::XMesh;

// Serializes into a string before touching the disk, so a model the writer refuses leaves no
// partial file; only then is the text handed to WriteMediaFile, whose result is returned.
bool WriteModelFile(const std::string& media, const std::string& relativePath, const XFileModel& model)
{
    std::string text;
    if (Platform::Gfx::Failed(Platform::GfxKit::WriteXFileText(model, text)))
    {
        std::fprintf(stderr, "cannot describe %s/%s as an X file\n", media.c_str(), relativePath.c_str());
        return false;
    }
    return WriteMediaFile(media, relativePath, text);
}

namespace
{

constexpr float kPi = std::numbers::pi_v<float>;

// Blocks: the top of a block, how far its free sides stay inside the cell, and its rounding.
constexpr float kBlockHeight = 0.7f;
// Walls stand 0.25 higher than ordinary blocks (0.95 against 0.7).
constexpr float kWallHeight = 0.95f;
// Top of a bridge's planks, low next to a block's 0.7.
constexpr float kBridgeHeight = 0.2f;
// A cell spans −0.5..0.5; unlinked sides stop at ±0.46, leaving a 0.04 gap to the cell border,
// while linked sides reach ±0.5 so neighbouring parts touch.
constexpr float kFreeEdge = 0.46f;
constexpr float kCornerRadius = 0.16f;
constexpr float kBevel = 0.07f;
// Boards: the rim's top and the depth its walls reach (the environments' ground lies below).
constexpr float kRimTop = 0.0625f;
// The rim is a slab from −0.625 up to 0.0625, so it rises slightly above the board surface at z =
// 0.
constexpr float kRimBottom = -0.625f;

// A model of one frame holding one mesh.
XFileModel OneMeshModel(const std::string& frameName, XMesh mesh)
{
    // The frame's mesh list {0} refers to the model's only mesh by index.
    XFileModel model;
    model.meshes.push_back(std::move(mesh));
    XFrame frame;
    frame.name = frameName;
    frame.meshes = {0};
    model.frames.push_back(std::move(frame));
    return model;
}

// How a part joins its neighbours. Unturned, a link lies towards −Y; a middle part links both ways.
enum class Joint
{
    End,      // linked towards −Y only: flat there, rounded towards +Y
    Middle,   // linked both ways, flat at both ends
    Bordered, // a middle part shown closed at both ends, for neighbours it does not run into
    Single    // no link: rounded all round
};

// Bordered and Single both fall to the default and return no flat side, so their bodies come out
// alike; they differ only in what else a caller puts on them.
unsigned FlatSides(Joint joint)
{
    switch (joint)
    {
    case Joint::End:
        return TileSide::SouthY;
    case Joint::Middle:
        return TileSide::SouthY | TileSide::NorthY;
    default:
        return 0;
    }
}

// With End, flat is SouthY only, so the body spans y −0.5..0.46 and x −0.46..0.46; Middle spans y
// −0.5..0.5; Single spans ±0.46 on both axes.
void AddBlockBody(MeshBuilder& builder, Joint joint, float height)
{
    const unsigned flat = FlatSides(joint);
    const float low = (flat & TileSide::SouthY) != 0 ? -0.5f : -kFreeEdge;
    const float high = (flat & TileSide::NorthY) != 0 ? 0.5f : kFreeEdge;
    AddRoundedTile(builder, -kFreeEdge, low, kFreeEdge, high, height, kCornerRadius, kBevel, flat);
}

// The look of one gfx set.
struct SetStyle
{
    std::string name;
    std::string bodyTexture; // empty: untextured bodies
    // Specular power of the body material, paired with bodySpecular.
    float bodyPower;
    CVector3 bodySpecular;
    std::string tileTexture;
    std::string rimTexture;
    // Body colours per kind of block; the order here must match the positional initializers in
    // SetStyles.
    CVector3 normal, player, wall, spring, pulling, pushing, linked, bridge, plain, trim, portal;
};

// Built once on first call; the order of entries is the order in which WriteGameModels fills the
// per-set folders.
const std::vector<SetStyle>& SetStyles()
{
    static const std::vector<SetStyle> styles = {
        {"gs_plastic",
         "",
         24.0f,
         {0.45f, 0.45f, 0.45f},
         "plastic_tile.tga",
         "plastic_rim.tga",
         {0.72f, 0.76f, 0.86f},
         {0.98f, 0.62f, 0.12f},
         {0.36f, 0.38f, 0.44f},
         {0.82f, 0.84f, 0.88f},
         {0.86f, 0.16f, 0.16f},
         {0.18f, 0.36f, 0.9f},
         {0.3f, 0.72f, 0.4f},
         {0.88f, 0.78f, 0.55f},
         {0.7f, 0.7f, 0.7f},
         {0.9f, 0.9f, 0.94f},
         {0.3f, 0.6f, 1.0f}},
        {"jungle",
         "jungle_wood.tga",
         6.0f,
         {0.12f, 0.12f, 0.1f},
         "jungle_tile.tga",
         "jungle_rim.tga",
         {0.86f, 0.66f, 0.42f},
         {0.98f, 0.56f, 0.14f},
         {0.46f, 0.44f, 0.4f},
         {0.7f, 0.62f, 0.46f},
         {0.78f, 0.2f, 0.14f},
         {0.2f, 0.36f, 0.78f},
         {0.42f, 0.66f, 0.3f},
         {0.62f, 0.46f, 0.3f},
         {0.7f, 0.62f, 0.52f},
         {0.78f, 0.74f, 0.6f},
         {0.35f, 1.0f, 0.5f}},
    };
    return styles;
}

std::uint32_t BodyMaterial(MeshBuilder& builder, const SetStyle& style, const CVector3& colour)
{
    return builder.AddMaterial(colour, style.bodyPower, style.bodySpecular, style.bodyTexture);
}

std::uint32_t TrimMaterial(MeshBuilder& builder, const SetStyle& style)
{
    // The trim material is untextured with fixed shininess, whatever the set.
    return builder.AddMaterial(style.trim, 32.0f, {0.6f, 0.6f, 0.6f});
}

XMesh PlainPart(const SetStyle& style, const CVector3& colour, Joint joint, float height = kBlockHeight)
{
    MeshBuilder builder;
    BodyMaterial(builder, style, colour);
    AddBlockBody(builder, joint, height);
    return builder.Build("body");
}

// The player's block carries a dome in the middle of its top.
XMesh PlayerPart(const SetStyle& style, Joint joint)
{
    MeshBuilder builder;
    BodyMaterial(builder, style, style.player);
    AddBlockBody(builder, joint, kBlockHeight);
    // The dome's own material follows the body, so only the dome shapes use it.
    builder.AddMaterial({1.0f, 0.86f, 0.36f}, 40.0f, {0.7f, 0.7f, 0.6f});
    // Lifts the lathe's origin to 0.01 below the block's top, so the dome's base sinks slightly
    // into the body and no gap shows.
    builder.SetPlacement(Placement::TurnedAbout(0.0f, {0.0f, 0.0f, kBlockHeight - 0.01f}));
    // The profile runs from the axis out to radius 0.22, then up a quarter ellipse: steps 1..5
    // cover 18°..90°, and step 5 gives (0, 0.17), closing the dome on the axis 0.17 above its
    // base.
    std::vector<ProfilePoint> dome = {{0.0f, 0.0f}, {0.22f, 0.0f, true}};
    for (int step = 1; step <= 5; ++step)
    {
        const float angle = 0.5f * kPi * static_cast<float>(step) / 5.0f;
        dome.push_back({0.22f * std::cos(angle), 0.17f * std::sin(angle)});
    }
    // Fourteen segments around the axis.
    AddLathe(builder, dome, 14);
    return builder.Build("player");
}

// A magnet: a horseshoe of metal lying on the top, its legs towards −Y.
XMesh MagnetPart(const SetStyle& style, const CVector3& colour, Joint joint)
{
    MeshBuilder builder;
    BodyMaterial(builder, style, colour);
    AddBlockBody(builder, joint, kBlockHeight);
    TrimMaterial(builder, style);
    // The horseshoe lies 0.02 above the block's top.
    const float z = kBlockHeight + 0.02f;
    // The left leg runs from y −0.26 up to 0.04, where the arc begins.
    std::vector<CVector3> path = {{-0.17f, -0.26f, z}, {-0.17f, -0.1f, z}, {-0.17f, 0.04f, z}};
    // Steps 1..7 walk the angle from 7π/8 down to π/8 around the centre (0, 0.04) with radius
    // 0.17; the arc's endpoints at π and 0 are the legs' own points (∓0.17, 0.04), so they are not
    // repeated.
    for (int step = 1; step < 8; ++step)
    {
        const float angle = kPi - kPi * static_cast<float>(step) / 8.0f;
        path.push_back({0.17f * std::cos(angle), 0.04f + 0.17f * std::sin(angle), z});
    }
    path.insert(path.end(), {{0.17f, 0.04f, z}, {0.17f, -0.1f, z}, {0.17f, -0.26f, z}});
    // An open tube of radius 0.05 with 8 sides, so the two leg ends stay as ends.
    AddTube(builder, path, 0.05f, 8, false);
    return builder.Build("magnet");
}

// A linked block: a ring lying on its top.
XMesh TwinPart(const SetStyle& style, Joint joint)
{
    MeshBuilder builder;
    BodyMaterial(builder, style, style.linked);
    AddBlockBody(builder, joint, kBlockHeight);
    TrimMaterial(builder, style);
    std::vector<CVector3> ring;
    // Sixteen points at radius 0.2, starting and ending one step apart.
    for (int step = 0; step < 16; ++step)
    {
        const float angle = 2.0f * kPi * static_cast<float>(step) / 16.0f;
        ring.push_back({0.2f * std::cos(angle), 0.2f * std::sin(angle), kBlockHeight + 0.02f});
    }
    // The closed flag joins the last point back to the first, which is why the loop stops before
    // 2π instead of repeating the start.
    AddTube(builder, ring, 0.045f, 8, true);
    return builder.Build("twin");
}

// A spring: two end plates across ±Y and a coil between them along Y. The game stretches it along
// its chain, so it fills the cell to both ends.
XMesh SpringPart(const SetStyle& style)
{
    MeshBuilder builder;
    BodyMaterial(builder, style, style.spring);
    // The plates fill y −0.5..−0.42 and 0.42..0.5, so the part reaches both cell borders.
    AddBox(builder, {-0.42f, -0.5f, 0.04f}, {0.42f, -0.42f, 0.66f});
    AddBox(builder, {-0.42f, 0.42f, 0.04f}, {0.42f, 0.5f, 0.66f});
    TrimMaterial(builder, style);
    std::vector<CVector3> coil;
    constexpr int kTurns = 5;
    constexpr int kSteps = 12;
    // 61 points (0..60): t runs 0..1, taking y from −0.42 to 0.42 between the plates' inner faces
    // over 5 turns of radius 0.24 about z = 0.35, the plates' mid-height.
    for (int step = 0; step <= kTurns * kSteps; ++step)
    {
        const float t = static_cast<float>(step) / (kTurns * kSteps);
        const float angle = 2.0f * kPi * kTurns * t;
        coil.push_back({0.24f * std::cos(angle), -0.42f + 0.84f * t, 0.35f + 0.24f * std::sin(angle)});
    }
    AddTube(builder, coil, 0.04f, 6, false);
    return builder.Build("spring");
}

// A bridge: three planks across two beams, low enough to be driven over.
XMesh BridgePart(const SetStyle& style)
{
    MeshBuilder builder;
    BodyMaterial(builder, style, style.bridge);
    // Beams lie 0..0.1 high; the planks sit on them from 0.1 up to kBridgeHeight.
    AddBox(builder, {-0.4f, -0.5f, 0.0f}, {-0.3f, 0.5f, 0.1f});
    AddBox(builder, {0.3f, -0.5f, 0.0f}, {0.4f, 0.5f, 0.1f});
    for (const float y : {-0.32f, 0.0f, 0.32f})
    {
        // Each plank is 0.28 deep; centred at −0.32, 0 and 0.32 they cover −0.46..−0.18,
        // −0.14..0.14 and 0.18..0.46, leaving 0.04 gaps.
        AddBox(builder, {-0.46f, y - 0.14f, 0.1f}, {0.46f, y + 0.14f, kBridgeHeight});
    }
    return builder.Build("bridge");
}

// The exit of the north edge: a gate whose glowing portal faces the board (−Y), on a floor slab
// that covers its ring cell.
XMesh ExitPart(const SetStyle& style)
{
    MeshBuilder builder;
    builder.AddMaterial(style.wall, style.bodyPower, style.bodySpecular, style.bodyTexture);
    // Floor slab, 0.1 thick, in the wall colour.
    AddBox(builder, {-0.46f, -0.46f, 0.0f}, {0.46f, 0.46f, 0.1f});
    builder.AddMaterial(style.trim, 24.0f, {0.4f, 0.4f, 0.4f}, style.bodyTexture);
    // Two posts 0.14 wide up to z = 1.1 and a lintel spanning the full cell width on top of them.
    AddBox(builder, {-0.46f, 0.1f, 0.1f}, {-0.32f, 0.36f, 1.1f});
    AddBox(builder, {0.32f, 0.1f, 0.1f}, {0.46f, 0.36f, 1.1f});
    AddBox(builder, {-0.5f, 0.06f, 1.1f}, {0.5f, 0.4f, 1.26f});
    // Portal material: diffuse at 0.3 of the portal colour, no specular, and a further colour at
    // 0.6 of it.
    builder.AddMaterial(style.portal * 0.3f, 0.0f, CVector3::Zero, "", style.portal * 0.6f);
    // A thin panel between the posts' inner faces (x ±0.32) at y 0.26..0.3.
    AddBox(builder, {-0.32f, 0.26f, 0.1f}, {0.32f, 0.3f, 1.1f});
    return builder.Build("exit");
}

// The pick cube: one closed box over the cell, as high as a block, its corners shared by its faces.
XMesh PickCube()
{
    XMesh mesh;
    mesh.name = "pick";
    // Corner bits: bit 0 picks x, bit 1 y, bit 2 z; for example i = 5 gives (0.5, −0.5, 0.7).
    // Texture coordinates map x and y onto 0..1 with v flipped.
    for (int i = 0; i < 8; ++i)
    {
        const float x = (i & 1) != 0 ? 0.5f : -0.5f;
        const float y = (i & 2) != 0 ? 0.5f : -0.5f;
        const float z = (i & 4) != 0 ? kBlockHeight : 0.0f;
        mesh.positions.push_back({x, y, z});
        mesh.texCoords.push_back({x + 0.5f, 0.5f - y});
    }
    // Each side: its four corners counter-clockwise seen from outside, and its normal.
    const std::uint32_t sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {3, 2, 6, 7}, {2, 0, 4, 6}, {1, 3, 7, 5}};
    const Platform::GfxKit::XFloat3 normals[6] = {{0, 0, -1}, {0, 0, 1},  {0, -1, 0},
                                                  {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};
    // Normals get their own index list: one normal per side, referenced by every corner of that
    // side's triangles.
    mesh.normals.emplace();
    for (int side = 0; side < 6; ++side)
    {
        mesh.normals->normals.push_back(normals[side]);
        // Each quad is split into the triangles (0,1,2) and (0,2,3) of its corner list, giving 12
        // triangles and 36 indices.
        for (const int half : {0, 1})
        {
            const std::uint32_t corners[3] = {sides[side][0], sides[side][1 + half], sides[side][2 + half]};
            mesh.faces.faceSizes.push_back(3);
            mesh.normals->faces.faceSizes.push_back(3);
            for (const std::uint32_t corner : corners)
            {
                mesh.faces.indices.push_back(corner);
                mesh.normals->faces.indices.push_back(static_cast<std::uint32_t>(side));
            }
            // Every triangle uses material 0, the single grey material added below.
            mesh.faceMaterials.push_back(0);
        }
    }
    Platform::GfxKit::XMaterial material;
    material.faceColor = {0.8f, 0.8f, 0.8f, 1.0f};
    mesh.materials.push_back(material);
    return mesh;
}

// A board of width × height cells on z = 0 with its ring of exit cells as a low rim around it, corner
// ornaments on the rim's corners.
XMesh Board(const SetStyle& style, const BoardSize& size)
{
    const auto w = static_cast<float>(size.width);
    const auto h = static_cast<float>(size.height);
    MeshBuilder builder;
    builder.AddMaterial({1.0f, 1.0f, 1.0f}, 0.0f, CVector3::Zero, style.tileTexture);
    // Cell (row, column) is centred at x = column, y = −row, so the board grows towards −Y from
    // row 0 at y = 0.
    for (int row = 0; row < size.height; ++row)
    {
        for (int column = 0; column < size.width; ++column)
        {
            const auto x = static_cast<float>(column);
            const auto y = -static_cast<float>(row);
            builder.AddFlatQuad({x - 0.5f, y - 0.5f, 0.0f}, {x + 0.5f, y - 0.5f, 0.0f},
                                {x + 0.5f, y + 0.5f, 0.0f}, {x - 0.5f, y + 0.5f, 0.0f}, 0.0f, 1.0f, 1.0f,
                                0.0f);
        }
    }
    builder.AddMaterial({1.0f, 1.0f, 1.0f}, 0.0f, CVector3::Zero, style.rimTexture);
    // The rim is one cell wide outside the board: for a 3 × 2 board it spans x −1.5..3.5 and y
    // −2.5..1.5.
    const float left = -1.5f;
    const float right = w + 0.5f;
    const float bottom = -(h + 0.5f);
    const float top = 1.5f;
    // Bottom and top strips run the full width; the side strips fill only between them, so the
    // four boxes do not overlap.
    AddBox(builder, {left, bottom, kRimBottom}, {right, bottom + 1.0f, kRimTop});
    AddBox(builder, {left, top - 1.0f, kRimBottom}, {right, top, kRimTop});
    AddBox(builder, {left, bottom + 1.0f, kRimBottom}, {left + 1.0f, top - 1.0f, kRimTop});
    AddBox(builder, {right - 1.0f, bottom + 1.0f, kRimBottom}, {right, top - 1.0f, kRimTop});
    builder.AddMaterial(style.trim, 16.0f, {0.3f, 0.3f, 0.3f}, style.bodyTexture);
    // The jungle set gets balls on its corners; every other set gets flat caps.
    const bool balls = style.name == "jungle";
    for (const float x : {left + 0.5f, right - 0.5f})
    {
        for (const float y : {bottom + 0.5f, top - 0.5f})
        {
            // Each ornament is centred on a corner cell of the rim and stands on the rim's top.
            builder.SetPlacement(Placement::TurnedAbout(0.0f, {x, y, kRimTop}));
            if (balls)
            {
                // A circle of radius 0.2 centred 0.2 above the rim: steps 1..5 cover 30°..150°,
                // and (0, 0.4) closes it on the axis at the top.
                std::vector<ProfilePoint> ball = {{0.0f, 0.0f}};
                for (int step = 1; step < 6; ++step)
                {
                    const float angle = kPi * static_cast<float>(step) / 6.0f;
                    ball.push_back({0.2f * std::sin(angle), 0.2f - 0.2f * std::cos(angle)});
                }
                ball.push_back({0.0f, 0.4f});
                AddLathe(builder, ball, 10);
            }
            else
            {
                AddLathe(
                    builder,
                    {{0.0f, 0.0f}, {0.3f, 0.0f, true}, {0.3f, 0.1f, true}, {0.24f, 0.16f}, {0.0f, 0.16f}},
                    16);
            }
        }
    }
    return builder.Build("board");
}

// A marker arrow as a solid of revolution: its tip at the placement's origin, its tail along +z.
void AddArrow(MeshBuilder& builder)
{
    // Widens from the tip to radius 0.22 at 0.34, steps in to a 0.09 shaft and runs on to 0.8.
    AddLathe(builder,
             {{0.0f, 0.0f}, {0.22f, 0.34f, true}, {0.09f, 0.34f, true}, {0.09f, 0.8f, true}, {0.0f, 0.8f}},
             12);
}

// A marker: a frame that bobs over one second, first and last key equal, so the loop never jumps.
XFileModel MarkerModel(const std::string& name, const CVector3& tip, const CVector3& tailDirection,
                       const CVector3& bob)
{
    MeshBuilder builder;
    builder.AddMaterial({1.0f, 0.78f, 0.1f}, 32.0f, {0.6f, 0.6f, 0.5f}, "", {0.3f, 0.2f, 0.0f});
    // The arrow's placement comes from the tip and the tail direction; the animation below moves
    // only the frame above it.
    builder.SetPlacement(Placement::Along(tailDirection, tip));
    AddArrow(builder);

    XFileModel model;
    model.meshes.push_back(builder.Build("arrow"));
    XFrame bobbing;
    bobbing.name = name + "_bob";
    bobbing.meshes = {0};
    XFrame root;
    root.name = name;
    // The mesh hangs on a child frame and the animation targets that child, so the root frame
    // keeps its own transform.
    root.children.push_back(bobbing);
    model.frames.push_back(root);

    // One second is 4800 ticks, and the 13 keys fall every 400 ticks from 0 to 4800.
    model.ticksPerSecond = 4800;
    XAnimationKeys keys;
    keys.type = Platform::GfxKit::XKeyType::Matrix;
    constexpr int kKeys = 12;
    for (int k = 0; k <= kKeys; ++k)
    {
        // k % kKeys makes key 12 equal key 0. amount = 0.5(1 − cos) rises from 0 to 1 at k = 6 and
        // falls back; k = 3 gives 0.5, so the pointer is offset by y −0.03.
        const float phase = 2.0f * kPi * static_cast<float>(k % kKeys) / kKeys;
        const float amount = 0.5f * (1.0f - std::cos(phase));
        keys.times.push_back(static_cast<std::uint32_t>(4800 * k / kKeys));
        // Translation-only matrix with the offset in elements 12–14, the X file's row-vector
        // layout.
        const float values[16] = {
            1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, bob.x * amount, bob.y * amount, bob.z * amount, 1};
        keys.values.insert(keys.values.end(), values, values + 16);
    }
    XAnimation animation;
    animation.target = bobbing.name;
    animation.keys.push_back(keys);
    animation.hasOptions = true;
    // In X file animation options, openclosed 1 marks a closed, looping animation, and
    // positionquality 1 selects linear interpolation.
    animation.openClosed = 1;
    animation.positionQuality = 1;
    XAnimationSet set;
    set.name = "bob";
    set.animations.push_back(animation);
    model.animationSets.push_back(set);
    return model;
}

// Textures: tiles of the boards, stone of the rims, grain of the wooden blocks.
Picture BoardTile(const CVector3& face, const CVector3& edge, float roughness, std::uint32_t seed)
{
    constexpr int kSize = 64;
    Picture picture(kSize, kSize);
    const LayeredNoise noise(kSize, 4, 3, seed);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            // border is the distance to the nearest picture edge: pixels 0–1 take the edge colour,
            // and pixel 2 forms a bevel line, brighter in the top-left quadrant and darker
            // elsewhere.
            const int border = std::min(std::min(x, kSize - 1 - x), std::min(y, kSize - 1 - y));
            const float shade =
                1.0f + roughness * (noise.At(static_cast<float>(x), static_cast<float>(y)) - 0.5f);
            CVector3 colour = border < 2 ? edge : face;
            if (border == 2)
            {
                colour = (x < kSize / 2 && y < kSize / 2) ? face * 1.12f : face * 0.9f;
            }
            picture.At(x, y) = PixelOf(colour * shade);
        }
    }
    return picture;
}

Picture Stone(const CVector3& colour, std::uint32_t seed)
{
    constexpr int kSize = 64;
    Picture picture(kSize, kSize);
    const LayeredNoise noise(kSize, 4, 4, seed);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            // Courses of bricks, every other course shifted by half a brick.
            const int course = y / 16;
            // Bricks are 32 × 16 pixels; odd courses shift by 16. For example, x = 33 in course 0
            // gives bx = 1, a mortar joint.
            const int bx = (x + (course % 2) * 16) % 32;
            const bool joint = (y % 16) < 2 || bx < 2;
            const float shade = 0.75f + 0.5f * noise.At(static_cast<float>(x), static_cast<float>(y));
            // Mortar joints are 2 pixels wide and drawn at a fixed 0.55; brick pixels vary between
            // 0.75 and 1.25 for noise in 0..1.
            picture.At(x, y) = PixelOf(colour * (joint ? 0.55f : shade));
        }
    }
    return picture;
}

Picture Grain(std::uint32_t seed)
{
    constexpr int kSize = 64;
    Picture picture(kSize, kSize);
    const LayeredNoise noise(kSize, 4, 3, seed);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const float warp = 6.0f * noise.At(static_cast<float>(x), static_cast<float>(y));
            // Six stripes across the 64 pixels along x, bent by up to 6 pixels of noise; shades
            // run 0.78..1.0, with green and blue lowered slightly.
            const float rings =
                0.5f + 0.5f * std::sin((static_cast<float>(x) + warp) * 2.0f * kPi * 6.0f / kSize);
            const float shade = 0.78f + 0.22f * rings;
            picture.At(x, y) = PixelOf({shade, shade * 0.97f, shade * 0.93f});
        }
    }
    return picture;
}

bool WriteTextures(const std::string& media)
{
    // These names must match the tile, rim and body textures named in SetStyles.
    const std::vector<std::pair<std::string, Picture>> textures = {
        {"plastic_tile.tga", BoardTile({0.93f, 0.94f, 0.96f}, {0.62f, 0.66f, 0.74f}, 0.06f, 11)},
        {"plastic_rim.tga", BoardTile({0.46f, 0.52f, 0.64f}, {0.36f, 0.4f, 0.5f}, 0.08f, 12)},
        {"jungle_tile.tga", BoardTile({0.56f, 0.62f, 0.44f}, {0.3f, 0.34f, 0.24f}, 0.5f, 13)},
        {"jungle_rim.tga", Stone({0.56f, 0.5f, 0.42f}, 14)},
        {"jungle_wood.tga", Grain(15)},
    };
    bool written = true;
    for (const auto& [name, picture] : textures)
    {
        // The write comes before && so it runs even after an earlier failure.
        written = WriteMediaFile(media, "textures/" + name, TgaBytes(picture)) && written;
    }
    return written;
}

} // namespace

bool WriteGameModels(const std::string& media)
{
    // Textures go first, then the pick cube at the models root, shared by all sets.
    bool written = WriteTextures(media);
    written =
        WriteModelFile(media, "models/plastic_cube.x", OneMeshModel("plastic_cube", PickCube())) && written;
    for (const SetStyle& style : SetStyles())
    {
        std::vector<std::pair<std::string, XMesh>> parts = {
            {"blk_default", PlainPart(style, style.plain, Joint::Single)},
            {"blk1_endb", PlainPart(style, style.normal, Joint::End)},
            {"blk1_mid", PlainPart(style, style.normal, Joint::Middle)},
            {"blk1_midb", PlainPart(style, style.normal, Joint::Bordered)},
            {"blkplay_end", PlayerPart(style, Joint::End)},
            {"blkplay_mid", PlayerPart(style, Joint::Middle)},
            {"blkwall", PlainPart(style, style.wall, Joint::Single, kWallHeight)},
            {"blkspr", SpringPart(style)},
            {"blkmagn_end", MagnetPart(style, style.pulling, Joint::End)},
            {"blkmagn_mid", MagnetPart(style, style.pulling, Joint::Middle)},
            {"blkmagn_midb", MagnetPart(style, style.pulling, Joint::Bordered)},
            {"blkmagp_end", MagnetPart(style, style.pushing, Joint::End)},
            {"blkmagp_mid", MagnetPart(style, style.pushing, Joint::Middle)},
            {"blkmagp_midb", MagnetPart(style, style.pushing, Joint::Bordered)},
            {"blktwin_endb", TwinPart(style, Joint::End)},
            {"blktwin_mid", TwinPart(style, Joint::Middle)},
            {"blktwin_midb", TwinPart(style, Joint::Bordered)},
            {"blkbri", BridgePart(style)},
            {"blkcol_red", PlainPart(style, {0.86f, 0.14f, 0.12f}, Joint::Single)},
            {"blkcol_yellow", PlainPart(style, {0.96f, 0.84f, 0.16f}, Joint::Single)},
            {"blkcol_blue", PlainPart(style, {0.16f, 0.34f, 0.9f}, Joint::Single)},
            {"blkcol_green", PlainPart(style, {0.2f, 0.7f, 0.26f}, Joint::Single)},
            {"blkcol_black", PlainPart(style, {0.12f, 0.12f, 0.14f}, Joint::Single)},
            {"blkcol_white", PlainPart(style, {0.95f, 0.95f, 0.95f}, Joint::Single)},
            {"blkcol_orange", PlainPart(style, {0.98f, 0.5f, 0.1f}, Joint::Single)},
            {"exit", ExitPart(style)},
        };
        // Board models follow the fixed parts, one for each size, named by BoardModelName.
        for (const BoardSize& size : GameBoardSizes())
        {
            parts.emplace_back(BoardModelName(size), Board(style, size));
        }
        const std::string folder = "models/" + style.name + "/";
        // Meshes are moved out because parts is not used after this loop.
        for (auto& [name, mesh] : parts)
        {
            written =
                WriteModelFile(media, folder + name + ".x", OneMeshModel(name, std::move(mesh))) && written;
        }
        // Only the jungle set gets the marker models; the other sets skip the rest of the loop
        // body.
        if (style.name != "jungle")
        {
            continue;
        }
        // The markers the game always takes from this set: pointing along −Y from a cell's middle, and
        // pointing down onto it; both bob towards their tip.
        written = WriteModelFile(media, folder + "pointer.x",
                                 MarkerModel("pointer", {0.0f, -0.42f, 1.0f}, {0.0f, 1.0f, 0.0f},
                                             {0.0f, -0.06f, 0.0f})) &&
                  written;
        // Hovers 0.9 above the cell's middle with its tail along +Z and bobs 0.15 downward,
        // towards its tip.
        written = WriteModelFile(media, folder + "pointer_down.x",
                                 MarkerModel("pointer_down", {0.0f, 0.0f, 0.9f}, {0.0f, 0.0f, 1.0f},
                                             {0.0f, 0.0f, -0.15f})) &&
                  written;
    }
    return written;
}

} // namespace MediaGen
