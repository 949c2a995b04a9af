/*
 * Runs one puzzle. The blocks are owned in m_blocks and entered in m_grid, and the game commands
 * select, drag, release, restart, undo and redo. Update steps every block, then settles a block a
 * drag left between cells, then commits a move once the board is at rest. Each block keeps a
 * committed previous state: a commit pushes the moved blocks' previous states onto m_undo, and
 * StorePrevious makes the current places the new commit. Both loaders end with TakeStartSnapshot,
 * which records the start and rebuilds every block's links.
 */
#include "puzzle/Puzzle.h"

#include "puzzle/Block.h"
#include "puzzle/BlockFactory.h"
#include "puzzle/PuzzleXml.h"

#include "foundation/Archive.h"
#include "foundation/Debug.h"
#include "foundation/Xml.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace
{

// Shared by every puzzle, and atomic so that puzzles used on different threads still draw distinct
// numbers.
std::atomic<uint32_t> s_changeCounter{0};

// Exact float comparison with no tolerance.
bool SameRect(const BaseLib::CRectF& a, const BaseLib::CRectF& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A board size read from a file: below 1 means the default of 6.
int32_t BoardSide(int32_t read)
{
    return read < 1 ? 6 : read;
}

// A damaged or hostile file may stack many blocks as large as the board, each entered in every cell: a
// few kilobytes would take gigabytes and minutes. No real puzzle covers its grid more than a few times
// over, so a load gives up once its blocks cover it eight times (with a margin for small boards). Adds
// the block's cells to covered; false once that is exceeded.
bool CountCover(const BlockGrid& grid, const CBlock* block, int64_t& covered)
{
    // A 6 by 6 board gives 8 * 8 + 4 = 68 cells and a limit of 8 * 68 + 100000 = 100544. A 1000 a
    // side board gives 1004008 cells and a limit of 8132064.
    const int64_t cells = (static_cast<int64_t>(grid.GetWidth()) + 2) * (grid.GetHeight() + 2) + 4;
    covered += grid.CountCells(block->GetRect());
    return covered <= 8 * cells + 100000;
}

int32_t ClampToInt32(int64_t v)
{
    // Saturates rather than wraps, so doubling a very large t gives INT32_MAX.
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

bool PuzzleSnapshot::Equals(const PuzzleSnapshot& other) const
{
    if (states.size() != other.states.size())
    {
        return false;
    }
    // Order matters. CaptureMoved and PushUndo both walk m_blocks in list order, so their entries
    // line up.
    for (size_t i = 0; i < states.size(); ++i)
    {
        if (states[i].block != other.states[i].block || !SameRect(states[i].rect, other.states[i].rect))
        {
            return false;
        }
    }
    return true;
}

// The commit uses this to merge back-to-back moves of the same blocks into one move.
bool PuzzleSnapshot::HasSameBlocks(const PuzzleSnapshot& other) const
{
    if (states.size() != other.states.size())
    {
        return false;
    }
    for (size_t i = 0; i < states.size(); ++i)
    {
        if (states[i].block != other.states[i].block)
        {
            return false;
        }
    }
    return true;
}

uint32_t CPuzzle::NextChangeNumber()
{
    // Returns the value before the increment.
    return s_changeCounter.fetch_add(1);
}

CPuzzle::CPuzzle() : m_changeNumber(NextChangeNumber()) {}

CPuzzle::~CPuzzle()
{
    // The puzzle owns its blocks; copying is deleted so that no two puzzles delete the same
    // pointers.
    for (CBlock* block : m_blocks)
    {
        delete block;
    }
}

void CPuzzle::ResizeBoard(int32_t width, int32_t height)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // The grid is cleared and refilled because its cells depend on the new size.
    m_grid.Resize(m_width, m_height);
    m_grid.Clear();
    for (CBlock* block : m_blocks)
    {
        m_grid.AddBlock(block);
    }
}

CBlock* CPuzzle::FindBlockById(int32_t id) const
{
    for (CBlock* block : m_blocks)
    {
        if (block->GetId() == id)
        {
            return block;
        }
    }
    return nullptr;
}

void CPuzzle::AddBlock(CBlock* block)
{
    m_blocks.push_back(block);
    // Ownership passes to the puzzle, and the block's rect enters the grid at once.
    m_grid.AddBlock(block);
}

void CPuzzle::DeleteAllBlocks()
{
    for (CBlock* block : m_blocks)
    {
        delete block;
    }
    m_blocks.clear();
    m_grid.Clear();
    // Snapshots hold raw block pointers, so the histories and the start must be emptied together
    // with the blocks.
    m_undo.clear();
    m_redo.clear();
    m_start.states.clear();
}

// ---- commands ----

void CPuzzle::DragBlock(int32_t id, float x, float y)
{
    // Only the held block can be dragged.
    if (id != m_selectedBlockId)
    {
        return;
    }
    CBlock* block = FindBlockById(id);
    if (block == nullptr)
    {
        return;
    }
    const float dx = x - block->GetRect().left;
    const float dy = y - block->GetRect().top;
    // A limit of 1000 lets the drag push what a magnet's Strength of 10 would hold. A dx of 0
    // moves west by 0.
    block->Move(dx > 0.0f ? DirectionEast : DirectionWest, std::fabs(dx), 1000);
    block->Move(dy > 0.0f ? DirectionSouth : DirectionNorth, std::fabs(dy), 1000);
}

void CPuzzle::Restart(bool keepUndo)
{
    // Saved before Restore replaces the count with the start's 0, so the undo entry of the restart
    // keeps the count it leaves.
    const int32_t moveCount = m_moveCount;
    // Dropped first so that a settle under way does not go on with the restored blocks.
    ForgetLetGo();
    Restore(m_start);
    if (!keepUndo)
    {
        m_undo.clear();
        // The restored places become the committed ones, so the next step finds nothing moved.
        StoreAllPrevious();
    }
    else if (AnyMoved() && m_recording)
    {
        PushUndo(moveCount);
    }
    m_redo.clear();
    m_moveCount = 0;
}

// Not while a block is held either: the held block may rest between cells where a restored block stands.
bool CPuzzle::CanUndo() const
{
    return m_recording && !m_undo.empty() && !m_moving && m_selectedBlockId == -1;
}

bool CPuzzle::CanRedo() const
{
    return m_recording && !m_redo.empty() && !m_moving && m_selectedBlockId == -1;
}

void CPuzzle::Undo()
{
    if (!CanUndo())
    {
        return;
    }
    ForgetLetGo();
    // Makes room for the new entry; the oldest goes first.
    while (m_redo.size() >= MaxHistory)
    {
        m_redo.pop_front();
    }
    // last refers into m_undo and is popped only after Restore has used it.
    const PuzzleSnapshot& last = m_undo.back();
    PuzzleSnapshot redo;
    redo.moveCount = m_moveCount;
    redo.states.reserve(last.states.size());
    // The redo entry lists the same blocks as the undo entry, at their current places, so Redo
    // moves exactly those back.
    for (const BlockState& entry : last.states)
    {
        redo.states.push_back(entry.block->GetState());
    }
    m_redo.push_back(std::move(redo));
    Restore(last);
    m_undo.pop_back();
    // Commits the restored places, so the next step sees no move.
    StoreAllPrevious();
}

void CPuzzle::Redo()
{
    if (!CanRedo())
    {
        return;
    }
    ForgetLetGo();
    // PushUndo records the pre-redo places with this count, so an Undo returns both.
    const int32_t moveCount = m_moveCount;
    Restore(m_redo.back());
    m_redo.pop_back();
    PushUndo(moveCount);
}

void CPuzzle::SetRecording(bool recording)
{
    m_recording = recording;
    m_undo.clear();
    m_redo.clear();
}

// ---- the world step ----

void CPuzzle::Update(double dt)
{
    for (CBlock* block : m_blocks)
    {
        // Cleared first so that MovedThisStep reports only this step's moves, which the magnets
        // also read in their own updates.
        block->ClearMovedThisStep();
    }
    m_moving = false;
    if (!m_timeFrozen)
    {
        // Runs in list order, so a block updated later sees the moves made before it in the same
        // step.
        for (CBlock* block : m_blocks)
        {
            block->Update(dt);
            if (block->MovedThisStep())
            {
                m_moving = true;
            }
        }
    }

    // Glides push nothing, so what a drag left between cells may come to rest there against what it
    // cannot push (a weak spring is too weak to push it back): once nothing else moves, it settles. A
    // search's whole-cell moves leave no block between cells, and its steps pay one test for this.
    if (m_movedBetweenCells && !m_moving && m_selectedBlockId == -1 && m_letGoBlockId != -1 && !m_timeFrozen)
    {
        m_moving = SettleLetGo();
        if (!m_moving)
        {
            // Nothing was left to settle, so the let go is over.
            ForgetLetGo();
        }
    }

    if (m_moving)
    {
        m_solved = false;
        if (m_selectedBlockId == -1)
        {
            // Blocks that keep moving with nothing held go back to their last committed places, every
            // step from here on (the counter is not reset by the revert).
            if (++m_stuckCounter > MaxStuckSteps)
            {
                // A revert ends any settle under way.
                m_settlingBlockId = -1;
                for (CBlock* block : m_blocks)
                {
                    if (block->HasMoved())
                    {
                        block->SetRect(block->GetPreviousState());
                        // Makes the reverted place the committed one, so HasMoved turns false and
                        // no move is recorded.
                        block->StorePrevious();
                    }
                }
            }
        }
        else
        {
            // A held block may move for as long as the player drags it.
            m_stuckCounter = 0;
        }
    }
    else
    {
        m_stuckCounter = 0;
    }

    // A move commits only with nothing held and nothing moved this step.
    if (m_selectedBlockId != -1 || m_moving)
    {
        return;
    }
    if (!AnyMoved())
    {
        return;
    }
    if (!m_recording)
    {
        StoreAllPrevious();
        ++m_moveCount;
        return;
    }
    if (!m_undo.empty())
    {
        m_scratch.states.clear();
        // Block A is committed at x 3 after moving from 2, and the player takes it back to 2. The
        // scratch lists A at 2, the last undo entry lists A at 2, so the entry is popped and the
        // count drops by one.
        CaptureMoved(m_scratch);
        const PuzzleSnapshot& last = m_undo.back();
        if (m_scratch.Equals(last))
        {
            // The moved blocks stand exactly where they stood before the last move: it is taken back.
            m_undo.pop_back();
            m_redo.clear();
            --m_moveCount;
            StoreAllPrevious();
            return;
        }
        // The undo entry keeps the places from before the first of these moves, since only the
        // committed places advance.
        if (m_scratch.HasSameBlocks(last))
        {
            // The same blocks moved again in a row: still one move.
            StoreAllPrevious();
            return;
        }
    }
    // PushUndo gets the count before the increment, which is the count an Undo returns to.
    PushUndo(m_moveCount);
    m_redo.clear();
    ++m_moveCount;
}

bool CPuzzle::SettleLetGo()
{
    // A settle under way is continued before any new one starts.
    if (m_settlingBlockId != -1)
    {
        CBlock* settling = FindBlockById(m_settlingBlockId);
        if (settling != nullptr && settling->ContinueSettle(m_settlingWay))
        {
            return true;
        }
        // A way that closed before its whole cell is not tried again in this let go: the block rests.
        const bool alongX = IsHorizontal(m_settlingWay);
        // Still between cells on its axis means the way closed halfway. StartSettle is told to
        // leave that axis alone for the rest of this let go.
        if (settling != nullptr &&
            !IsWholeNumber(alongX ? settling->GetRect().left : settling->GetRect().top))
        {
            m_settlesLeft.emplace_back(m_settlingBlockId, alongX);
        }
        m_settlingBlockId = -1;
    }
    CBlock* letGo = FindBlockById(m_letGoBlockId);
    // Index 0 stands for the let-go block so that it is tried first. Indices from 1 up map to
    // m_blocks[i - 1] and skip that block the second time.
    for (size_t i = 0; i <= m_blocks.size(); ++i)
    {
        CBlock* block = i == 0 ? letGo : m_blocks[i - 1];
        if (block == nullptr || (i > 0 && block == letGo) || !block->HasMoved())
        {
            continue;
        }
        bool leaveX = false;
        bool leaveY = false;
        for (const auto& [id, alongX] : m_settlesLeft)
        {
            if (id == block->GetId())
            {
                (alongX ? leaveX : leaveY) = true;
            }
        }
        // Only blocks moved since the last commit are offered a settle.
        const BlockDirection way = block->StartSettle(leaveX, leaveY);
        if (way != DirectionNone)
        {
            m_settlingBlockId = block->GetId();
            m_settlingWay = way;
            return true;
        }
    }
    // No block had a way, so Update stops testing until a block notes it moved between cells
    // again.
    m_movedBetweenCells = false;
    return false;
}

// ---- snapshots ----

void CPuzzle::PushUndo(int32_t moveCount)
{
    // At most MaxHistory entries are kept; the oldest goes first.
    while (m_undo.size() >= MaxHistory)
    {
        m_undo.pop_front();
    }
    m_undo.emplace_back();
    PuzzleSnapshot& entry = m_undo.back();
    entry.moveCount = moveCount;
    for (CBlock* block : m_blocks)
    {
        // Only moved blocks are listed, with their committed places, so an undo restores just
        // those.
        if (block->HasMoved())
        {
            entry.states.push_back(block->GetPreviousState());
            block->StorePrevious();
        }
    }
    // Commits every block, including the ones not listed.
    StoreAllPrevious();
}

void CPuzzle::CaptureMoved(PuzzleSnapshot& snapshot) const
{
    for (CBlock* block : m_blocks)
    {
        if (block->HasMoved())
        {
            // Current places, listed in PushUndo's order, so Equals can compare entry by entry.
            snapshot.states.push_back(block->GetState());
        }
    }
}

void CPuzzle::Restore(const PuzzleSnapshot& snapshot)
{
    for (const BlockState& entry : snapshot.states)
    {
        // Only the listed blocks move; all others keep their places.
        entry.block->SetRect(entry);
    }
    m_moveCount = snapshot.moveCount;
}

void CPuzzle::StoreAllPrevious()
{
    for (CBlock* block : m_blocks)
    {
        block->StorePrevious();
    }
}

bool CPuzzle::AnyMoved() const
{
    for (const CBlock* block : m_blocks)
    {
        if (block->HasMoved())
        {
            return true;
        }
    }
    return false;
}

void CPuzzle::ResetHistory()
{
    StoreAllPrevious();
    m_start.states.clear();
    m_start.moveCount = 0;
    for (CBlock* block : m_blocks)
    {
        // Unlike undo entries, the start lists every block, so Restart puts all of them back.
        m_start.states.push_back(block->GetState());
        block->StorePrevious();
    }
    m_undo.clear();
    m_redo.clear();
}

void CPuzzle::TakeStartSnapshot()
{
    ResetHistory();
    for (CBlock* block : m_blocks)
    {
        // Links are built after the start is recorded, from the blocks' current places. The new
        // change number tells views to redraw.
        block->RebuildLinks();
    }
    m_changeNumber = NextChangeNumber();
}

// ---- stars ----

int32_t CPuzzle::GetMoveLimitForStars(int32_t stars) const
{
    // The par takes over when above 0. Otherwise the shortest solution is used, which is -1 when
    // the file gave none.
    const int32_t r = m_parSolveMoves > 0 ? m_parSolveMoves : m_minSolveMoves;
    int32_t t;
    if (r < 0)
    {
        // The square root of a negative count is not a number, which the original conversion turned into
        // the smallest int32: t = max(that, r) = r.
        t = r;
    }
    else
    {
        // For r = 10: the root 3.1623 times 10 is 31.623, divided by 3.5 is 9.035, plus 0.5
        // floored is 9, and t = max(9, 10) = 10. For r = 49: 343 / 3.5 = 98, and t = 98.
        const float rf = static_cast<float>(r);
        const float root = std::sqrt(rf);
        const float product = root * rf;
        const float quotient = product / 3.5f;
        const float sum = quotient + 0.5f;
        const float floored = std::floor(sum);
        // Beyond int32 the same conversion gives the smallest int32 too.
        const int32_t scaled =
            floored < 2147483648.0f ? static_cast<int32_t>(floored) : std::numeric_limits<int32_t>::min();
        t = std::max(scaled, r);
    }
    switch (stars)
    {
    case 3:
        return t;
    case 2:
        // Sums are taken in 64 bits and then clamped. For t = 98, two stars allow 147 moves and
        // one star 196.
        return ClampToInt32(3 * static_cast<int64_t>(t) / 2);
    case 1:
        return ClampToInt32(2 * static_cast<int64_t>(t));
    case 0:
        // Any solve earns at least zero stars.
        return std::numeric_limits<int32_t>::max();
    default:
        return 0;
    }
}

int32_t CPuzzle::GetStars() const
{
    if (!m_solved)
    {
        return 0;
    }
    // Counts down from 3. With t = 98, 150 moves fail both 3 and 2 stars (147) and earn 1 (196).
    for (int32_t k = 3; k >= 0; --k)
    {
        if (GetMoveLimitForStars(k) >= m_moveCount)
        {
            return k;
        }
    }
    return 0;
}

// ---- files ----

void CPuzzle::NoteLoadFailure(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Text past 1023 characters is cut, and the buffer always ends in a terminator.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    m_loadError = text;
    BaseLib::DebugOutput("Puzzle: %s\n", text);
}

void CPuzzle::NoteCoverFailure(const std::string& fileName, int64_t covered)
{
    NoteLoadFailure("\"%s\": its blocks cover %lld cells, too many for a board of %d by %d", fileName.c_str(),
                    static_cast<long long>(covered), m_grid.GetWidth(), m_grid.GetHeight());
}

bool CPuzzle::LoadXml(const std::string& fileName)
{
    m_loadError.clear();
    TiXmlDocument document;
    if (!BaseLib::XmlLoadFile(document, fileName))
    {
        // A failed load without a parse error means the file could not be read.
        if (!document.Error())
        {
            NoteLoadFailure("cannot read \"%s\"", fileName.c_str());
            return false;
        }
        NoteLoadFailure("\"%s\" is not XML: %s", fileName.c_str(), document.ErrorDesc());
        return false;
    }
    // Set before the root check, so a file that is no puzzle still becomes the file name.
    m_fileName = fileName;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::string(root->Value()) != "puzzle")
    {
        NoteLoadFailure("\"%s\" is not a puzzle", fileName.c_str());
        return false;
    }
    // A missing or non-positive size falls back to 6.
    const int32_t width = BoardSide(PuzzleXml::GetDecimalAttribute(root, "gridsizex", 6));
    const int32_t height = BoardSide(PuzzleXml::GetDecimalAttribute(root, "gridsizey", 6));
    // Checked before DeleteAllBlocks, so an oversize board leaves the old puzzle in place.
    if (width > MaxBoardSide || height > MaxBoardSide)
    {
        NoteLoadFailure("\"%s\" has a board of %d by %d cells, more than %d a side", fileName.c_str(), width,
                        height, MaxBoardSide);
        return false;
    }

    DeleteAllBlocks();
    ResizeBoard(width, height);
    if (const TiXmlElement* element = root->FirstChildElement("environment"))
    {
        // The current name is the default, so a missing element or attribute keeps it.
        m_environmentName = BaseLib::XmlGetStringAttribute(element, "name", m_environmentName);
    }
    if (const TiXmlElement* element = root->FirstChildElement("board"))
    {
        m_boardName = BaseLib::XmlGetStringAttribute(element, "name", m_boardName);
    }
    if (const TiXmlElement* element = root->FirstChildElement("gfxset"))
    {
        m_gfxSetName = BaseLib::XmlGetStringAttribute(element, "name", m_gfxSetName);
    }
    int64_t covered = 0;
    for (const TiXmlElement* element = root->FirstChildElement("block"); element != nullptr;
         element = element->NextSiblingElement("block"))
    {
        const std::string type = BaseLib::XmlGetStringAttribute(element, "type", "");
        // An unknown type is skipped here, while the binary loader fails on it.
        CBlock* block = CreateBlockByType(this, type);
        if (block == nullptr)
        {
            BaseLib::DebugOutput("Puzzle: \"%s\": skipped a block of the unknown type \"%s\"\n",
                                 fileName.c_str(), type.c_str());
            continue;
        }
        if (!block->LoadXml(element))
        {
            NoteLoadFailure("\"%s\": block id %d is outside 0 to %d", fileName.c_str(), block->GetId(),
                            CBlock::MaxFileId);
            delete block;
            DeleteAllBlocks();
            // The puzzle is left empty but with a fresh start snapshot and change number.
            TakeStartSnapshot();
            return false;
        }
        AddBlock(block);
        // Counted after AddBlock, so the block that goes past the limit is already owned and is
        // deleted with the rest.
        if (!CountCover(m_grid, block, covered))
        {
            NoteCoverFailure(fileName, covered);
            DeleteAllBlocks();
            TakeStartSnapshot();
            return false;
        }
    }
    TakeStartSnapshot();
    // Read after the start snapshot. With neither count given, t is -1 and every star limit is
    // negative, so any move count of 0 or more earns 0 stars.
    m_minSolveMoves = PuzzleXml::GetDecimalAttribute(root, "minsolvemoves", -1);
    m_parSolveMoves = PuzzleXml::GetDecimalAttribute(root, "parsolvemoves", -1);
    return true;
}

bool CPuzzle::LoadBinary(const std::string& fileName)
{
    m_loadError.clear();
    BaseLib::CArchiveBinaryFile archive(fileName, BaseLib::CArchive::ModeLoad);
    // The archive reports the load mode only when the file opened.
    if (archive.GetMode() != BaseLib::CArchive::ModeLoad)
    {
        NoteLoadFailure("cannot open \"%s\"", fileName.c_str());
        return false;
    }
    int32_t width = 0;
    int32_t height = 0;
    archive.Serialize(width);
    archive.Serialize(height);
    // Checked like the XML sizes, before anything is deleted.
    width = BoardSide(width);
    height = BoardSide(height);
    if (width > MaxBoardSide || height > MaxBoardSide)
    {
        NoteLoadFailure("\"%s\" has a board of %d by %d cells, more than %d a side", fileName.c_str(), width,
                        height, MaxBoardSide);
        return false;
    }

    m_fileName = fileName;
    DeleteAllBlocks();
    ResizeBoard(width, height);
    archive.Serialize(m_minSolveMoves);
    archive.Serialize(m_parSolveMoves);
    BaseLib::SerializeString(archive, m_environmentName);
    BaseLib::SerializeString(archive, m_boardName);
    BaseLib::SerializeString(archive, m_gfxSetName);
    int32_t count = 0;
    archive.Serialize(count);
    // A negative count means damage. This one test covers every header field read above.
    bool ok = !archive.HasFailed() && count >= 0;
    int64_t covered = 0;
    // The count may be garbage: blocks are read while the file holds them, never reserved ahead.
    for (int32_t i = 0; ok && i < count; ++i)
    {
        std::string type;
        BaseLib::SerializeString(archive, type);
        if (archive.HasFailed())
        {
            ok = false;
            break;
        }
        CBlock* block = CreateBlockByType(this, type);
        if (block == nullptr)
        {
            NoteLoadFailure("\"%s\": block %d has the unknown type \"%s\"", fileName.c_str(), i,
                            type.c_str());
            ok = false;
            break;
        }
        if (!block->Serialize(archive))
        {
            NoteLoadFailure("\"%s\": block id %d is outside 0 to %d", fileName.c_str(), block->GetId(),
                            CBlock::MaxFileId);
            delete block;
            DeleteAllBlocks();
            TakeStartSnapshot();
            return false;
        }
        AddBlock(block);
        // A failure after AddBlock leaves the block owned by the puzzle, and the cleanup below
        // deletes it.
        ok = !archive.HasFailed();
        if (ok && !CountCover(m_grid, block, covered))
        {
            NoteCoverFailure(fileName, covered);
            ok = false;
        }
    }
    if (!ok)
    {
        // Keeps a more specific reason already noted, such as an unknown type or too much cover.
        if (m_loadError.empty())
        {
            NoteLoadFailure("\"%s\" is short or damaged", fileName.c_str());
        }
        DeleteAllBlocks();
        TakeStartSnapshot();
        return false;
    }
    TakeStartSnapshot();
    return true;
}
