/*
 * Draws frames with bare OpenGL 3.3 core in an SDL window. BareWindow owns the window and its
 * context, and three frame kinds build their GL objects from scene data when constructed, then
 * replay them on each Draw. TileFrame composites a layer of canvas tiles through LayerTiles.
 * SceneFrame draws lit, optionally skinned meshes whose bone palettes it animates from joint keys.
 * LitSceneFrame runs an ambient pass, a shadow-map pass and an additive light pass, with particles
 * inside the ambient pass and the tile layer on top; the two scene frames render into a
 * PictureTarget and copy it into the window. Each Draw may read the back buffer into 0xAARRGGBB
 * words before swapping, and every frame makes the window's context current when built and
 * destroyed.
 */
#include "platform/baregl/BareGl.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Platform::BareGl
{
namespace
{

// Compiles one shader stage and returns its id even when compilation fails. A failure only prints
// the info log (at most 2047 characters) to stderr, so a bad source shows up again as a program
// that does not link.
GLuint Compile(GLenum kind, const std::string& source)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "bare OpenGL: a program does not compile: %s\n", log);
    }
    return shader;
}

// Compiles both stages, links them and returns the program id whether or not linking succeeded.
// Deleting the shaders right after linking only flags them, because attached shaders live until
// their program is deleted.
GLuint Link(const std::string& vertexSource, const std::string& fragmentSource)
{
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "bare OpenGL: a program does not link: %s\n", log);
    }
    return program;
}

// Row-vector matrices (p × m), rows of four.
using Matrix = std::array<float, 16>;

// Returns a × b, both read row by row: out[row][column] is the dot product of a's row with b's
// column. With row vectors, Multiply(world, viewProjection) applies world first and then
// viewProjection.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += a[row * 4 + k] * b[k * 4 + column];
            }
            out[row * 4 + column] = sum;
        }
    }
    return out;
}

// The 4×4 identity: ones at indices 0, 5, 10 and 15, the diagonal of a row-major array.
Matrix Identity()
{
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// Uploaded as they stand, a row-vector matrix reads in GLSL as its transpose: m * v there is p × m here.
void SetMatrices(int location, const float* matrices, int count)
{
    // count consecutive 16-float matrices are read from matrices, so one call can upload several
    // palette entries starting at any of them.
    glUniformMatrix4fv(location, count, GL_FALSE, matrices);
}

// Sets the GL clear colour from a 0xAARRGGBB word, each byte scaled to 0..1; 0x80FF0000 clears to
// full red with an alpha of 128/255.
void SetColour(const std::uint32_t colour)
{
    glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f);
}

// The number of mat4 entries in the skinned program's palette uniform; a skinned draw uploads at
// most this many bones, counted from its firstBone.
constexpr int PaletteSize = 26;

// A joint's angle at a time: between the two keys around it, the time looped over the keys' span.
float JointAngle(const BareScene& scene, int bone, float time)
{
    // Without keys, or with fewer angles than this bone's row of jointKeys entries needs, the
    // joint stays at angle 0.
    if (scene.jointKeys < 1 ||
        scene.jointAngles.size() < static_cast<std::size_t>((bone + 1) * scene.jointKeys))
    {
        return 0.0f;
    }
    // Angles are stored bone by bone, each bone's jointKeys keys in one row.
    const float* keys = scene.jointAngles.data() + static_cast<std::size_t>(bone * scene.jointKeys);
    // The keys span jointKeys − 1 intervals, so 5 keys 0.25 apart loop every 1.0 time units. A
    // single key or a zero interval gives no span, and the angle stays at the first key.
    const double period = static_cast<double>(scene.jointKeys - 1) * scene.keyInterval;
    if (period <= 0.0)
    {
        return keys[0];
    }
    // fmod keeps the sign of time, so a negative time is moved into [0, period): −0.3 becomes 0.7
    // with a period of 1.0.
    double at = std::fmod(static_cast<double>(time), period);
    at = at < 0.0 ? at + period : at;
    // A worked case with 5 keys 0.25 apart at time 2.3: at is 0.3, position 1.2, before 1 and
    // share 0.2, so the angle lies 20% of the way from key 1 to key 2.
    const double position = at / scene.keyInterval;
    // The clamp keeps before + 1 inside the row when rounding puts position at jointKeys − 1;
    // share then reaches 1 and the last key is returned.
    const int before = std::min(static_cast<int>(position), scene.jointKeys - 2);
    const auto share = static_cast<float>(position - before);
    return keys[before] + (keys[before + 1] - keys[before]) * share;
}

// The window's back buffer as 0xAARRGGBB words, top row first (OpenGL reads the bottom row first).
void ReadPicture(const BareWindow& window, std::vector<std::uint32_t>& picture)
{
    // Reads from the bound read framebuffer. Every caller has bound the window's framebuffer after
    // drawing and reads before Swap, so the picture holds the frame just drawn.
    const int width = window.Width();
    const int height = window.Height();
    picture.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // A pack alignment of 4 matches the 4-byte pixels, so the rows are packed with no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA with the reversed 8-8-8-8 type puts blue in the low byte and alpha in the high byte of
    // each 32-bit word, whatever the machine's byte order.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, picture.data());
    // Swaps rows in pairs from both ends toward the middle; with an odd height the middle row
    // stays in place.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        std::swap_ranges(picture.begin() + top * width, picture.begin() + (top + 1) * width,
                         picture.begin() + bottom * width);
    }
}

// A texture of 32-bit BGRA pixels without mipmaps, sampled at the nearest texel or filtered linearly,
// clamped at its edges. It stays bound.
GLuint MakeTileTexture(int width, int height, const std::vector<std::uint32_t>& pixels, bool linear)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The whole size × size image is defined here, so later uploads only replace a rectangle
    // inside it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return texture;
}

} // namespace

// Returns null after printing the SDL error when video, the window or the context cannot be made.
// In the last two cases the partly built object is destroyed, and its destructor also quits the
// video subsystem started here.
std::unique_ptr<BareWindow> BareWindow::Open(const char* title, int x, int y, int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "bare OpenGL: no video: %s\n", SDL_GetError());
        return nullptr;
    }
    // Asks for a 3.3 core, double-buffered context with a 24-bit depth buffer. These attributes
    // only take effect if they are set before the window and context are created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    std::unique_ptr<BareWindow> made(new BareWindow());
    made->window_ = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    // The context takes its depth buffer from the attributes when it is made, not only the window.
    made->context_ = made->window_ ? SDL_GL_CreateContext(static_cast<SDL_Window*>(made->window_)) : nullptr;
    // The device's windows and contexts are made with its own attributes (no depth buffer); put them back.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    if (!made->window_)
    {
        std::fprintf(stderr, "bare OpenGL: no window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (!made->context_)
    {
        std::fprintf(stderr, "bare OpenGL: no context: %s\n", SDL_GetError());
        return nullptr;
    }
    // A swap interval of 0 turns off waiting for vertical sync, so Swap does not pace frames.
    SDL_GL_SetSwapInterval(0);
    // Width and Height hold the drawable's size in pixels, which can differ from the requested
    // size; the frames take their viewports, targets and pictures from these.
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(made->window_), &made->width_, &made->height_);
    return made;
}

