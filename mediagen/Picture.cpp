/*
 * Helpers for making game images: a colour packed into a 32-bit ARGB pixel, a picture painted by
 * sampling a function sixteen times per pixel, a picture turned into TGA bytes or written as PNG
 * or JPEG media, and smooth value noise that repeats over a fixed period. TilingNoise blends a
 * random grid with wraparound, and LayeredNoise averages several such grids of doubling
 * resolution.
 */
#include "mediagen/Picture.h"

#include "mediagen/GameMedia.h"

#include "foundation/Random.h"
#include "platform/gfx/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace MediaGen
{

std::uint32_t PixelOf(const BaseLib::CVector3& colour, std::uint32_t alpha)
{
    // Each channel is clamped to 0..1 and rounded to 0..255; 0.5 gives lround(127.5) = 128, so
    // colour (1, 0.5, 0) with alpha 255 packs as 0xFFFF8000.
    auto byte = [](float value) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    return (alpha << 24) | (byte(colour.x) << 16) | (byte(colour.y) << 8) | byte(colour.z);
}

Picture PaintSamples(int width, int height, const std::function<Sample(float x, float y)>& painter)
{
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            BaseLib::CVector3 sum = {0.0f, 0.0f, 0.0f};
            float coverage = 0.0f;
            // The 4 by 4 samples sit at offsets 0.125, 0.375, 0.625 and 0.875 inside the pixel.
            for (int sy = 0; sy < 4; ++sy)
            {
                for (int sx = 0; sx < 4; ++sx)
                {
                    const Sample sample =
                        painter(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f,
                                static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f);
                    // Colours are weighted by their alpha, so transparent samples add nothing to
                    // the averaged colour.
                    sum = sum + sample.colour * sample.alpha;
                    coverage += sample.alpha;
                }
            }
            // A pixel with no coverage becomes black with alpha 0 instead of dividing by zero.
            const BaseLib::CVector3 colour =
                coverage > 0.0f ? sum * (1.0f / coverage) : BaseLib::CVector3{0.0f, 0.0f, 0.0f};
            // Alpha is the mean coverage: 8 fully opaque samples out of 16 give lround(8 / 16 *
            // 255) = 128.
            picture.At(x, y) =
                PixelOf(colour, static_cast<std::uint32_t>(std::lround(coverage / 16.0f * 255.0f)));
        }
    }
    return picture;
}

std::string TgaBytes(const Picture& picture)
{
    std::string bytes(18, '\0');
    bytes[2] = 2; // uncompressed true colour
    // Width and height go into little-endian 16-bit fields at offsets 12 to 15; every other header
    // byte stays zero.
    bytes[12] = static_cast<char>(picture.width & 0xFF);
    bytes[13] = static_cast<char>(picture.width >> 8);
    bytes[14] = static_cast<char>(picture.height & 0xFF);
    bytes[15] = static_cast<char>(picture.height >> 8);
    // 32 bits per pixel; descriptor 0x28 declares 8 alpha bits (0x08) and rows stored top to
    // bottom (0x20).
    bytes[16] = 32;
    bytes[17] = 0x28;
    bytes.reserve(bytes.size() + picture.pixels.size() * 4);
    for (const std::uint32_t pixel : picture.pixels)
    {
        // The ARGB pixel is written low byte first, giving the B, G, R, A order TGA uses.
        bytes.push_back(static_cast<char>(pixel & 0xFF));
        bytes.push_back(static_cast<char>((pixel >> 8) & 0xFF));
        bytes.push_back(static_cast<char>((pixel >> 16) & 0xFF));
        bytes.push_back(static_cast<char>(pixel >> 24));
    }
    return bytes;
}

bool WritePngMediaFile(const std::string& media, const std::string& relativePath, const Picture& picture)
{
    std::string bytes;
    // A failed encoding is reported on stderr and nothing is written; otherwise the result is
    // whatever WriteMediaFile returns.
    if (!Platform::Gfx::EncodePng(static_cast<std::uint32_t>(picture.width),
                                  static_cast<std::uint32_t>(picture.height), picture.pixels, true, bytes))
    {
        std::fprintf(stderr, "cannot write %s/%s\n", media.c_str(), relativePath.c_str());
        return false;
    }
    return WriteMediaFile(media, relativePath, bytes);
}

