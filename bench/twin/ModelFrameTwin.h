#pragma once

// The bare OpenGL twin of the engine's model frame (bench/BenchModels.h): the same meshes as plain arrays,
// split into the engine's draws, with the frame's camera, light, texture and skinning chains, the chains'
// joints turning as the frame's loaded animation turns them.
#include "bench/BenchModels.h"
#include "platform/baregl/SceneFrame.h"

namespace BenchModels
{

// The twin's scene: the engine's meshes as plain arrays, split into the engine's draws (each static
// frame by material, the skinned strip into the two halves whose bones fit one palette each).
Platform::BareGl::BareScene TwinScene(const ModelFrame& frame);

} // namespace BenchModels
