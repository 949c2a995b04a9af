#include "platform/baregl/LayerTiles.h"

#include "platform/baregl/GlSupport.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Platform::BareGl
{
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
// clamped at its edges. It stays bound.
GLuint MakeTileTexture(int width, int height, const std::vector<std::uint32_t>& pixels, bool linear)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return texture;
}

void UploadTile(std::uint32_t texture, int width, int height, const std::uint32_t* pixels)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
}

} // namespace

LayerTiles::LayerTiles(const WindowLayer& layer, int windowWidth, int windowHeight)
    : layer_(layer), windowWidth_(windowWidth), windowHeight_(windowHeight)
{
    MakeProgram();
    std::vector<float> corners;
    std::vector<std::uint16_t> indices;
    for (const LayerCanvas& canvas : layer_.canvases)
    {
        for (const LayerTile& tile : canvas.tiles)
        {
            AddTile(canvas, tile, corners, indices);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    MakeQuads(corners, indices);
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

void LayerTiles::AddTile(const LayerCanvas& canvas, const LayerTile& tile, std::vector<float>& corners,
                         std::vector<std::uint16_t>& indices)
{
    const auto first = static_cast<std::uint16_t>(corners.size() / 4);
    corners.insert(corners.end(), tile.corners.begin(), tile.corners.end());
    indices.insert(indices.end(),
                   {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                    static_cast<std::uint16_t>(first + 2), static_cast<std::uint16_t>(first + 1),
                    static_cast<std::uint16_t>(first + 3)});
    // The tile's texture holds its pixels at the top left, the rest left clear (a tile without its pixels
    // stays clear and is never uploaded).
    const int size = std::max(layer_.tileSize, 1);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    const bool whole = tile.width > 0 && tile.width <= size && tile.height > 0 && tile.height <= size &&
                       tile.pixels.size() == static_cast<std::size_t>(tile.width * tile.height);
    for (int y = 0; whole && y < tile.height; ++y)
    {
        std::copy_n(tile.pixels.begin() + y * tile.width, tile.width, pixels.begin() + y * size);
    }
    tiles_.push_back({MakeTileTexture(size, size, pixels, canvas.linear), whole ? tile.width : 0,
                      whole ? tile.height : 0, tile.pixels.data()});
}

void LayerTiles::MakeQuads(const std::vector<float>& corners, const std::vector<std::uint16_t>& indices)
{
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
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
    uploaded_ = 0;
    clears_ = 0;
    glActiveTexture(GL_TEXTURE0);
    UploadDueTiles();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glUseProgram(program_);
    glBindVertexArray(vertexArray_);
    std::size_t first = 0;
    for (const LayerCanvas& canvas : layer_.canvases)
    {
        DrawCanvas(canvas, first);
        first += canvas.tiles.size();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
}

void LayerTiles::UploadDueTiles()
{
    // As many a frame as the window system copies, of the tiles whose pixels changed.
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
}

void LayerTiles::DrawCanvas(const LayerCanvas& canvas, std::size_t first)
{
    if (canvas.clipped)
    {
        glEnable(GL_SCISSOR_TEST);
        glScissor(canvas.clip[0], windowHeight_ - canvas.clip[3], canvas.clip[2] - canvas.clip[0],
                  canvas.clip[3] - canvas.clip[1]);
    }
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
                if (fullLevels && canvas.tiles[i - first].opaque != opaquePass)
                {
                    continue;
                }
                glBindTexture(GL_TEXTURE_2D, tiles_[i].texture);
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(i * 6 * sizeof(std::uint16_t)));
                ++drawn_;
            }
        }
        glDisable(GL_BLEND);
    }
    glDisable(GL_SCISSOR_TEST);
}

TileFrame::TileFrame(BareWindow& window, const WindowLayer& layer, std::uint32_t clearColour)
    : window_(window), clearColour_(clearColour)
{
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
        ReadPicture(window_, *picture);
    }
    window_.Swap();
}

} // namespace Platform::BareGl
