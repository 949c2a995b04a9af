/*
 * Adds the game's own commands to the basic sequence player: paged dialog text typed into a dialog
 * box, block and map markers pushed to the input channel, board conditions read from the puzzle,
 * and switches for the game controls. Each frame Update refreshes the box from its window handle,
 * checks for a taken-back move, runs the script, follows the marked block, types text and reads
 * the cut-scene dialog's buttons. When a wait passes on board conditions, OnWaitPassed keeps a
 * snapshot of the player's state. FollowUndo compares the puzzle's move count with those snapshots
 * and rewinds the script to the wait whose move was undone. The box is held by handle and
 * re-resolved in Box, so a window destroyed elsewhere leaves a null pointer rather than a dangling
 * one.
 */
#include "game/sequences/QuarrowSequencePlayer.h"

#include "foundation/Color.h"
#include "foundation/PathAliases.h"
#include "framework/GameLibApplication.h"
#include "framework/UserInterface.h"
#include "game/ambience/AtmoPlayer.h"
#include "game/content/FileTranslator.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/sequences/DialogBox.h"
#include "game/sequences/SequenceDialog.h"
#include "puzzle/Block.h"
#include "puzzle/BlockDirection.h"
#include "puzzle/Puzzle.h"
#include "ui/Panel.h"
#include "ui/TextureCanvas.h"
#include "ui/WindowManager.h"

#include <algorithm>

namespace
{

// The lines a page holds at most.
constexpr std::size_t LinesPerPage = 3;

// A marker's "direction" word; north for any other.
BlockDirection DirectionOfWord(const std::string& word)
{
    // Tests south, west and east in turn; "north", an empty word or any other word falls through
    // to north.
    return word == "south"
               ? DirectionSouth
               : (word == "west" ? DirectionWest : (word == "east" ? DirectionEast : DirectionNorth));
}

// The block on the cell (x, y) that a move there would take: one the player can grab before a bridge
// (which moves with its bar); null for none.
const CBlock* BlockToMoveOnCell(const CPuzzle& puzzle, float x, float y)
{
    const CBlock* carried = nullptr;
    for (const CBlock* block : puzzle.GetBlocks())
    {
        const BaseLib::CRectF& r = block->GetRect();
        // The cell's centre must lie strictly inside the block's rectangle: cell (2, 3) gives the
        // point (2.5, 3.5), which a block spanning left 2 to right 4 and top 3 to bottom 4
        // contains, while a block whose edge lies on the cell's border does not.
        if (block->IsMovable() && r.left < x + 0.5f && x + 0.5f < r.right && r.top < y + 0.5f &&
            y + 0.5f < r.bottom)
        {
            // The first grabbable block covering the cell wins at once.
            if (block->IsGrabbable())
            {
                return block;
            }
            // Only the first movable block that cannot be grabbed is remembered; it is returned
            // when no grabbable block covers the cell.
            carried = carried != nullptr ? carried : block;
        }
    }
    return carried;
}

} // namespace

CQuarrowSequencePlayer::~CQuarrowSequencePlayer()
{
    // Box skips a window that was already destroyed, so nothing is destroyed twice.
    DeleteDialogBox();
}

void CQuarrowSequencePlayer::SetSequenceDialog(CSequenceDialog* dialog)
{
    m_sequenceDialog = dialog;
    if (m_sequenceDialog != nullptr)
    {
        // The continue button starts hidden; a finished page or a confirm request shows it.
        m_sequenceDialog->ShowContinue(false);
    }
}

void CQuarrowSequencePlayer::SetPuzzle(CPuzzle* puzzle)
{
    if (puzzle != m_puzzle)
    {
        // The kept waits hold move counts of the old puzzle, which mean nothing on a new one;
        // setting the same puzzle again keeps them.
        m_passedWaits.clear();
    }
    m_puzzle = puzzle;
}

void CQuarrowSequencePlayer::SetCallbacks(void* object, ShowSequenceFunction showSequence,
                                          SequenceShownFunction sequenceShown)
{
    // The object is handed back as the first argument whenever CallShowSequence calls
    // showSequence.
    m_callbackObject = object;
    m_showSequence = showSequence;
    m_sequenceShown = sequenceShown;
}