// Releases the context first if it is current, so no deleted context stays current, and deletes it
// before its window. Quitting the video subsystem balances the initialisation in Open.
BareWindow::~BareWindow()
{
    if (context_)
    {
        if (SDL_GL_GetCurrentContext() == context_)
        {
            SDL_GL_MakeCurrent(nullptr, nullptr);
        }
        SDL_GL_DeleteContext(context_);
    }
    if (window_)
    {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The frames call this when they are built and destroyed, so that their GL objects are created and
// freed in this window's context.
void BareWindow::MakeCurrent()
{
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
}

void BareWindow::Swap()
{
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

// Shows the window and raises it above other windows.
void BareWindow::Show()
{
    SDL_ShowWindow(static_cast<SDL_Window*>(window_));
    SDL_RaiseWindow(static_cast<SDL_Window*>(window_));
}

void BareWindow::Hide()
{
    SDL_HideWindow(static_cast<SDL_Window*>(window_));
}

namespace
{

// A canvas's tiles: canvas pixels placed on the window, moved by half a pixel (pixel centres lie at
// whole coordinates in the window system's pixels); the levels (opacity, brightness) make the colour
// and the alpha that keeps what is behind, as the device's stages for the canvas do.
const char* const TileVertexSource = R"(#version 330 core
uniform vec2 windowSize;
uniform mat3 placement;
uniform vec2 levels;
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
out vec2 uv;
out vec4 diffuse;
void main()
{
    vec2 at = (placement * vec3(position, 1.0)).xy + 0.5;
    gl_Position = vec4(at.x / windowSize.x * 2.0 - 1.0, 1.0 - at.y / windowSize.y * 2.0, 0.0, 1.0);
    uv = texCoord;
    diffuse = levels.y * vec4(levels.xxx, 1.0);
}
)";

// Writes premultiplied colour (texel rgb × texel alpha × opacity × brightness) and, as alpha, (1 −
// texel alpha × opacity) × brightness. Under the blend ONE, SRC_ALPHA the result is colour +
// destination × alpha, so at full levels a texel alpha of 1 replaces the destination and an alpha
// of 0 keeps it.
const char* const TileFragmentSource = R"(#version 330 core
uniform sampler2D tile;
uniform vec2 levels;
in vec2 uv;
in vec4 diffuse;
out vec4 colour;
void main()
{
    vec4 texel = texture(tile, uv);
    colour = vec4(texel.rgb * texel.a * diffuse.rgb, (1.0 - texel.a * levels.x) * diffuse.a);
}
)";

// Replaces the top-left width × height texels of a tile's texture with the tile's current pixels;
// an unpack alignment of 1 reads the rows with no padding between them.
void UploadTile(std::uint32_t texture, int width, int height, const std::uint32_t* pixels)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
}

} // namespace

// Builds one program, one vertex buffer and one index buffer shared by every canvas's tiles in
// order, and one square texture per tile. tiles_ follows the same order that Draw walks the
// canvases in, and Draw relies on that to find each tile's texture and index range.
LayerTiles::LayerTiles(const WindowLayer& layer, int windowWidth, int windowHeight)
    : layer_(layer), windowWidth_(windowWidth), windowHeight_(windowHeight)
{
    program_ = Link(TileVertexSource, TileFragmentSource);
    glUseProgram(program_);
    // The window size and the texture unit are fixed here; only placement and levels change per
    // canvas in Draw.
    glUniform2f(glGetUniformLocation(program_, "windowSize"), static_cast<float>(windowWidth_),
                static_cast<float>(windowHeight_));
    glUniform1i(glGetUniformLocation(program_, "tile"), 0);
    placementUniform_ = glGetUniformLocation(program_, "placement");
    levelsUniform_ = glGetUniformLocation(program_, "levels");

    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    // Every texture is tileSize square (at least 1), whatever the tile's own size.
    const int size = std::max(layer_.tileSize, 1);
    for (const LayerCanvas& canvas : layer_.canvases)
    {
        for (const LayerTile& tile : canvas.tiles)
        {
            // A vertex is four floats (position, texture coordinate) and each tile adds four
            // vertices, so the indices assume that corners holds 16 floats. The indices are
            // 16-bit, so the buffer addresses at most 65536 vertices, which is 16384 tiles.
            const auto first = static_cast<std::uint16_t>(vertices.size() / 4);
            vertices.insert(vertices.end(), tile.corners.begin(), tile.corners.end());
            // Two triangles per tile: corners 0, 1, 2 and 2, 1, 3.
            indices.insert(indices.end(),
                           {first, static_cast<std::uint16_t>(first + 1),
                            static_cast<std::uint16_t>(first + 2), static_cast<std::uint16_t>(first + 2),
                            static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 3)});
            // The tile's texture holds its pixels at the top left, the rest left clear (a tile without
            // its pixels stays clear and is never uploaded).
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) *
                                              static_cast<std::size_t>(size));
            // With tileSize 64, a 64 × 40 tile with 2560 pixels is whole. A 65-wide tile, or one
            // with 2559 pixels, is not.
            const bool whole = tile.width > 0 && tile.width <= size && tile.height > 0 &&
                               tile.height <= size &&
                               tile.pixels.size() == static_cast<std::size_t>(tile.width * tile.height);
            for (int y = 0; whole && y < tile.height; ++y)
            {
                // Rows are copied at the texture's pitch of size texels, not at the tile's width.
                std::copy_n(tile.pixels.begin() + y * tile.width, tile.width, pixels.begin() + y * size);
            }
            // Each entry keeps a pointer into the layer's own pixel vector and reads it again on
            // every upload. The layer therefore has to outlive this object and must not resize
            // those vectors.
            tiles_.push_back({MakeTileTexture(size, size, pixels, canvas.linear), whole ? tile.width : 0,
                              whole ? tile.height : 0, tile.pixels.data()});
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // The vertex array records both attribute layouts and the index buffer binding, so Draw only
    // has to bind it.
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Attribute 0 is the position (floats 0–1) and attribute 1 the texture coordinate (floats
    // 2–3), with a 16-byte stride.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
}

LayerTiles::~LayerTiles()
{
    for (const Tile& tile : tiles_)
    {
        glDeleteTextures(1, &tile.texture);
    }
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteProgram(program_);
}

