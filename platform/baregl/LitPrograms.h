#pragma once

// The programs of the lit scene's twin (LitSceneFrame), one text for every pass and variant.
#include <cstdint>

namespace Platform::BareGl
{

// The rows of four floats a draw sends as drawData: world (rows 0-3), world × view-projection (rows 4-7),
// diffuse (row 8), emissive (row 9).
constexpr int LitDrawRows = 10;
// A particle vertex: position (3 floats), texture coordinates (2 floats), colour (0xAARRGGBB).
constexpr std::uint32_t ParticleVertexBytes = 24;

// The program of a draw in a pass (0 ambient, 1 shadow map, 2 light), textured or of its diffuse colour
// alone, the light pass reading `shadowed` shadow maps (0, 1 or 3).
std::uint32_t LinkLitProgram(int pass, bool textured, int shadowed);
// The particle sets' program.
std::uint32_t LinkParticleProgram();

} // namespace Platform::BareGl
