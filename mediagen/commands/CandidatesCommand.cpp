/*
 * Carries out the candidates command. It parses a folder, the board size, the generator's limits
 * and a seed range, then runs the puzzle generator over those seeds on a worker thread. Afterwards
 * it lists the XML files that the run added to the folder, reading each back as a puzzle and
 * taking its move and block counts from its name. Exit code 2 means bad arguments, and 1 means
 * that the folder could not be made or that a file could not be read back or had an unexpected
 * name.
 */
#include "mediagen/commands/CandidatesCommand.h"

#include "mediagen/common/MediaFile.h"

#include "foundation/PathAliases.h"
#include "puzzle/EditablePuzzle.h"
#include "tools/batch/PuzzleGenerator.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

namespace MediaGen
{

namespace fs = std::filesystem;

namespace
{

bool ParseInt(const std::string& text, int32_t& value)
{
    // The whole text must be a number: "12x", an empty text and "+5" all fail, since from_chars
    // accepts no plus sign.
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

} // namespace

const char* CandidatesUsage()
{
    return "  candidates <folder> <width> <height> <max blocks> <min moves> <min players> <max players>\n"
           "             <first seed> <seed count> [--refine]\n"
           "      writes the puzzle generator's finds for the given seeds into the folder\n";
}

int RunCandidatesCommand(const std::vector<std::string>& arguments)
{
    int32_t numbers[8] = {};
    // Nine arguments, or ten with the tenth exactly --refine; the folder name must not be empty.
    bool valid = (arguments.size() == 9 || (arguments.size() == 10 && arguments[9] == "--refine")) &&
                 !arguments[0].empty();
    for (size_t i = 0; valid && i < 8; ++i)
    {
        valid = ParseInt(arguments[i + 1], numbers[i]);
    }
    const auto [width, height, maxBlocks, minMoves, minPlayers, maxPlayers, firstSeed, seedCount] = numbers;
    // The bound keeps firstSeed + seedCount within int32, so neither the last seed nor the final
    // next++ can overflow; first seed 10 with count 3 runs seeds 10, 11 and 12.
    if (!valid || seedCount < 1 || firstSeed > INT32_MAX - seedCount || minPlayers < 1 ||
        maxPlayers < minPlayers || width < 1 || height < 1 || width > CPuzzle::MaxBoardSide ||
        height > CPuzzle::MaxBoardSide)
    {
        std::fprintf(stderr, "usage:\n%s", CandidatesUsage());
        return 2;
    }
    const fs::path folder = fs::absolute(arguments[0]);
    if (!MakeFolder(folder))
    {
        return 1;
    }
    // The files already present are recorded, so only the ones this run creates count as
    // candidates.
    std::vector<fs::path> before;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        before.push_back(entry.path());
    }

    BaseLib::CPathAliases aliases;
    // Paths the generator resolves through the "level" alias land in the chosen folder.
    aliases.RegisterPathAlias("level", folder.string());
    // Exactly ten arguments means --refine was given.
    auto generator = std::make_unique<PuzzleGenerator>(width, height, maxBlocks, minMoves, minPlayers,
                                                       maxPlayers, arguments.size() == 10);
    generator->SetPathAliases(&aliases);
    int32_t next = firstSeed;
    PuzzleGenerator* running = generator.get();
    // The main thread waits in join, so only the worker reads and advances next.
    generator->SetSeedSource([&next, running, last = firstSeed + seedCount - 1]() {
        // Called on the worker at the start of each cycle; the cycle after the last seed is never run.
        if (next > last)
        {
            running->Stop();
        }
        return next++;
    });
    // The main thread blocks until Run returns.
    std::thread worker([running] { running->Run(); });
    worker.join();

    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        if (entry.path().extension() == ".xml" &&
            std::find(before.begin(), before.end(), entry.path()) == before.end())
        {
            found.push_back(entry.path());
        }
    }
    // Sorted so the listing comes out in a fixed order whatever the directory iteration order.
    std::sort(found.begin(), found.end());
    int result = 0;
    for (const fs::path& file : found)
    {
        CEditablePuzzle puzzle;
        // A file that cannot be loaded sets exit code 1, but the listing goes on.
        if (!puzzle.LoadXml(file.string()))
        {
            std::fprintf(stderr, "cannot read back %s\n", file.c_str());
            result = 1;
            continue;
        }
        // The name holds the moves and the count of shapes the generator laid.
        int moves = 0;
        int blocks = 0;
        // Both counts must be read; any other name is reported and also sets code 1.
        if (std::sscanf(file.filename().c_str(), "_%*dx%*d_%dm_%db_", &moves, &blocks) != 2)
        {
            std::fprintf(stderr, "unexpected name %s\n", file.c_str());
            result = 1;
            continue;
        }
        std::printf("%s %d moves %d blocks\n", file.filename().c_str(), moves, blocks);
    }
    // The summary is printed even when some files failed; the count of layouts tried is read from
    // the generator after its run.
    std::printf("%zu candidates from %lld layouts\n", found.size(),
                static_cast<long long>(generator->GetLayoutsTried()));
    return result;
}

} // namespace MediaGen
