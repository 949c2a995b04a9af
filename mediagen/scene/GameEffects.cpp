// The effect files of the lit game scene and the particle texture: the light table shared by every
// effect, the renderer's scene techniques, the scene passes of the standard mesh effects, the particle
// effect and its soft dot.
#include "mediagen/common/MediaFile.h"
#include "mediagen/pictures/Picture.h"
#include "mediagen/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace MediaGen
{
namespace
{

constexpr const char* kSharedEffect =
    R"(// The light table of the lit scene. Every parameter here is shared: one value for every effect of the
// pool, which the game's renderer sets on the shared effect, and no material default, so no material's
// Apply puts a value of this file back. The pool is compiled from this file alone: it includes nothing.
// Effects that light or shadow a model include it by the name "_shared.fx".

// One light of a batch: the direction its light travels in world space (w = 0), its colour (w = 0), and
// the matrix from world space to its shadow map: (u, v) with v = 0 at the top row, and the light-space
// depth from 0 to 1.
struct TLight
{
    float4 vDirectionWS;
    float4 vLightColor;
    float4x4 mShadowTransform;
};

// One batch: the renderer adds as many lights per light pass as this array has elements. Three, since
// each light of a batch keeps its shadow map in one colour channel (red, green, blue) of one texture.
shared TLight c_axLights[3];
// The light whose shadow map is being drawn: its depth goes into channel 0, 1 or 2.
shared int c_iLightIndex;
// How many entries of c_axLights the light pass adds.
shared int c_iNumLights;
// The batch's shadow maps; a 1 x 1 white texture (nothing casts a shadow) when shadows are off.
shared texture c_tShadowMap;
)";

// A 2D sampler of a texture parameter: one filter for minifying and magnifying, the mipmaps' filter, one
// address mode for u and v, then any further states (each a line).
std::string Sampler2D(const char* name, const char* texture, const char* filter, const char* mipFilter,
                      const char* address, const char* furtherStates = "")
{
    return std::string("sampler2D ") + name + " = sampler_state\n{\n    Texture = <" + texture +
           ">;\n    MinFilter = " + filter + ";\n    MagFilter = " + filter +
           ";\n    MipFilter = " + mipFilter + ";\n    AddressU = " + address +
           ";\n    AddressV = " + address + ";\n" + furtherStates + "};\n";
}

// The passes over the lit scene, each with its render states as both the renderer's techniques
// (scene.fx) and the mesh effects' own techniques set them.
enum class ScenePass
{
    Ambient,
    Light,
    ShadowMap
};

// A pass's states: the depth tested by all and written by the ambient and shadow-map passes; the light
// pass adds onto the colour, the shadow-map pass keeps the minimum. cullMode null leaves CullMode
// unassigned.
std::string PassStates(ScenePass pass, const char* cullMode)
{
    std::string states = "        ZEnable = true;\n";
    states += pass == ScenePass::Light ? "        ZWriteEnable = false;\n" : "        ZWriteEnable = true;\n";
    states += "        ZFunc = LessEqual;\n";
    if (cullMode != nullptr)
    {
        states += std::string("        CullMode = ") + cullMode + ";\n";
    }
    if (pass == ScenePass::Ambient)
    {
        return states + "        AlphaBlendEnable = false;\n";
    }
    states += "        AlphaBlendEnable = true;\n        SrcBlend = One;\n        DestBlend = One;\n";
    return states + (pass == ScenePass::Light ? "        BlendOp = Add;\n" : "        BlendOp = Min;\n");
}

// A technique of one pass, p0: its two programs (none when vertexProgram is null), then its states.
std::string Technique(const std::string& name, const std::string& states, const char* vertexProgram = nullptr,
                      const char* fragmentProgram = nullptr)
{
    std::string text = "technique " + name + "\n{\n    pass p0\n    {\n";
    if (vertexProgram != nullptr)
    {
        text += std::string("        VertexProgram = ") + vertexProgram +
                ";\n        FragmentProgram = " + fragmentProgram + ";\n";
    }
    return text + states + "    }\n}\n";
}

// "scene.fx": the renderer's techniques around its passes.
std::string SceneEffect()
{
    return R"(// The techniques the game's renderer begins around each pass over the scene. Each has one pass that
// only sets states and draws nothing: inside it every node draws with its own effect's technique named
// after it (ambientpass_staticmesh, lightpass_skinnedmesh, ...), whose pass runs last and sets the same
// states itself. These are the states for a node effect that leaves one of them unassigned.

// The base colour: opaque, the nearest surface wins.
)" + Technique("ambientpass", PassStates(ScenePass::Ambient, nullptr)) +
           R"(
// One batch of lights added onto the base colour, on the surfaces the ambient pass left in the depth
// buffer.
)" + Technique("lightpass", PassStates(ScenePass::Light, nullptr)) +
           R"(
