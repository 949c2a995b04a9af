/*
 * Lists the game's content writers and runs them for the "game" command. RunGameCommand takes
 * exactly one non-empty argument, makes each media sub-folder, then calls every writer in table
 * order with the media folder's path.
 */
#include "mediagen/commands/GameMedia.h"
#include "mediagen/common/MediaFile.h"
#include "mediagen/content/GameLevels.h"
#include "mediagen/content/MapArt.h"
#include "mediagen/content/MapFiles.h"
#include "mediagen/pictures/Pictures.h"
#include "mediagen/scene/Scene.h"
#include "mediagen/sounds/Sounds.h"
#include "mediagen/texts/Texts.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace MediaGen
{

const std::vector<GameMediaWriter>& GameMediaWriters()
{
    // One line per content group; each group's writer lives in its own file.
    static const std::vector<GameMediaWriter> writers = {
        WriteGameModels, WriteEnvironmentModels, WriteCameraFlights,   WriteEnvironments, WriteCursorAndIcon,
        WriteGameSounds, WriteGameLevels,        WriteGameMaps,        WriteGameEffects,  WriteBlock2DImages,
        WriteHudImages,  WriteMapScreenImages,   WriteTreasuryImages,  WriteMenuImages,   WriteMenuLayouts,
        WriteLogoImages, WriteDialogMedia,       WriteMapEditorImages, WriteStoryImages,  WriteStorySounds,
        WriteMapArt,     WriteMapMarkers,        WriteMoodPictures,    WriteMapSounds,
    };
    return writers;
}

const char* GameUsage()
{
    return "  game <media folder>\n"
           "      writes the game's generated content into the media folder\n";
}

int RunGameCommand(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1 || arguments[0].empty())
    {
        std::fprintf(stderr, "usage:\n%s", GameUsage());
        return 2;
    }
    const std::filesystem::path media = arguments[0];
    // Every sub-folder must exist before any writer runs; one that cannot be made ends the command
    // with 1 and nothing written.
    for (const std::string& folder : GameMediaFolders())
    {
        if (!MakeFolder(media / folder))
        {
            return 1;
        }
    }
    bool written = true;
    for (const GameMediaWriter writer : GameMediaWriters())
    {
        // The writer is called before the && so that an earlier failure never skips later groups;
        // it only turns the exit code to 1.
        written = writer(media.string()) && written;
    }
    return written ? 0 : 1;
}

} // namespace MediaGen