void CQuarrowSequencePlayer::RegisterCommands()
{
    // The base commands go in first, then this player's; actions take the element and the time
    // step, conditions only the element.
    CBasicSequencePlayer::RegisterCommands();
    using Self = CQuarrowSequencePlayer;
    RegisterAction("dialogtextsequence", ActionDelegate(this, &Self::DialogTextSequence));
    RegisterAction("cleardialogbox", ActionDelegate(this, &Self::ClearDialogBox));
    RegisterAction("blockmarker", ActionDelegate(this, &Self::BlockMarker));
    // These three are the board conditions IsBoardCondition recognizes; only waits met through
    // them are kept for undo.
    RegisterCondition("blockat", ConditionDelegate(this, &Self::BlockAt));
    RegisterCondition("noblockat", ConditionDelegate(this, &Self::NoBlockAt));
    RegisterCondition("puzzlesolved", ConditionDelegate(this, &Self::PuzzleSolved));
    RegisterAction("mapcellmarker", ActionDelegate(this, &Self::MapCellMarker));
    RegisterAction("hidesequence", ActionDelegate(this, &Self::HideSequence));
    RegisterAction("showsequence", ActionDelegate(this, &Self::ShowSequence));
    RegisterAction("enablegamecontrols", ActionDelegate(this, &Self::EnableGameControls));
    RegisterAction("disablegamecontrols", ActionDelegate(this, &Self::DisableGameControls));
    RegisterAction("rumbleeffect", ActionDelegate(this, &Self::RumbleEffect));
}

bool CQuarrowSequencePlayer::Load(const std::string& name)
{
    std::string path = name;
    GameLib::CUserInterface* userInterface = GetUserInterface();
    if (userInterface != nullptr && userInterface->GetApplication() != nullptr)
    {
        // Aliases are resolved only when the interface and its application exist; otherwise the
        // name is used as given.
        path = userInterface->GetApplication()->GetPathAliases().ResolvePath(path);
    }
    if (const CFileTranslator* translator = CFileTranslator::GetInstance())
    {
        // Translation follows alias resolution, so it sees the resolved path.
        path = translator->Translate(path);
    }
    // The kept waits and the page's element point into the document the load replaces.
    m_passedWaits.clear();
    m_pageElement = nullptr;
    return CBasicSequencePlayer::Load(path);
}

void CQuarrowSequencePlayer::Update(double dt)
{
    // Refreshes m_dialogBox from its handle before anything this frame uses it; a destroyed window
    // leaves it null.
    Box();
    // Runs before the script, so a taken-back move rewinds the script before the script can act on
    // the board this frame.
    FollowUndo();
    CBasicSequencePlayer::Update(dt);
    // Runs after the script, so a marker placed this frame is checked against the board at once.
    FollowMarkedBlock();
    if (CDialogBox* box = Box())
    {
        box->Update(static_cast<float>(dt));
    }

    std::int32_t pressed = CSequenceDialog::PressedNone;
    bool fast = false;
    if (m_sequenceDialog != nullptr && m_sequenceDialog->GetPressed(pressed, fast))
    {
        if (pressed == CSequenceDialog::PressedContinue)
        {
            PlayerConfirmed();
        }
        else if (pressed == CSequenceDialog::PressedSkip)
        {
            // The skip is latched and handled on every frame below until Stop.
            m_skipRequested = true;
        }
    }

    if (m_skipRequested)
    {
        // The picture goes black first; a panel already black ends the sequence at once.
        UILib::CPanel* panel = GetBrightnessPanel();
        // A fade starts only while no animation plays and the canvas is not yet opaque; afterwards
        // the transparency is 1, so later frames only wait for the animation to end.
        if (panel != nullptr && !panel->IsAnyAnimationPlaying(true))
        {
            auto* canvas = dynamic_cast<UILib::CTextureCanvas*>(panel->GetCanvas(false));
            if (canvas != nullptr && canvas->GetTransparency() < 1.0f)
            {
                panel->SetColor(BaseLib::CColor(0, 0, 0, 255));
                panel->PlayAnimation("fadein", true, 2.0f, false);
                canvas->SetTransparency(1.0f);
            }
        }
        if (panel == nullptr || !panel->IsAnyAnimationPlaying(true))
        {
            // Without a panel there is nothing to fade, so the sequence stops on the same frame.
            Stop();
        }
    }

    if (fast)
    {
        CDialogBox* box = Box();
        if (box != nullptr && !box->IsFinished())
        {
            // Fast forward only affects a page still typing; a finished page ignores the request.
            box->SetFastForward(true);
        }
    }
}

