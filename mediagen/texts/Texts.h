#pragma once

#include <string>

// The writers of what a player reads: the menus' layouts and the cut-scene dialog box's fonts and
// pictures (the language copies are the translate command's, Translations.h). Each answers false when one
// of its files could not be written, after the rest.
namespace MediaGen
{

// The layouts of the book menus (interface/): the book with its page frames and page turns, the pages
// of the main menu, game menu, free play, level selection, result, options and language, and the
// profile page.
bool WriteMenuLayouts(const std::string& media);

// The cut-scene dialog box's media: its two fonts' strips (interface/fonts/adventure17.png, dark letters,
// and adventure17_white.png, white ones), the six speech-box pictures (interface/*_seq_textbox*.png) and
// the typing tick (sounds/tick.wav).
bool WriteDialogMedia(const std::string& media);

} // namespace MediaGen