// One light's depth into its own channel of the batch's shadow texture, which is cleared to white once
// per batch: the minimum keeps the nearest depth in that channel, and the white the light writes into
// the other channels leaves the other lights' depths as they are.
)" + Technique("shadowmap", PassStates(ScenePass::ShadowMap, "None"));
}

// The head of the standard mesh effects' scene passes: what they read and share, and the ambient pass's
// fragment program; the shadow maps' sampler stands between its two parts.
constexpr const char* kStandardScenePassesHead =
    R"(// The passes of the lit scene for the standard mesh effects, named after the renderer's techniques:
// the ambient pass, the light pass (and its variants for batches with no or one shadowed light) and the
// shadow-map pass, each for static and for skinned meshes,
// with the vertex programs and the skinning of std_mesh.fxh. The light pass's own vertex programs work
// out what is linear or smooth across a face: each vertex's place in the batch's shadow maps and the
// light each light brings it; a pixel then only tests its shadows and takes its albedo.
// The including effect has included "_shared.fx" (the light table) and "std_mesh.fxh" (matrices,
// material colours, vertex programs) before this file, and defines in a glsl block
//     vec4 SurfaceAlbedo(vec2 texCoord)
// the material's diffuse colour (and alpha) at a texture coordinate.

// Depth is compared texel by texel; beyond the map's edge (the white border) nothing casts a shadow.
)";

constexpr const char* kStandardScenePassesShared =
    R"(
glsl
{
    // The shadow map keeps 8 bits of depth: a point counts as shadowed from two steps behind the depth
    // stored for it, so no surface shadows itself.
    const float kShadowBias = 2.0 / 255.0;

    // 1 where light `index` of the batch reaches the point at mapPoint in its shadow map (u, v and the
    // light-space depth), 0 where something nearer to the light covers it. Points outside the map, and
    // texels nothing was drawn into (still white), are lit.
    float ShadowFactor(int index, vec3 mapPoint)
    {
        float stored = texture(sShadowMap, mapPoint.xy)[index];
        return (stored >= 1.0 || mapPoint.z - kShadowBias <= stored) ? 1.0 : 0.0;
    }

    // The places of a world point in the batch's three shadow maps. Each light's map is an orthographic
    // projection, a linear function of the position, so the vertex programs work them out and the
    // interpolated values are exact at every pixel.
    void PlaceInShadowMaps(vec3 worldPosition, out vec3 place0, out vec3 place1, out vec3 place2)
    {
        vec4 position = vec4(worldPosition, 1.0);
        place0 = (position * c_axLights[0].mShadowTransform).xyz;
        place1 = (position * c_axLights[1].mShadowTransform).xyz;
        place2 = (position * c_axLights[2].mShadowTransform).xyz;
    }

    // The light each of the batch's lights brings to a vertex with the given normal, before shadows:
    // the cosine between the normal and the way back to the light, times its colour; nothing from the
    // table's entries past c_iNumLights.
    void LightAtVertex(vec3 surfaceNormal, out vec3 light0, out vec3 light1, out vec3 light2)
    {
        vec3 n = normalize(surfaceNormal);
        vec3 light[3];
        for (int i = 0; i < 3; ++i)
        {
            vec3 travel = c_axLights[i].vDirectionWS.xyz;
            float lambert = max(dot(n, -travel) / max(length(travel), 1e-6), 0.0);
            light[i] = i < c_iNumLights ? lambert * c_axLights[i].vLightColor.rgb : vec3(0.0);
        }
        light0 = light[0];
        light1 = light[1];
        light2 = light[2];
    }
}

// The ambient share of the surface's colour, plus what it gives off itself.
fragmentprogram fsAmbientPass
{
    in vec2 vTexCoord;
    void main()
    {
        vec4 albedo = SurfaceAlbedo(vTexCoord);
        FragmentColor = vec4(albedo.rgb * kAmbientFloor + c_vMaterialEmissive.rgb, albedo.a);
    }
}
)";

