#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform
{

// Makes contents the whole content of the file at path without ever leaving it half-written or empty,
// whatever moment the process is killed: the target is found through LocateFile (a symbolic link
// followed to its file). An existing target is first opened for writing, without truncation, to prove
// that it may be written; a missing one is never created before its content is complete. The contents
// go to a temporary file "<name>.XXXXXX" in the target's folder (six letters or digits), which is
// flushed to disk, given an existing target's permission bits (a new file gets the usual ones) and
// renamed over the target. Any failure answers false, removes the temporary file and leaves the target
// as it was (a missing target stays missing).
bool ReplaceFileContents(const std::string& path, std::string_view contents);

// Removes the temporary files that ReplaceFileContents calls for path left behind when the process was
// killed midway, found by their names beside the target. Answers how many were removed. Call it only
// while no other process may be replacing the same file (the single-instance lock guarantees that for
// the game's own files).
std::size_t RemoveStaleReplacements(const std::string& path);

} // namespace Platform