void CQuarrowSequencePlayer::OnSequenceStart()
{
    CBasicSequencePlayer::OnSequenceStart();
    // The base's start runs first; then this player's text, markers, page element and kept waits
    // are cleared, so nothing from an earlier run carries into this one.
    m_skipRequested = false;
    ResetTextSequence();
    m_marked = {};
    m_pointer = {};
    m_pageElement = nullptr;
    m_passedWaits.clear();
}

void CQuarrowSequencePlayer::OnSequenceEnd()
{
    CBasicSequencePlayer::OnSequenceEnd();
    // A text cut off by a skip or a stop must not carry into the next sequence this player runs.
    ResetTextSequence();
    m_marked = {};
    m_pointer = {};
    m_passedWaits.clear();
    // The picture is handed back as hidden through the callback, and its state is recorded as
    // hidden.
    CallShowSequence(false);
}

void CQuarrowSequencePlayer::OnWaitPassed(const TiXmlElement* wait)
{
    // Board conditions hold only at rest, so a wait they met passed with its move counted. A
    // "waitforany" that another condition met as well would pass again at once when taken back.
    const bool metByTheBoard =
        WaitMetBy(wait, &IsBoardCondition) &&
        (std::string(wait->Value()) == "waitforall" ||
         !WaitMetBy(wait, [](const TiXmlElement* condition) { return !IsBoardCondition(condition); }));
    // A "waitforall" with a blockat and a timer condition is kept. A "waitforany" whose non-board
    // condition also holds now is dropped, and so is any wait met without a board condition.
    if (!metByTheBoard)
    {
        return;
    }
    // A script that comes round to the same wait at the same count keeps it once.
    const std::int32_t moves = m_puzzle->GetMoveCount();
    for (const PassedWait& passed : m_passedWaits)
    {
        if (passed.wait == wait && passed.moves == moves)
        {
            return;
        }
    }
    // The oldest snapshot is dropped first, so the list never grows past CPuzzle::MaxHistory
    // entries.
    if (m_passedWaits.size() >= CPuzzle::MaxHistory)
    {
        m_passedWaits.erase(m_passedWaits.begin());
    }
    PassedWait passed;
    passed.scene = GetCurrentScene();
    passed.wait = wait;
    passed.moves = moves;
    passed.marked = m_marked;
    passed.pointer = m_pointer;
    // A player without a channel records the controls as enabled.
    passed.controls = m_inputChannel == nullptr || m_inputChannel->IsUserControlEnabled();
    passed.sequenceShown = m_sequenceShownState;
    if (CDialogBox* box = Box())
    {
        passed.characterDelay = box->GetCharacterDelay();
        if (box->IsVisible())
        {
            passed.pageShown = true;
            passed.orientation = box->GetOrientation();
            if (const UILib::CLabel* label = box->GetTextLabel())
            {
                // The page is the text typed so far plus what is still pending, so a rewind
                // retypes the whole page from its start.
                passed.page = static_cast<const char*>(label->GetText());
            }
            passed.page += box->GetPendingText();
        }
    }
    passed.pageElement = m_pageElement;
    // The script state is restored after RewindTo re-enters the scene; see RewindToPassedWait.
    passed.script = SaveScriptState();
    m_passedWaits.push_back(std::move(passed));
}

void CQuarrowSequencePlayer::PlayerConfirmed()
{
    CBasicSequencePlayer::PlayerConfirmed();
    // DialogTextSequence reads this flag on its next step to leave the page.
    m_pageConfirmed = true;
}

void CQuarrowSequencePlayer::RequestPlayerConfirm()
{
    CBasicSequencePlayer::RequestPlayerConfirm();
    if (m_sequenceDialog != nullptr)
    {
        m_sequenceDialog->ShowContinue(true);
    }
}

void CQuarrowSequencePlayer::CreateDialogBox(const TiXmlElement* element)
{
    // A second box resource in a scene replaces the first, which would otherwise stay on the canvas.
    DeleteDialogBox();
    UILib::CWindow* canvas = GetCanvas();
    if (canvas == nullptr)
    {
        TraceOnce(element, "the dialog box has no canvas window to go into\n");
        return;
    }
    // The style comes from the "mode" attribute; the handle is kept as well because Box
    // re-resolves the window on every use.
    auto* box = new CDialogBox(DialogBoxStyle(GetAttribute(element, "mode")));
    canvas->AddChild(box->GetHandle());
    // The box stays hidden until PrepareDialogBox shows it for a page.
    box->SetVisible(false);
    m_dialogBox = box;
    m_dialogBoxWindow = box->GetHandle();
}

