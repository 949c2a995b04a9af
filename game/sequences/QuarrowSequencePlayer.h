#pragma once

#include "foundation/Point.h"
#include "foundation/Rect.h"
#include "game/sequences/BasicSequencePlayer.h"
#include "puzzle/BlockDirection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CAtmoPlayer;
class CPuzzle;
class CQuarrowInputChannel;
class CSequenceDialog;
class SaveGameManager;

// The player the map screen and the puzzle screens create: the basic player's stage plus the game's
// commands. Dialog text comes in pages of at most three lines, cut at sentence ends where a sentence fits
// (CDialogBox::WrapPages), each waiting for the continue button of the host's cut-scene window; markers
// on the board and on the map go to the game input channel as game commands; conditions read the running
// puzzle; the script switches the player's game controls off and on and asks the host to show or hide
// the cut-scene. The skip button fades the brightness panel to
// black and ends the sequence. Scripts are loaded in the chosen language through the file translator.
//
// A direction arrow stands for a move of the block on its cell: once that block rests the marker's
// "cells" (1 unless given) or more from where it stood, the way the arrow points, the arrow goes; undo or
// a restart that puts the block back brings it back, as long as the script shows it.
//
// The board conditions ("blockat", "noblockat", "puzzlesolved") hold only on a board at rest: no block
// held, none moving. A wait on the board (or a conditional switch) is thus met once the move is made and
// let go, never in the middle of a drag, and no step takes a block out of the player's hand.
//
// The lesson follows undo, redo and restart across its steps (a step is what lies between two waits).
// A wait that the board met is kept: a "waitforall" with a board condition, or a "waitforany" that a
// board condition met while none of its other conditions held (one met by a timer, a variable, a page or
// a confirmation is the script's own going on, which undo does not take back). It is kept with the move
// count it passed at and with what the steps after it may change: the markers, the page (its text,
// orientation, character delay and the text element it belongs to), the controls, the cut-scene shown,
// the variables the script set, the timer and the confirmation. Once the board rests, the script goes
// back to the oldest kept wait whose move the board no longer has: the count is below the wait's (undo,
// restart), or at it with the wait's board conditions no longer meeting it (a "waitforall" with one
// failing, a "waitforany" with none holding; the same blocks moved on, still one move). Only the board
// conditions are read there: the others change with time and with the script itself. That wait and the
// later ones are dropped, what was kept comes back as it stood and the wait runs again, so that redo or
// the same move takes the script forward again.
//
// No script goes round through this: a wait is kept only when its board conditions meet it on a board at
// rest, and they read nothing but the board. So on an unchanged board every wait kept after a rewind still
// stands at its own count, and the earlier ones did not call for the rewind: each rewind takes a change of
// the board (a move, undo, redo, restart), never a frame, a timer or a command of the script.
//
// Every host object is optional: without a puzzle (on the map) the board conditions do not hold, without
// an input channel the markers are dropped (one trace), without a sequence dialog a typed page counts as
// confirmed, without a dialog box a page counts as typed. Main thread only.
class CQuarrowSequencePlayer : public CBasicSequencePlayer
{
public:
    // The host's show-sequence callback: true shows the cut-scene, false hides it.
    using ShowSequenceFunction = void (*)(void* object, bool shown);
    // The host's second callback (whether the cut-scene shows); kept, no command asks it.
    using SequenceShownFunction = bool (*)(void* object);

    // The box window is destroyed when it still exists.
    ~CQuarrowSequencePlayer() override;

    // The dialog is told that continuing is not offered. Not owned; null for none.
    void SetSequenceDialog(CSequenceDialog* dialog);
    // Null on the map. Another puzzle than before drops the waits kept for undo.
    void SetPuzzle(CPuzzle* puzzle);
    void SetInputChannel(CQuarrowInputChannel* channel) { m_inputChannel = channel; }
    // The host's ambient sound, stopped and faded with the script's sounds; null for none.
    void SetAmbience(CAtmoPlayer* ambience) { m_ambience = ambience; }
    void SetCallbacks(void* object, ShowSequenceFunction showSequence, SequenceShownFunction sequenceShown);
    // The puzzle screens' saved games; kept for the host, no command reads them.
    void SetSaveGames(SaveGameManager* saveGames) { m_saveGames = saveGames; }
    // Called with the box each time a text sequence shows it, before its text is broken into lines and
    // pages: the host sizes and places it (the puzzle screens keep it in the window and clear of what it
    // must not hide). Empty: the box keeps the place its style gives it.
    using DialogBoxPlacer = std::function<void(CDialogBox& box)>;
    void SetDialogBoxPlacer(DialogBoxPlacer placer) { m_placeDialogBox = std::move(placer); }

