#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What every writer of the game's content needs: the media folder's layout and one way to write a file.
namespace MediaGen
{

// The sub-folders of a media folder, every name lower case, in the order they are made.
const std::vector<std::string>& GameMediaFolders();

// Writes contents as the whole file media/relativePath (the folder must exist). Replaces an existing
// file atomically, so an interrupted run never leaves a half-written file. On failure prints a line
// naming the file and answers false.
bool WriteMediaFile(const std::string& media, const std::string& relativePath, std::string_view contents);

// Makes the folder and the ones above it. On failure prints "cannot make the folder <folder>: <reason>"
// and answers false.
bool MakeFolder(const std::filesystem::path& folder);

} // namespace MediaGen