void CQuarrowSequencePlayer::DeleteDialogBox()
{
    if (CDialogBox* box = Box())
    {
        box->Destroy();
    }
    m_dialogBox = nullptr;
    m_dialogBoxWindow = 0;
    // The page element belongs to the box's page and is forgotten with the box.
    m_pageElement = nullptr;
}

void CQuarrowSequencePlayer::PrepareDialogBox(const TiXmlElement* element)
{
    CDialogBox* box = Box();
    if (box == nullptr)
    {
        return;
    }
    // CellsMarkedNext scans the commands that follow this element.
    m_pageElement = element;
    const std::string orientation = GetAttribute(element, "orientation");
    // A missing or unknown orientation gives 0, the default box.
    box->SetOrientation(
        orientation == "neutral" ? 1 : (orientation == "left" ? 2 : (orientation == "right" ? 3 : 0)));
    if (m_placeDialogBox)
    {
        // When a placement function is set, it positions the box before any text goes in.
        m_placeDialogBox(*box);
    }
    // Cleared before showing, so an earlier page's text does not appear for a frame.
    box->Clear();
    box->SetVisible(true);
}

void CQuarrowSequencePlayer::HideDialogBox()
{
    if (CDialogBox* box = Box())
    {
        box->SetVisible(false);
    }
}

void CQuarrowSequencePlayer::StopAllSounds()
{
    if (m_ambience != nullptr)
    {
        // The ambience stops first, then the base's sounds.
        m_ambience->Stop();
    }
    CBasicSequencePlayer::StopAllSounds();
}

void CQuarrowSequencePlayer::FadeOutAllSounds(float seconds)
{
    if (m_ambience != nullptr)
    {
        m_ambience->FadeOut(seconds);
    }
    CBasicSequencePlayer::FadeOutAllSounds(seconds);
}

void CQuarrowSequencePlayer::ShowNextPage()
{
    // Cuts the first page off m_pendingText; the rest stays pending.
    const std::string page = TakePage(m_pendingText);
    if (m_sequenceDialog != nullptr)
    {
        // A fast request left from the previous page must not speed up the new one.
        m_sequenceDialog->ClearFastRequest();
    }
    if (CDialogBox* box = Box())
    {
        // Clear restarts the typing clock and ends fast forward before the new page starts.
        box->Clear();
        box->SetText(page);
    }
}

std::string CQuarrowSequencePlayer::DialogText(const TiXmlElement* element)
{
    std::string text;
    // Only direct children are read: text nodes are appended in order, each <br> becomes a line
    // feed, and other elements are skipped with their content. For example "Hello<br/>world" gives
    // "Hello\nworld".
    for (const TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        if (const TiXmlText* words = node->ToText())
        {
            text += words->Value();
        }
        else if (const TiXmlElement* child = node->ToElement();
                 child != nullptr && std::string(child->Value()) == "br")
        {
            text += '\n';
        }
    }
    return text;
}

std::int32_t CQuarrowSequencePlayer::DialogBoxStyle(const std::string& mode)
{
    // An empty or unknown mode gives style 0, the map screen.
    return mode == "tutorial" ? 1 : (mode == "extro" ? 2 : 0);
}

std::string CQuarrowSequencePlayer::TakePage(std::string& text)
{
    // A text the box has not cut into pages ends its page at the third line feed.
    std::size_t lineFeed = std::string::npos;
    // Finds the third line feed; with fewer than three, lineFeed ends as npos.
    for (std::size_t line = 0, from = 0; line < LinesPerPage; ++line, from = lineFeed + 1)
    {
        lineFeed = text.find('\n', from);
        if (lineFeed == std::string::npos)
        {
            break;
        }
    }
    // The page ends at whichever comes first, the page break or the third line feed. "a\nb\nc\nd"
    // gives the page "a\nb\nc" and leaves "d"; "ab\fcd" gives "ab" and leaves "cd".
    const std::size_t end = std::min(text.find(CDialogBox::kPageBreak), lineFeed);
    std::string page;
    if (end != std::string::npos)
    {
        page = text.substr(0, end);
        // The separator itself is dropped along with the page.
        text.erase(0, end + 1);
    }
    else
    {
        // With no separator the whole text is the last page, and the text is left empty.
        page.swap(text);
    }
    return page;
}

