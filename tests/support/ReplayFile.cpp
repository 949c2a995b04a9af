/*
 * Finds a level's replay by the last folder and file name of its path, reads the file into
 * commands, and folds those into moves; each function builds on the one before. A file that cannot
 * be opened gives no commands, and a bad line ends the list there, keeping the commands before it.
 */
#include "tests/support/ReplayFile.h"

#include <fstream>
#include <sstream>

namespace GameTesting
{

std::filesystem::path ReplayFileOf(const std::string& level)
{
    const std::filesystem::path path(level);
    // Example: "any/basic/01.xml" gives <replays>/basic/01.replay.
    return std::filesystem::path(QUARROW_REPLAYS_DIR) / path.parent_path().filename() /
           path.filename().replace_extension(".replay");
}

std::vector<ReplayCommand> ReadReplayCommands(const std::string& level)
{
    const std::filesystem::path file = ReplayFileOf(level);
    std::vector<ReplayCommand> commands;
    std::ifstream lines(file);
    if (!lines.is_open())
    {
        ADD_FAILURE() << file << " cannot be read";
        return commands;
    }
    int number = 0;
    for (std::string line; std::getline(lines, line);)
    {
        ++number;
        ReplayCommand command;
        std::istringstream fields(line);
        std::string rest;
        // A line needs exactly four fields and a kind from 0 to 2: "0 3 1.5 2" passes, while "0 3
        // 1.5", or one with a fifth field, fails.
        if (!(fields >> command.kind >> command.block >> command.x >> command.y) || fields >> rest ||
            command.kind < ReplayCommand::Grab || command.kind > ReplayCommand::Release)
        {
            ADD_FAILURE() << file.string() << ":" << number << ": not a command: \"" << line << "\"";
            break;
        }
        commands.push_back(command);
    }
    if (lines.bad())
    {
        ADD_FAILURE() << file << " cannot be read";
    }
    return commands;
}

std::vector<ReplayMove> ReadReplay(const std::string& level)
{
    std::vector<ReplayMove> moves;
    for (const ReplayCommand& command : ReadReplayCommands(level))
    {
        if (command.kind == ReplayCommand::Grab)
        {
            moves.push_back({command.block, command.x, command.y});
        }
        else if (command.kind == ReplayCommand::Drag && !moves.empty())
        {
            moves.back().x = command.x;
            moves.back().y = command.y;
        }
    }
    return moves;
}

} // namespace GameTesting
