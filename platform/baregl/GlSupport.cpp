/*
 * Helpers shared by the bare frames: they compile and link shader programs and print the logs of
 * failures, multiply 4×4 matrices and upload them, clear and read back the window's picture, build
 * and free interleaved vertex meshes, and make textures from given mip levels. Every call acts on
 * the current OpenGL context, so the window's MakeCurrent must come first. Colours move as 32-bit
 * 0xAARRGGBB words, both in SetClearColour and in what ReadPicture and MakeLevelsTexture read and
 * write.
 */
#include "platform/baregl/GlSupport.h"

#include "platform/baregl/BareWindow.h"
#include "platform/baregl/PictureTarget.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>

namespace Platform::BareGl
{
namespace
{

// The object's log on standard error when its status (compiled, linked) is not set.
template <class GetStatus, class GetLog>
void TellFailure(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, const char* failure)
{
    GLint ok = 0;
    getStatus(object, status, &ok);
    if (!ok)
    {
        // A longer log is cut to this buffer's size.
        char log[2048] = {};
        getLog(object, sizeof log, nullptr, log);
        std::fprintf(stderr, "bare OpenGL: a program does not %s: %s\n", failure, log);
    }
}

GLuint Compile(GLenum kind, const std::string& source)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    TellFailure(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "compile");
    // The shader is returned even when it fails to compile, and Link goes on to link it; the only
    // sign of failure is the message.
    return shader;
}

} // namespace

std::uint32_t Link(const std::string& vertexSource, const std::string& fragmentSource)
{
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Shaders still attached are only flagged for deletion here and are freed with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    TellFailure(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "link");
    return program;
}

// Treats both arrays as row-major, index row*4+column, and returns a·b.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += a[row * 4 + k] * b[k * 4 + column];
            }
            out[row * 4 + column] = sum;
        }
    }
    return out;
}

Matrix Identity()
{
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// No transpose is asked for, so GLSL reads each run of four floats as one column of a mat4.
void SetMatrices(int location, const float* matrices, int count)
{
    glUniformMatrix4fv(location, count, GL_FALSE, matrices);
}

// For 0xFF336699: red 0x33/255 = 0.2, green 0x66/255 = 0.4, blue 0x99/255 = 0.6, alpha 1. The
// alpha needs no mask, because the shift leaves only the top byte.
void SetClearColour(std::uint32_t colour)
{
    glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f);
}

void BeginOpaquePicture(PictureTarget& target, const BareWindow& window, std::uint32_t clearColour,
                        bool mirrored)
{
    target.Bind();
    glViewport(0, 0, window.Width(), window.Height());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The depth mask must be on before the clear, because glClear leaves the depth buffer alone
    // when writes to it are off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    // Clockwise triangles are front faces unless the picture is mirrored, which reverses the
    // winding on screen.
    glFrontFace(mirrored ? GL_CCW : GL_CW);
    glCullFace(GL_BACK);
    SetClearColour(clearColour);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ReadPicture(const BareWindow& window, std::vector<std::uint32_t>& picture)
{
    const int width = window.Width();
    const int height = window.Height();
    picture.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With BGRA and 8_8_8_8_REV, each pixel arrives as one 0xAARRGGBB word whatever the byte
    // order, and the rows arrive bottom first.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, picture.data());
    // Swaps row pairs until they meet, so the first row of the result is the top of the window.
    // For a height of 4, rows 0↔3 and 1↔2 swap; with an odd height the middle row stays put.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        std::swap_ranges(picture.begin() + top * width, picture.begin() + (top + 1) * width,
                         picture.begin() + bottom * width);
    }
}

GlMesh MakeMesh(const std::vector<float>& vertices, const std::vector<std::uint32_t>& indices,
                std::initializer_list<int> attributeSizes)
{
    GlMesh mesh;
    glGenVertexArrays(1, &mesh.vertexArray);
    glBindVertexArray(mesh.vertexArray);
    glGenBuffers(1, &mesh.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &mesh.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    int stride = 0;
    for (const int size : attributeSizes)
    {
        stride += size;
    }
    // Each size becomes the next attribute location, 0, 1, 2 and so on, interleaved in the given
    // order. For sizes {3, 2}, the stride is 5 floats (20 bytes), at offsets of 0 and 12 bytes.
    GLuint attribute = 0;
    std::size_t offset = 0;
    for (const int size : attributeSizes)
    {
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(stride * sizeof(float)),
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        ++attribute;
        offset += static_cast<std::size_t>(size);
    }
    // The vertex array stays bound and records the index buffer; indices are 32-bit, so draws need
    // GL_UNSIGNED_INT.
    return mesh;
}

void DeleteMesh(const GlMesh& mesh)
{
    glDeleteBuffers(1, &mesh.vertexBuffer);
    glDeleteBuffers(1, &mesh.indexBuffer);
    glDeleteVertexArrays(1, &mesh.vertexArray);
}

std::uint32_t MakeLevelsTexture(int width, int height, const std::vector<std::vector<std::uint32_t>>& levels,
                                int minFilter, int wrap)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Level i is max(width>>i, 1) by max(height>>i, 1). For 8×2, this gives 8×2, 4×1, 2×1 and 1×1,
    // and each level's vector must hold at least that many pixels.
    for (std::size_t level = 0; level < levels.size(); ++level)
    {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, std::max(width >> level, 1),
                     std::max(height >> level, 1), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     levels[level].data());
    }
    // With no levels, the texture is a single white texel.
    if (levels.empty())
    {
        const std::uint32_t white = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    }
    // Capping the max level at the last level given keeps the texture complete without the rest of
    // the mip chain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(static_cast<GLint>(levels.size()) - 1, 0));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels.size() > 1 ? minFilter : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return texture;
}

} // namespace Platform::BareGl