// Commands

bool CQuarrowSequencePlayer::DialogTextSequence(const TiXmlElement* element, double)
{
    // Steps through its pages on repeated calls: the first call sets up and shows the first page,
    // later calls wait for the typing, then for the confirm, then show the next page. Every step
    // returns true except the one after the last page's confirm.
    if (!m_textSequenceRunning)
    {
        m_textSequenceRunning = true;
        PrepareDialogBox(element);
        CDialogBox* box = Box();
        const float delay = GetFloatAttribute(element, "characterdelay", -1.0f);
        // The default -1 stands for an absent attribute and keeps the box's current delay; a
        // script that writes -1 keeps it too.
        if (delay != -1.0f && box != nullptr)
        {
            box->SetCharacterDelay(delay);
        }
        m_pendingText = DialogText(element);
        if (box != nullptr)
        {
            // Without a box the text stays uncut, and TakePage falls back to three line feeds per
            // page.
            box->WrapPages(m_pendingText, LinesPerPage);
        }
        m_waitingForConfirm = false;
        m_pageConfirmed = false;
        ShowNextPage();
        return true;
    }
    if (!m_waitingForConfirm)
    {
        const CDialogBox* box = Box();
        // With no box there is nothing to type, so the page counts as typed.
        if (box == nullptr || box->IsFinished())
        {
            if (m_sequenceDialog != nullptr)
            {
                m_sequenceDialog->ShowContinue(true);
            }
            m_waitingForConfirm = true;
            // Without the cut-scene window's dialog no button can be offered: the page counts as read.
            m_pageConfirmed = m_sequenceDialog == nullptr;
        }
        return true;
    }
    if (!m_pageConfirmed)
    {
        return true;
    }
    if (m_sequenceDialog != nullptr)
    {
        m_sequenceDialog->ShowContinue(false);
    }
    m_waitingForConfirm = false;
    // More text left: the same command shows the next page and waits for its confirm afresh.
    if (!m_pendingText.empty())
    {
        m_pageConfirmed = false;
        ShowNextPage();
        return true;
    }
    m_textSequenceRunning = false;
    return false;
}

bool CQuarrowSequencePlayer::IsPageAskingForMove() const
{
    const TiXmlElement* element = GetCurrentElement();
    // Only the last page of a running dialog text can ask for a move.
    if (!m_textSequenceRunning || !m_pendingText.empty() || element == nullptr ||
        std::string(element->Value()) != "dialogtextsequence")
    {
        return false;
    }
    // The controls come back after the page, and the script then marks a block or waits for the board;
    // a last page that gives the controls back as the script ends asks for nothing.
    bool controlsBack = false;
    // For example, dialogtextsequence, enablegamecontrols, blockmarker asks for a move, while
    // dialogtextsequence, enablegamecontrols, endsequence does not. Other commands in between,
    // such as mapcellmarker, are passed over.
    for (const TiXmlElement* next = element->NextSiblingElement(); next != nullptr;
         next = next->NextSiblingElement())
    {
        const std::string name = next->Value();
        if (name == "enablegamecontrols")
        {
            controlsBack = true;
        }
        else if (controlsBack && (name == "blockmarker" || name.starts_with("waitfor")))
        {
            return true;
        }
        else if (name.starts_with("dialogtext") || name.starts_with("wait") || name.starts_with("switchto") ||
                 name == "disablegamecontrols" || name == "requestplayerconfirm" || name == "endsequence")
        {
            return false;
        }
    }
    return false;
}

bool CQuarrowSequencePlayer::ConfirmPageForMove()
{
    if (!IsPageAskingForMove())
    {
        return false;
    }
    // Both flags are set, so the next DialogTextSequence step treats the page as read.
    m_waitingForConfirm = true;
    m_pageConfirmed = true;
    // Runs the script now with no time passing, so it moves past the page before the move is
    // handled.
    Update(0.0);
    return true;
}

bool CQuarrowSequencePlayer::ClearDialogBox(const TiXmlElement*, double)
{
    if (CDialogBox* box = Box())
    {
        box->Clear();
    }
    // Returns false, like the other single-step commands.
    return false;
}