    // The basic commands, then the game's.
    void RegisterCommands() override;
    // The name through the path aliases of the user interface's application, then its language copy
    // when one exists, then the file is read.
    bool Load(const std::string& name) override;
    // The basic update, the marked block followed, the box's typing, the dialog's buttons, a requested
    // skip, faster typing.
    void Update(double dt) override;
    void OnSequenceStart() override;
    void OnSequenceEnd() override;
    // A wait the board met is kept for undo (above).
    void OnWaitPassed(const TiXmlElement* wait) override;

    void PlayerConfirmed() override;
    void RequestPlayerConfirm() override;
    // "mode": "tutorial" style 1, "extro" 2, else 0; the box made before is destroyed first.
    void CreateDialogBox(const TiXmlElement* element) override;
    void DeleteDialogBox() override;
    // "orientation": "neutral" 1, "left" 2, "right" 3, else 0; the element becomes the page's (the
    // placer's CellsMarkedNext reads after it); the box placed, cleared and shown.
    void PrepareDialogBox(const TiXmlElement* element) override;
    void HideDialogBox() override;
    void StopAllSounds() override;
    // The ambience fades over the same time as every other sound.
    void FadeOutAllSounds(float seconds) override;

    // The next page (up to the third line feed) of the pending text into the box.
    void ShowNextPage();

    // The text a "dialogtextsequence" element shows: its text nodes in order, a "br" element a line feed,
    // other nodes nothing.
    static std::string DialogText(const TiXmlElement* element);
    // Takes the first page off a wrapped text and answers it: the text up to its first page break
    // (CDialogBox::WrapPages) or its third line feed, whichever comes first (the break is dropped), or the
    // whole text when it holds neither.
    static std::string TakePage(std::string& text);
    // The dialog box style a "dialogbox" resource's "mode" names: "tutorial" 1, "extro" 2, anything else 0.
    static std::int32_t DialogBoxStyle(const std::string& mode);

    CSequenceDialog* GetSequenceDialog() const { return m_sequenceDialog; }
    CPuzzle* GetPuzzle() const { return m_puzzle; }
    SaveGameManager* GetSaveGames() const { return m_saveGames; }
    bool IsSkipRequested() const { return m_skipRequested; }
    bool IsTextSequenceRunning() const { return m_textSequenceRunning; }
    const std::string& GetPendingText() const { return m_pendingText; }
    bool IsWaitingForConfirm() const { return m_waitingForConfirm; }

    // Whether the page in the box asks the player to move: it is the last page of a running text, and
    // right after it (before another page, a wait or a switch) the script gives the controls back and then
    // marks a block or waits for the board.
    bool IsPageAskingForMove() const;
    // The cells the page in the box talks about: those of the block marker of the page's step, the first
    // the script shows after the page's text element and before the step's wait (the pages that lead up
    // to a marked move speak of its block too), a direction marker's cell with the one beyond it in its
    // direction; so they stay the page's own while its step waits and when undo brings the page back.
    // Empty when the step marks nothing or no page was shown.
    std::vector<BaseLib::CPoint> CellsMarkedNext() const;
    // A press on the board while such a page shows: the page counts as read (typed or not) and the script
    // runs on at once, so that the controls are back before the press goes on to the board. False, with
    // nothing done, when the page does not ask for a move.
    bool ConfirmPageForMove();
    // The waits on the board the script has passed and would go back to, oldest first.
    std::size_t GetPassedWaitCount() const { return m_passedWaits.size(); }

private:
    bool DialogTextSequence(const TiXmlElement* element, double dt);
    bool ClearDialogBox(const TiXmlElement* element, double dt);
    bool BlockMarker(const TiXmlElement* element, double dt);
    bool BlockAt(const TiXmlElement* element);
    bool NoBlockAt(const TiXmlElement* element);
    bool PuzzleSolved(const TiXmlElement* element);
    bool MapCellMarker(const TiXmlElement* element, double dt);
    bool HideSequence(const TiXmlElement* element, double dt);
    bool ShowSequence(const TiXmlElement* element, double dt);
    bool EnableGameControls(const TiXmlElement* element, double dt);
    bool DisableGameControls(const TiXmlElement* element, double dt);
    bool RumbleEffect(const TiXmlElement* element, double dt);