// The two kinds of mesh the standard effects draw. A skinned vertex has two more inputs and moves, with
// its normal, by the blend of its bones' matrices.
struct MeshKind
{
    const char* programName;   // in the light pass's program names
    const char* techniqueName; // the technique names' ending
    const char* meshProgram;   // std_mesh.fxh's vertex program, of the ambient and shadow-map passes
    bool skinned;
};

constexpr MeshKind kMeshKinds[] = {{"Static", "staticmesh", "vsStaticMesh", false},
                                   {"Skinned", "skinnedmesh", "vsSkinnedMesh", true}};

// A variant of the light pass, by the batch's lights whose shadow maps its pixels read: all three, none,
// or light 0's alone (the renderer picks one by how many shadow-casting lights lead the batch). The
// lights past the shadowed ones come to the pixel as one sum, which interpolates as its parts do.
struct LightPassVariant
{
    int shadowed;
    const char* programName; // the ending of its programs' names
    const char* technique;   // its techniques' names before the mesh kind
    const char* fragmentMain;
};

constexpr LightPassVariant kAllShadows = {3, "", "lightpass",
                                          R"(        vec4 albedo = SurfaceAlbedo(vTexCoord);
        vec3 light = vLight0 * ShadowFactor(0, vShadowPlace0) + vLight1 * ShadowFactor(1, vShadowPlace1) +
                     vLight2 * ShadowFactor(2, vShadowPlace2);
        FragmentColor = vec4(albedo.rgb * light, 0.0);
)"};
constexpr LightPassVariant kNoShadow = {
    0, "NoShadow", "lightpass_shadows0",
    R"(        FragmentColor = vec4(SurfaceAlbedo(vTexCoord).rgb * vLightRest, 0.0);
)"};
constexpr LightPassVariant kOneShadow = {1, "OneShadow", "lightpass_shadows1",
                                         R"(        vec4 albedo = SurfaceAlbedo(vTexCoord);
        FragmentColor = vec4(albedo.rgb * (vLight0 * ShadowFactor(0, vShadowPlace0) + vLightRest), 0.0);
)"};

// What a light-pass vertex hands its pixels: the texture coordinates, the light each shadowed light
// brings, the sum of the others' (when there are others), and the shadowed lights' places in their maps.
// direction is "in" or "out".
std::string LightPassVaryings(const LightPassVariant& variant, const char* direction)
{
    const std::string declare = std::string("    ") + direction + " vec";
    std::string text = declare + "2 vTexCoord;\n";
    for (int i = 0; i < variant.shadowed; ++i)
    {
        text += declare + "3 vLight" + std::to_string(i) + ";\n";
    }
    if (variant.shadowed < 3)
    {
        text += declare + "3 vLightRest;\n";
    }
    for (int i = 0; i < variant.shadowed; ++i)
    {
        text += declare + "3 vShadowPlace" + std::to_string(i) + ";\n";
    }
    return text;
}