std::vector<BaseLib::CPoint> CQuarrowSequencePlayer::CellsMarkedNext() const
{
    std::vector<BaseLib::CPoint> cells;
    // With no page shown there is no element to start from, and the list stays empty.
    for (const TiXmlElement* next = m_pageElement != nullptr ? m_pageElement->NextSiblingElement() : nullptr;
         next != nullptr; next = next->NextSiblingElement())
    {
        const std::string name = next->Value();
        if (IsWait(next))
        {
            // Any wait ends the search: markers behind it belong to a later step.
            break;
        }
        if (name != "blockmarker" || !GetBoolAttribute(next, "show", true))
        {
            // Hidden markers are skipped; the first shown one ends the search.
            continue;
        }
        const BaseLib::CPoint cell(GetIntAttribute(next, "x", 0), GetIntAttribute(next, "y", 0));
        cells.push_back(cell);
        if (GetAttribute(next, "type", "direction") == "direction")
        {
            const BlockDirection toward = DirectionOfWord(GetAttribute(next, "direction", "north"));
            // A direction marker adds the neighbouring cell its arrow points to, after the
            // marker's own cell.
            cells.emplace_back(cell.x + static_cast<std::int32_t>(DirectionX(toward)),
                               cell.y + static_cast<std::int32_t>(DirectionY(toward)));
        }
        break;
    }
    return cells;
}

bool CQuarrowSequencePlayer::BlockMarker(const TiXmlElement* element, double)
{
    CQuarrowInputChannel* channel = Channel(element);
    if (channel == nullptr)
    {
        return false;
    }
    const bool direction = GetAttribute(element, "type", "direction") == "direction";
    if (!GetBoolAttribute(element, "show", true))
    {
        if (direction)
        {
            channel->PushHideDirectionArrow();
            // Hiding a direction arrow also forgets the followed block, so FollowMarkedBlock
            // stops.
            m_marked = {};
        }
        else
        {
            channel->PushHidePointer();
            m_pointer = {};
        }
        return false;
    }
    const auto x = static_cast<float>(GetIntAttribute(element, "x", 0));
    const auto y = static_cast<float>(GetIntAttribute(element, "y", 0));
    if (direction)
    {
        const BlockDirection toward = DirectionOfWord(GetAttribute(element, "direction", "north"));
        channel->PushShowDirectionArrow(toward, x, y);
        // Reset first, so no field of an earlier marker survives.
        m_marked = {};
        m_marked.direction = toward;
        m_marked.x = x;
        m_marked.y = y;
        m_marked.shown = true;
        // A missing, zero or negative count counts as one cell.
        m_marked.cells = static_cast<float>(std::max(1, GetIntAttribute(element, "cells", 1)));
        // With no puzzle or no movable block on the cell, no block is recorded, and the arrow
        // stays as pushed.
        if (const CBlock* block = m_puzzle != nullptr ? BlockToMoveOnCell(*m_puzzle, x, y) : nullptr)
        {
            m_marked.id = block->GetId();
            // The starting rectangle is what FollowMarkedBlock measures the block's progress
            // against.
            m_marked.from = block->GetRect();
        }
    }
    else
    {
        channel->PushShowPointer(x, y);
        m_pointer = {x, y, true};
    }
    return false;
}

bool CQuarrowSequencePlayer::BlockAt(const TiXmlElement* element)
{
    // The check for rest comes first and fails without a puzzle, so the grid is read only when a
    // puzzle exists.
    return IsBoardAtRest() && !m_puzzle->GetGrid().IsCellEmpty(GetIntAttribute(element, "x", 0),
                                                               GetIntAttribute(element, "y", 0));
}

bool CQuarrowSequencePlayer::NoBlockAt(const TiXmlElement* element)
{
    return IsBoardAtRest() && m_puzzle->GetGrid().IsCellEmpty(GetIntAttribute(element, "x", 0),
                                                              GetIntAttribute(element, "y", 0));
}

bool CQuarrowSequencePlayer::PuzzleSolved(const TiXmlElement*)
{
    return IsBoardAtRest() && m_puzzle->IsSolved();
}

bool CQuarrowSequencePlayer::MapCellMarker(const TiXmlElement* element, double)
{
    CQuarrowInputChannel* channel = Channel(element);
    if (channel == nullptr)
    {
        return false;
    }
    if (GetBoolAttribute(element, "show", true))
    {
        // Adds 0.5 to give the cell's centre, unlike the block markers, which pass the cell's own
        // coordinates.
        channel->PushShowMapHighlight(static_cast<float>(GetIntAttribute(element, "x", 0)) + 0.5f,
                                      static_cast<float>(GetIntAttribute(element, "y", 0)) + 0.5f);
    }
    else
    {
        channel->PushHideMapHighlight();
    }
    return false;
}

