/*
 * Gives content writers the media folder's sub-folder list and two helpers that print a line on
 * stderr and answer false when they fail. WriteMediaFile joins the media folder and a relative
 * path and passes the bytes to Platform::ReplaceFileContents. It does not create folders, so
 * MakeFolder (or the caller) must make the target folder first.
 */
#include "mediagen/common/MediaFile.h"

#include "platform/os/FileReplace.h"

#include <cstdio>
#include <filesystem>

namespace MediaGen
{

const std::vector<std::string>& GameMediaFolders()
{
    // Each parent comes before its own sub-folders, for example "interface", then
    // "interface/standard", then "interface/standard/puzzle2d".
    static const std::vector<std::string> folders = {"textures",
                                                     "shader",
                                                     "models",
                                                     "models/gs_plastic",
                                                     "models/jungle",
                                                     "animations",
                                                     "sounds",
                                                     "interface",
                                                     "interface/standard",
                                                     "levels",
                                                     "environments",
                                                     "sequences",
                                                     "sounds/music",
                                                     "interface/standard/puzzle2d",
                                                     "interface/hud",
                                                     "interface/mapscreen",
                                                     "interface/treasury",
                                                     "interface/fonts"};
    return folders;
}

bool WriteMediaFile(const std::string& media, const std::string& relativePath, std::string_view contents)
{
    // Media "out" with "levels/record.txt" gives "out/levels/record.txt". Under std::filesystem
    // rules, an absolute relativePath would replace the media part of the path.
    const std::string path = (std::filesystem::path(media) / relativePath).string();
    if (!Platform::ReplaceFileContents(path, contents))
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool MakeFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    // The error_code overload reports failure without throwing. A folder that already exists sets
    // no error, so it counts as success.
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "cannot make the folder %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

} // namespace MediaGen
