#include "platform/baregl/LitPrograms.h"

#include "platform/baregl/GlSupport.h"

#include <string>

namespace Platform::BareGl
{
namespace
{

// Per draw: world (rows 0-3), world × view-projection (rows 4-7), diffuse (row 8), emissive (row 9);
// mat4(rows) applied as m * v is p × m. The device's depth runs from 0 to w, OpenGL's clip depth from −w
// to w; pixel centres lie at whole coordinates in the device's screen space, so every position moves by
// half a pixel (pixelOffset). PASS is 0 (ambient), 1 (shadow map) or 2 (light); SHADOWED the shadow maps
// the light pass reads.
constexpr const char* LitVertexSource = R"(
uniform vec4 drawData[10];
uniform vec2 pixelOffset;
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texCoord;
invariant gl_Position;
#if TEXTURED
out vec2 uv;
#endif
#if PASS == 2
uniform int numLights;
uniform vec3 lightDirection[3];
uniform vec3 lightColour[3];
uniform mat4 shadowTransform[3];
out vec3 lightRest;
#if SHADOWED >= 1
out vec3 light0;
out vec3 place0;
#endif
#if SHADOWED == 3
out vec3 light1;
out vec3 light2;
out vec3 place1;
out vec3 place2;
#endif
#endif
#if PASS == 2
// The light light i brings to a vertex with the normal n: nothing past the scene's lights.
vec3 LightOf(int i, vec3 n)
{
    if (i >= numLights)
    {
        return vec3(0.0);
    }
    vec3 travel = lightDirection[i];
    return max(dot(n, -travel) / max(length(travel), 1e-6), 0.0) * lightColour[i];
}
#endif
void main()
{
    vec4 clip = mat4(drawData[4], drawData[5], drawData[6], drawData[7]) * vec4(position, 1.0);
    gl_Position = vec4(clip.xy + pixelOffset * clip.w, 2.0 * clip.z - clip.w, clip.w);
#if TEXTURED
    uv = texCoord;
#endif
#if PASS == 2
    mat4 world = mat4(drawData[0], drawData[1], drawData[2], drawData[3]);
    vec3 n = normalize((world * vec4(normal, 0.0)).xyz);
    vec3 light[3];
    for (int i = 0; i < 3; ++i)
    {
        light[i] = LightOf(i, n);
    }
    vec4 worldPosition = vec4((world * vec4(position, 1.0)).xyz, 1.0);
#if SHADOWED == 0
    lightRest = light[0] + light[1] + light[2];
#elif SHADOWED == 1
    light0 = light[0];
    lightRest = light[1] + light[2];
    place0 = (shadowTransform[0] * worldPosition).xyz;
#else
    light0 = light[0];
    light1 = light[1];
    light2 = light[2];
    lightRest = vec3(0.0);
    place0 = (shadowTransform[0] * worldPosition).xyz;
    place1 = (shadowTransform[1] * worldPosition).xyz;
    place2 = (shadowTransform[2] * worldPosition).xyz;
#endif
#endif
}
)";

constexpr const char* LitFragmentSource = R"(
uniform vec4 drawData[10];
uniform float ambient;
uniform int lightIndex;
uniform sampler2D shadowMap;
uniform sampler2D albedoMap;
#if TEXTURED
in vec2 uv;
#endif
#if PASS == 2
in vec3 lightRest;
#if SHADOWED >= 1
in vec3 light0;
in vec3 place0;
#endif
#if SHADOWED == 3
in vec3 light1;
in vec3 light2;
in vec3 place1;
in vec3 place2;
#endif
#endif
out vec4 colour;
vec4 Albedo()
{
#if TEXTURED
    return texture(albedoMap, uv) * drawData[8];
#else
    return drawData[8];
#endif
}
// The map's rows are drawn bottom first; beyond its edge the white border: lit.
float Shadow(int index, vec3 p)
{
    float stored = texture(shadowMap, vec2(p.x, 1.0 - p.y))[index];
    return (stored >= 1.0 || p.z - 2.0 / 255.0 <= stored) ? 1.0 : 0.0;
}
void main()
{
#if PASS == 0
    vec4 albedo = Albedo();
    colour = vec4(albedo.rgb * ambient + drawData[9].rgb, albedo.a);
#elif PASS == 1
    vec4 depths = vec4(1.0);
    depths[clamp(lightIndex, 0, 2)] = gl_FragCoord.z;
    colour = depths;
#else
    vec3 light = lightRest;
#if SHADOWED >= 1
    light += light0 * Shadow(0, place0);
#endif
#if SHADOWED == 3
    light += light1 * Shadow(1, place1) + light2 * Shadow(2, place2);
#endif
    colour = vec4(Albedo().rgb * light, 0.0);
#endif
}
)";

// The particles' program: the vertex colour (its bytes blue, green, red, alpha read as red, green,
// blue, alpha) times the texture; world × view-projection in rows 4-7 of drawData as for the lit draws.
constexpr const char* ParticleVertexSource = R"(#version 330 core
uniform vec4 drawData[10];
uniform vec2 pixelOffset;
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 vertexColour;
out vec2 uv;
out vec4 tint;
void main()
{
    vec4 clip = mat4(drawData[4], drawData[5], drawData[6], drawData[7]) * vec4(position, 1.0);
    gl_Position = vec4(clip.xy + pixelOffset * clip.w, 2.0 * clip.z - clip.w, clip.w);
    uv = texCoord;
    tint = vertexColour;
}
)";

constexpr const char* ParticleFragmentSource = R"(#version 330 core
uniform sampler2D particleMap;
in vec2 uv;
in vec4 tint;
out vec4 colour;
void main()
{
    colour = tint * texture(particleMap, uv);
}
)";

} // namespace

std::uint32_t LinkLitProgram(int pass, bool textured, int shadowed)
{
    const std::string defines = "#version 330 core\n#define PASS " + std::to_string(pass) +
                                "\n#define TEXTURED " + std::to_string(textured ? 1 : 0) +
                                "\n#define SHADOWED " + std::to_string(shadowed) + "\n";
    return Link(defines + LitVertexSource, defines + LitFragmentSource);
}

std::uint32_t LinkParticleProgram()
{
    return Link(ParticleVertexSource, ParticleFragmentSource);
}

} // namespace Platform::BareGl