// Resets this call's counters, spends the upload budget, then draws each canvas in turn with its
// own placement, levels and clip.
void LayerTiles::Draw()
{
    drawn_ = 0;
    uploaded_ = 0;
    clears_ = 0;
    glActiveTexture(GL_TEXTURE0);
    // The tiles whose pixels changed are copied anew, as many a frame as the window system copies.
    uploadsDue_ += layer_.uploadsPerFrame;
    for (; uploadsDue_ >= 1.0 && !tiles_.empty(); uploadsDue_ -= 1.0)
    {
        const Tile& tile = tiles_[nextUpload_++ % tiles_.size()];
        if (tile.width > 0)
        {
            UploadTile(tile.texture, tile.width, tile.height, tile.pixels);
            ++uploaded_;
        }
    }
    // The tiles are flat: there is no depth test, and culling is off so that either winding draws.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Adds the shader's premultiplied colour to the destination scaled by the shader's alpha.
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glUseProgram(program_);
    glBindVertexArray(vertexArray_);
    std::size_t first = 0;
    for (const LayerCanvas& canvas : layer_.canvases)
    {
        // clip is read as left, top, right, bottom with y growing downward, while OpenGL's scissor
        // counts from the bottom. In a 600-pixel-high window the clip 10, 20, 110, 220 becomes x
        // 10, y 380, 100 × 200.
        if (canvas.clipped)
        {
            glEnable(GL_SCISSOR_TEST);
            glScissor(canvas.clip[0], windowHeight_ - canvas.clip[3], canvas.clip[2] - canvas.clip[0],
                      canvas.clip[3] - canvas.clip[1]);
        }
        // A canvas at zero brightness draws no tiles: it clears its clipped area to transparent
        // black instead.
        if (canvas.brightness <= 0.0f)
        {
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ++clears_;
        }
        else
        {
            glUniformMatrix3fv(placementUniform_, 1, GL_FALSE, canvas.placement.data());
            glUniform2f(levelsUniform_, canvas.opacity, canvas.brightness);
            // At full opacity and brightness, tiles flagged opaque are drawn first with blending
            // off and the rest are blended afterwards. Otherwise the first pass is skipped and
            // every tile is blended in the second, without looking at the flag.
            const bool fullLevels = canvas.opacity >= 1.0f && canvas.brightness >= 1.0f;
            for (const bool opaquePass : {true, false})
            {
                if (opaquePass && !fullLevels)
                {
                    continue;
                }
                (opaquePass ? glDisable : glEnable)(GL_BLEND);
                for (std::size_t i = first; i < first + canvas.tiles.size(); ++i)
                {
                    // i indexes the layer-wide tiles_ and index buffer; i − first is the tile's
                    // place within this canvas.
                    if (fullLevels && canvas.tiles[i - first].opaque != opaquePass)
                    {
                        continue;
                    }
                    glBindTexture(GL_TEXTURE_2D, tiles_[i].texture);
                    // Tile i's six 2-byte indices start at byte i × 12 of the index buffer.
                    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                                   reinterpret_cast<const void*>(i * 6 * sizeof(std::uint16_t)));
                    ++drawn_;
                }
            }
            glDisable(GL_BLEND);
        }
        // first advances for cleared canvases too, which keeps the index ranges in step with
        // tiles_.
        first += canvas.tiles.size();
        glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
}

// Makes the context current before building the tiles, so their program, buffers and textures
// belong to this window.
TileFrame::TileFrame(BareWindow& window, const WindowLayer& layer, std::uint32_t clearColour)
    : window_(window), clearColour_(clearColour)
{
    window_.MakeCurrent();
    layer_ = std::make_unique<LayerTiles>(layer, window_.Width(), window_.Height());
}

// Makes the context current again so that the tiles' GL objects are freed in the context that owns
// them.
TileFrame::~TileFrame()
{
    window_.MakeCurrent();
    layer_.reset();
}

// Clears the back buffer to the frame's colour, draws the tiles over it, optionally reads the
// result before Swap, then presents it.
void TileFrame::Draw(std::vector<std::uint32_t>* picture)
{
    glViewport(0, 0, window_.Width(), window_.Height());
    SetColour(clearColour_);
    glClear(GL_COLOR_BUFFER_BIT);
    layer_->Draw();
    if (picture)
    {
        ReadPicture(window_, *picture);
    }
    window_.Swap();
}

namespace
{

// Shared lighting for the mesh programs: 30% of the albedo as a floor, plus 70% scaled by the
// cosine to the light. When power is positive and the surface faces the light, a half-vector
// specular term is added. The eye is viewInverse applied to the origin, which, with row-vector
// matrices uploaded as they stand, is that matrix's translation row.
const char* const LightingSource = R"(
uniform mat4 viewInverse;
uniform vec3 lightDirection;
uniform vec4 diffuse;
uniform vec3 specular;
uniform float power;
vec3 LitColour(vec3 surfaceNormal, vec3 worldPosition, vec3 albedo)
{
    vec3 n = normalize(surfaceNormal);
    vec3 toLight = -normalize(lightDirection);
    float lambert = max(dot(n, toLight), 0.0);
    vec3 colour = albedo * (0.3 + 0.7 * lambert);
    if (power > 0.0 && lambert > 0.0)
    {
        vec3 eye = (viewInverse * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
        vec3 halfway = normalize(normalize(eye - worldPosition) + toLight);
        colour += specular * pow(max(dot(n, halfway), 0.0), power);
    }
    return colour;
}
)";

} // namespace

