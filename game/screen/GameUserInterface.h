#pragma once

#include "foundation/Vector.h"
#include "framework/UserInterface.h"

#include <string>

class C3DCursor;
class CFileTranslator;
class CGameCameraNode;
class SaveGameManager;
class ScreenFader;

// The game user interface as its screens see it: the framework's user interface (the frame's time step,
// the input manager, the mouse cursor, the application) with the objects the game's screens share. The
// user-interface controller derives from it and hands it to every screen it registers, so a screen
// reaches neither the controller's registry nor the other screens.
class GameUserInterface : public GameLib::CUserInterface
{
public:
    using CUserInterface::CUserInterface;

    // Each null before the controller's initialisation and after its shut-down: the screens are made
    // before these exist and reach them only when they run.
    virtual ScreenFader* GetFader() const = 0;
    virtual SaveGameManager* GetSaveGameManager() const = 0;
    virtual CFileTranslator* GetFileTranslator() const = 0;
    // The 3D view's camera, hung below the scene's root (the scene owns it).
    virtual CGameCameraNode* GetCamera() const = 0;
    // Handles the 3D view's mouse events once per frame, after the input update.
    virtual C3DCursor* Get3DCursor() const = 0;
    // The screen a puzzle opens in: "ingame3d" when "startup/renderer" is exactly "3d", else "ingame2d".
    virtual std::string GetPuzzleScreenName() const = 0;
    // (2x / w − 1, 1 − 2y / h) over layer 0's root window; (0, 0) without one.
    virtual BaseLib::CVector2 PixelToViewport(float x, float y) const = 0;
};
