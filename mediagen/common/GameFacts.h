#pragma once

#include <string>
#include <vector>

// The facts of the game's world that the models, the environments and the levels agree on.
namespace MediaGen
{

// The gfx sets, each a sub-folder of models/ with the same model names: sorted, so "gs_plastic" comes
// first and the game's fallback for an unknown set lands on the second, "jungle".
const std::vector<std::string>& GameGfxSets();

// The board sizes that have a board model "field_<W>x<H>.x" in every gfx set and a camera flight.
struct BoardSize
{
    int width;
    int height;
};
const std::vector<BoardSize>& GameBoardSizes();
std::string BoardModelName(const BoardSize& size);

// The regions of the world; each has an environment file "<region>1.xml" and a model "env_<region>.x".
const std::vector<std::string>& GameRegions();

// The environments of the levels that carry a lesson: "tutorial_<region><NN>", NN the level's place.
const std::vector<std::string>& TutorialEnvironments();

} // namespace MediaGen
