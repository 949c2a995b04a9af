/*
 * Registers the developer tools with the game. The world gets factories for the batch processor
 * and the stress tester, each of which builds a new object on the given world. The user interface
 * gets screen creators under the names "devmenu", "editor2d", "editor3d" and "mapeditor".
 */
#include "tools/DeveloperTools.h"

#include "game/application/QuarrowUI.h"
#include "game/world/QuarrowWorld.h"
#include "tools/DevMenuScreen.h"
#include "tools/StressTester.h"
#include "tools/batch/BatchProcessor.h"
#include "tools/editor/PuzzleEditorScreen.h"
#include "tools/mapeditor/MapEditorScreen.h"

namespace
{

BatchProcessorInterface* CreateBatchProcessor(CQuarrowWorld* world)
{
    return new CBatchProcessor(world);
}

StressTesterInterface* CreateStressTester(CQuarrowWorld* world)
{
    return new CStressTester(world);
}

GameLib::CUIScreen* CreateDevMenuScreen(GameUserInterface* userInterface, CQuarrowWorld* world)
{
    return new CDevMenuScreen(userInterface, world);
}

} // namespace

void RegisterDeveloperTools()
{
    CQuarrowWorld::SetToolCreators(&CreateBatchProcessor, &CreateStressTester);
    CQuarrowUI::SetScreenCreator("devmenu", &CreateDevMenuScreen);
    CQuarrowUI::SetScreenCreator("editor2d", &CreatePuzzleEditorScreen2D);
    CQuarrowUI::SetScreenCreator("editor3d", &CreatePuzzleEditorScreen3D);
    CQuarrowUI::SetScreenCreator("mapeditor", &CreateMapEditorScreen);
}
