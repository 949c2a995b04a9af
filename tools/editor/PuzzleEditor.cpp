/*
 * Wraps the world's current editable puzzle for the editor screens. Each call looks the puzzle up
 * again through the world, and when there is none it does nothing and returns zero, -1, an empty
 * string or an empty exit. Besides these forwarding calls it keeps a selected block id, which
 * Update drops whenever the puzzle's change number moves. From that selection, SelectionHead walks
 * north or west links to the chain's first block, and the origin, orientation and description
 * calls all start from that head.
 */
#include "tools/editor/PuzzleEditor.h"

#include "framework/CommandQueue.h"
#include "game/world/QuarrowWorld.h"
#include "puzzle/Block.h"

#include <algorithm>

CPuzzleEditor::CPuzzleEditor(CQuarrowWorld* world) : m_world(world) {}

CEditablePuzzle* CPuzzleEditor::Puzzle() const
{
    return m_world != nullptr ? m_world->GetPuzzle() : nullptr;
}

void CPuzzleEditor::Update()
{
    // Must be called on each update, because the selection is only dropped here and not by the
    // calls that change the puzzle.
    const CEditablePuzzle* puzzle = Puzzle();
    if (puzzle == nullptr)
    {
        // Setting -1 makes any later puzzle's change number count as new, so its first update also
        // drops the selection.
        m_seenChangeNumber = -1;
        m_selectedBlock = -1;
        return;
    }
    const auto change = static_cast<std::int32_t>(puzzle->GetChangeNumber());
    if (change != m_seenChangeNumber)
    {
        m_seenChangeNumber = change;
        m_selectedBlock = -1;
    }
}

void CPuzzleEditor::ClearPuzzle()
{
    if (CEditablePuzzle* puzzle = Puzzle())
    {
        puzzle->Clear();
    }
}

void CPuzzleEditor::DeleteSelectedBlock()
{
    CEditablePuzzle* puzzle = Puzzle();
    if (puzzle != nullptr && m_selectedBlock >= 0)
    {
        puzzle->DeleteBlock(m_selectedBlock);
    }
}

void CPuzzleEditor::PlaceMetaBlock(float x, float y, bool vertical, const CMetaBlockDescription& description)
{
    if (CEditablePuzzle* puzzle = Puzzle())
    {
        puzzle->PlaceMetaBlock(description, x, y, vertical);
    }
}

void CPuzzleEditor::SetTimeFrozen(bool frozen)
{
    if (CEditablePuzzle* puzzle = Puzzle())
    {
        puzzle->SetTimeFrozen(frozen);
    }
}

std::int32_t CPuzzleEditor::GetGridSizeX() const
{
    const CEditablePuzzle* puzzle = Puzzle();
    return puzzle != nullptr ? puzzle->GetWidth() : 0;
}

std::int32_t CPuzzleEditor::GetGridSizeY() const
{
    const CEditablePuzzle* puzzle = Puzzle();
    return puzzle != nullptr ? puzzle->GetHeight() : 0;
}

void CPuzzleEditor::SetGridSize(std::int32_t x, std::int32_t y)
{
    if (CEditablePuzzle* puzzle = Puzzle())
    {
        puzzle->SetGridSize(x, y);
    }
}

std::int32_t CPuzzleEditor::GetChangeNumber() const
{
    const CEditablePuzzle* puzzle = Puzzle();
    // Returns -1 without a puzzle, the same value Update stores in that case.
    return puzzle != nullptr ? static_cast<std::int32_t>(puzzle->GetChangeNumber()) : -1;
}

std::int32_t CPuzzleEditor::GetNumExits() const
{
    const CEditablePuzzle* puzzle = Puzzle();
    return puzzle != nullptr ? puzzle->GetNumExits() : 0;
}

PuzzleExit CPuzzleEditor::GetExit(std::int32_t index) const
{
    const CEditablePuzzle* puzzle = Puzzle();
    return puzzle != nullptr ? puzzle->GetExit(index) : PuzzleExit{};
}

void CPuzzleEditor::SetExits(const std::vector<PuzzleExit>& exits)
{
    if (CEditablePuzzle* puzzle = Puzzle())
    {
        puzzle->SetExits(exits);
    }
}

std::int32_t CPuzzleEditor::GetParSolveMoves() const
{
    const CEditablePuzzle* puzzle = Puzzle();
    return puzzle != nullptr ? puzzle->GetParSolveMoves() : -1;
}

void CPuzzleEditor::SetParSolveMoves(std::int32_t moves)
{
    if (CEditablePuzzle* puzzle = Puzzle())
    {
        puzzle->SetParSolveMoves(moves);
    }
}

void CPuzzleEditor::MarkPuzzleChanged(bool forgetMinimum)
{
    if (CEditablePuzzle* puzzle = Puzzle())
    {
        puzzle->MarkChanged(forgetMinimum);
    }
}

std::string CPuzzleEditor::GetBoardName() const
{
    const CEditablePuzzle* puzzle = Puzzle();
    return puzzle != nullptr ? puzzle->GetBoardName() : std::string();
}

std::string CPuzzleEditor::GetEnvironmentName() const
{
    const CEditablePuzzle* puzzle = Puzzle();
    return puzzle != nullptr ? puzzle->GetEnvironmentName() : std::string();
}

