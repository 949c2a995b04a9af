#pragma once

// Bare SDL2 + OpenGL 3.3 twins of the device's frames, for benchmarks and their parity tests only: each
// draws the same work as a frame of the project straight into a window of its own, with a context of its
// own, and swaps. No game code links this library. What a twin must do as the game does, and what the
// tests that hold them together check: bench/twin/README.md.
//   BareWindow     the window and its context
//   TileFrame      the framework's frame: a clear and the window layer's tiles (LayerTiles)
//   SceneFrame     the engine's model frame
//   LitSceneFrame  the game's lit frame: ambient pass, shadow maps, light pass, particles, window layer
#include "platform/baregl/BareWindow.h"
#include "platform/baregl/LayerTiles.h"
#include "platform/baregl/LitSceneFrame.h"
#include "platform/baregl/PictureTarget.h"
#include "platform/baregl/SceneFrame.h"