// Puts off-screen colour and depth renderbuffers of the given size in one framebuffer,
// multisampled when samples is positive. An incomplete framebuffer is only reported, and the
// window's framebuffer is bound again on return.
PictureTarget::PictureTarget(int width, int height, int samples, std::uint32_t depthFormat)
    : width_(width), height_(height)
{
    // Makes one renderbuffer of the given format, with or without samples, and leaves it bound.
    const auto storage = [&](GLuint& renderbuffer, GLenum format) {
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        if (samples > 0)
        {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        }
        else
        {
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        }
    };
    storage(colour_, GL_RGBA8);
    storage(depth_, depthFormat);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    // A combined depth-stencil format is attached at the depth-stencil point so its stencil bits
    // are usable; any other format is attached only as depth.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                              depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                 : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        std::fprintf(stderr, "bare OpenGL: the picture's framebuffer is incomplete\n");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

PictureTarget::~PictureTarget()
{
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
}

// Later draws go into this target until another framebuffer is bound.
void PictureTarget::Bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

// Copies the colour at the same size into the window's back buffer. A blit from a multisampled
// framebuffer resolves its samples, so the same call serves as the resolve. Afterwards the
// window's framebuffer is bound for both reading and drawing.
void PictureTarget::IntoWindow()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Builds the four mesh programs, the scene's single mipmapped texture and one vertex array per
// mesh in the window's context, plus a single-sample target with a 24-bit depth buffer.
SceneFrame::SceneFrame(BareWindow& window, const BareScene& scene) : window_(window), scene_(scene)
{
    window_.MakeCurrent();
    target_ = std::make_unique<PictureTarget>(window_.Width(), window_.Height(), 0, GL_DEPTH_COMPONENT24);
    // Program i is skinned when i ≥ 2 and textured when i is even: 0 is plain and textured, 1
    // plain and untextured, 2 skinned and textured, 3 skinned and untextured. Draw relies on this
    // order when it computes (skinned ? 2 : 0) + (textured ? 0 : 1).
    for (int i = 0; i < 4; ++i)
    {
        MakeProgram(programs_[i], i >= 2, i % 2 == 0);
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The texture is textureSize square in 0xAARRGGBB words, and its mip chain is generated from
    // level 0.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scene_.textureSize, scene_.textureSize, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, scene_.texture.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // The standard effect samples the nearest level of the chain, filtered linearly within it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeat wrapping tiles the texture for coordinates outside 0..1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    for (const BareMesh& source : scene_.meshes)
    {
        Mesh mesh;
        mesh.skinned = source.skinned;
        glGenVertexArrays(1, &mesh.vertexArray);
        glBindVertexArray(mesh.vertexArray);
        glGenBuffers(1, &mesh.vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(source.vertices.size() * sizeof(float)),
                     source.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &mesh.indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(source.indices.size() * sizeof(std::uint32_t)),
                     source.indices.data(), GL_STATIC_DRAW);
        // Unskinned vertices are 8 floats: position 3, normal 3, texture coordinate 2. Skinned
        // ones add a weight and two bone indices for 11 floats, and only they enable attributes 3
        // and 4.
        const GLsizei stride = static_cast<GLsizei>((source.skinned ? 11 : 8) * sizeof(float));
        const int sizes[5] = {3, 3, 2, 1, 2};
        std::size_t offset = 0;
        for (GLuint attribute = 0; attribute < (source.skinned ? 5u : 3u); ++attribute)
        {
            glEnableVertexAttribArray(attribute);
            glVertexAttribPointer(attribute, sizes[attribute], GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offset * sizeof(float)));
            // The offsets accumulate to starts of 0, 3, 6, 8 and 9 floats.
            offset += static_cast<std::size_t>(sizes[attribute]);
        }
        meshes_.push_back(mesh);
    }
}

// Assembles the GLSL text for one of the four variants, links it and records its uniform
// locations. A uniform a variant lacks has location −1, and OpenGL ignores setting it, so callers
// need not check which variant they hold.
void SceneFrame::MakeProgram(Program& program, bool skinned, bool textured)
{
    std::string vertex = "#version 330 core\n";
    vertex += "uniform mat4 world;\nuniform mat4 worldViewProjection;\nuniform vec2 pixelOffset;\n";
    vertex += "layout(location = 0) in vec3 position;\nlayout(location = 1) in vec3 normal;\n"
              "layout(location = 2) in vec2 texCoord;\n";
    if (skinned)
    {
        // The palette's array size comes from PaletteSize, so the shader and the upload count
        // agree.
        vertex += "uniform mat4 palette[" + std::to_string(PaletteSize) +
                  "];\nlayout(location = 3) in float weight;\nlayout(location = 4) in vec2 bones;\n";
    }
    vertex += "out vec3 worldNormal;\nout vec3 worldPosition;\nout vec2 uv;\nvoid main()\n{\n";
    if (skinned)
    {
        // Blends two bones: a weight w takes w of the first palette entry and 1 − w of the second.
        // Bone indices arrive as floats, are truncated, and count from the draw's firstBone
        // because the palette upload starts there.
        vertex += "    mat4 bone = weight * palette[int(bones.x)] + (1.0 - weight) * palette[int(bones.y)];\n"
                  "    vec4 modelPosition = bone * vec4(position, 1.0);\n"
                  "    vec4 modelNormal = bone * vec4(normal, 0.0);\n";
    }
    else
    {
        vertex +=
            "    vec4 modelPosition = vec4(position, 1.0);\n    vec4 modelNormal = vec4(normal, 0.0);\n";
    }
    // As the device's programs end: its depth 0..w becomes OpenGL's −w..w, and every position moves by
    // half a pixel, pixel centres lying at whole coordinates in the device's screen space.
    vertex += "    vec4 clip = worldViewProjection * modelPosition;\n"
              "    gl_Position = vec4(clip.xy + pixelOffset * clip.w, 2.0 * clip.z - clip.w, clip.w);\n"
              "    worldPosition = (world * modelPosition).xyz;\n"
              "    worldNormal = (world * modelNormal).xyz;\n"
              "    uv = texCoord;\n}\n";
    std::string fragment = "#version 330 core\n";
    fragment += LightingSource;
    fragment += "in vec3 worldNormal;\nin vec3 worldPosition;\nin vec2 uv;\nout vec4 colour;\n";
    if (textured)
    {
        fragment += "uniform sampler2D diffuseMap;\nvoid main()\n{\n"
                    "    vec4 albedo = texture(diffuseMap, uv) * diffuse;\n"
                    "    colour = vec4(LitColour(worldNormal, worldPosition, albedo.rgb), albedo.a);\n}\n";
    }
    else
    {
        fragment += "void main()\n{\n    colour = vec4(LitColour(worldNormal, worldPosition, diffuse.rgb), "
                    "diffuse.a);\n}\n";
    }
    program.program = Link(vertex, fragment);
    const GLuint id = program.program;
    program.world = glGetUniformLocation(id, "world");
    program.worldViewProjection = glGetUniformLocation(id, "worldViewProjection");
    program.viewInverse = glGetUniformLocation(id, "viewInverse");
    program.lightDirection = glGetUniformLocation(id, "lightDirection");
    program.diffuse = glGetUniformLocation(id, "diffuse");
    program.specular = glGetUniformLocation(id, "specular");
    program.power = glGetUniformLocation(id, "power");
    program.palette = glGetUniformLocation(id, "palette");
    glUseProgram(id);
    glUniform1i(glGetUniformLocation(id, "diffuseMap"), 0);
    // Half a pixel in normalised device units is 1/width, since −1..1 spans width pixels, so at
    // 800 pixels wide x moves by 0.00125. y is negative because the device's y grows downward. The
    // value is fixed here from the window's size.
    glUniform2f(glGetUniformLocation(id, "pixelOffset"), 1.0f / static_cast<float>(window_.Width()),
                -1.0f / static_cast<float>(window_.Height()));
}

// Frees meshes, texture and programs in the window's context, then resets the target explicitly
// because its destructor also makes GL calls and needs the context current.
SceneFrame::~SceneFrame()
{
    window_.MakeCurrent();
    for (const Mesh& mesh : meshes_)
    {
        glDeleteBuffers(1, &mesh.vertexBuffer);
        glDeleteBuffers(1, &mesh.indexBuffer);
        glDeleteVertexArrays(1, &mesh.vertexArray);
    }
    glDeleteTextures(1, &texture_);
    for (const Program& program : programs_)
    {
        glDeleteProgram(program.program);
    }
    target_.reset();
}

// Counts whole triangles per draw, the integer division dropping any leftover indices.
std::uint64_t SceneFrame::TriangleCount() const
{
    std::uint64_t triangles = 0;
    for (const BareDraw& draw : scene_.draws)
    {
        triangles += draw.indexCount / 3;
    }
    return triangles;
}

// Renders the scene at time into the off-screen target, copies it into the window, optionally
// reads it back, then swaps; clears_, draws_ and copies_ describe this call only.
void SceneFrame::Draw(float time, std::vector<std::uint32_t>* picture)
{
    target_->Bind();
    glViewport(0, 0, window_.Width(), window_.Height());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // The device draws into targets stored top row first, mirrored in OpenGL's terms; this picture is
    // not, so the faces it culls wind the other way here.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // One clear of colour and depth per frame, hence clears_ starts at 1.
    SetColour(scene_.clearColour);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    clears_ = 1;
    draws_ = 0;
    copies_ = 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The view and the light are the same for every draw, so each program is bound in turn to
    // receive them once per frame.
    for (Program& program : programs_)
    {
        glUseProgram(program.program);
        SetMatrices(program.viewInverse, scene_.viewInverse.data(), 1);
        glUniform3fv(program.lightDirection, 1, scene_.lightDirection.data());
    }

    // Each chain's palette for this frame: joint by joint from the root, each bone's offset first.
    const int chains = [this] {
        int count = 0;
        for (const BareDraw& draw : scene_.draws)
        {
            count = std::max(count, meshes_[draw.mesh].skinned ? draw.chain + 1 : 0);
        }
        return count;
    }();
    // Palettes are stored chain by chain, with bones entries each: chain c's bone b sits at c ×
    // bones + b.
    std::vector<Matrix> palettes(static_cast<std::size_t>(chains * scene_.bones));
    for (int chain = 0; chain < chains; ++chain)
    {
        Matrix combined = Identity();
        for (int bone = 0; bone < scene_.bones; ++bone)
        {
            // Chain c samples the joint keys 0.2 × c time units later, so the chains move out of
            // step.
            const float angle = JointAngle(scene_, bone, time + 0.2f * static_cast<float>(chain));
            Matrix local = Identity();
            // A rotation by the joint angle about z, written for row vectors, plus a move of
            // spacing along x for every bone except the root.
            local[0] = std::cos(angle);
            local[1] = std::sin(angle);
            local[4] = -std::sin(angle);
            local[5] = std::cos(angle);
            local[12] = bone == 0 ? 0.0f : scene_.spacing;
            // local × combined applies this joint first and then each parent's, building outward
            // from the root.
            combined = Multiply(local, combined);
            Matrix offset = Identity();
            // The offset brings a bind-pose vertex at x = bone × spacing back to the joint before
            // the chain's transform. With every angle at 0 each palette entry is the identity:
            // bone 2 with spacing 1 moves by −2, then +1, +1 and 0.
            offset[12] = -static_cast<float>(bone) * scene_.spacing;
            palettes[static_cast<std::size_t>(chain * scene_.bones + bone)] = Multiply(offset, combined);
        }
    }

    // No program index equals ~0u, so the first draw always binds its program; later draws rebind
    // only when the variant changes.
    std::uint32_t used = ~0u;
    for (const BareDraw& draw : scene_.draws)
    {
        const Mesh& mesh = meshes_[draw.mesh];
        const std::uint32_t which = (mesh.skinned ? 2u : 0u) + (draw.textured ? 0u : 1u);
        const Program& program = programs_[which];
        if (which != used)
        {
            glUseProgram(program.program);
            used = which;
        }
        glBindVertexArray(mesh.vertexArray);
        // Row-vector order: world first, then view-projection.
        const Matrix worldViewProjection = Multiply(draw.world, scene_.viewProjection);
        SetMatrices(program.world, draw.world.data(), 1);
        SetMatrices(program.worldViewProjection, worldViewProjection.data(), 1);
        glUniform4fv(program.diffuse, 1, draw.diffuse.data());
        glUniform3fv(program.specular, 1, draw.specular.data());
        glUniform1f(program.power, draw.power);
        if (mesh.skinned)
        {
            // At most PaletteSize entries are sent, starting at the draw's firstBone, and fewer
            // near the chain's end: with 30 bones and firstBone 20, 10 entries go.
            const int count = std::min(PaletteSize, scene_.bones - draw.firstBone);
            SetMatrices(program.palette,
                        palettes[static_cast<std::size_t>(draw.chain * scene_.bones + draw.firstBone)].data(),
                        count);
        }
        // Indices are 32-bit; firstIndex counts indices and becomes a byte offset.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(draw.firstIndex * sizeof(std::uint32_t)));
        ++draws_;
    }
    // The target has no samples here, so this is a plain copy into the window's back buffer.
    target_->IntoWindow();
    ++copies_;
    if (picture)
    {
        ReadPicture(window_, *picture);
    }
    window_.Swap();
}

namespace
{

// Per draw: world (rows 0-3), world × view-projection (rows 4-7), diffuse (row 8), emissive (row 9);
// mat4(rows) applied as m * v is p × m. The device's depth runs from 0 to w, OpenGL's clip depth from −w
// to w; pixel centres lie at whole coordinates in the device's screen space, so every position moves by
// half a pixel (pixelOffset). PASS is 0 (ambient), 1 (shadow map) or 2 (light); SHADOWED the shadow maps
// the light pass reads.
constexpr const char* LitVertexSource = R"(
uniform vec4 drawData[10];
uniform vec2 pixelOffset;
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texCoord;
invariant gl_Position;
#if TEXTURED
out vec2 uv;
#endif
#if PASS == 2
uniform int numLights;
uniform vec3 lightDirection[3];
uniform vec3 lightColour[3];
uniform mat4 shadowTransform[3];
out vec3 lightRest;
#if SHADOWED >= 1
out vec3 light0;
out vec3 place0;
#endif
#if SHADOWED == 3
out vec3 light1;
out vec3 light2;
out vec3 place1;
out vec3 place2;
#endif
#endif
#if PASS == 2
// The light light i brings to a vertex with the normal n: nothing past the scene's lights.
vec3 LightOf(int i, vec3 n)
{
    if (i >= numLights)
    {
        return vec3(0.0);
    }
    vec3 travel = lightDirection[i];
    return max(dot(n, -travel) / max(length(travel), 1e-6), 0.0) * lightColour[i];
}
#endif
void main()
{
    vec4 clip = mat4(drawData[4], drawData[5], drawData[6], drawData[7]) * vec4(position, 1.0);
    gl_Position = vec4(clip.xy + pixelOffset * clip.w, 2.0 * clip.z - clip.w, clip.w);
#if TEXTURED
    uv = texCoord;
#endif
#if PASS == 2
    mat4 world = mat4(drawData[0], drawData[1], drawData[2], drawData[3]);
    vec3 n = normalize((world * vec4(normal, 0.0)).xyz);
    vec3 light[3];
    for (int i = 0; i < 3; ++i)
    {
        light[i] = LightOf(i, n);
    }
    vec4 worldPosition = vec4((world * vec4(position, 1.0)).xyz, 1.0);
#if SHADOWED == 0
    lightRest = light[0] + light[1] + light[2];
#elif SHADOWED == 1
    light0 = light[0];
    lightRest = light[1] + light[2];
    place0 = (shadowTransform[0] * worldPosition).xyz;
#else
    light0 = light[0];
    light1 = light[1];
    light2 = light[2];
    lightRest = vec3(0.0);
    place0 = (shadowTransform[0] * worldPosition).xyz;
    place1 = (shadowTransform[1] * worldPosition).xyz;
    place2 = (shadowTransform[2] * worldPosition).xyz;
#endif
#endif
}
)";

// One fragment source serves all three passes through PASS. The ambient pass writes albedo ×
// ambient plus emissive. The shadow pass writes its depth into the light's channel and 1 into the
// others, so a minimum blend leaves the other lights' depths unchanged. The light pass writes
// albedo times the shadowed sum of lights, with alpha 0.
constexpr const char* LitFragmentSource = R"(
uniform vec4 drawData[10];
uniform float ambient;
uniform int lightIndex;
uniform sampler2D shadowMap;
uniform sampler2D albedoMap;
#if TEXTURED
in vec2 uv;
#endif
#if PASS == 2
in vec3 lightRest;
#if SHADOWED >= 1
in vec3 light0;
in vec3 place0;
#endif
#if SHADOWED == 3
in vec3 light1;
in vec3 light2;
in vec3 place1;
in vec3 place2;
#endif
#endif
out vec4 colour;
vec4 Albedo()
{
#if TEXTURED
    return texture(albedoMap, uv) * drawData[8];
#else
    return drawData[8];
#endif
}
// The map's rows are drawn bottom first; beyond its edge the white border: lit.
float Shadow(int index, vec3 p)
{
    float stored = texture(shadowMap, vec2(p.x, 1.0 - p.y))[index];
    return (stored >= 1.0 || p.z - 2.0 / 255.0 <= stored) ? 1.0 : 0.0;
}
void main()
{
#if PASS == 0
    vec4 albedo = Albedo();
    colour = vec4(albedo.rgb * ambient + drawData[9].rgb, albedo.a);
#elif PASS == 1
    vec4 depths = vec4(1.0);
    depths[clamp(lightIndex, 0, 2)] = gl_FragCoord.z;
    colour = depths;
#else
    vec3 light = lightRest;
#if SHADOWED >= 1
    light += light0 * Shadow(0, place0);
#endif
#if SHADOWED == 3
    light += light1 * Shadow(1, place1) + light2 * Shadow(2, place2);
#endif
    colour = vec4(Albedo().rgb * light, 0.0);
#endif
}
)";