bool CQuarrowSequencePlayer::HideSequence(const TiXmlElement*, double)
{
    CallShowSequence(false);
    return false;
}

bool CQuarrowSequencePlayer::ShowSequence(const TiXmlElement*, double)
{
    CallShowSequence(true);
    return false;
}

bool CQuarrowSequencePlayer::EnableGameControls(const TiXmlElement* element, double)
{
    if (CQuarrowInputChannel* channel = Channel(element))
    {
        channel->SetUserControlEnabled(true);
    }
    // Giving the controls back also hides the sequence; disabling them below shows it.
    CallShowSequence(false);
    return false;
}

bool CQuarrowSequencePlayer::DisableGameControls(const TiXmlElement* element, double)
{
    if (CQuarrowInputChannel* channel = Channel(element))
    {
        // A block still held would stay held while the player cannot let go of it: released first,
        // while the channel still takes the command.
        if (m_puzzle != nullptr && m_puzzle->GetSelectedBlockId() != -1)
        {
            channel->PushReleaseBlock(m_puzzle->GetSelectedBlockId());
        }
        channel->SetUserControlEnabled(false);
    }
    CallShowSequence(true);
    return false;
}

bool CQuarrowSequencePlayer::RumbleEffect(const TiXmlElement*, double)
{
    // Does nothing and finishes at once.
    return false;
}

// Helpers

CDialogBox* CQuarrowSequencePlayer::Box()
{
    UILib::CWindowManager* manager = UILib::CWindowManager::GetInstance();
    // The handle is resolved on every call; dynamic_cast rejects a handle that now names a window
    // of another kind.
    UILib::CWindow* window =
        m_dialogBoxWindow != 0 && manager != nullptr ? manager->Resolve(m_dialogBoxWindow) : nullptr;
    m_dialogBox = dynamic_cast<CDialogBox*>(window);
    if (m_dialogBox == nullptr)
    {
        // A failed lookup clears the handle, so later calls skip the window manager.
        m_dialogBoxWindow = 0;
    }
    return m_dialogBox;
}

CQuarrowInputChannel* CQuarrowSequencePlayer::Channel(const TiXmlElement* element)
{
    if (m_inputChannel == nullptr)
    {
        // The command still gets null back and does nothing.
        TraceOnce(element, "there is no game input channel for the command\n");
    }
    return m_inputChannel;
}

void CQuarrowSequencePlayer::CallShowSequence(bool shown)
{
    // The state is recorded even without a callback, so OnWaitPassed can snapshot it and a rewind
    // can restore it.
    m_sequenceShownState = shown;
    if (m_showSequence != nullptr)
    {
        m_showSequence(m_callbackObject, shown);
    }
}

bool CQuarrowSequencePlayer::IsBoardAtRest() const
{
    // At rest means a puzzle exists, nothing moves and no block is held; every board condition and
    // the undo tracking require this.
    return m_puzzle != nullptr && !m_puzzle->IsMoving() && m_puzzle->GetSelectedBlockId() == -1;
}

bool CQuarrowSequencePlayer::IsBoardCondition(const TiXmlElement* condition)
{
    const std::string name = condition->Value();
    return name == "blockat" || name == "noblockat" || name == "puzzlesolved";
}

void CQuarrowSequencePlayer::FollowMarkedBlock()
{
    // A solved board has no arrow (the world takes it off); a held or moving block has made no move yet.
    if (m_marked.id == -1 || m_inputChannel == nullptr || !IsBoardAtRest() || m_puzzle->IsSolved())
    {
        return;
    }
    const CBlock* block = m_puzzle->FindBlockById(m_marked.id);
    if (block == nullptr)
    {
        // The block is gone, so the marker is forgotten and no longer followed.
        m_marked = {};
        return;
    }
    // At rest every block stands on whole cells.
    const BaseLib::CRectF& r = block->GetRect();
    // Projects the block's displacement on the marked direction and compares it with the cell
    // count less half a cell: with cells 2, a move of two cells gives 2 ≥ 1.5 (done), while one
    // cell gives 1 < 1.5 (not done).
    const bool made = (r.left - m_marked.from.left) * DirectionX(m_marked.direction) +
                          (r.top - m_marked.from.top) * DirectionY(m_marked.direction) >=
                      m_marked.cells - 0.5f;
    if (made && m_marked.shown)
    {
        m_inputChannel->PushHideDirectionArrow();
        m_marked.shown = false;
    }
    else if (!made && !m_marked.shown)
    {
        m_inputChannel->PushShowDirectionArrow(m_marked.direction, m_marked.x, m_marked.y);
        m_marked.shown = true;
    }
}

