#pragma once

// What the benchmarks of a game frame beside its bare OpenGL twin share: the alternating blocks and their
// figures (TwinBlocks.h), the twin of a lit scene (twin/LitSceneTwin.h) and of the window layer drawn over
// it (twin/WindowLayerTwin.h).
#include "bench/TwinBlocks.h"
#include "bench/twin/LitSceneTwin.h"
#include "bench/twin/WindowLayerTwin.h"