// drawData holds ten vec4 rows, 40 floats, mirrored on the CPU side by drawUniforms_.
constexpr int LitDrawRows = 10;

// The particles' program: the vertex colour (its bytes blue, green, red, alpha read as red, green,
// blue, alpha) times the texture; world × view-projection in rows 4-7 of drawData as for the lit draws.
constexpr const char* ParticleVertexSource = R"(#version 330 core
uniform vec4 drawData[10];
uniform vec2 pixelOffset;
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 vertexColour;
out vec2 uv;
out vec4 tint;
void main()
{
    vec4 clip = mat4(drawData[4], drawData[5], drawData[6], drawData[7]) * vec4(position, 1.0);
    gl_Position = vec4(clip.xy + pixelOffset * clip.w, 2.0 * clip.z - clip.w, clip.w);
    uv = texCoord;
    tint = vertexColour;
}
)";

constexpr const char* ParticleFragmentSource = R"(#version 330 core
uniform sampler2D particleMap;
in vec2 uv;
in vec4 tint;
out vec4 colour;
void main()
{
    colour = tint * texture(particleMap, uv);
}
)";

// A particle vertex is 24 bytes: three position floats at 0, two texture-coordinate floats at 12
// and four colour bytes at 20.
constexpr std::uint32_t ParticleVertexBytes = 24;

