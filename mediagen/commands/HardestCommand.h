#pragma once

#include <string>
#include <vector>

// Level sources found by laying pieces at random and taking the start farthest from a solution, for a
// developer to choose from and copy into the level sources.
namespace MediaGen
{

// "hardest <folder> <width> <height> <pieces> <min par> <first seed> <seed count> [<type>[:<cells>] ...]":
// for each seed, a layout of the player's bar of two cells (its exit at one end of its row or column)
// and up to <pieces> straight pieces laid at random: the first take the given types ("<type>" two or
// three cells, "<type>:<cells>" 1 to 3, "<type>+<type>..." a cell each), the others are normal bars of two
// or three cells. Every board at rest that legs reach from a layout is mapped with the fewest legs from
// it to a solution (GameMoveSearch::MapLegs). A climb of <steps> steps then changes the normal pieces of
// the farthest start found so far (one taken away, one laid, or both) and keeps a change whose farthest
// start lies no nearer a solution. From the farthest on, the boards of the last layout kept pass the
// level step's checks (ProveLevel) or not, and the first that passes with a par of at least <min par> is
// written into the folder as the level source "<w>x<h>_<par>m_<seed>.txt" with a comment naming the
// command that finds it.
// Prints one line per find and a summary. The same arguments give the same files. Answers the exit code
// (2 for bad arguments, 1 when the folder cannot be made or a file written).
int RunHardestCommand(const std::vector<std::string>& arguments);
const char* HardestUsage();

} // namespace MediaGen
