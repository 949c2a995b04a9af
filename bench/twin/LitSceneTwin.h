#pragma once

// The bare OpenGL twin of a lit scene as the game's renderer draws it: its model meshes read back once
// from the scene's buffers with the same world matrices, materials, lights, camera and samples.
#include "platform/baregl/LitSceneFrame.h"

class CQuarrowRenderer;

namespace GameLib
{
class CSceneManager;
}

namespace Qen
{
class CCamera;
}

namespace Platform::Gfx
{
class Device;
}

namespace BenchTwin
{

// The scene's model meshes as the twin takes them, in the renderer's order: each container's vertices
// and indices, one draw per attribute range at the container's combined matrix × the node's world
// matrix, with the range's material's diffuse and emissive colours and diffuse map (its levels read back
// from the device), the lights of the first batch and, with a device, the samples of its back buffer;
// each particle source in its place among them, with the quads it last wrote into its buffer (read back
// from the buffer's copy in memory), its world matrix and its texture.
Platform::BareGl::LitScene TwinScene(GameLib::CSceneManager& sceneManager, const CQuarrowRenderer& renderer,
                                     const Qen::CCamera& camera, Platform::Gfx::Device* device = nullptr);

} // namespace BenchTwin