// The shadow maps the light pass reads, as the game's renderer chooses its variant: none or only the
// first when the shadow-casting lights lead the batch, else all three.
int MapsReadByLightPass(const LitScene& scene)
{
    if (!scene.shadows)
    {
        return 0;
    }
    const std::vector<LitLight>& lights = scene.lights;
    int casters = 0;
    bool lead = true;
    // Only the first three lights count. lead stays true while each caster's index equals the
    // number of casters before it, so the casters come first. Casting, none, none gives 1; none,
    // casting, none gives 3; casting, casting, none gives 3; no caster gives 0.
    for (std::size_t i = 0; i < lights.size() && i < 3; ++i)
    {
        if (lights[i].castsShadow)
        {
            lead = lead && casters == static_cast<int>(i);
            ++casters;
        }
    }
    // Only 0, 1 or 3 can result, matching the shader's SHADOWED branches for no map, the first map
    // alone and all three.
    return lead && casters <= 1 ? casters : 3;
}

} // namespace

// Puts the version line and the PASS, TEXTURED and SHADOWED defines ahead of both shared sources,
// so shadowMapsRead_ must be set before any program is made. The scene's constants are set once
// here: ambient, sampler units (shadow map 0, albedo 1) and up to three lights.
LitSceneFrame::Program LitSceneFrame::MakeProgram(Pass pass, bool textured)
{
    const std::string defines = "#version 330 core\n#define PASS " + std::to_string(static_cast<int>(pass)) +
                                "\n#define TEXTURED " + std::to_string(textured ? 1 : 0) +
                                "\n#define SHADOWED " + std::to_string(shadowMapsRead_) + "\n";
    Program made;
    made.program = Link(defines + LitVertexSource, defines + LitFragmentSource);
    made.drawData = glGetUniformLocation(made.program, "drawData");
    made.pixelOffset = glGetUniformLocation(made.program, "pixelOffset");
    glUseProgram(made.program);
    glUniform1f(glGetUniformLocation(made.program, "ambient"), scene_.ambient);
    glUniform1i(glGetUniformLocation(made.program, "shadowMap"), 0);
    glUniform1i(glGetUniformLocation(made.program, "albedoMap"), 1);
    // Lights past the third are ignored here and in every pass.
    const int lights = static_cast<int>(std::min<std::size_t>(scene_.lights.size(), 3));
    glUniform1i(glGetUniformLocation(made.program, "numLights"), lights);
    for (int i = 0; i < lights; ++i)
    {
        const LitLight& light = scene_.lights[static_cast<std::size_t>(i)];
        const std::string index = "[" + std::to_string(i) + "]";
        glUniform3fv(glGetUniformLocation(made.program, ("lightDirection" + index).c_str()), 1,
                     light.direction.data());
        glUniform3fv(glGetUniformLocation(made.program, ("lightColour" + index).c_str()), 1,
                     light.colour.data());
        SetMatrices(glGetUniformLocation(made.program, ("shadowTransform" + index).c_str()),
                    light.shadowTransform.data(), 1);
    }
    return made;
}

// Uploads meshes and textures, picks the light pass's shadow variant, and builds five lit programs
// and the shadow map's framebuffer. It then makes the multisample picture target, the window-layer
// tiles and the particle sets, all in the window's context.
LitSceneFrame::LitSceneFrame(BareWindow& window, const LitScene& scene) : window_(window), scene_(scene)
{
    window_.MakeCurrent();
    for (const LitMesh& source : scene_.meshes)
    {
        Mesh mesh;
        glGenVertexArrays(1, &mesh.vertexArray);
        glBindVertexArray(mesh.vertexArray);
        glGenBuffers(1, &mesh.vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(source.vertices.size() * sizeof(float)),
                     source.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &mesh.indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(source.indices.size() * sizeof(std::uint32_t)),
                     source.indices.data(), GL_STATIC_DRAW);
        // Lit vertices are 8 floats: position, normal and texture coordinate starting at 0, 3 and
        // 6.
        const int sizes[3] = {3, 3, 2};
        std::size_t offset = 0;
        for (GLuint attribute = 0; attribute < 3; ++attribute)
        {
            glEnableVertexAttribArray(attribute);
            glVertexAttribPointer(attribute, sizes[attribute], GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                  reinterpret_cast<const void*>(offset * sizeof(float)));
            offset += static_cast<std::size_t>(sizes[attribute]);
        }
        meshes_.push_back(mesh);
    }
    glBindVertexArray(0);
    for (const LitTexture& source : scene_.textures)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The levels come ready-made. Level n is width >> n by height >> n, never below 1, so a
        // 256 × 64 texture's level 7 is 2 × 1.
        for (std::size_t level = 0; level < source.levels.size(); ++level)
        {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8,
                         std::max(source.width >> level, 1), std::max(source.height >> level, 1), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, source.levels[level].data());
        }
        // MAX_LEVEL stops at the last level given, so a short chain is still complete; mip
        // filtering is used only when more than one level exists.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                        std::max(static_cast<GLint>(source.levels.size()) - 1, 0));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        source.levels.size() > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        textures_.push_back(texture);
    }

    // This must come before the programs are made, because their SHADOWED define reads it.
    shadowMapsRead_ = MapsReadByLightPass(scene_);
    for (int textured = 0; textured < 2; ++textured)
    {
        ambientPrograms_[textured] = MakeProgram(Pass::Ambient, textured != 0);
        lightPrograms_[textured] = MakeProgram(Pass::Light, textured != 0);
    }
    shadowProgram_ = MakeProgram(Pass::Shadow, false);
    // lightIndex is set for each light in Draw, just before that light's shadow pass.
    shadowLightIndex_ = glGetUniformLocation(shadowProgram_.program, "lightIndex");

    // One RGBA8 texture holds up to three lights' depths, one per channel at 8 bits each, and
    // nearest sampling keeps the stored depths from mixing.
    const GLsizei size = scene_.shadowMapSize;
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The shadow pass has its own depth buffer so that each light's nearest surface wins before
    // the minimum blend.
    glGenRenderbuffers(1, &shadowDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, shadowDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
    glGenFramebuffers(1, &shadowFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shadowTexture_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, shadowDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        std::fprintf(stderr, "bare OpenGL: the shadow framebuffer is incomplete\n");
    }
    // The picture's own colour and depth, as the device's back buffer and depth-stencil surface.
    target_ = std::make_unique<PictureTarget>(window_.Width(), window_.Height(), scene_.samples,
                                              GL_DEPTH24_STENCIL8);
    // Room for the ten drawData rows, refilled for each draw.
    drawUniforms_.resize(static_cast<std::size_t>(LitDrawRows * 4));
    layer_ = std::make_unique<LayerTiles>(scene_.windowLayer, window_.Width(), window_.Height());
    MakeParticles();
}

