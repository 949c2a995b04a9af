#pragma once

// What the benchmarks of a frame beside its bare OpenGL twin share: blocks of frames alternating between
// the two cases, each block timed together (wall, main-thread and process processor time) and each case
// reported as the median of its blocks with their spread.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace BenchTwin
{

constexpr int BlockFrames = 30;

inline int Blocks()
{
    const char* text = std::getenv("QUARROW_BENCH_ROUNDS");
    return text ? std::max(1, std::atoi(text)) : 10;
}

inline double Seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Per-frame figures of one block.
struct Block
{
    double wallMs = 0.0;
    double threadMs = 0.0;
    double processMs = 0.0;
};

// The three clocks a block is timed by, read from when it was made.
struct BlockClock
{
    std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    double processStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    double threadStart = Seconds(CLOCK_THREAD_CPUTIME_ID);

    // Milliseconds per frame since then, over `frames` frames.
    Block PerFrame(double frames) const
    {
        Block block;
        block.wallMs = 1000.0 *
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() /
                       frames;
        block.processMs = 1000.0 * (Seconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / frames;
        block.threadMs = 1000.0 * (Seconds(CLOCK_THREAD_CPUTIME_ID) - threadStart) / frames;
        return block;
    }
};

// Runs a block of frames: the first unmeasured, the rest timed together.
inline Block RunBlock(const std::function<void()>& frame)
{
    frame();
    const BlockClock clock;
    for (int i = 1; i < BlockFrames; ++i)
    {
        frame();
    }
    return clock.PerFrame(BlockFrames - 1);
}

inline double Median(std::vector<Block>& blocks, double Block::*field)
{
    std::sort(blocks.begin(), blocks.end(),
              [field](const Block& a, const Block& b) { return a.*field < b.*field; });
    return blocks.empty() ? 0.0 : blocks[blocks.size() / 2].*field;
}

// The medians of a case's blocks, and the spread of its wall and process times (the lowest and highest
// block).
struct CaseFigures
{
    double wallMs = 0.0;
    double threadMs = 0.0;
    double processMs = 0.0;
    double wallLow = 0.0;
    double wallHigh = 0.0;
    double processLow = 0.0;
    double processHigh = 0.0;
};

inline CaseFigures Medians(std::vector<Block> blocks)
{
    CaseFigures figures;
    figures.wallMs = Median(blocks, &Block::wallMs);
    if (!blocks.empty())
    {
        figures.wallLow = blocks.front().wallMs;
        figures.wallHigh = blocks.back().wallMs;
    }
    figures.threadMs = Median(blocks, &Block::threadMs);
    figures.processMs = Median(blocks, &Block::processMs);
    if (!blocks.empty())
    {
        figures.processLow = blocks.front().processMs;
        figures.processHigh = blocks.back().processMs;
    }
    return figures;
}

inline void Report(benchmark::State& state, const char* key, const char* what, const CaseFigures& f,
                   double triangles, double draws)
{
    const double fps = f.wallMs > 0.0 ? 1000.0 / f.wallMs : 0.0;
    std::printf(
        "  (%s) %-44s %7.1f frames/s  wall %6.2f ms [%.2f-%.2f]  main thread %6.2f ms  process %6.2f ms "
        "[%.2f-%.2f]  %8.0f triangles  %5.0f draws\n",
        key, what, fps, f.wallMs, f.wallLow, f.wallHigh, f.threadMs, f.processMs, f.processLow, f.processHigh,
        triangles, draws);
    const std::string k(key);
    state.counters[k + "_fps"] = fps;
    state.counters[k + "_wall_ms"] = f.wallMs;
    state.counters[k + "_thread_ms"] = f.threadMs;
    state.counters[k + "_process_ms"] = f.processMs;
    state.counters[k + "_process_spread"] =
        f.processMs > 0.0 ? (f.processHigh - f.processLow) / f.processMs : 0.0;
    state.counters[k + "_triangles"] = triangles;
    state.counters[k + "_draws"] = draws;
}

// The machine's cores and load and the software driver's drawing threads, printed after a side-by-side
// report: LP_NUM_THREADS unset leaves the driver its default, as in the shipped game.
inline std::string MachineLoad()
{
    double load[3] = {};
    if (FILE* file = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
        {
            load[0] = load[1] = load[2] = 0.0;
        }
        std::fclose(file);
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    char text[200];
    std::snprintf(text, sizeof(text), "%u cores, load average %.1f %.1f %.1f; LP_NUM_THREADS %s%s",
                  std::thread::hardware_concurrency(), load[0], load[1], load[2],
                  threads != nullptr ? threads : "unset (the driver's default)",
                  std::getenv("GALLIUM_NOOP") != nullptr ? "; GALLIUM_NOOP set" : "");
    return text;
}

// (a)/(b) in wall, main-thread and process processor time, and the engine's share of a frame; wall time
// shrinks under load where the twin's driver threads wait, so the processor-time ratios are the ones to
// compare between runs.
inline void ReportRatios(benchmark::State& state, const CaseFigures& a, const CaseFigures& b,
                         const std::string& aKey = "a", const std::string& bKey = "b")
{
    const auto over = [](double x, double y) { return y > 0.0 ? x / y : 0.0; };
    const double wall = over(a.wallMs, b.wallMs);
    const double thread = over(a.threadMs, b.threadMs);
    const double process = over(a.processMs, b.processMs);
    const double share = a.wallMs > 0.0 ? (a.threadMs - b.threadMs) / a.wallMs : 0.0;
    std::printf("  (%s)/(%s) wall = %.2f, main thread = %.2f, process = %.2f; engine share of a frame = %.1f "
                "%%; %s\n",
                aKey.c_str(), bKey.c_str(), wall, thread, process, 100.0 * share, MachineLoad().c_str());
    const std::string key = aKey + "_over_" + bKey;
    state.counters[key] = wall;
    state.counters[key + "_thread"] = thread;
    state.counters[key + "_process"] = process;
    state.counters["engine_share"] = share;
}

} // namespace BenchTwin
