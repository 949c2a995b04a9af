#pragma once

#include "game/menus/GiantBookUIScreen.h"

// The invisible start-up step "loadsavedgames": once per visit it reads the player's saved games, makes
// sure one profile exists, writes the list back and goes on to the logo. A missing file leaves one fresh
// profile named after the computer. A damaged file keeps the profiles whose checks hold (the file is
// kept aside and they are written in its place by the list's Load); a file that cannot be read is left
// alone and not written; a list that cannot be written is found out at once. In those cases the step
// goes on to "savedgamesdamaged", which tells the player, instead.
class CLoadSavedGamesScreen : public CGiantBookUIScreen
{
public:
    CLoadSavedGamesScreen(GameUserInterface* userInterface, GameWorld* world);

    // The first update of a visit loads and switches to "logo"; later ones do nothing.
    void Update() override;
    // The book's activation; the next update loads again.
    void OnActivate() override;

    bool IsLoaded() const { return m_loaded; }

protected:
    ~CLoadSavedGamesScreen() override = default;

private:
    bool m_loaded = false;
};
