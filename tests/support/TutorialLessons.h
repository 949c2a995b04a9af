#pragma once
// The levels that carry a lesson: an environment "tutorial_<lesson>" of their region's scene whose
// "sequence" is the intro script sequences/tutorial/<lesson>.xml. Basic and jungle 1 to 4 teach the game's
// moves; the others are where a list first shows a kind of block that those eight do not teach.

#include <ostream>
#include <string>
#include <vector>

namespace GameTesting
{

struct TutorialLesson
{
    std::string region; // "basic", "jungle", "swamp", "cave" or "temple"
    int map;            // the region's map index
    int level;          // its place in the region's list, from 1

    // "jungle01"
    std::string Lesson() const { return region + (level < 10 ? "0" : "") + std::to_string(level); }
    // "jungle/01": the level's file in the level folder without its extension, ".xml" or, for a level kept
    // in the binary form, ".blvl".
    std::string LevelStem() const { return region + "/" + Lesson().substr(region.size()); }
    // One of the eight first lessons, which teach the moves page by page.
    bool TeachesTheMoves() const { return (region == "basic" || region == "jungle") && level <= 4; }
};

inline void PrintTo(const TutorialLesson& lesson, std::ostream* out)
{
    *out << lesson.LevelStem();
}

inline const std::vector<TutorialLesson>& TutorialLessons()
{
    static const std::vector<TutorialLesson> lessons = {
        {"basic", 0, 1},  {"basic", 0, 2},  {"basic", 0, 3},  {"basic", 0, 4},  {"jungle", 1, 1},
        {"jungle", 1, 2}, {"jungle", 1, 3}, {"jungle", 1, 4}, {"swamp", 2, 1},  {"swamp", 2, 2},
        {"cave", 3, 1},   {"cave", 3, 2},   {"temple", 4, 1}, {"basic", 0, 5},  {"basic", 0, 6},
        {"basic", 0, 7},  {"basic", 0, 8},  {"basic", 0, 9},  {"basic", 0, 10}, {"basic", 0, 11},
    };
    return lessons;
}

} // namespace GameTesting
