#pragma once

#include <string>

// The writers of the game's pictures that belong to no map or story step: the game command runs them.
// Each writes every file of its group into the media folder (whose sub-folders exist) and answers false
// when one of them could not be written; it goes on with the rest of its files first.
namespace MediaGen
{

// The grid cell and every block image of the 2D puzzle view as PNG files (Block2DImages.h).
bool WriteBlock2DImages(const std::string& media);

// The faces of the puzzle screens' buttons (interface/hud/): the HUD's undo, redo and menu icons and the
// plain faces of the menu and dialog buttons, each normal, pressed ("_down") and under the mouse ("_over").
bool WriteHudImages(const std::string& media);

// The map screen's pictures (interface/mapscreen/): the HUD's keys, gold, coin and pylon, the frames of the
// map-selection dialog and the cut-scene window, and the four regions' button faces with the locked one.
bool WriteMapScreenImages(const std::string& media);

// The treasury's pictures (interface/treasury/): the page's background, the placeholder of a row not yet
// open, and the eleven hoard pictures treasure0.png (an empty chest) to treasure10.png.
bool WriteTreasuryImages(const std::string& media);

// The pictures of the book menus and the profile page (interface/menu_*.png): the open book, button
// faces in their states, the profile page's icons, gold pieces, check marks and the rename cursor.
bool WriteMenuImages(const std::string& media);

// The five logos shown before the main menu (interface/logo_*.png, 1024 x 768).
bool WriteLogoImages(const std::string& media);

// The map editor's pictures (interface/): the selection marker and the level list's three icons for a
// level no cell, one cell or several cells start.
bool WriteMapEditorImages(const std::string& media);

// The pictures of the story's cut-scenes (interface/sequences/<region>/<scene>.png).
bool WriteStoryImages(const std::string& media);

} // namespace MediaGen
