// Dies while the game runs under the harness, the way the first argument names: "segv" writes through a
// null pointer, "double-free" frees one block twice (the C library's heap check then aborts, as it does on
// a corrupted heap). The test of the harness's crash trace reads what it leaves on standard error.
#include "tests/game/harness/GameHarness.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

[[gnu::noinline]] void CrashThroughANullPointer()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

[[gnu::noinline]] void CrashByFreeingABlockTwice()
{
    void* volatile block = std::malloc(64);
    std::free(block);
    std::free(block);
    // Keeps the second free a call of its own, so this function stays on the stack.
    asm volatile("" ::: "memory");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "segv" && mode != "double-free")
    {
        std::fprintf(stderr, "usage: crash_trace_probe segv|double-free\n");
        return 2;
    }
    GameTesting::GameHarness game;
    if (!game.Start())
    {
        std::fprintf(stderr, "the game did not start\n");
        return 1;
    }
    game.SetFrameHook(mode == "segv" ? CrashThroughANullPointer : CrashByFreeingABlockTwice);
    game.RunFrames(1);
    std::fprintf(stderr, "the probe outlived its crash\n");
    return 1;
}
