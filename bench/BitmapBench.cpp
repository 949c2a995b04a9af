// Loading a 512 x 512 RGBA PNG through the bitmap factory, uncached (the registry keeps nothing
// released), as it is, scaled by 0.5 and resized to 256 x 256, beside the platform layer's checked
// decode of the same bytes into a vector as the yardstick. Rates are loads per second; "bytes" is what one
// bitmap holds.
#include "foundation/ResourceRegistry.h"
#include "platform/gfxkit/ImageLibrary.h"
#include "ui/Bitmap.h"
#include "ui/BitmapFactory.h"
#include "ui/BitmapPng.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using BaseLib::CColor;

// Made once per process by File(): writes a 512 × 512 PNG to a temporary path that carries the
// process id, then keeps the file's whole encoded contents in memory for the yardstick decode.
struct BenchFile
{
    BenchFile()
    {
        path = (std::filesystem::temp_directory_path() /
                ("quarrow_bench_bitmap_" + std::to_string(getpid()) + ".png"))
                   .string();
        std::vector<CColor> pixels;
        for (int y = 0; y < 512; ++y)
        {
            for (int x = 0; x < 512; ++x)
            {
                // Each channel is x, y, x · y or x + y masked to 0–255, so alpha covers the whole
                // range and the bitmap is not a flat colour.
                pixels.push_back(CColor(x & 255, y & 255, (x * y) & 255, (x + y) & 255));
            }
        }
        // Stride 512 pixels: rows are packed with no padding.
        UILib::WritePixelsPng(path, 512, 512, pixels.data(), 512);
        std::ifstream in(path, std::ios::binary);
        // Reads the encoded bytes back whole; they are the input of the yardstick decode.
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~BenchFile() { std::filesystem::remove(path); }
    std::string path;
    std::vector<char> bytes;
};

// Function-local static: the file is written on first use by any benchmark and removed by its
// destructor when the process exits.
BenchFile& File()
{
    static BenchFile file;
    return file;
}

template <typename Make> void LoadThroughFactory(benchmark::State& state, Make make)
{
    BaseLib::CResourceRegistry registry; // memory limit 0: nothing released stays cached
    UILib::CBitmapFactory factory(&registry, nullptr);
    const std::string& path = File().path;
    // Overwritten each iteration, so the counter reports the last bitmap's size: pixel count times
    // 4 bytes, 1,048,576 for the full 512 × 512 load and 262,144 for a 256 × 256 one.
    std::int64_t bytes = 0;
    for (auto _ : state)
    {
        // The bitmap goes out of scope at the end of each iteration, so with nothing released kept
        // the next iteration loads from the file again.
        const UILib::CBitmap bitmap = make(path);
        bytes = static_cast<std::int64_t>(bitmap.GetPixelCount()) * 4;
        // Keeps the pixel pointer observable so the load is not optimised away.
        benchmark::DoNotOptimize(bitmap.GetPixels());
    }
    // One item per load, so items per second reads as loads per second.
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_FactoryAsItIs(benchmark::State& state)
{
    LoadThroughFactory(state, [](const std::string& path) { return UILib::CBitmap(path.c_str()); });
}
BENCHMARK(BM_FactoryAsItIs)->Unit(benchmark::kMillisecond);

void BM_FactoryScaleHalf(benchmark::State& state)
{
    LoadThroughFactory(state, [](const std::string& path) { return UILib::CBitmap(path.c_str(), 0.5f); });
}
BENCHMARK(BM_FactoryScaleHalf)->Unit(benchmark::kMillisecond);

void BM_FactorySize256(benchmark::State& state)
{
    LoadThroughFactory(state, [](const std::string& path) { return UILib::CBitmap(path.c_str(), 256, 256); });
}
BENCHMARK(BM_FactorySize256)->Unit(benchmark::kMillisecond);

void BM_YardstickImageLibraryDecode(benchmark::State& state)
{
    const std::vector<char>& bytes = File().bytes;
    // Declared outside the loop: every decode reuses the same output vector and error text.
    std::vector<std::uint32_t> pixels;
    std::string error;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Platform::GfxKit::DecodeWithImageLibrary(
            Platform::GfxKit::ImageLibraryType::Png, reinterpret_cast<const std::uint8_t*>(bytes.data()),
            bytes.size(), 512, 512, pixels, error));
    }
    state.SetItemsProcessed(state.iterations());
    // Fixed at the size the decode is asked for, 512 × 512 × 4 bytes, and not read from the
    // output.
    state.counters["bytes"] = 512.0 * 512.0 * 4.0;
}
BENCHMARK(BM_YardstickImageLibraryDecode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
