#pragma once

#include "platform/baregl/BareWindow.h"
#include "platform/baregl/GlSupport.h"
#include "platform/baregl/PictureTarget.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::BareGl
{

// One mesh of a scene. Vertices of 8 floats (position, normal, texture coordinates); skinned meshes
// add 3 (the first bone's weight, the second bone's weight being what it leaves of 1, and the two bones'
// palette entries).
struct BareMesh
{
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    bool skinned = false;
};

// One draw of a scene, lit along the scene's light direction as the standard mesh effects light.
struct BareDraw
{
    std::uint32_t mesh = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    // A point p of the mesh goes to p × world (rows of four, the translation in the last row).
    std::array<float, 16> world{};
    bool textured = true;
    std::array<float, 4> diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 3> specular{};
    float power = 0.0f;
    // Skinned draws: the chain they hang on (its time offset) and the chain's bone that palette entry 0 is.
    int chain = 0;
    int firstBone = 0;
};

struct BareScene
{
    std::vector<BareMesh> meshes;
    std::vector<BareDraw> draws;
    std::array<float, 16> viewProjection{};
    std::array<float, 16> viewInverse{};
    std::array<float, 3> lightDirection{};
    std::uint32_t clearColour = 0; // 0xAARRGGBB
    // The one texture of the textured draws: textureSize² pixels 0xAARRGGBB, top row first, with mipmaps,
    // linear filtering within the nearest level and wrapping.
    int textureSize = 0;
    std::vector<std::uint32_t> texture;
    // Skinned draws hang on chains of `bones` bones `spacing` apart along x. Joint b turns about z by
    // jointAngles[b × jointKeys + k] at time k × keyInterval, linearly in between, the time looped over
    // (jointKeys − 1) × keyInterval; chain c at time t stands at t + 0.2 c.
    int bones = 0;
    float spacing = 0.0f;
    std::vector<float> jointAngles;
    int jointKeys = 0;
    float keyInterval = 0.1f;
};

// The twin of the engine's model frame: into a single-sample picture of its own with a 24-bit depth
// buffer (as the device draws a back buffer with depth), a clear of colour and depth, the scene's draws
// with depth test and writes and counter-clockwise faces culled, each with its uniforms set, the
// skinning palettes made for the frame's time; then the picture's copy into the window and the swap.
class SceneFrame
{
public:
    // The window's context is made current; the scene's buffers, texture and programs are made.
    SceneFrame(BareWindow& window, const BareScene& scene);
    ~SceneFrame();
    SceneFrame(const SceneFrame&) = delete;
    SceneFrame& operator=(const SceneFrame&) = delete;

    // picture, when given, receives what was drawn (0xAARRGGBB, top row first) before the swap.
    void Draw(float time, std::vector<std::uint32_t>* picture = nullptr);
    std::uint64_t TriangleCount() const;
    // Of the last frame drawn.
    std::uint64_t DrawCount() const { return draws_; }
    std::uint64_t ClearCount() const { return clears_; }
    std::uint64_t CopyCount() const { return copies_; }

private:
    struct Program
    {
        std::uint32_t program = 0;
        int world = -1;
        int worldViewProjection = -1;
        int viewInverse = -1;
        int lightDirection = -1;
        int diffuse = -1;
        int specular = -1;
        int power = -1;
        int palette = -1;
    };
    struct Mesh
    {
        GlMesh buffers;
        bool skinned = false;
    };
    void MakeProgram(Program& program, bool skinned, bool textured);
    // The scene's texture with its mipmaps.
    void MakeTexture();
    // The programs' uniforms shared by every draw of the frame.
    void SetFrameUniforms();
    // Each chain's palette at the time: joint by joint from the root, each bone's offset first.
    std::vector<Matrix> ChainPalettes(float time) const;
    // One draw with its uniforms; `used` is the program in use, by its index.
    void DrawOne(const BareDraw& draw, const std::vector<Matrix>& palettes, std::uint32_t& used);

    BareWindow& window_;
    BareScene scene_;
    std::unique_ptr<PictureTarget> target_;
    std::vector<Mesh> meshes_;
    std::uint32_t texture_ = 0;
    Program programs_[4]; // by 2 × skinned + untextured
    std::uint64_t draws_ = 0;
    std::uint64_t clears_ = 0;
    std::uint64_t copies_ = 0;
};

} // namespace Platform::BareGl
