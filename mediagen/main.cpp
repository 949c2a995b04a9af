// quarrow-mediagen: the project's media generator.
#include "mediagen/commands/CandidatesCommand.h"
#include "mediagen/commands/GameMedia.h"
#include "mediagen/commands/HardestCommand.h"
#include "mediagen/commands/ThemeCommand.h"
#include "mediagen/content/LevelReplays.h"
#include "mediagen/texts/StripCommand.h"
#include "mediagen/texts/Translations.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The arguments skip the program name and the command. When no command is given, the range is
    // argv + argc to argv + argc, which is empty.
    const std::vector<std::string> arguments(argv + (argc > 1 ? 2 : argc), argv + argc);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "strip")
    {
        return MediaGen::RunStripCommand(arguments);
    }
    if (command == "theme")
    {
        return MediaGen::RunThemeCommand(arguments);
    }
    if (command == "game")
    {
        return MediaGen::RunGameCommand(arguments);
    }
    if (command == "translate")
    {
        return MediaGen::RunTranslateCommand(arguments);
    }
    if (command == "candidates")
    {
        return MediaGen::RunCandidatesCommand(arguments);
    }
    if (command == "hardest")
    {
        return MediaGen::RunHardestCommand(arguments);
    }
    if (command == "replays")
    {
        return MediaGen::RunReplaysCommand(arguments);
    }
    // The usage text is reached both when no command is given and when the command is unknown.
    std::printf("usage: quarrow-mediagen <command> [arguments]\ncommands:\n%s%s%s%s%s%s%s",
                MediaGen::StripUsage(), MediaGen::ThemeUsage(), MediaGen::GameUsage(),
                MediaGen::TranslateUsage(), MediaGen::ReplaysUsage(), MediaGen::CandidatesUsage(),
                MediaGen::HardestUsage());
    // Asking for the usage by giving no command exits 0; an unknown command exits 2.
    return command.empty() ? 0 : 2;
}
