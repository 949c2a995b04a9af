// How fast the level step's search over the game's moves proves a par: on the shipped level whose search
// reaches the most boards (read from the level step's record), searched to one move short of its par as
// the level step does.

#include "mediagen/content/GameMoveSearch.h"
#include "platform/os/DebugOutput.h"
#include "puzzle/EditablePuzzle.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{

// Times the level step's move search on the level whose record line reports the most boards:
// HardestRecordedLevel scans the record file and keeps the best-parsing line, then
// SearchHardestLevel loads that level as binary or XML and runs a fresh search to one move short
// of its par on every iteration. Every search must end NotWithin, and the boards it reached and
// met are summed into per-second rates.
struct RecordedLevel
{
    std::string file;
    int32_t par = 0;
    int64_t boards = -1;
};

RecordedLevel HardestRecordedLevel()
{
    std::ifstream record(std::string(QUARROW_MEDIA_DIR) + "/levels/record.txt");
    RecordedLevel hardest;
    for (std::string line; std::getline(record, line);)
    {
        RecordedLevel level;
        int64_t states = 0;
        // Blank lines, lines starting with '#' and lines whose four fields (file, par, states,
        // boards) do not all parse are skipped; the states field is read only to reach boards.
        if (line.empty() || line[0] == '#' ||
            !(std::istringstream(line) >> level.file >> level.par >> states >> level.boards))
        {
            continue;
        }
        // Strictly greater, so on equal board counts the earlier line is kept.
        if (level.boards > hardest.boards)
        {
            hardest = level;
        }
    }
    // boards starts at -1, so it stays negative only when no line parsed, which includes a record
    // file that cannot be opened.
    if (hardest.boards < 0)
    {
        std::fprintf(stderr, "cannot read the level record\n");
        std::exit(1);
    }
    return hardest;
}

void SearchHardestLevel(benchmark::State& state)
{
    Platform::SetDebugOutputSink([](const char*) {});
    const RecordedLevel level = HardestRecordedLevel();
    const std::string file = std::string(QUARROW_MEDIA_DIR) + "/levels/" + level.file;
    auto puzzle = std::make_unique<CEditablePuzzle>();
    // "06.blvl" has 7 characters and its last 5 are ".blvl", so it loads as binary; any other name
    // loads as XML.
    const bool binary = file.size() > 5 && file.compare(file.size() - 5, 5, ".blvl") == 0;
    if (!(binary ? puzzle->LoadBinary(file) : puzzle->LoadXml(file)))
    {
        state.SkipWithError("cannot load the level");
        return;
    }
    int64_t boards = 0;
    int64_t met = 0;
    for (auto _ : state)
    {
        GameMoveSearch search;
        const GameMoveSearch::Result result = search.Search(*puzzle, level.par - 1, 20000000);
        // Any other outcome means a solution shorter than the par was found, so the recorded par
        // would be wrong.
        if (result.outcome != GameMoveSearch::Outcome::NotWithin)
        {
            state.SkipWithError("the par is not the fewest moves");
            break;
        }
        boards += result.boards;
        met += result.boardsMet;
    }
    state.SetLabel(level.file);
    state.counters["par"] = level.par;
    state.counters["boards/s"] = benchmark::Counter(static_cast<double>(boards), benchmark::Counter::kIsRate);
    state.counters["boards_met/s"] =
        benchmark::Counter(static_cast<double>(met), benchmark::Counter::kIsRate);
    Platform::SetDebugOutputSink(nullptr);
}

} // namespace

BENCHMARK(SearchHardestLevel)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
