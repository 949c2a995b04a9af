/*
 * Draws a window layer's canvases with OpenGL onto whatever framebuffer is bound. The constructor
 * links the tile program, makes one texture per canvas, packs every canvas's quads (its unblended
 * ones, then its blended ones) into one shared vertex and index buffer, and lists every (canvas,
 * tile) pair for uploads. Each Draw first copies the tiles due, by a fractional budget carried
 * from frame to frame, then draws the canvases in order, each with its own placement, levels and
 * clip. TileFrame owns one LayerTiles for a window, makes the window's context current around the
 * layer's creation and deletion, and per frame clears, draws the layer, reads back on request and
 * swaps.
 */
#include "platform/baregl/LayerTiles.h"

#include "platform/baregl/GlSupport.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Platform::BareGl
{
namespace
{

// A canvas's quads: canvas pixels placed on the window, moved by half a pixel (pixel centres lie at
// whole coordinates in the window system's pixels); the levels (opacity, brightness) make the colour
// and the alpha that keeps what is behind, as the device's stages for the canvas do. The device draws
// into pictures stored top row first, where a pixel whose centre lies on a quad's top edge is inside it
// and one on its bottom edge outside; the window is stored bottom row first, which turns that rule over,
// so the quads are lifted by 1/256 of a pixel to fall on the same pixels.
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
    vec2 at = (placement * vec3(position, 1.0)).xy + vec2(0.5, 0.5 - 1.0 / 256.0);
    gl_Position = vec4(at.x / windowSize.x * 2.0 - 1.0, 1.0 - at.y / windowSize.y * 2.0, 0.0, 1.0);
    uv = texCoord;
    diffuse = levels.y * vec4(levels.xxx, 1.0);
}
)";

// Blended by (one, source alpha), this colour is added to what is behind times the alpha: an
// opaque texel at opacity 0.5 and brightness 1 gives half its colour plus half of what is behind,
// and a clear texel adds nothing and keeps what is behind times the brightness.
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

// A texture of 32-bit BGRA pixels without mipmaps, sampled at the nearest texel or filtered linearly,
// clamped at its edges.
GLuint MakeCanvasTexture(const LayerCanvas& canvas)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Whole only when both sizes are positive and the pixels hold exactly width × height words: 4
    // × 3 with 12 words is uploaded as it is, while 4 × 3 with 11 words becomes a 1 × 1 texture of
    // one zero word.
    const bool whole = canvas.width > 0 && canvas.height > 0 &&
                       canvas.pixels.size() == static_cast<std::size_t>(canvas.width) * canvas.height;
    // A canvas without its pixels stays clear.
    const std::vector<std::uint32_t> clear(whole ? 0 : 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // BGRA with 8_8_8_8_REV takes each 0xAARRGGBB word's low byte as blue and its high byte as
    // alpha, whatever the machine's byte order.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, whole ? canvas.width : 1, whole ? canvas.height : 1, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, whole ? canvas.pixels.data() : clear.data());
    const GLint filter = canvas.linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return texture;
}

} // namespace