void CQuarrowSequencePlayer::FollowUndo()
{
    // Undo, redo and restart act on a board at rest; a move under way has not counted yet.
    if (m_passedWaits.empty() || IsFinished() || !IsBoardAtRest())
    {
        return;
    }
    const std::int32_t moves = m_puzzle->GetMoveCount();
    // Scans oldest first and rewinds to the first match. With waits kept at moves 3 and 5, undoing
    // to 4 passes over the first and rewinds to the second, which keeps the first.
    for (std::size_t index = 0; index < m_passedWaits.size(); ++index)
    {
        const PassedWait& passed = m_passedWaits[index];
        // Below the count, the move that passed the wait is taken back; at it, the same blocks may have
        // moved on (still one move) and undone what the wait asked for.
        if (moves < passed.moves || (moves == passed.moves && !WaitMetBy(passed.wait, &IsBoardCondition)))
        {
            RewindToPassedWait(index);
            return;
        }
    }
}

void CQuarrowSequencePlayer::RewindToPassedWait(std::size_t index)
{
    // A copy, because the resize below removes this entry.
    const PassedWait passed = m_passedWaits[index];
    // This wait and every later one are dropped; passing the wait again records it anew.
    m_passedWaits.resize(index);
    // The later step's page goes: its text, its continue button and its box.
    ResetTextSequence();
    RewindTo(passed.scene, passed.wait);
    // After the scene's entry, which starts the timer and the handshake afresh.
    RestoreScriptState(passed.script);
    if (m_sequenceDialog != nullptr)
    {
        // The button follows whether the restored script state asks for a confirm.
        m_sequenceDialog->ShowContinue(IsConfirmRequested());
    }
    if (m_inputChannel != nullptr)
    {
        // The current markers go before the snapshot's markers come back.
        if (m_marked.shown)
        {
            m_inputChannel->PushHideDirectionArrow();
        }
        if (m_pointer.shown)
        {
            m_inputChannel->PushHidePointer();
        }
        // The controls return to how they stood when the wait passed.
        m_inputChannel->SetUserControlEnabled(passed.controls);
    }
    m_marked = passed.marked;
    m_pointer = passed.pointer;
    if (m_marked.id != -1)
    {
        // The arrow of a followed block comes back only while its block has not made the move.
        m_marked.shown = false;
        // A followed block's arrow is left to FollowMarkedBlock, which shows it only if the block
        // is short of the move.
        FollowMarkedBlock();
    }
    else if (m_marked.shown && m_inputChannel != nullptr)
    {
        m_inputChannel->PushShowDirectionArrow(m_marked.direction, m_marked.x, m_marked.y);
    }
    if (m_pointer.shown && m_inputChannel != nullptr)
    {
        m_inputChannel->PushShowPointer(m_pointer.x, m_pointer.y);
    }
    CDialogBox* box = Box();
    // A delay was saved only if a box existed when the wait passed.
    if (box != nullptr && passed.characterDelay)
    {
        box->SetCharacterDelay(*passed.characterDelay);
    }
    m_pageElement = passed.pageElement;
    if (box != nullptr && passed.pageShown)
    {
        box->SetOrientation(passed.orientation);
        if (m_placeDialogBox)
        {
            m_placeDialogBox(*box);
        }
        // Cleared first, so the saved page types again from its start.
        box->Clear();
        box->SetText(passed.page);
        box->SetVisible(true);
    }
    else
    {
        HideDialogBox();
    }
    // The shown state is put back through the callback as it stood at the wait.
    CallShowSequence(passed.sequenceShown);
}

void CQuarrowSequencePlayer::ResetTextSequence()
{
    if (m_waitingForConfirm && m_sequenceDialog != nullptr)
    {
        // The button is taken down only when a page was showing it; other uses of the button keep
        // it as it is.
        m_sequenceDialog->ShowContinue(false);
    }
    m_textSequenceRunning = false;
    m_pendingText.clear();
    m_waitingForConfirm = false;
    m_pageConfirmed = false;
}
