/*
 * Replaces a puzzle's gfx set, board, environment and block model names with fallbacks when their
 * media cannot be found. Each test resolves the name through the path aliases and checks that the
 * file exists.
 */
#include "game/content/PuzzleResourceDefaults.h"

#include "foundation/PathAliases.h"
#include "foundation/Paths.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"

#include <algorithm>

void ApplyPuzzleResourceDefaults(CEditablePuzzle& puzzle, const std::vector<std::string>& gfxSets,
                                 const BaseLib::CPathAliases& aliases)
{
    const auto exists = [&aliases](const std::string& file) {
        return BaseLib::FileExists(aliases.ResolvePath(file));
    };
    if (!gfxSets.empty() &&
        std::find(gfxSets.begin(), gfxSets.end(), puzzle.GetGfxSetName()) == gfxSets.end())
    {
        const std::string& gfx = gfxSets[0] == "gs_plastic" && gfxSets.size() > 1 ? gfxSets[1] : gfxSets[0];
        puzzle.SetGfxSetName(gfx);
    }
    // The folder is built after the gfx set is settled, so the board and block models are looked
    // up in the set the puzzle will use.
    const std::string folder = "model>" + puzzle.GetGfxSetName() + "/";
    if (!exists(folder + puzzle.GetBoardName() + ".x") && puzzle.GetBoardName() != "field_6x6")
    {
        puzzle.SetBoardName("field_6x6");
    }
    if (!exists("environment>" + puzzle.GetEnvironmentName() + ".xml") &&
        puzzle.GetEnvironmentName() != "jungle1")
    {
        puzzle.SetEnvironmentName("jungle1");
    }
    for (CBlock* block : puzzle.GetBlocks())
    {
        const std::string& model = block->GetModelName();
        // The fallback names themselves are never tested for existence.
        if (!model.empty() && model != "blk_default" && !exists(folder + model + ".x"))
        {
            block->SetModelName("blk_default");
        }
    }
}
