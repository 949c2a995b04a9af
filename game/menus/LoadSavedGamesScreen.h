#pragma once

#include "game/menus/GiantBookUIScreen.h"

// The invisible start-up step "loadsavedgames": once per visit it reads the player's saved games, makes
// sure one profile exists and goes on to the logo. A missing file leaves one fresh profile named after
// the computer. A damaged file keeps the profiles read whole before the damage (the file is kept aside
// by the list's Load), and the step goes on to "savedgamesdamaged", which tells the player, instead.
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