bool WriteJpegMediaFile(const std::string& media, const std::string& relativePath, const Picture& picture,
                        int quality)
{
    std::string bytes;
    if (!Platform::Gfx::EncodeJpeg(static_cast<std::uint32_t>(picture.width),
                                   static_cast<std::uint32_t>(picture.height), picture.pixels, quality,
                                   bytes))
    {
        std::fprintf(stderr, "cannot write %s/%s\n", media.c_str(), relativePath.c_str());
        return false;
    }
    return WriteMediaFile(media, relativePath, bytes);
}

// m_scale turns a coordinate into grid cells, cells per period, so coordinate period lands back on
// cell 0 and the noise repeats every period units.
TilingNoise::TilingNoise(int period, int cells, std::uint32_t seed)
    : m_cells(cells), m_scale(static_cast<float>(cells) / static_cast<float>(period))
{
    // The shared BaseLib generator is reseeded before the draws, and each value is a draw divided
    // by RandomMax, giving 0..1.
    BaseLib::SeedRandom(seed);
    m_values.resize(static_cast<std::size_t>(cells) * cells);
    for (float& value : m_values)
    {
        value = static_cast<float>(BaseLib::Random()) / static_cast<float>(BaseLib::RandomMax);
    }
}

float TilingNoise::At(float x, float y) const
{
    const float fx = x * m_scale;
    const float fy = y * m_scale;
    const float cx = std::floor(fx);
    const float cy = std::floor(fy);
    auto wrap = [this](float cell) {
        // C++ % keeps the sign, so negative cells are shifted up: cell -1 with 4 cells becomes 3.
        const int i = static_cast<int>(cell) % m_cells;
        return i < 0 ? i + m_cells : i;
    };
    // The next cell over, wrapped: the cell numbers are whole floats, so one past the wrapped one.
    auto next = [this](int i) { return i + 1 < m_cells ? i + 1 : 0; };
    // Smoothstep easing has zero slope at t = 0 and t = 1, so the blend shows no creases along the
    // grid lines.
    auto ease = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const int x0 = wrap(cx);
    // With a single cell, x0 and x1 are both 0 and the value is the same everywhere.
    const int x1 = next(x0);
    const int y0 = wrap(cy);
    const int y1 = next(y0);
    // With period 64 and 4 cells, x = 70 gives fx = 4.375, cell 4 wrapping to x0 = 0, x1 = 1, and
    // tx = ease(0.375) = 0.31640625.
    const float tx = ease(fx - cx);
    const float ty = ease(fy - cy);
    auto value = [this](int i, int j) { return m_values[static_cast<std::size_t>(j) * m_cells + i]; };
    // Bilinear blend: first along x on both rows, then between the rows along y.
    const float top = value(x0, y0) + (value(x1, y0) - value(x0, y0)) * tx;
    const float bottom = value(x0, y1) + (value(x1, y1) - value(x0, y1)) * tx;
    return top + (bottom - top) * ty;
}

LayeredNoise::LayeredNoise(int period, int cells, int octaves, std::uint32_t seed)
{
    for (int octave = 0; octave < octaves; ++octave)
    {
        // Octave k has cells << k cells over the same period, so every layer tiles alike; its seed
        // is offset by k * 7919 so each layer gets a seed of its own.
        m_layers.emplace_back(period, cells << octave, seed + static_cast<std::uint32_t>(octave) * 7919u);
    }
}

float LayeredNoise::At(float x, float y) const
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (const TilingNoise& layer : m_layers)
    {
        // Weights halve per octave, so 3 octaves weigh 1, 0.5 and 0.25 with total 1.75; dividing
        // by the total keeps the result in the layers' 0..1 range, and no octaves give 0.
        sum += layer.At(x, y) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return total > 0.0f ? sum / total : 0.0f;
}

} // namespace MediaGen
