#pragma once

// The window layer as its bare OpenGL twin draws it: the canvases a layer composites, read once from the
// framework's canvases (the quads their draws take from the vertex buffers, their pixels from the staging
// textures the tiles are copied from), and the tile uploads the canvases have made.
#include "platform/baregl/LayerTiles.h"

#include <cstdint>
#include <functional>

namespace BenchTwin
{

// Tiles copied into video memory by every canvas of the window layers since they were made.
std::uint64_t TileUploads();

// What layer `index` composites as it stands, with the uploads a frame given: each shown canvas of a
// shown window in the painting order that draws something (the quads its draws take: what shows at full
// brightness, else every tile; at brightness 0 the clear of its area), placed, levelled, sampled,
// clipped and blended (its opaque rectangles where it lands pixel for pixel at full levels without) as
// the canvas draws itself through its vertex program (the canvases the window factory makes; the
// fixed-function path of a canvas without one is not modelled).
Platform::BareGl::WindowLayer TwinLayer(std::int32_t index, double uploadsPerFrame);

// Layer 0 (the one the game composites over its scene) read after runFrame ran `frames` of the game's
// frames, with the tile uploads a frame those frames made on average.
Platform::BareGl::WindowLayer MeasuredLayer(int frames, const std::function<void()>& runFrame);

} // namespace BenchTwin
