/*
 * Draws a scene of static and skinned meshes under one directional light into a single-sample
 * offscreen picture, then copies it into the window. The constructor builds four programs (skinned
 * or not × textured or not), one repeating mipmapped texture and the meshes' buffers. Each Draw
 * first sets the per-frame uniforms into every program and works out every bone chain's palette
 * for the time. It then issues the draws in the scene's order, changing program only when a draw
 * needs another one. When asked, the picture is read back before the swap.
 */
#include "platform/baregl/SceneFrame.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace Platform::BareGl
{
namespace
{

// The palette length the skinned vertex shader declares, and the most matrices DrawOne uploads for
// one draw.
constexpr int PaletteSize = 26;

// The standard mesh effects' light: 0.3 of the albedo, 0.7 of it times Lambert's share of the scene's
// light, and a highlight on the halfway vector where the material has a power.
const char* const LightingSource = R"(
uniform mat4 viewInverse;
uniform vec3 lightDirection;
uniform vec4 diffuse;
uniform vec3 specular;
uniform float power;
vec3 LitColour(vec3 surfaceNormal, vec3 worldPosition, vec3 albedo)
{
    vec3 n = normalize(surfaceNormal);
    vec3 toLight = -normalize(lightDirection);
    float lambert = max(dot(n, toLight), 0.0);
    vec3 colour = albedo * (0.3 + 0.7 * lambert);
    if (power > 0.0 && lambert > 0.0)
    {
        vec3 eye = (viewInverse * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
        vec3 halfway = normalize(normalize(eye - worldPosition) + toLight);
        colour += specular * pow(max(dot(n, halfway), 0.0), power);
    }
    return colour;
}
)";

// Attributes 0 to 2 match the three-part layout given to MakeMesh for static meshes; 3 and 4 are
// the weight and two bone indices of the skinned layout. A skinned vertex blends two palette
// matrices, the second taking 1 − weight.
std::string VertexSource(bool skinned)
{
    std::string vertex = "#version 330 core\n";
    vertex += "uniform mat4 world;\nuniform mat4 worldViewProjection;\nuniform vec2 pixelOffset;\n";
    vertex += "layout(location = 0) in vec3 position;\nlayout(location = 1) in vec3 normal;\n"
              "layout(location = 2) in vec2 texCoord;\n";
    if (skinned)
    {
        vertex += "uniform mat4 palette[" + std::to_string(PaletteSize) +
                  "];\nlayout(location = 3) in float weight;\nlayout(location = 4) in vec2 bones;\n";
    }
    vertex += "out vec3 worldNormal;\nout vec3 worldPosition;\nout vec2 uv;\nvoid main()\n{\n";
    if (skinned)
    {
        vertex += "    mat4 bone = weight * palette[int(bones.x)] + (1.0 - weight) * palette[int(bones.y)];\n"
                  "    vec4 modelPosition = bone * vec4(position, 1.0);\n"
                  "    vec4 modelNormal = bone * vec4(normal, 0.0);\n";
    }
    else
    {
        vertex +=
            "    vec4 modelPosition = vec4(position, 1.0);\n    vec4 modelNormal = vec4(normal, 0.0);\n";
    }
    // As the device's programs end: its depth 0..w becomes OpenGL's −w..w, and every position moves by
    // half a pixel, pixel centres lying at whole coordinates in the device's screen space.
    return vertex + "    vec4 clip = worldViewProjection * modelPosition;\n"
                    "    gl_Position = vec4(clip.xy + pixelOffset * clip.w, 2.0 * clip.z - clip.w, clip.w);\n"
                    "    worldPosition = (world * modelPosition).xyz;\n"
                    "    worldNormal = (world * modelNormal).xyz;\n"
                    "    uv = texCoord;\n}\n";
}

// Textured, the texel from unit 0 times the diffuse colour gives both albedo and alpha;
// untextured, the diffuse colour alone does. Alpha does not pass through LitColour.
std::string FragmentSource(bool textured)
{
    std::string fragment = "#version 330 core\n";
    fragment += LightingSource;
    fragment += "in vec3 worldNormal;\nin vec3 worldPosition;\nin vec2 uv;\nout vec4 colour;\n";
    if (textured)
    {
        return fragment +
               "uniform sampler2D diffuseMap;\nvoid main()\n{\n"
               "    vec4 albedo = texture(diffuseMap, uv) * diffuse;\n"
               "    colour = vec4(LitColour(worldNormal, worldPosition, albedo.rgb), albedo.a);\n}\n";
    }
    return fragment + "void main()\n{\n    colour = vec4(LitColour(worldNormal, worldPosition, diffuse.rgb), "
                      "diffuse.a);\n}\n";
}

// A joint's angle at a time: between the two keys around it, the time looped over the keys' span.
float JointAngle(const BareScene& scene, int bone, float time)
{
    // With no keys, or too few angles for this bone (bone + 1 rows of jointKeys each), the joint
    // stays unbent.
    if (scene.jointKeys < 1 ||
        scene.jointAngles.size() < static_cast<std::size_t>((bone + 1) * scene.jointKeys))
    {
        return 0.0f;
    }
    // The angles are stored bone by bone, jointKeys to a bone.
    const float* keys = scene.jointAngles.data() + static_cast<std::size_t>(bone * scene.jointKeys);
    // The keys span jointKeys − 1 intervals; a single key or a zero interval leaves no span, and
    // the first key holds.
    const double period = static_cast<double>(scene.jointKeys - 1) * scene.keyInterval;
    if (period <= 0.0)
    {
        return keys[0];
    }
    // fmod keeps the sign of time, so a negative result is moved back into 0..period. Example: 5
    // keys 0.5 apart give period 2.0. Time 2.3 gives at 0.3, position 0.6, before 0 and share 0.6.
    // Time −0.5 gives at 1.5, position 3.0, before 3 and share 0.
    double at = std::fmod(static_cast<double>(time), period);
    at = at < 0.0 ? at + period : at;
    const double position = at / scene.keyInterval;
    // The clamp keeps before + 1 on the last key even if position rounds up to jointKeys − 1;
    // share then reaches 1.
    const int before = std::min(static_cast<int>(position), scene.jointKeys - 2);
    const auto share = static_cast<float>(position - before);
    return keys[before] + (keys[before + 1] - keys[before]) * share;
}

} // namespace

// The context is made current first because every GL object below belongs to it. The picture is
// single-sample with 24-bit depth, so it takes the depth attachment alone.
SceneFrame::SceneFrame(BareWindow& window, const BareScene& scene) : window_(window), scene_(scene)
{
    window_.MakeCurrent();
    target_ = std::make_unique<PictureTarget>(window_.Width(), window_.Height(), 0, GL_DEPTH_COMPONENT24);
    for (int i = 0; i < 4; ++i)
    {
        // Programs 2 and 3 are skinned, 0 and 2 textured: the same order DrawOne computes as
        // (skinned ? 2 : 0) + (textured ? 0 : 1).
        MakeProgram(programs_[i], i >= 2, i % 2 == 0);
    }
    MakeTexture();
    for (const BareMesh& source : scene_.meshes)
    {
        // Component counts follow the attribute locations: position 3, normal 3, texture
        // coordinates 2, then for skinned meshes weight 1 and bone indices 2.
        const GlMesh buffers = source.skinned ? MakeMesh(source.vertices, source.indices, {3, 3, 2, 1, 2})
                                              : MakeMesh(source.vertices, source.indices, {3, 3, 2});
        meshes_.push_back({buffers, source.skinned});
    }
}

void SceneFrame::MakeProgram(Program& program, bool skinned, bool textured)
{
    // Every uniform of either variant is looked up. One a variant lacks, such as palette in a
    // static program, has location −1, and OpenGL ignores setting it.
    program.program = Link(VertexSource(skinned), FragmentSource(textured));
    const GLuint id = program.program;
    program.world = glGetUniformLocation(id, "world");
    program.worldViewProjection = glGetUniformLocation(id, "worldViewProjection");
    program.viewInverse = glGetUniformLocation(id, "viewInverse");
    program.lightDirection = glGetUniformLocation(id, "lightDirection");
    program.diffuse = glGetUniformLocation(id, "diffuse");
    program.specular = glGetUniformLocation(id, "specular");
    program.power = glGetUniformLocation(id, "power");
    program.palette = glGetUniformLocation(id, "palette");
    // Constant uniforms need the program in use. The sampler reads unit 0, where SetFrameUniforms
    // binds the texture.
    glUseProgram(id);
    glUniform1i(glGetUniformLocation(id, "diffuseMap"), 0);
    // Half a pixel in normalized coordinates, where 2 units span the window: for 800 × 600 the
    // offset is (1/800, −1/600). The shader scales it by clip.w so it survives the divide. The
    // window's size at construction is fixed in here.
    glUniform2f(glGetUniformLocation(id, "pixelOffset"), 1.0f / static_cast<float>(window_.Width()),
                -1.0f / static_cast<float>(window_.Height()));
}

void SceneFrame::MakeTexture()
{
    // One square texture of textureSize texels a side serves every textured draw. GL_BGRA with
    // GL_UNSIGNED_INT_8_8_8_8_REV reads each 0xAARRGGBB value with blue in the low byte and alpha
    // in the high byte.
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scene_.textureSize, scene_.textureSize, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, scene_.texture.data());
    // Only level 0 is uploaded; the rest of the chain is built from it here.
    glGenerateMipmap(GL_TEXTURE_2D);
    // The standard effect samples the nearest level of the chain, filtered linearly within it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Texture coordinates outside 0..1 wrap around.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

SceneFrame::~SceneFrame()
{
    // The context is made current so the deletions reach this window's context; the picture target
    // is released here, inside that context.
    window_.MakeCurrent();
    for (const Mesh& mesh : meshes_)
    {
        DeleteMesh(mesh.buffers);
    }
    glDeleteTextures(1, &texture_);
    for (const Program& program : programs_)
    {
        glDeleteProgram(program.program);
    }
    target_.reset();
}

std::uint64_t SceneFrame::TriangleCount() const
{
    std::uint64_t triangles = 0;
    for (const BareDraw& draw : scene_.draws)
    {
        // Counts whole triangles of each draw's index range: 10 indices count 3.
        triangles += draw.indexCount / 3;
    }
    return triangles;
}

void SceneFrame::Draw(float time, std::vector<std::uint32_t>* picture)
{
    // One clear to the scene's colour per frame; the counters restart each frame.
    BeginOpaquePicture(*target_, window_, scene_.clearColour, false);
    clears_ = 1;
    draws_ = 0;
    copies_ = 0;
    SetFrameUniforms();
    const std::vector<Matrix> palettes = ChainPalettes(time);
    // ~0u matches no program index, so the first draw always selects its program.
    std::uint32_t used = ~0u;
    for (const BareDraw& draw : scene_.draws)
    {
        DrawOne(draw, palettes, used);
    }
    // The copy comes before the read back, which reads the window. The read comes before Swap
    // because the back buffer's contents are undefined after it.
    target_->IntoWindow();
    ++copies_;
    if (picture)
    {
        ReadPicture(window_, *picture);
    }
    window_.Swap();
}

void SceneFrame::SetFrameUniforms()
{
    // The one texture is bound once for the whole frame; DrawOne binds none.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Uniform values belong to each program, so the camera inverse and light direction are set in
    // all four.
    for (Program& program : programs_)
    {
        glUseProgram(program.program);
        SetMatrices(program.viewInverse, scene_.viewInverse.data(), 1);
        glUniform3fv(program.lightDirection, 1, scene_.lightDirection.data());
    }
}

std::vector<Matrix> SceneFrame::ChainPalettes(float time) const
{
    // chains is one past the highest chain of any skinned draw; static draws add none.
    int chains = 0;
    for (const BareDraw& draw : scene_.draws)
    {
        chains = std::max(chains, meshes_[draw.mesh].skinned ? draw.chain + 1 : 0);
    }
    // Palettes are laid out chain by chain, each chain's bones together, the layout DrawOne
    // indexes.
    std::vector<Matrix> palettes(static_cast<std::size_t>(chains * scene_.bones));
    for (int chain = 0; chain < chains; ++chain)
    {
        Matrix combined = Identity();
        for (int bone = 0; bone < scene_.bones; ++bone)
        {
            // Each chain runs 0.2 later than the one before it, so identical chains move out of
            // step.
            const float angle = JointAngle(scene_, bone, time + 0.2f * static_cast<float>(chain));
            // A rotation by the joint angle about z, plus, for every bone after the first, a move
            // of spacing along x from its parent.
            Matrix local = Identity();
            local[0] = std::cos(angle);
            local[1] = std::sin(angle);
            local[4] = -std::sin(angle);
            local[5] = std::cos(angle);
            local[12] = bone == 0 ? 0.0f : scene_.spacing;
            combined = Multiply(local, combined);
            Matrix offset = Identity();
            // The offset takes away the bone's rest position, so model-space vertices turn about
            // the joint. With all angles 0, bone 2's combined translation of 2 × spacing meets its
            // offset of −2 × spacing, and the entry is the identity.
            offset[12] = -static_cast<float>(bone) * scene_.spacing;
            palettes[static_cast<std::size_t>(chain * scene_.bones + bone)] = Multiply(offset, combined);
        }
    }
    return palettes;
}

void SceneFrame::DrawOne(const BareDraw& draw, const std::vector<Matrix>& palettes, std::uint32_t& used)
{
    const Mesh& mesh = meshes_[draw.mesh];
    // Indexed as in the constructor; for a skinned untextured draw, 2 + 1 = 3.
    const std::uint32_t which = (mesh.skinned ? 2u : 0u) + (draw.textured ? 0u : 1u);
    const Program& program = programs_[which];
    // The program changes only when a draw needs a different one from the last used this frame.
    if (which != used)
    {
        glUseProgram(program.program);
        used = which;
    }
    glBindVertexArray(mesh.buffers.vertexArray);
    const Matrix worldViewProjection = Multiply(draw.world, scene_.viewProjection);
    SetMatrices(program.world, draw.world.data(), 1);
    SetMatrices(program.worldViewProjection, worldViewProjection.data(), 1);
    glUniform4fv(program.diffuse, 1, draw.diffuse.data());
    glUniform3fv(program.specular, 1, draw.specular.data());
    glUniform1f(program.power, draw.power);
    if (mesh.skinned)
    {
        // Uploads up to 26 matrices starting at the draw's first bone: with 40 bones and firstBone
        // 20, 20 go up. The shader's bone indices therefore count from firstBone.
        const int count = std::min(PaletteSize, scene_.bones - draw.firstBone);
        SetMatrices(program.palette,
                    palettes[static_cast<std::size_t>(draw.chain * scene_.bones + draw.firstBone)].data(),
                    count);
    }
    // The offset into the bound index buffer is in bytes: firstIndex 30 starts 120 bytes in.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(draw.firstIndex * sizeof(std::uint32_t)));
    ++draws_;
}

} // namespace Platform::BareGl
