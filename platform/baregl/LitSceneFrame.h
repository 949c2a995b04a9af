#pragma once

#include "platform/baregl/BareWindow.h"
#include "platform/baregl/GlSupport.h"
#include "platform/baregl/LayerTiles.h"
#include "platform/baregl/PictureTarget.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::BareGl
{

// One mesh of a lit scene: vertices of 8 floats (position, normal, texture coordinates).
struct LitMesh
{
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
};

// An albedo texture of a lit scene: its levels of 0xAARRGGBB pixels, each level's rows as the device
// stores them (the row read at v = 0 first), sampled linearly within the nearest level and wrapped.
struct LitTexture
{
    int width = 0;
    int height = 0;
    std::vector<std::vector<std::uint32_t>> levels;
};

// One draw of a lit scene: a range of a mesh's indices at a world matrix (rows of four, the translation
// in the last row), with its diffuse and emissive colours and its albedo texture (an index into the
// scene's textures, or -1: the diffuse colour alone), taking part in the lit passes and/or the shadow
// maps.
struct LitDraw
{
    std::uint32_t mesh = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    std::array<float, 16> world{};
    std::array<float, 4> diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 3> emissive{};
    int texture = -1;
    bool lit = true;
    bool castsShadow = false;
    // At or above 0: this draw is the scene's particle set of that index (in the ambient pass only,
    // where it stands in the scene's order); the fields above but lit are then unused.
    int particles = -1;
};

// A set of camera-facing particles as the game's particle source draws them in the ambient pass: its
// vertices (24 bytes each: position, texture coordinates, colour 0xAARRGGBB; four a particle) written
// into a dynamic buffer of room for capacity particles every frame, two triangles a particle from a
// 16-bit index buffer, at the world matrix; the vertex colour times the texture (linear filtering
// between linear mipmap levels, clamped), blended by its alpha over what stands behind, the depth
// tested but not written, no face culled.
struct LitParticles
{
    std::vector<std::uint8_t> vertices;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    std::array<float, 16> world{};
    LitTexture texture;
};

// A directional light of a lit scene: the way its light travels, its colour, and its view × projection
// (for its shadow map) and shadow transform (world to map coordinates, v = 0 at the top row).
struct LitLight
{
    std::array<float, 3> direction{};
    std::array<float, 3> colour{};
    std::array<float, 16> viewProjection{};
    std::array<float, 16> shadowTransform{};
    bool castsShadow = false;
};

// At most three lights, one batch: each keeps its shadow map in one colour channel of one texture.
struct LitScene
{
    // Drawn over the resolved picture.
    WindowLayer windowLayer;
    std::vector<LitMesh> meshes;
    std::vector<LitTexture> textures;
    std::vector<LitDraw> draws;
    std::vector<LitParticles> particles;
    std::vector<LitLight> lights;
    std::array<float, 16> viewProjection{};
    std::uint32_t clearColour = 0; // 0xAARRGGBB
    float ambient = 0.3f;
    int shadowMapSize = 1024;
    // Above 0: the picture is drawn into that many samples a pixel and resolved into the window; 0: into
    // a single-sample picture of its own (the window has no depth buffer for the device to draw with),
    // copied into the window after the window layer.
    int samples = 0;
    // False: no shadow map is drawn and the light pass reads none.
    bool shadows = true;
    // A right-handed camera: the picture is mirrored, and with it which faces are culled in the ambient
    // and light passes.
    bool mirrored = false;
};

// The twin of the game's lit frame: a clear of colour and depth; the ambient pass over the lit draws
// (albedo × ambient + emissive); into a framebuffer of a shadowMapSize² colour texture and depth
// buffer, a clear to white, then per shadow-casting light a depth clear and its depth (kept by the
// minimum blend in its channel) of every shadow-casting draw; the light pass over the lit draws, each
// vertex working out every light's Lambert term and its places in the shadow maps, each pixel testing
// its shadows and taking its albedo (reading only the maps of the shadow-casting lights when none or
// only the first casts, else all three); multisampled, the resolve of the samples into the window and
// the window layer there, else the window layer on the picture and its copy into the window; then the
// swap. One uniform upload per draw.
// The particle sets are drawn in the ambient pass in their place among the draws, each with its buffer
// written anew.
class LitSceneFrame
{
public:
    // The window's context is made current; the buffers, textures, framebuffers and programs are made.
    LitSceneFrame(BareWindow& window, const LitScene& scene);
    ~LitSceneFrame();
    LitSceneFrame(const LitSceneFrame&) = delete;
    LitSceneFrame& operator=(const LitSceneFrame&) = delete;

    // picture, when given, receives what was drawn (0xAARRGGBB, top row first) before the swap.
    void Draw(std::vector<std::uint32_t>* picture = nullptr);
    // Of the last frame drawn.
    std::uint64_t TriangleCount() const { return triangles_; }
    std::uint64_t DrawCount() const { return draws_; }
    std::uint64_t ClearCount() const { return clears_; }
    std::uint64_t ResolveCount() const { return resolves_; }
    std::uint64_t CopyCount() const { return copies_; }
    LayerTiles& Layer() { return *layer_; }
    const LayerTiles& Layer() const { return *layer_; }
    // The shadow maps the light pass's pixels read: 0, 1 or 3.
    int ShadowMapsRead() const { return shadowMapsRead_; }

private:
    struct Program
    {
        std::uint32_t program = 0;
        int drawData = -1;
        int pixelOffset = -1;
    };
    enum class Pass
    {
        Ambient,
        Shadow,
        Light
    };
    struct ParticleSet
    {
        std::uint32_t vertexArray = 0;
        std::uint32_t vertexBuffer = 0;
        std::uint32_t indexBuffer = 0;
        std::uint32_t texture = 0;
    };
    // Made once: the meshes' buffers, the albedo textures, the passes' programs, the shadow maps'
    // texture and framebuffer, the particle sets.
    void MakeMeshes();
    void MakeTextures();
    void MakePrograms();
    Program MakeProgram(Pass pass, bool textured);
    void MakeShadowMap();
    void MakeParticles();
    ParticleSet MakeParticleSet(const LitParticles& source);

    // A frame's steps, in their order.
    void AmbientPass();
    void ShadowMaps();
    void LightPass();
    // The resolve, the window layer, the picture read back and the swap.
    void FinishFrame(std::vector<std::uint32_t>* picture);

    // The pass's draws in the scene's order, seen through viewProjection; the particle sets in the
    // ambient pass.
    void DrawPass(Pass pass, const float* viewProjection);
    const Program& ProgramOf(Pass pass, bool textured) const;
    // One draw with its uniforms (one upload), the pass's program in use.
    void DrawOne(const LitDraw& draw, const Program& program, const Matrix& viewProjection);
    void DrawParticles(std::size_t index, const float* viewProjection);

    BareWindow& window_;
    LitScene scene_;
    std::unique_ptr<LayerTiles> layer_;
    std::vector<GlMesh> meshes_;
    std::vector<std::uint32_t> textures_;
    std::vector<ParticleSet> particleSets_;
    Program particleProgram_;
    Program ambientPrograms_[2]; // by textured
    Program shadowProgram_;
    Program lightPrograms_[2];
    int shadowLightIndex_ = -1;
    int shadowMapsRead_ = 3;
    std::uint32_t shadowTexture_ = 0;
    std::uint32_t shadowDepth_ = 0;
    std::uint32_t shadowFramebuffer_ = 0;
    std::unique_ptr<PictureTarget> target_;
    std::uint64_t triangles_ = 0;
    std::uint64_t draws_ = 0;
    std::uint64_t clears_ = 0;
    std::uint64_t resolves_ = 0;
    std::uint64_t copies_ = 0;
    std::vector<float> drawUniforms_; // per draw: world (16), world × view-projection (16), diffuse (4),
                                      // emissive (4)
};

} // namespace Platform::BareGl
