// How long a parse of the saved-games file takes at the largest size a load reads, where the search for
// profiles past damage must try every byte: 16 MiB of zeros whose check lists CRC-32s no run carries,
// the worst file for the search, whose every byte carries a CRC-32 the check lists 1023 times, 16 MiB of
// zeros with a damaged count and four marks, each of them a check the bytes may carry, and 16 MiB of zeros
// with a mark on each of the 1025 places a count puts one.

#include "game/savegame/SaveGameList.h"
#include "platform/os/DebugOutput.h"
#include "tests/game/savegame/SearchWorstFiles.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void Parse(benchmark::State& state, const std::string& bytes)
{
    Platform::DebugOutputCapture quiet;
    for (auto _ : state)
    {
        CSaveGameList list;
        CSaveGameList::ParseFault fault;
        benchmark::DoNotOptimize(list.ParseBytes(bytes, "bench", fault));
        quiet.Clear();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

void BM_SavedGamesSearchPlainZeros(benchmark::State& state)
{
    static const std::string bytes = SearchWorstFiles::PlainZeros();
    Parse(state, bytes);
}
BENCHMARK(BM_SavedGamesSearchPlainZeros)->Unit(benchmark::kMillisecond);

void BM_SavedGamesSearchWorstFile(benchmark::State& state)
{
    static const std::string bytes = SearchWorstFiles::WorstZeros();
    Parse(state, bytes);
}
BENCHMARK(BM_SavedGamesSearchWorstFile)->Unit(benchmark::kMillisecond);

void BM_SavedGamesSearchFourMarks(benchmark::State& state)
{
    static const std::string bytes = SearchWorstFiles::FourMarks();
    Parse(state, bytes);
}
BENCHMARK(BM_SavedGamesSearchFourMarks)->Unit(benchmark::kMillisecond);

void BM_SavedGamesSearchMarksEverywhere(benchmark::State& state)
{
    static const std::string bytes = SearchWorstFiles::MarksEverywhere();
    Parse(state, bytes);
}
BENCHMARK(BM_SavedGamesSearchMarksEverywhere)->Unit(benchmark::kMillisecond);

} // namespace