// Builds nothing, not even the particle program, when the scene has no particle sets. Otherwise
// each set gets a dynamic vertex buffer sized for its capacity, a fixed index buffer and its own
// texture on unit 2.
void LitSceneFrame::MakeParticles()
{
    if (scene_.particles.empty())
    {
        return;
    }
    particleProgram_.program = Link(ParticleVertexSource, ParticleFragmentSource);
    particleProgram_.drawData = glGetUniformLocation(particleProgram_.program, "drawData");
    particleProgram_.pixelOffset = glGetUniformLocation(particleProgram_.program, "pixelOffset");
    glUseProgram(particleProgram_.program);
    glUniform1i(glGetUniformLocation(particleProgram_.program, "particleMap"), 2);
    for (const LitParticles& source : scene_.particles)
    {
        ParticleSet set;
        glGenVertexArrays(1, &set.vertexArray);
        glBindVertexArray(set.vertexArray);
        // Room for every particle, written anew each frame as the game's dynamic buffer is.
        glGenBuffers(1, &set.vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, set.vertexBuffer);
        // capacity × 4 vertices × 24 bytes, so 1000 particles take 96000 bytes.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(source.capacity * 4 * ParticleVertexBytes),
                     nullptr, GL_DYNAMIC_DRAW);
        std::vector<std::uint16_t> indices;
        indices.reserve(static_cast<std::size_t>(source.capacity) * 6);
        // Quad i uses vertices 4i to 4i + 3 as triangles 0, 1, 2 and 1, 3, 2. With 16-bit indices
        // the capacity can reach 16384 quads.
        for (std::uint32_t i = 0; i < source.capacity; ++i)
        {
            const auto first = static_cast<std::uint16_t>(i * 4);
            indices.insert(indices.end(),
                           {first, static_cast<std::uint16_t>(first + 1),
                            static_cast<std::uint16_t>(first + 2), static_cast<std::uint16_t>(first + 1),
                            static_cast<std::uint16_t>(first + 3), static_cast<std::uint16_t>(first + 2)});
        }
        glGenBuffers(1, &set.indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                     indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ParticleVertexBytes, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ParticleVertexBytes,
                              reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(2);
        // GL_BGRA as the size reads the four colour bytes normalised to 0..1 and swaps blue and
        // red, so the shader receives red, green, blue, alpha.
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, ParticleVertexBytes,
                              reinterpret_cast<const void*>(20));
        glBindVertexArray(0);

        const LitTexture& map = source.texture;
        glGenTextures(1, &set.texture);
        glBindTexture(GL_TEXTURE_2D, set.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        for (std::size_t level = 0; level < map.levels.size(); ++level)
        {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, std::max(map.width >> level, 1),
                         std::max(map.height >> level, 1), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         map.levels[level].data());
        }
        // A set without levels gets a 1 × 1 white texture, so its particles show their vertex
        // colour alone.
        if (map.levels.empty())
        {
            const std::uint32_t white = 0xFFFFFFFFu;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                        std::max(static_cast<GLint>(map.levels.size()) - 1, 0));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        map.levels.size() > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        particleSets_.push_back(set);
    }
}

