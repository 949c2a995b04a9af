// Text on a 1024 × 768 pixel-buffer canvas: alpha-font glyphs drawn from a warm and a cold cache,
// bitmap-font glyphs, and wrapped layout of a 4 KB text.
#include "bench/BenchCanvas.h"
#include "foundation/ResourceRegistry.h"
#include "ui/AlphaBitmapFont.h"
#include "ui/BitmapFactory.h"
#include "ui/BitmapPng.h"
#include "ui/FontFactory.h"
#include "ui/TextLines.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The canvas size; DrawScreen steps y from 14 by 16 while it stays below 768, so one screen is 48
// lines (14, 30, …, 766).
constexpr std::int32_t Width = 1024;
constexpr std::int32_t Height = 768;
// The trailing space lets copies joined end to end in BM_LayoutWrapped4K stay separate words.
const char* const Sentence = "The quick brown fox jumps over the lazy dog while Quarrow moves its blocks. ";

// Draws the sentence line after line down the screen; answers the glyphs drawn.
std::int64_t DrawScreen(Bench::CBenchCanvas& screen, const BaseLib::CResourcePtr<UILib::CFont>& font)
{
    std::int64_t glyphs = 0;
    // Every character, spaces included, counts as one glyph, so a screen adds 48 × length to the
    // count.
    const auto length = static_cast<std::int64_t>(std::string(Sentence).size());
    for (std::int32_t y = 14; y < Height; y += 16)
    {
        screen.DrawText(font, 0, y, Sentence, BaseLib::CColor(0, 0, 0, 255), 0);
        glyphs += length;
    }
    return glyphs;
}

// The factory is given the registry's address, so the destructor releases the factory first, while
// the registry it points at still exists.
struct Fonts
{
    Fonts()
    {
        // Unlike the registry of BM_DrawTextAlphaCold, this one is given a limit of 3 × 1024 ×
        // 1024 = 3,145,728 bytes.
        registry.SetMemoryLimit(3 * 1024 * 1024);
        factory = std::make_unique<UILib::CFontFactory>(&registry);
    }
    ~Fonts() { factory.reset(); }
    BaseLib::CResourceRegistry registry;
    std::unique_ptr<UILib::CFontFactory> factory;
};

void BM_DrawTextAlphaWarm(benchmark::State& state)
{
    Fonts fonts;
    Bench::CBenchCanvas screen(Width, Height);
    const auto font = UILib::CreateAlphaBitmapFont(fonts.factory.get(), 14, "DejaVu Sans", 0, 0, 5, 0);
    // An untimed first screen, so every timed pass draws glyphs the font has already made.
    DrawScreen(screen, font);
    std::int64_t glyphs = 0;
    for (auto _ : state)
    {
        glyphs += DrawScreen(screen, font);
    }
    // Items are glyphs over all iterations, so the reported rate is glyphs per second.
    state.SetItemsProcessed(glyphs);
}
BENCHMARK(BM_DrawTextAlphaWarm)->Unit(benchmark::kMillisecond);

// A registry that caches nothing: the font, released after each pass, is destroyed, so each pass
// rasterises every character it draws once.
void BM_DrawTextAlphaCold(benchmark::State& state)
{
    // No memory limit is set here, unlike in Fonts.
    BaseLib::CResourceRegistry registry;
    auto factory = std::make_unique<UILib::CFontFactory>(&registry);
    Bench::CBenchCanvas screen(Width, Height);
    std::int64_t glyphs = 0;
    for (auto _ : state)
    {
        // Making the font is left out of the timing; only the draw that rasterises the characters
        // is measured.
        state.PauseTiming();
        auto font = UILib::CreateAlphaBitmapFont(factory.get(), 14, "DejaVu Sans", 0, 0, 5, 0);
        state.ResumeTiming();
        // A single line at y 14, not a whole screen, so a pass adds exactly one sentence's length.
        screen.DrawText(font, 0, 14, Sentence, BaseLib::CColor(0, 0, 0, 255), 0);
        glyphs += static_cast<std::int64_t>(std::string(Sentence).size());
        state.PauseTiming();
        // Releasing the handle happens untimed as well, so destroying the font does not count
        // toward the figure.
        font.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(glyphs);
    // The factory goes before the registry it was given, which is destroyed when the function
    // returns.
    factory.reset();
}
BENCHMARK(BM_DrawTextAlphaCold);

void BM_DrawTextBitmapFont(benchmark::State& state)
{
    // The process id in the name keeps concurrent runs from sharing one strip file.
    const std::string strip = (std::filesystem::temp_directory_path() /
                               ("quarrow_bench_strip_" + std::to_string(getpid()) + ".png"))
                                  .string();
    // 27 solid glyphs (the letters find their capitals by case) of 6 × 12 pixels with a gap of 2.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz.";
    // 27 glyphs of 8 columns each give a strip 216 pixels wide.
    const std::int32_t stripWidth = static_cast<std::int32_t>(letters.size()) * 8;
    std::vector<BaseLib::CColor> pixels(static_cast<std::size_t>(stripWidth) * 12,
                                        BaseLib::CColor(0, 0, 0, 0));
    for (std::int32_t y = 0; y < 12; ++y)
    {
        for (std::int32_t x = 0; x < stripWidth; ++x)
        {
            // Columns 0 to 5 of every 8 are opaque and 6 to 7 stay transparent; for example x = 14
            // gives 14 % 8 = 6, part of a gap.
            if (x % 8 < 6)
            {
                pixels[static_cast<std::size_t>(y) * stripWidth + x] = BaseLib::CColor(20, 40, 200, 255);
            }
        }
    }
    UILib::WritePixelsPng(strip, stripWidth, 12, pixels.data(), stripWidth);
    BaseLib::CResourceRegistry bitmapRegistry;
    {
        UILib::CBitmapFactory bitmaps(&bitmapRegistry, nullptr);
        Fonts fonts;
        Bench::CBenchCanvas screen(Width, Height);
        const auto font =
            UILib::CreateBitmapFont(fonts.factory.get(), strip.c_str(), letters.c_str(), 4, 11, 1, 0, 1.0f);
        std::int64_t glyphs = 0;
        for (auto _ : state)
        {
            glyphs += DrawScreen(screen, font);
        }
        state.SetItemsProcessed(glyphs);
    }
    std::filesystem::remove(strip);
}
BENCHMARK(BM_DrawTextBitmapFont)->Unit(benchmark::kMillisecond);

void BM_LayoutWrapped4K(benchmark::State& state)
{
    Fonts fonts;
    const auto font = UILib::CreateAlphaBitmapFont(fonts.factory.get(), 14, "DejaVu Sans", 0, 0, 5, 0);
    std::string text;
    // Whole sentences are appended until the text reaches 4096 bytes, then it is cut to exactly
    // 4096, so the last sentence may end mid-word.
    while (text.size() < 4096)
    {
        text += Sentence;
    }
    text.resize(4096);
    const BaseLib::CString content(text.c_str());
    UILib::CTextLines lines;
    for (auto _ : state)
    {
        // The same CTextLines object is laid out again on every pass, at a width of 300.
        lines.Layout(content, 300, font.Get(), true);
        benchmark::DoNotOptimize(lines.GetLineCount());
    }
    // Throughput is iterations × 4096 bytes of text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_LayoutWrapped4K)->Unit(benchmark::kMillisecond);

} // namespace