    // The box, or null when there is none or its window went with its parent (the base's pointer follows).
    CDialogBox* Box();
    // The channel, or null with one trace naming the element.
    CQuarrowInputChannel* Channel(const TiXmlElement* element);
    void CallShowSequence(bool shown);
    // Not running, not waiting, nothing pending, not confirmed.
    void ResetTextSequence();
    // A puzzle with no block held and none moving.
    bool IsBoardAtRest() const;
    static bool IsBoardCondition(const TiXmlElement* condition);
    // The block on the direction arrow's cell, once the board is at rest: the arrow hidden when the block
    // has made the move it points to, shown again when the block is back.
    void FollowMarkedBlock();
    // Once the board rests: the script set back to the oldest passed wait that the board has gone back on.
    void FollowUndo();
    // The script back at the passed wait with this index (that one and the later ones are forgotten).
    void RewindToPassedWait(std::size_t index);

    // The block a shown direction arrow stands on (id -1: none followed), where it stood, the way the
    // arrow points and how far, and the arrow's command.
    struct MarkedBlock
    {
        std::int32_t id = -1;
        BaseLib::CRectF from;
        // The way the arrow points (the arrow's code for the input channel).
        BlockDirection direction = DirectionNorth;
        float cells = 1.0f;
        float x = 0.0f;
        float y = 0.0f;
        bool shown = false;
    };

    // The pointer marker as the script shows it.
    struct Pointer
    {
        float x = 0.0f;
        float y = 0.0f;
        bool shown = false;
    };

    // A wait the board met, and what the player saw and the script had set while it waited.
    struct PassedWait
    {
        const TiXmlElement* scene = nullptr;
        const TiXmlElement* wait = nullptr;
        // The move count as the wait passed (on a board at rest: the move is counted).
        std::int32_t moves = 0;
        MarkedBlock marked;
        Pointer pointer;
        bool controls = true;
        bool sequenceShown = false;
        // The box shown, its orientation, its page (typed and still to type) and the page's element.
        bool pageShown = false;
        std::int32_t orientation = 0;
        std::string page;
        const TiXmlElement* pageElement = nullptr;
        // The box's delay per character, when there was a box (a box made anew has none of its own).
        std::optional<float> characterDelay;
        ScriptState script;
    };

    CSequenceDialog* m_sequenceDialog = nullptr;
    CPuzzle* m_puzzle = nullptr;
    CQuarrowInputChannel* m_inputChannel = nullptr;
    CAtmoPlayer* m_ambience = nullptr;
    bool m_skipRequested = false;
    bool m_textSequenceRunning = false;
    std::string m_pendingText;
    bool m_waitingForConfirm = false;
    bool m_pageConfirmed = false;
    void* m_callbackObject = nullptr;
    ShowSequenceFunction m_showSequence = nullptr;
    SequenceShownFunction m_sequenceShown = nullptr;
    SaveGameManager* m_saveGames = nullptr;
    DialogBoxPlacer m_placeDialogBox;
    UILib::Handle m_dialogBoxWindow = 0;
    MarkedBlock m_marked;
    Pointer m_pointer;
    // The text element of the page in the box (null before the first page of a scene).
    const TiXmlElement* m_pageElement = nullptr;
    // What the host was last told: the cut-scene shown or hidden.
    bool m_sequenceShownState = false;
    std::vector<PassedWait> m_passedWaits;
};
