#pragma once

#include "puzzle/BlockDirection.h"

#include <string>

class CBlock;

// The image file of a block in the 2D view, "Puzzle2D/" followed by the file for the type name. Pieces of
// a meta-block get a suffix naming the free end: "_ns" / "_we" for a middle piece, "_s" for a block
// linked only to the north, "_n" south, "_w" east, "_e" west. Bridges and flexible blocks only tell the
// axis ("_ns" or "_we"); player and obstacle blocks have one image. A type name without an image gives
// "Puzzle2D/" alone.
std::string Block2DImageName(const std::string& typeName, bool linkedNorth, bool linkedSouth, bool linkedEast,
                             bool linkedWest);

// The same for a block by its type name and its linked neighbours.
std::string Block2DImageNameForBlock(const CBlock& block);

// The piece that joins two linked blocks of a type whose image shows no links (player and obstacle
// blocks): "Puzzle2D/" followed by the type's file name with "_joint_we" (blocks side by side, across
// true) or "_joint_ns" before the extension. Empty for the other types, whose images join by their
// suffixes, and for a type name without an image.
std::string Block2DJointImageName(const std::string& typeName, bool across);

// The mark over an exit cell, its arrow pointing out of the board towards the side given:
// "Puzzle2D/exit_north.png", "_south", "_west", "_east"; empty for DirectionNone.
std::string Block2DExitImageName(BlockDirection side);

// A lesson's marker over a board cell: the direction arrow towards the side given
// ("Puzzle2D/lesson_arrow_north.png", "_south", "_west", "_east"), and for DirectionNone the pointer that
// points down onto the cell ("Puzzle2D/lesson_pointer.png").
std::string Block2DMarkerImageName(BlockDirection direction);
