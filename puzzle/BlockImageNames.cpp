/*
 * Maps block type names to image file names for the 2D view through one table, whose rows give the
 * file name's front, its tail and a rule for the link suffix placed between them. Block2DImageName
 * and Block2DJointImageName search the table linearly and stop at the first row whose type
 * matches, while the exit and marker names come from fixed switches on the direction.
 */
#include "puzzle/BlockImageNames.h"

#include "puzzle/Block.h"

namespace
{

// How a type's image shows its links: None has a single image, Full names the free end, Axis tells
// only the axis.
enum class SuffixRule
{
    None,
    Full,
    Axis
};

struct ImageEntry
{
    const char* type;
    const char* front; // the file name up to the suffix
    const char* back;  // the file name after the suffix
    SuffixRule rule;
};

// The colour rows share normalblock's front and carry the colour in the tail, so the suffix lands
// before it: colored_red linked north and south gives "Puzzle2D/normalblock_ns_red.png".
const ImageEntry s_images[] = {
    {"normal", "normalblock", ".png", SuffixRule::Full},
    {"player", "playerblock", ".png", SuffixRule::None},
    {"bridge", "bridgeblock", ".png", SuffixRule::Axis},
    {"flex", "flexblock", ".png", SuffixRule::Axis},
    {"weakflex", "weakflexblock", ".png", SuffixRule::Axis},
    {"magnet_pulling", "magnetblock", ".png", SuffixRule::Full},
    {"magnet_pushing", "bluemagnetblock", ".png", SuffixRule::Full},
    {"obstacle", "obstacleblock", ".png", SuffixRule::None},
    {"linked", "linkedblock", ".png", SuffixRule::Full},
    {"colored_yellow", "normalblock", "_yellow.png", SuffixRule::Full},
    {"colored_red", "normalblock", "_red.png", SuffixRule::Full},
    {"colored_green", "normalblock", "_green.png", SuffixRule::Full},
    {"colored_blue", "normalblock", "_blue.png", SuffixRule::Full},
    {"colored_orange", "normalblock", "_orange.png", SuffixRule::Full},
    {"colored_white", "normalblock", "_white.png", SuffixRule::Full},
    {"colored_black", "normalblock", "_black.png", SuffixRule::Full},
};

// The checks run in priority order, so under Full a block linked north and east gets "_s", and a
// block linked on no side gets the empty suffix under either rule.
const char* Suffix(SuffixRule rule, bool n, bool s, bool e, bool w)
{
    switch (rule)
    {
    case SuffixRule::Full:
        if (n && s)
        {
            return "_ns";
        }
        if (e && w)
        {
            return "_we";
        }
        // Reached with north linked but not south, so the free end faces south and the suffix is
        // "_s"; the next two checks mirror this for south and east.
        if (n)
        {
            return "_s";
        }
        if (s)
        {
            return "_n";
        }
        if (e)
        {
            return "_w";
        }
        return w ? "_e" : "";
    case SuffixRule::Axis:
        if (n || s)
        {
            return "_ns";
        }
        return e || w ? "_we" : "";
    case SuffixRule::None:
        break;
    }
    return "";
}

} // namespace

std::string Block2DImageName(const std::string& typeName, bool linkedNorth, bool linkedSouth, bool linkedEast,
                             bool linkedWest)
{
    std::string name = "Puzzle2D/";
    for (const ImageEntry& entry : s_images)
    {
        if (typeName == entry.type)
        {
            name += entry.front;
            name += Suffix(entry.rule, linkedNorth, linkedSouth, linkedEast, linkedWest);
            name += entry.back;
            break;
        }
    }
    return name;
}

std::string Block2DImageNameForBlock(const CBlock& block)
{
    return Block2DImageName(block.GetTypeName(), block.GetNeighbour(DirectionNorth) != nullptr,
                            block.GetNeighbour(DirectionSouth) != nullptr,
                            block.GetNeighbour(DirectionEast) != nullptr,
                            block.GetNeighbour(DirectionWest) != nullptr);
}

std::string Block2DJointImageName(const std::string& typeName, bool across)
{
    for (const ImageEntry& entry : s_images)
    {
        if (typeName == entry.type)
        {
            // Full and Axis types draw their links in their own images and need no joint, so only
            // None rows (player, obstacle) reach the next line; "player" with across true gives
            // "Puzzle2D/playerblock_joint_we.png".
            if (entry.rule != SuffixRule::None)
            {
                return "";
            }
            return std::string("Puzzle2D/") + entry.front + (across ? "_joint_we" : "_joint_ns") + entry.back;
        }
    }
    return "";
}

std::string Block2DExitImageName(BlockDirection side)
{
    switch (side)
    {
    case DirectionNorth:
        return "Puzzle2D/exit_north.png";
    case DirectionSouth:
        return "Puzzle2D/exit_south.png";
    case DirectionWest:
        return "Puzzle2D/exit_west.png";
    case DirectionEast:
        return "Puzzle2D/exit_east.png";
    // Any value other than the four sides falls here.
    default:
        return "";
    }
}

std::string Block2DMarkerImageName(BlockDirection direction)
{
    switch (direction)
    {
    case DirectionNorth:
        return "Puzzle2D/lesson_arrow_north.png";
    case DirectionSouth:
        return "Puzzle2D/lesson_arrow_south.png";
    case DirectionWest:
        return "Puzzle2D/lesson_arrow_west.png";
    case DirectionEast:
        return "Puzzle2D/lesson_arrow_east.png";
    default:
        return "Puzzle2D/lesson_pointer.png";
    }
}
