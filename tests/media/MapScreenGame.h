#pragma once

#include "game/application/QuarrowUI.h"
#include "game/screen/QuarrowUIScreen.h"
#include "game/world/QuarrowWorld.h"
#include "tests/game/harness/GameHarness.h"

#include <memory>

namespace MediaTesting
{

// A screen the pages lead to: it does nothing.
class StandInScreen : public CQuarrowUIScreen
{
public:
    StandInScreen(CQuarrowUI* ui, CQuarrowWorld* world) : CQuarrowUIScreen(ui, world) {}
    void Update() override {}
    void OnActivate() override {}
    void OnDeactivate() override {}
};

// The game started with the settings for a check of the map screen: the game menu and both puzzle
// screens stand in, and the profile "Ann" is the current one. Null when the game does not start.
inline std::unique_ptr<GameTesting::GameHarness> StartForTheMap(const GameTesting::GameSettings& settings)
{
    auto game = std::make_unique<GameTesting::GameHarness>(settings);
    if (!game->Start())
    {
        return nullptr;
    }
    for (const char* name : {"gamemenu", "ingame2d", "ingame3d"})
    {
        game->AddScreen(name, new StandInScreen(&game->UI(), &game->World()));
    }
    game->AddProfile("Ann");
    return game;
}

} // namespace MediaTesting
