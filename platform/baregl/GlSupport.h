#pragma once

// What the bare twins share on their OpenGL context: programs, row-vector matrices, the buffers of a
// mesh, textures and the window's picture read back. The context must be current for each call.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Platform::BareGl
{

class BareWindow;
class PictureTarget;

// A program of the two sources, GLSL 3.30 each. A source that does not compile or a program that does
// not link is told on standard error (the program is then unusable).
std::uint32_t Link(const std::string& vertexSource, const std::string& fragmentSource);

// Row-vector matrices (p × m), rows of four, as the engine keeps them.
using Matrix = std::array<float, 16>;
Matrix Multiply(const Matrix& a, const Matrix& b);
Matrix Identity();
// Uploaded as they stand, a row-vector matrix reads in GLSL as its transpose: m * v there is p × m here.
void SetMatrices(int location, const float* matrices, int count);

// The clear colour from 0xAARRGGBB.
void SetClearColour(std::uint32_t colour);

// Into the target, over the whole window: the depth tested (less or equal) and written, no blending,
// faces culled as the device culls them, colour and depth cleared. The device draws into targets stored
// top row first, mirrored in OpenGL's terms; the target is not, so the faces culled wind the other way
// here, and back again for a mirrored (right-handed) camera.
void BeginOpaquePicture(PictureTarget& target, const BareWindow& window, std::uint32_t clearColour,
                        bool mirrored);

// The window's back buffer as 0xAARRGGBB words, top row first (OpenGL reads the bottom row first).
void ReadPicture(const BareWindow& window, std::vector<std::uint32_t>& picture);

// A mesh's buffers: a vertex array over a vertex buffer of floats and an index buffer of 32-bit indices.
struct GlMesh
{
    std::uint32_t vertexArray = 0;
    std::uint32_t vertexBuffer = 0;
    std::uint32_t indexBuffer = 0;
};

// The vertices (each of the attributes' sizes in floats, one after another, attribute i at location i)
// and indices in static buffers.
GlMesh MakeMesh(const std::vector<float>& vertices, const std::vector<std::uint32_t>& indices,
                std::initializer_list<int> attributeSizes);
void DeleteMesh(const GlMesh& mesh);

// A texture of its levels of 32-bit BGRA pixels (level i of (width >> i) × (height >> i), at least 1),
// filtered linearly within a level and by minFilter between them when it has more than one, wrapped by
// wrap (GL_REPEAT, GL_CLAMP_TO_EDGE). It stays bound.
std::uint32_t MakeLevelsTexture(int width, int height, const std::vector<std::vector<std::uint32_t>>& levels,
                                int minFilter, int wrap);

} // namespace Platform::BareGl
