#pragma once

#include "game/menus/BookMenuScreen.h"

#include <cstddef>
#include <string>

// The page the start shows when the saved games were damaged, could not be read or cannot be written
// ("savedgamesdamaged", page 2 of the book), in the player's language (its layout goes through the file
// translator). Damaged: how many profiles were kept (each proved by its own check, or, for a file
// without one, by the profile or the end that follows it), how many could not be found or read (where
// the file says how many it held), and where the damaged file now lies. Unreadable or unwritable: that, and
// where the file is. When the saved games were read from one place and are now written to another (the
// working folder cannot take them), the page names the place they go to; only when no place can take them
// does it say that progress will not be kept until that is fixed. One button, "okbutton", confirms and goes
// on to the logo, as Escape does; the damage is then forgotten and the save failure counts as told, so the
// page shows once. Without any report the page says that no profile was kept and no file moved.
class CSavedGamesDamagedScreen : public CBookMenuScreen
{
public:
    static constexpr const char* LayoutFile = "interface>savedgamesdamagedscreen.xml";

    CSavedGamesDamagedScreen(GameUserInterface* userInterface, GameWorld* world);

    // The book's activation, the windows built and filled from the saved games' damage report, "Start".
    void OnActivate() override;

    // A path as lines of at most width characters, broken after its "/" where it must be (a part longer
    // than a line is broken inside it), so that a label shows it whole.
    static std::string BreakPath(const std::string& path, std::size_t width);

protected:
    ~CSavedGamesDamagedScreen() override = default;

    // "okbutton", "damagedtext", "uncheckedtext", "keptcaption", "keptlabel", "lostcaption", "lostlabel",
    // "movedlabel", "notmovedlabel", "notkeptlabel", "unreadabletext", "unwritabletext", "wherelabel",
    // "pathlabel", "writtenlabel", "writtenpathlabel".
    void BindControls(UILib::CWindow& panel) override;
    // As "okbutton".
    void OnQuitAction() override;

private:
    void ShowReport();
    void OnConfirm(UILib::CBasicButton* button);

    UILib::Handle m_damagedText = 0;
    UILib::Handle m_uncheckedText = 0;
    UILib::Handle m_keptCaption = 0;
    UILib::Handle m_keptLabel = 0;
    UILib::Handle m_lostCaption = 0;
    UILib::Handle m_lostLabel = 0;
    UILib::Handle m_lostUnknownText = 0;
    UILib::Handle m_notKeptLabel = 0;
    UILib::Handle m_unreadableText = 0;
    UILib::Handle m_unwritableText = 0;
    UILib::Handle m_whereLabel = 0;
    UILib::Handle m_movedLabel = 0;
    UILib::Handle m_notMovedLabel = 0;
    UILib::Handle m_pathLabel = 0;
    UILib::Handle m_writtenLabel = 0;
    UILib::Handle m_writtenPathLabel = 0;
};
