#pragma once

// What the benchmarks of a game frame beside its bare OpenGL twin share: the alternating blocks and their
// figures (TwinBlocks.h), the twin of a lit scene (LitSceneTwin.h) and of the window layer drawn over it
// (WindowLayerTwin.h).
#include "bench/LitSceneTwin.h"
#include "bench/TwinBlocks.h"
#include "bench/WindowLayerTwin.h"
