// The media generator's painting: the tiling and layered noise, the shapes' distances, and whole pictures
// (a 256 × 256 texture of four noise octaves, a 512 × 384 scene of shapes over noise) at 4 × 4 samples a
// pixel, as the game command paints them. Samples or pixels per second.

#include "mediagen/pictures/Picture.h"
#include "mediagen/pictures/ShapeSampler.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace
{

using BaseLib::CVector2;
using BaseLib::CVector3;

// Every sample position of a size × size area at 4 × 4 samples a pixel, summed through `at`.
template <class At> float SumOverSamples(int width, int height, const At& at)
{
    float sum = 0.0f;
    for (int y = 0; y < height * 4; ++y)
    {
        for (int x = 0; x < width * 4; ++x)
        {
            sum += at((static_cast<float>(x) + 0.5f) / 4.0f, (static_cast<float>(y) + 0.5f) / 4.0f);
        }
    }
    return sum;
}

void BM_TilingNoise(benchmark::State& state)
{
    const MediaGen::TilingNoise noise(256, 16, 7);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(SumOverSamples(256, 256, [&](float x, float y) { return noise.At(x, y); }));
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256 * 16);
}
BENCHMARK(BM_TilingNoise)->Unit(benchmark::kMillisecond);

void BM_LayeredNoise(benchmark::State& state)
{
    const MediaGen::LayeredNoise noise(256, 8, 4, 11);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(SumOverSamples(256, 256, [&](float x, float y) { return noise.At(x, y); }));
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256 * 16);
}
BENCHMARK(BM_LayeredNoise)->Unit(benchmark::kMillisecond);

void BM_PolygonDistance(benchmark::State& state)
{
    const std::array<CVector2, 5> crystal = {
        {{128.0f, 20.0f}, {200.0f, 90.0f}, {170.0f, 236.0f}, {86.0f, 236.0f}, {56.0f, 90.0f}}};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(SumOverSamples(
            256, 256, [&](float x, float y) { return MediaGen::PolygonDistance(x, y, crystal); }));
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256 * 16);
}
BENCHMARK(BM_PolygonDistance)->Unit(benchmark::kMillisecond);

void BM_RoundShapes(benchmark::State& state)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(SumOverSamples(256, 256, [](float x, float y) {
            return MediaGen::CircleDistance(x, y, 128.0f, 128.0f, 60.0f) +
                   MediaGen::CapsuleDistance(x, y, 20.0f, 30.0f, 230.0f, 200.0f, 8.0f) +
                   MediaGen::RoundedBoxDistance(x, y, 40.0f, 40.0f, 210.0f, 120.0f, 12.0f);
        }));
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256 * 16);
}
BENCHMARK(BM_RoundShapes)->Unit(benchmark::kMillisecond);

// A stone texture as the models' textures are made: four octaves of noise between two colours.
void BM_NoiseTexture(benchmark::State& state)
{
    const MediaGen::LayeredNoise noise(256, 4, 4, 23);
    const CVector3 dark = MediaGen::Rgb(70, 64, 58);
    const CVector3 light = MediaGen::Rgb(170, 160, 140);
    for (auto _ : state)
    {
        const MediaGen::Picture picture = MediaGen::PaintSamples(256, 256, [&](float x, float y) {
            return MediaGen::Sample{MediaGen::Mix(dark, light, noise.At(x, y)), 1.0f};
        });
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_NoiseTexture)->Unit(benchmark::kMillisecond);

// A cut-scene-sized picture: a sky of noise, hills, a crystal, a figure of capsules and circles, each
// shape outlined.
void BM_ShapeScene(benchmark::State& state)
{
    const MediaGen::LayeredNoise sky(512, 8, 3, 31);
    const std::array<CVector2, 4> crystal = {
        {{256.0f, 20.0f}, {326.0f, 120.0f}, {256.0f, 236.0f}, {186.0f, 120.0f}}};
    for (auto _ : state)
    {
        const MediaGen::Picture picture = MediaGen::PaintSamples(512, 384, [&](float x, float y) {
            MediaGen::Sample sample{
                MediaGen::Mix(MediaGen::Rgb(60, 90, 150), MediaGen::Rgb(200, 220, 240), sky.At(x, y)), 1.0f};
            auto over = [&](float distance, const CVector3& fill) {
                const MediaGen::Sample shape =
                    MediaGen::Outlined(distance, fill, MediaGen::Rgb(28, 20, 16), 1.4f);
                if (shape.alpha > 0.0f)
                {
                    sample = shape;
                }
            };
            over(y - (300.0f - 20.0f * std::sin(x * 0.02f)), MediaGen::Rgb(70, 110, 60));
            over(MediaGen::PolygonDistance(x, y, crystal), MediaGen::Rgb(130, 210, 240));
            over(MediaGen::CapsuleDistance(x, y, 100.0f, 200.0f, 110.0f, 300.0f, 14.0f),
                 MediaGen::Rgb(120, 80, 60));
            over(MediaGen::CircleDistance(x, y, 98.0f, 180.0f, 18.0f), MediaGen::Rgb(230, 190, 160));
            over(MediaGen::RoundedBoxDistance(x, y, 380.0f, 200.0f, 470.0f, 320.0f, 10.0f),
                 MediaGen::Rgb(150, 140, 130));
            return sample;
        });
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 384);
}
BENCHMARK(BM_ShapeScene)->Unit(benchmark::kMillisecond);

} // namespace
