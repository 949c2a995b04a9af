#pragma once

#include <string>

// The writers of the game's sounds that belong to no map step, synthesised by SoundSynthesis.h and written
// by WaveFileWriter.h. Each answers false when one of its files could not be written, after the rest.
namespace MediaGen
{

// The sounds of the menus, the blocks, the intro camera, the screenshot key and the title tune.
bool WriteGameSounds(const std::string& media);

// The sounds of the story's cut-scenes (sounds/story/).
bool WriteStorySounds(const std::string& media);

} // namespace MediaGen