LayerTiles::LayerTiles(const WindowLayer& layer, int windowWidth, int windowHeight)
    : layer_(layer), windowWidth_(windowWidth), windowHeight_(windowHeight)
{
    MakeProgram();
    std::vector<float> corners;
    // Quads are counted over all canvases, so each canvas's firstQuad is the number of quads
    // before it: a first canvas of two unblended quads and one blended quad puts the next canvas's
    // quads from 3.
    std::size_t quads = 0;
    for (std::size_t c = 0; c < layer_.canvases.size(); ++c)
    {
        const LayerCanvas& canvas = layer_.canvases[c];
        canvases_.push_back({MakeCanvasTexture(canvas), quads});
        // Unblended before blended, the order DrawCanvas relies on when it draws the blended run
        // from firstQuad plus the unblended count.
        for (const auto* run : {&canvas.unblended, &canvas.blended})
        {
            for (const std::array<float, 16>& quad : *run)
            {
                corners.insert(corners.end(), quad.begin(), quad.end());
                ++quads;
            }
        }
        for (std::size_t t = 0; t < canvas.tiles.size(); ++t)
        {
            // Canvas by canvas, tile by tile: canvases of two tiles and one tile give (0, 0), (0,
            // 1), (1, 0).
            uploadOrder_.emplace_back(c, t);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    MakeQuads(corners, quads);
}

LayerTiles::~LayerTiles()
{
    for (const Canvas& canvas : canvases_)
    {
        glDeleteTextures(1, &canvas.texture);
    }
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteProgram(program_);
}

void LayerTiles::MakeProgram()
{
    program_ = Link(TileVertexSource, TileFragmentSource);
    glUseProgram(program_);
    glUniform2f(glGetUniformLocation(program_, "windowSize"), static_cast<float>(windowWidth_),
                static_cast<float>(windowHeight_));
    glUniform1i(glGetUniformLocation(program_, "tile"), 0);
    placementUniform_ = glGetUniformLocation(program_, "placement");
    levelsUniform_ = glGetUniformLocation(program_, "levels");
}

void LayerTiles::MakeQuads(const std::vector<float>& corners, std::size_t quads)
{
    // 32-bit indices: a layer of many canvases may hold more quads than 16 bits reach.
    std::vector<std::uint32_t> indices;
    indices.reserve(quads * 6);
    // A quad's corners (top left, top right, bottom left, bottom right) make the triangles (0, 1,
    // 2) and (2, 1, 3) from its first vertex, so quad 1 gives 4, 5, 6, 6, 5, 7.
    for (std::uint32_t first = 0; first < 4 * quads; first += 4)
    {
        indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
    }
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
}

void LayerTiles::Draw()
{
    drawn_ = 0;
    triangles_ = 0;
    uploaded_ = 0;
    clears_ = 0;
    glActiveTexture(GL_TEXTURE0);
    UploadDueTiles();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glUseProgram(program_);
    glBindVertexArray(vertexArray_);
    for (std::size_t c = 0; c < layer_.canvases.size(); ++c)
    {
        DrawCanvas(layer_.canvases[c], canvases_[c]);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
}

void LayerTiles::UploadDueTiles()
{
    // As many a frame as the window system copies, of the tiles whose pixels changed.
    uploadsDue_ += layer_.uploadsPerFrame;
    // The budget keeps its fraction between frames: at 2.5 a frame, the first frame copies two
    // tiles and keeps 0.5, and the next copies three. A tile skipped below still uses up one,
    // because the decrement is in the loop header.
    for (; uploadsDue_ >= 1.0 && !uploadOrder_.empty(); uploadsDue_ -= 1.0)
    {
        const auto [c, t] = uploadOrder_[nextUpload_++ % uploadOrder_.size()];
        const LayerCanvas& canvas = layer_.canvases[c];
        const std::array<int, 4>& area = canvas.tiles[t];
        // Skipped: a canvas whose pixels are not whole (its texture is 1 × 1), or a tile that
        // reaches outside the canvas or is empty.
        if (canvas.pixels.size() != static_cast<std::size_t>(canvas.width) * canvas.height || area[0] < 0 ||
            area[1] < 0 || area[2] > canvas.width || area[3] > canvas.height || area[2] <= area[0] ||
            area[3] <= area[1])
        {
            continue;
        }
        glBindTexture(GL_TEXTURE_2D, canvases_[c].texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The tile's rows are read out of the canvas's full rows: at width 100, the tile (10, 20,
        // 30, 40) starts at word 20 × 100 + 10 = 2010 and copies 20 × 20 texels.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, canvas.width);
        glTexSubImage2D(GL_TEXTURE_2D, 0, area[0], area[1], area[2] - area[0], area[3] - area[1], GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV,
                        canvas.pixels.data() + static_cast<std::size_t>(area[1]) * canvas.width + area[0]);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        ++uploaded_;
    }
}

void LayerTiles::DrawQuads(std::size_t firstQuad, std::size_t count)
{
    if (count == 0)
    {
        return;
    }
    // Quad q's indices start at index 6q, 4 bytes each, so firstQuad 3 starts at byte 72.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(firstQuad * 6 * sizeof(std::uint32_t)));
    ++drawn_;
    triangles_ += 2 * count;
}

void LayerTiles::DrawCanvas(const LayerCanvas& canvas, const Canvas& drawn)
{
    if (canvas.clipped)
    {
        glEnable(GL_SCISSOR_TEST);
        // The clip counts rows down from the top and the scissor counts them up from the bottom:
        // in a window 600 pixels high, the clip (10, 50, 110, 150) becomes x 10, y 450, 100 × 100.
        glScissor(canvas.clip[0], windowHeight_ - canvas.clip[3], canvas.clip[2] - canvas.clip[0],
                  canvas.clip[3] - canvas.clip[1]);
    }
    if (canvas.brightness <= 0.0f)
    {
        // Cleared to transparent black over the clip, or over the whole window when the canvas is
        // not clipped; no quads are drawn.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ++clears_;
    }
    else
    {
        glUniformMatrix3fv(placementUniform_, 1, GL_FALSE, canvas.placement.data());
        glUniform2f(levelsUniform_, canvas.opacity, canvas.brightness);
        glBindTexture(GL_TEXTURE_2D, drawn.texture);
        // Unblended quads write the program's output as it is, alpha included, and blending goes
        // off again after the blended run.
        glDisable(GL_BLEND);
        DrawQuads(drawn.firstQuad, canvas.unblended.size());
        glEnable(GL_BLEND);
        DrawQuads(drawn.firstQuad + canvas.unblended.size(), canvas.blended.size());
        glDisable(GL_BLEND);
    }
    glDisable(GL_SCISSOR_TEST);
}

TileFrame::TileFrame(BareWindow& window, const WindowLayer& layer, std::uint32_t clearColour)
    : window_(window), clearColour_(clearColour)
{
    // Current before LayerTiles makes its program, textures and buffers in this context.
    window_.MakeCurrent();
    layer_ = std::make_unique<LayerTiles>(layer, window_.Width(), window_.Height());
}

TileFrame::~TileFrame()
{
    window_.MakeCurrent();
    layer_.reset();
}

void TileFrame::Draw(std::vector<std::uint32_t>* picture)
{
    glViewport(0, 0, window_.Width(), window_.Height());
    SetClearColour(clearColour_);
    glClear(GL_COLOR_BUFFER_BIT);
    layer_->Draw();
    if (picture)
    {
        // Read before the swap, while the back buffer still holds this frame.
        ReadPicture(window_, *picture);
    }
    window_.Swap();
}

} // namespace Platform::BareGl