std::string CPuzzleEditor::GetGfxSetName() const
{
    const CEditablePuzzle* puzzle = Puzzle();
    return puzzle != nullptr ? puzzle->GetGfxSetName() : std::string();
}

std::string CPuzzleEditor::GetFileName() const
{
    const CEditablePuzzle* puzzle = Puzzle();
    return puzzle != nullptr ? puzzle->GetFileName() : std::string();
}

void CPuzzleEditor::SetBoardName(const std::string& name)
{
    if (CEditablePuzzle* puzzle = Puzzle())
    {
        puzzle->SetBoardName(name);
    }
}

void CPuzzleEditor::SetEnvironmentName(const std::string& name)
{
    if (CEditablePuzzle* puzzle = Puzzle())
    {
        puzzle->SetEnvironmentName(name);
    }
}

void CPuzzleEditor::SetGfxSetName(const std::string& name)
{
    if (CEditablePuzzle* puzzle = Puzzle())
    {
        puzzle->SetGfxSetName(name);
    }
}

std::vector<std::string> CPuzzleEditor::GetGfxSetList() const
{
    return m_world != nullptr ? m_world->GetGfxSets() : std::vector<std::string>();
}

void CPuzzleEditor::LoadPuzzle(const std::string& fileName)
{
    CEditablePuzzle* puzzle = Puzzle();
    if (puzzle == nullptr)
    {
        return;
    }
    // The extension picks the loader: ".xml" and ".blvl" load files, and any other string goes to
    // BuildFromCharGrid.
    if (fileName.ends_with(".xml"))
    {
        puzzle->LoadXml(fileName);
    }
    else if (fileName.ends_with(".blvl"))
    {
        puzzle->LoadBinary(fileName);
    }
    else
    {
        puzzle->BuildFromCharGrid(fileName);
    }
    // Runs after every kind of load. m_world is not null here, because Puzzle() returned a puzzle.
    m_world->ApplyPuzzleResourceDefaults();
}

void CPuzzleEditor::SavePuzzle(const std::string& fileName)
{
    CEditablePuzzle* puzzle = Puzzle();
    if (puzzle == nullptr)
    {
        return;
    }
    if (fileName.ends_with(".xml"))
    {
        puzzle->SaveXml(fileName);
    }
    else
    {
        // Any name not ending in ".xml" is saved as binary, e.g. both "a.blvl" and "a.txt".
        puzzle->SaveBinary(fileName);
    }
}

void CPuzzleEditor::Solve()
{
    if (GameLib::CCommandQueue* queue = m_world != nullptr ? m_world->GetCommandQueue() : nullptr)
    {
        // Solving is posted to the world's command queue with an empty argument rather than run
        // here; without a world or queue, nothing happens.
        queue->PostCommand("Solve", std::string());
    }
}

const CBlock* CPuzzleEditor::SelectionHead() const
{
    const CEditablePuzzle* puzzle = Puzzle();
    if (puzzle == nullptr || m_selectedBlock < 0)
    {
        return nullptr;
    }
    const CBlock* block = puzzle->FindBlockById(m_selectedBlock);
    // Links that go round in a circle would never reach a head: stop at the first block seen twice.
    std::vector<const CBlock*> seen;
    while (block != nullptr && std::find(seen.begin(), seen.end(), block) == seen.end())
    {
        seen.push_back(block);
        // North is followed before west, so a block with both neighbours leads north.
        const CBlock* next = block->GetNeighbour(DirectionNorth);
        if (next == nullptr)
        {
            next = block->GetNeighbour(DirectionWest);
        }
        if (next == nullptr)
        {
            return block;
        }
        block = next;
    }
    // Reached only on a loop or when no block has the selected id; e.g. with A's north being B and
    // B's north being A, starting at A gives seen A, B and returns A.
    return block;
}

void CPuzzleEditor::GetSelectionOrigin(double& x, double& y) const
{
    const CBlock* head = SelectionHead();
    x = head != nullptr ? head->GetRect().left : 0.0;
    y = head != nullptr ? head->GetRect().top : 0.0;
}

bool CPuzzleEditor::IsSelectionVertical() const
{
    const CBlock* head = SelectionHead();
    // No selection, or a head with no east neighbour, counts as vertical; e.g. a single block is
    // vertical.
    return head == nullptr || head->GetNeighbour(DirectionEast) == nullptr;
}

CMetaBlockDescription CPuzzleEditor::GetSelectionDescription() const
{
    CMetaBlockDescription description;
    std::vector<const CBlock*> seen;
    // Walks from the head south first, then east, the reverse of SelectionHead's links, and stops
    // at a repeated block the same way. Without a selection it returns an empty description, and
    // the name is never set here.
    for (const CBlock* block = SelectionHead();
         block != nullptr && std::find(seen.begin(), seen.end(), block) == seen.end();)
    {
        seen.push_back(block);
        description.GetParts().push_back({block->GetTypeName(), block->GetModelName()});
        const CBlock* next = block->GetNeighbour(DirectionSouth);
        block = next != nullptr ? next : block->GetNeighbour(DirectionEast);
    }
    return description;
}