// The light pass's vertex program: the vertex placed as the mesh program of its kind places it, bit for
// bit (invariant), the light each light brings it and its places in the shadow maps its pixels read.
std::string LightPassVertexProgram(const MeshKind& mesh, const LightPassVariant& variant)
{
    std::string text = std::string("vertexprogram vsLightPass") + mesh.programName + variant.programName +
                       "\n{\n    invariant gl_Position;\n    in vec3 aPosition : POSITION;\n";
    if (mesh.skinned)
    {
        text += "    in vec4 aBoneWeights : BLENDWEIGHT;\n    in vec4 aBoneIndices : BLENDINDICES;\n";
    }
    text += "    in vec3 aNormal : NORMAL;\n    in vec2 aTexCoord : TEXCOORD0;\n";
    text += LightPassVaryings(variant, "out") + "    void main()\n    {\n";
    text += mesh.skinned ? "        mat4 bone = BlendedBoneMatrix(aBoneWeights, aBoneIndices);\n"
                           "        vec4 modelPosition = vec4(aPosition, 1.0) * bone;\n"
                         : "        vec4 modelPosition = vec4(aPosition, 1.0);\n";
    text += "        gl_Position = modelPosition * mWorldViewProjection;\n";
    if (variant.shadowed == 3)
    {
        text += "        vec3 worldPosition = (modelPosition * mWorld).xyz;\n";
    }
    text += "        vTexCoord = aTexCoord;\n";
    // The shadowed lights' shares go to the pixels one by one, the others' into locals and summed.
    std::string lights;
    std::string rest;
    for (int i = 0; i < 3; ++i)
    {
        const std::string index = std::to_string(i);
        if (i < variant.shadowed)
        {
            lights += ", vLight" + index;
            continue;
        }
        text += "        vec3 light" + index + ";\n";
        lights += ", light" + index;
        rest += (rest.empty() ? "light" : " + light") + index;
    }
    text += std::string("        LightAtVertex((vec4(aNormal, 0.0) * ") + (mesh.skinned ? "bone * " : "") +
            "mWorld).xyz" + lights + ");\n";
    if (!rest.empty())
    {
        text += "        vLightRest = " + rest + ";\n";
    }
    if (variant.shadowed == 3)
    {
        text += "        PlaceInShadowMaps(worldPosition, vShadowPlace0, vShadowPlace1, vShadowPlace2);\n";
    }
    else if (variant.shadowed == 1)
    {
        text += "        vShadowPlace0 = (vec4((modelPosition * mWorld).xyz, 1.0) * "
                "c_axLights[0].mShadowTransform).xyz;\n";
    }
    return text + "    }\n}\n";
}

std::string LightPassFragmentProgram(const LightPassVariant& variant)
{
    return std::string("fragmentprogram fsLightPass") + variant.programName + "\n{\n" +
           LightPassVaryings(variant, "in") + "    void main()\n    {\n" + variant.fragmentMain +
           "    }\n}\n";
}

// The light pass's programs: first the variant that reads every shadow map, then the two that read fewer.
std::string LightPassPrograms()
{
    std::string text = R"(
// The light pass's vertices: as the mesh programs place them, with their places in the batch's shadow maps
// and the light each light brings them. The same position as the ambient pass's program, bit for bit
// (invariant), so that the light pass's depth test finds the surfaces the ambient pass left.
)";
    for (const MeshKind& mesh : kMeshKinds)
    {
        text += LightPassVertexProgram(mesh, kAllShadows) + "\n";
    }
    text +=
        R"(// What the batch's lights add to the surface's colour: each light's share where its shadow map lets it
// through.
)" + LightPassFragmentProgram(kAllShadows) +
        R"(
// The light pass's variants for a batch whose shadow-casting lights lead it, chosen by the renderer
// by their count: with none (or shadows off) no pixel reads a shadow map, with one only light 0's. The
// lights past the shadowed ones come to the pixel as one sum, which interpolates as their parts do.
)";
    for (const LightPassVariant* variant : {&kNoShadow, &kOneShadow})
    {
        for (const MeshKind& mesh : kMeshKinds)
        {
            text += LightPassVertexProgram(mesh, *variant) + "\n";
        }
    }
    return text + LightPassFragmentProgram(kNoShadow) + "\n" + LightPassFragmentProgram(kOneShadow);
}

// Every technique of the standard mesh effects: each pass and light-pass variant for each kind of mesh.
std::string StandardSceneTechniques()
{
    std::string text;
    for (const MeshKind& mesh : kMeshKinds)
    {
        text += "\n" + Technique(std::string("ambientpass_") + mesh.techniqueName,
                                 PassStates(ScenePass::Ambient, "CCW"), mesh.meshProgram, "fsAmbientPass");
    }
    for (const LightPassVariant* variant : {&kAllShadows, &kNoShadow, &kOneShadow})
    {
        const std::string fragmentProgram = std::string("fsLightPass") + variant->programName;
        for (const MeshKind& mesh : kMeshKinds)
        {
            const std::string vertexProgram =
                std::string("vsLightPass") + mesh.programName + variant->programName;
            text += "\n" + Technique(std::string(variant->technique) + "_" + mesh.techniqueName,
                                     PassStates(ScenePass::Light, "CCW"), vertexProgram.c_str(),
                                     fragmentProgram.c_str());
        }
    }
    const auto shadowMap = [](const MeshKind& mesh) {
        return Technique(std::string("shadowmap_") + mesh.techniqueName,
                         PassStates(ScenePass::ShadowMap, "None"), mesh.meshProgram, "fsShadowMapPass");
    };
    return text + "\n// Both sides of every face go into the map, so open meshes cast shadows too.\n" +
           shadowMap(kMeshKinds[0]) + "\n" + shadowMap(kMeshKinds[1]);
}