// Draws the live particles of one set with the given view-projection. count is clamped to
// capacity, the frame's vertices are streamed in, and the quads are blended over the scene without
// writing depth.
void LitSceneFrame::DrawParticles(std::size_t index, const float* viewProjection)
{
    const LitParticles& source = scene_.particles[index];
    const ParticleSet& set = particleSets_[index];
    const std::uint32_t count = std::min(source.count, source.capacity);
    if (count == 0)
    {
        return;
    }
    // The frame's vertices written into the buffer, as the game's source fills its buffer each frame.
    glBindBuffer(GL_ARRAY_BUFFER, set.vertexBuffer);
    // Writes count × 4 vertices of 24 bytes from the start of the buffer; source.vertices must
    // hold at least that many bytes.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * 4 * ParticleVertexBytes),
                    source.vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glUseProgram(particleProgram_.program);
    // The half-pixel offset is set on each call because nothing else sets it on the particle
    // program.
    glUniform2f(particleProgram_.pixelOffset, 1.0f / static_cast<float>(window_.Width()),
                -1.0f / static_cast<float>(window_.Height()));
    Matrix projection;
    std::copy(viewProjection, viewProjection + 16, projection.begin());
    const Matrix worldViewProjection = Multiply(source.world, projection);
    // Only rows 4–7 are refreshed. The other rows keep what the last lit draw left, and the
    // particle shader reads only these four.
    std::copy(worldViewProjection.begin(), worldViewProjection.end(), drawUniforms_.begin() + 16);
    glUniform4fv(particleProgram_.drawData, LitDrawRows, drawUniforms_.data());
    // Unit 2 keeps the particle texture apart from the shadow map on unit 0 and the albedo on unit
    // 1.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, set.texture);
    // Particles test depth but do not write it, blend with ordinary alpha and show both faces;
    // afterwards the state is restored for the mesh draws that follow.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(set.vertexArray);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
    // Two triangles per particle.
    triangles_ += count * 2;
    ++draws_;
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

// Frees everything in the window's context. The target and the tile layer are reset here, while
// the context is current, rather than later when the members are destroyed. Program ids of 0 are
// skipped.
LitSceneFrame::~LitSceneFrame()
{
    window_.MakeCurrent();
    for (const Mesh& mesh : meshes_)
    {
        glDeleteBuffers(1, &mesh.vertexBuffer);
        glDeleteBuffers(1, &mesh.indexBuffer);
        glDeleteVertexArrays(1, &mesh.vertexArray);
    }
    if (!textures_.empty())
    {
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    }
    glDeleteFramebuffers(1, &shadowFramebuffer_);
    glDeleteRenderbuffers(1, &shadowDepth_);
    glDeleteTextures(1, &shadowTexture_);
    target_.reset();
    layer_.reset();
    for (const ParticleSet& set : particleSets_)
    {
        glDeleteBuffers(1, &set.vertexBuffer);
        glDeleteBuffers(1, &set.indexBuffer);
        glDeleteVertexArrays(1, &set.vertexArray);
        glDeleteTextures(1, &set.texture);
    }
    for (const Program& program : {ambientPrograms_[0], ambientPrograms_[1], shadowProgram_,
                                   lightPrograms_[0], lightPrograms_[1], particleProgram_})
    {
        if (program.program != 0)
        {
            glDeleteProgram(program.program);
        }
    }
}

// Draws each scene draw that belongs to the pass: shadow casters in the shadow pass, lit draws in
// the others, and particle sets only in the ambient pass. The program is rebound only when it
// changes, and the ten drawData rows are rebuilt and sent for every draw.
void LitSceneFrame::DrawPass(Pass pass, const float* viewProjection)
{
    Matrix projection;
    std::copy(viewProjection, viewProjection + 16, projection.begin());
    const Program* used = nullptr;
    for (const LitDraw& draw : scene_.draws)
    {
        if (draw.particles >= 0)
        {
            // Particles glow in the ambient pass alone.
            if (pass == Pass::Ambient && draw.lit &&
                static_cast<std::size_t>(draw.particles) < particleSets_.size())
            {
                DrawParticles(static_cast<std::size_t>(draw.particles), viewProjection);
                // DrawParticles binds its own program, so the next mesh draw has to bind its
                // program again.
                used = nullptr;
            }
            continue;
        }
        if (pass == Pass::Shadow ? !draw.castsShadow : !draw.lit)
        {
            continue;
        }
        // A negative or out-of-range texture index draws untextured.
        const bool textured = draw.texture >= 0 && static_cast<std::size_t>(draw.texture) < textures_.size();
        const Program& program = pass == Pass::Shadow  ? shadowProgram_
                                 : pass == Pass::Light ? lightPrograms_[textured ? 1 : 0]
                                                       : ambientPrograms_[textured ? 1 : 0];
        if (&program != used)
        {
            glUseProgram(program.program);
            const float size = static_cast<float>(scene_.shadowMapSize);
            // The shadow pass renders into the square shadow map, so its half pixel is 1 /
            // shadowMapSize.
            glUniform2f(program.pixelOffset,
                        pass == Pass::Shadow ? 1.0f / size : 1.0f / static_cast<float>(window_.Width()),
                        pass == Pass::Shadow ? -1.0f / size : -1.0f / static_cast<float>(window_.Height()));
            used = &program;
        }
        // The shadow program never samples albedo, so no texture is bound for it.
        if (textured && pass != Pass::Shadow)
        {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, textures_[static_cast<std::size_t>(draw.texture)]);
        }
        const Matrix worldViewProjection = Multiply(draw.world, projection);
        // The floats go in at world 0–15, world × view-projection 16–31, diffuse 32–35 and
        // emissive 36–39.
        std::copy(draw.world.begin(), draw.world.end(), drawUniforms_.begin());
        std::copy(worldViewProjection.begin(), worldViewProjection.end(), drawUniforms_.begin() + 16);
        std::copy(draw.diffuse.begin(), draw.diffuse.end(), drawUniforms_.begin() + 32);
        std::copy(draw.emissive.begin(), draw.emissive.end(), drawUniforms_.begin() + 36);
        glUniform4fv(program.drawData, LitDrawRows, drawUniforms_.data());
        glBindVertexArray(meshes_[draw.mesh].vertexArray);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(draw.firstIndex * sizeof(std::uint32_t)));
        triangles_ += draw.indexCount / 3;
        ++draws_;
    }
    // Leaves unit 0 active, since this method and DrawParticles switch units.
    glActiveTexture(GL_TEXTURE0);
}

// Runs the ambient pass into the picture target and, when the scene has lights, the shadow maps
// and the additive light pass, then finishes with FinishFrame; the counters describe this call
// only.
void LitSceneFrame::Draw(std::vector<std::uint32_t>* picture)
{
    triangles_ = 0;
    draws_ = 0;
    clears_ = 0;
    resolves_ = 0;
    copies_ = 0;
    // The ambient pass: opaque, nearest wins; faces culled as the device culls them (see SceneFrame).
    target_->Bind();
    glViewport(0, 0, window_.Width(), window_.Height());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    // A mirrored scene flips which winding counts as the front.
    glFrontFace(scene_.mirrored ? GL_CCW : GL_CW);
    glCullFace(GL_BACK);
    SetColour(scene_.clearColour);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ++clears_;
    DrawPass(Pass::Ambient, scene_.viewProjection.data());

    // Without lights there is no shadow pass and no light pass.
    if (scene_.lights.empty())
    {
        FinishFrame(picture);
        return;
    }
    // The shadow maps: white once, then each light's depth into its own channel by the minimum.
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, scene_.shadowMapSize, scene_.shadowMapSize);
    // Both faces go into the shadow map. GL_MIN ignores the blend factors and keeps the smaller of
    // stored and written values per channel, so a light's writes of 1 leave the other channels
    // untouched.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquation(GL_MIN);
    // The white clear is what reads as having no caster. With shadows off the map is neither
    // cleared nor drawn, and that light-pass variant does not read it.
    if (scene_.shadows)
    {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ++clears_;
    }
    for (std::size_t i = 0; i < scene_.lights.size() && i < 3; ++i)
    {
        if (!scene_.shadows || !scene_.lights[i].castsShadow)
        {
            continue;
        }
        // Each light's depth test starts afresh, so its nearest surface is found apart from the
        // earlier lights.
        glClear(GL_DEPTH_BUFFER_BIT);
        ++clears_;
        glUseProgram(shadowProgram_.program);
        // lightIndex picks the channel this light's depths go into.
        glUniform1i(shadowLightIndex_, static_cast<GLint>(i));
        DrawPass(Pass::Shadow, scene_.lights[i].viewProjection.data());
    }

    // The light pass: added onto the ambient colour where the ambient pass left the nearest surface.
    target_->Bind();
    glViewport(0, 0, window_.Width(), window_.Height());
    glEnable(GL_CULL_FACE);
    glBlendEquation(GL_FUNC_ADD);
    glDepthMask(GL_FALSE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    DrawPass(Pass::Light, scene_.viewProjection.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    FinishFrame(picture);
}

void LitSceneFrame::FinishFrame(std::vector<std::uint32_t>* picture)
{
    // As the device does: the samples are resolved into the window once, and the window layer is drawn
    // there on single samples; a single-sample picture takes the window layer and is then copied into
    // the window.
    if (scene_.samples > 0)
    {
        target_->IntoWindow();
        ++resolves_;
    }
    layer_->Draw();
    // The layer's drawn tiles count as draws of two triangles each, and its clears join the
    // frame's.
    draws_ += layer_->TilesDrawn();
    triangles_ += 2 * layer_->TilesDrawn();
    clears_ += layer_->ClearCount();
    if (scene_.samples == 0)
    {
        target_->IntoWindow();
        ++copies_;
    }
    if (picture)
    {
        ReadPicture(window_, *picture);
    }
    window_.Swap();
}

} // namespace Platform::BareGl
