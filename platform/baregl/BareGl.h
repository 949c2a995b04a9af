#pragma once

// Bare SDL2 + OpenGL 3.3 twins of the device's frames, for benchmarks only: each draws the same work as
// a frame of the project straight into a window of its own, with a context of its own, and swaps. No
// game code links this library.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::BareGl
{

// A shown SDL window with an OpenGL 3.3 core context of its own, swap interval 0, drawn straight into
// (double buffered, a 24-bit depth buffer). It can stand beside the device's windows in one process.
class BareWindow
{
public:
    // Null (a line on standard error) when SDL cannot make the window or the context.
    static std::unique_ptr<BareWindow> Open(const char* title, int x, int y, int width, int height);
    ~BareWindow();
    BareWindow(const BareWindow&) = delete;
    BareWindow& operator=(const BareWindow&) = delete;

    // Makes the window's context current; needed again after another context drew on this thread.
    void MakeCurrent();
    void Swap();
    // Maps the window over the others / takes it off the screen, so that the window measured is the one
    // shown.
    void Show();
    void Hide();
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    BareWindow() = default;
    void* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// One tile of a window layer's canvas: its quad's four corners (x, y in the canvas's pixels, then the
// texture coordinates u, v; top left, top right, bottom left, bottom right) and its width × height pixels
// (0xAARRGGBB, top row first), held at the top left of a tileSize² texture.
struct LayerTile
{
    std::array<float, 16> corners{};
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // Drawn without blending when its canvas is at full opacity and brightness.
    bool opaque = false;
};

// A canvas of a window layer as the window system draws it: the tiles it draws, its placement (canvas
// pixels to window pixels: (x, y, 1) × placement, rows of three), its opacity and brightness (0 … 1),
// point or linear sampling, and the window rectangle it is cut to (left, top, right, bottom) when clipped.
// A canvas at brightness 0 clears its area to black instead of drawing tiles.
struct LayerCanvas
{
    std::vector<LayerTile> tiles;
    std::array<float, 9> placement{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    float opacity = 1.0f;
    float brightness = 1.0f;
    bool linear = false;
    bool clipped = false;
    std::array<int, 4> clip{};
};

// A window layer's canvases in their painting order, and how many of their tiles are copied anew into
// video memory per frame on average (the tiles whose pixels changed).
struct WindowLayer
{
    int tileSize = 128;
    std::vector<LayerCanvas> canvases;
    double uploadsPerFrame = 0.0;
};

// A window layer drawn as the window system's canvases draw it onto whatever is bound: per frame the
// tiles due copied anew (one texture upload of a tile's size each, taken in turn), then per canvas its
// placement and levels set and its tiles drawn, one draw each, as two triangles in window pixels moved by
// half a pixel, sampled without mipmaps and clamped, the colour the texel's times its alpha times the
// levels blended by (one, source alpha) over what is there, without depth test or culling; at full levels
// the opaque tiles first, without blending. The context must be current.
class LayerTiles
{
public:
    LayerTiles(const WindowLayer& layer, int windowWidth, int windowHeight);
    ~LayerTiles();
    LayerTiles(const LayerTiles&) = delete;
    LayerTiles& operator=(const LayerTiles&) = delete;

    void Draw();
    // From the next frame on, as the window system's uploads change with what the layer shows.
    void SetUploadsPerFrame(double uploads) { layer_.uploadsPerFrame = uploads; }
    // Of the last frame drawn: the tiles drawn (one draw each), uploaded and the canvases cleared.
    std::uint64_t TilesDrawn() const { return drawn_; }
    std::uint64_t TilesUploaded() const { return uploaded_; }
    std::uint64_t ClearCount() const { return clears_; }

private:
    struct Tile
    {
        std::uint32_t texture = 0;
        int width = 0;
        int height = 0;
        const std::uint32_t* pixels = nullptr;
    };
    WindowLayer layer_;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    std::uint32_t program_ = 0;
    int placementUniform_ = -1;
    int levelsUniform_ = -1;
    std::uint32_t vertexArray_ = 0;
    std::uint32_t vertexBuffer_ = 0;
    std::uint32_t indexBuffer_ = 0;
    std::vector<Tile> tiles_; // of every canvas, in drawing order
    double uploadsDue_ = 0.0;
    std::size_t nextUpload_ = 0;
    std::uint64_t drawn_ = 0;
    std::uint64_t uploaded_ = 0;
    std::uint64_t clears_ = 0;
};

// The twin of the framework's frame: a clear of the window to a colour, the window layer, the swap.
class TileFrame
{
public:
    // The window's context is made current.
    TileFrame(BareWindow& window, const WindowLayer& layer, std::uint32_t clearColour);
    ~TileFrame();
    TileFrame(const TileFrame&) = delete;
    TileFrame& operator=(const TileFrame&) = delete;

    // picture, when given, receives what was drawn (0xAARRGGBB, top row first) before the swap.
    void Draw(std::vector<std::uint32_t>* picture = nullptr);
    // Of the last frame drawn.
    std::uint64_t DrawCount() const { return layer_->TilesDrawn(); }
    std::uint64_t ClearCount() const { return 1 + layer_->ClearCount(); }
    const LayerTiles& Layer() const { return *layer_; }

private:
    BareWindow& window_;
    std::uint32_t clearColour_ = 0;
    std::unique_ptr<LayerTiles> layer_;
};

// Where a twin draws its picture, as the device draws a back buffer that needs depth: a framebuffer of
// its own, its colour and depth `samples` a pixel (0: single-sample), copied into the window after the
// frame (the samples resolved).
class PictureTarget
{
public:
    // depthFormat: the depth surface's OpenGL format, as the device's depth-stencil surface has it.
    PictureTarget(int width, int height, int samples, std::uint32_t depthFormat);
    ~PictureTarget();
    PictureTarget(const PictureTarget&) = delete;
    PictureTarget& operator=(const PictureTarget&) = delete;

    void Bind();
    // The picture into the window's back buffer, which is left bound.
    void IntoWindow();

private:
    int width_ = 0;
    int height_ = 0;
    std::uint32_t framebuffer_ = 0;
    std::uint32_t colour_ = 0;
    std::uint32_t depth_ = 0;
};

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
        std::uint32_t vertexArray = 0;
        std::uint32_t vertexBuffer = 0;
        std::uint32_t indexBuffer = 0;
        bool skinned = false;
    };
    void MakeProgram(Program& program, bool skinned, bool textured);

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
    struct Mesh
    {
        std::uint32_t vertexArray = 0;
        std::uint32_t vertexBuffer = 0;
        std::uint32_t indexBuffer = 0;
    };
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
    Program MakeProgram(Pass pass, bool textured);
    void DrawPass(Pass pass, const float* viewProjection);
    void MakeParticles();
    void DrawParticles(std::size_t index, const float* viewProjection);
    // The resolve, the window layer, the picture read back and the swap.
    void FinishFrame(std::vector<std::uint32_t>* picture);

    BareWindow& window_;
    LitScene scene_;
    std::unique_ptr<LayerTiles> layer_;
    std::vector<Mesh> meshes_;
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