// The passes of the lit scene for the standard mesh effects ("std_scene.fxh"). The variants of the light
// pass are written out in full, one program each, so that the file reads as plain effect text; they are
// made here from one description each of the mesh kinds and the variants.
std::string StandardScenePasses()
{
    return kStandardScenePassesHead +
           Sampler2D("sShadowMap", "c_tShadowMap", "Point", "None", "Border",
                     "    BorderColor = 0xFFFFFFFF;\n") +
           kStandardScenePassesShared + LightPassPrograms() + R"(
// The light-space depth into the channel of the light being drawn, white into the others.
fragmentprogram fsShadowMapPass
{
    void main()
    {
        vec4 depths = vec4(1.0);
        depths[clamp(c_iLightIndex, 0, 2)] = gl_FragCoord.z;
        FragmentColor = depths;
    }
}
)" + StandardSceneTechniques();
}

constexpr const char* kParticleEffectHead =
    R"(// Soft floating particles: the particle node's camera-facing quads, each vertex with its colour and
// alpha, times the texture "g_tTexture" of the node's material. They glow in the ambient pass only.

float4x4 mWorldViewProjection : WORLDVIEWPROJECTION;

texture2D g_tTexture;
)";

constexpr const char* kParticleEffectPrograms =
    R"(
vertexprogram vsParticle
{
    in vec3 aPosition : POSITION;
    in vec2 aTexCoord : TEXCOORD0;
    in vec4 aColour : COLOR0;
    out vec2 vTexCoord;
    out vec4 vColour;
    void main()
    {
        gl_Position = vec4(aPosition, 1.0) * mWorldViewProjection;
        vTexCoord = aTexCoord;
        vColour = aColour;
    }
}

fragmentprogram fsParticle
{
    in vec2 vTexCoord;
    in vec4 vColour;
    void main()
    {
        FragmentColor = vColour * texture(sParticleTexture, vTexCoord);
    }
}

// Blended by the vertex alpha times the texture's alpha over what stands behind; they hide nothing.
technique ambientpass_particlemesh
{
    pass p0
    {
        VertexProgram = vsParticle;
        FragmentProgram = fsParticle;
        ZEnable = true;
        ZWriteEnable = false;
        ZFunc = LessEqual;
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        BlendOp = Add;
    }
}

// The particles take no part in the light pass: the node finds this technique, runs no pass and draws
// nothing.
technique lightpass_particlemesh {}
)";

// "particles.fx": the floating particles' effect.
std::string ParticleEffect()
{
    return kParticleEffectHead + Sampler2D("sParticleTexture", "g_tTexture", "Linear", "Linear", "Clamp") +
           kParticleEffectPrograms;
}

// The particle sprite: white, its alpha falling from the centre to nothing at the rim as (1 - r²)²,
// r the distance from the centre in half-widths.
std::string FloatingParticleTexture()
{
    constexpr int kSize = 64;
    Picture dot(kSize, kSize);
    const double centre = (kSize - 1) / 2.0;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const double dx = (x - centre) / (kSize / 2.0);
            const double dy = (y - centre) / (kSize / 2.0);
            const double fall = std::max(0.0, 1.0 - (dx * dx + dy * dy));
            const auto alpha = static_cast<std::uint32_t>(std::lround(fall * fall * 255.0));
            dot.At(x, y) = (alpha << 24) | 0xFFFFFFu;
        }
    }
    return TgaBytes(dot);
}

} // namespace

bool WriteGameEffects(const std::string& media)
{
    bool written = WriteMediaFile(media, "shader/_shared.fx", kSharedEffect);
    written = WriteMediaFile(media, "shader/scene.fx", SceneEffect()) && written;
    written = WriteMediaFile(media, "shader/std_scene.fxh", StandardScenePasses()) && written;
    written = WriteMediaFile(media, "shader/particles.fx", ParticleEffect()) && written;
    written = WriteMediaFile(media, "textures/floating.tga", FloatingParticleTexture()) && written;
    return written;
}

} // namespace MediaGen
