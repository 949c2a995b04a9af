/*
 * Draws a lit scene with OpenGL in the device's order. An ambient pass goes into an offscreen
 * picture target; then, when the scene has lights, the depths of the first three shadow-casting
 * lights (with shadows on) go into the channels of one shadow texture, and a light pass is added
 * onto the ambient colour at the depths that pass left. Then come the window layer, the picture
 * into the window, an optional readback and the swap. The constructor makes every mesh, texture,
 * program variant, the shadow framebuffer, the target, the layer and the particle sets with the
 * window current. A frame only sets uniforms, writes particle vertices and draws, each draw
 * filling and uploading the shared 40-float drawUniforms_.
 */
#include "platform/baregl/LitSceneFrame.h"

#include "platform/baregl/LitPrograms.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace Platform::BareGl
{
namespace
{

// The shadow maps the light pass reads, as the game's renderer chooses its variant: none or only the
// first when the shadow-casting lights lead the batch, else all three.
int MapsReadByLightPass(const LitScene& scene)
{
    // No shadows, no maps. Only the first three lights count: light 0 casting alone gives 1, no
    // caster gives 0, and light 1 casting alone, or lights 0 and 1 both casting, gives 3.
    if (!scene.shadows)
    {
        return 0;
    }
    const std::vector<LitLight>& lights = scene.lights;
    int casters = 0;
    bool lead = true;
    for (std::size_t i = 0; i < lights.size() && i < 3; ++i)
    {
        if (lights[i].castsShadow)
        {
            // lead holds while each caster's index equals the number of casters before it, that is
            // while the casters are lights 0, 1, … with no gap.
            lead = lead && casters == static_cast<int>(i);
            ++casters;
        }
    }
    return lead && casters <= 1 ? casters : 3;
}

Matrix MatrixOf(const float* values)
{
    Matrix matrix;
    std::copy(values, values + 16, matrix.begin());
    return matrix;
}

} // namespace

LitSceneFrame::LitSceneFrame(BareWindow& window, const LitScene& scene) : window_(window), scene_(scene)
{
    window_.MakeCurrent();
    MakeMeshes();
    MakeTextures();
    MakePrograms();
    MakeShadowMap();
    // The picture's own colour and depth, as the device's back buffer and depth-stencil surface.
    target_ = std::make_unique<PictureTarget>(window_.Width(), window_.Height(), scene_.samples,
                                              GL_DEPTH24_STENCIL8);
    drawUniforms_.resize(static_cast<std::size_t>(LitDrawRows * 4));
    layer_ = std::make_unique<LayerTiles>(scene_.windowLayer, window_.Width(), window_.Height());
    MakeParticles();
}

LitSceneFrame::~LitSceneFrame()
{
    window_.MakeCurrent();
    for (const GlMesh& mesh : meshes_)
    {
        DeleteMesh(mesh);
    }
    if (!textures_.empty())
    {
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    }
    glDeleteFramebuffers(1, &shadowFramebuffer_);
    glDeleteRenderbuffers(1, &shadowDepth_);
    glDeleteTextures(1, &shadowTexture_);
    target_.reset();
    layer_.reset();
    for (const ParticleSet& set : particleSets_)
    {
        glDeleteBuffers(1, &set.vertexBuffer);
        glDeleteBuffers(1, &set.indexBuffer);
        glDeleteVertexArrays(1, &set.vertexArray);
        glDeleteTextures(1, &set.texture);
    }
    // A program stays 0 when it is never made, as the particle program does for a scene without
    // particles.
    for (const Program& program : {ambientPrograms_[0], ambientPrograms_[1], shadowProgram_,
                                   lightPrograms_[0], lightPrograms_[1], particleProgram_})
    {
        if (program.program != 0)
        {
            glDeleteProgram(program.program);
        }
    }
}

// --- Made once ---------------------------------------------------------------------------------------

void LitSceneFrame::MakeMeshes()
{
    for (const LitMesh& source : scene_.meshes)
    {
        // Eight floats a vertex: position, normal and texture coordinates at locations 0, 1 and 2,
        // as the lit vertex program reads them.
        meshes_.push_back(MakeMesh(source.vertices, source.indices, {3, 3, 2}));
    }
    glBindVertexArray(0);
}

void LitSceneFrame::MakeTextures()
{
    for (const LitTexture& source : scene_.textures)
    {
        // Filtered linearly within the nearest level, and repeated past the edges.
        textures_.push_back(MakeLevelsTexture(source.width, source.height, source.levels,
                                              GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT));
    }
}

void LitSceneFrame::MakePrograms()
{
    // Set first, because every variant below is linked with it as SHADOWED.
    shadowMapsRead_ = MapsReadByLightPass(scene_);
    for (int textured = 0; textured < 2; ++textured)
    {
        ambientPrograms_[textured] = MakeProgram(Pass::Ambient, textured != 0);
        lightPrograms_[textured] = MakeProgram(Pass::Light, textured != 0);
    }
    shadowProgram_ = MakeProgram(Pass::Shadow, false);
    shadowLightIndex_ = glGetUniformLocation(shadowProgram_.program, "lightIndex");
}

LitSceneFrame::Program LitSceneFrame::MakeProgram(Pass pass, bool textured)
{
    Program made;
    made.program = LinkLitProgram(static_cast<int>(pass), textured, shadowMapsRead_);
    made.drawData = glGetUniformLocation(made.program, "drawData");
    made.pixelOffset = glGetUniformLocation(made.program, "pixelOffset");
    // In use so that the uniforms below land in it. A uniform a variant lacks has location −1,
    // which OpenGL ignores, so every variant takes the same calls.
    glUseProgram(made.program);
    glUniform1f(glGetUniformLocation(made.program, "ambient"), scene_.ambient);
    // Units: shadow map 0 and albedo 1, as LightPass and DrawPass bind them; the particles' map
    // takes 2.
    glUniform1i(glGetUniformLocation(made.program, "shadowMap"), 0);
    glUniform1i(glGetUniformLocation(made.program, "albedoMap"), 1);
    // At most three lights. numLights makes the program give no light past them, so with two
    // lights slot 2 stays dark.
    const int lights = static_cast<int>(std::min<std::size_t>(scene_.lights.size(), 3));
    glUniform1i(glGetUniformLocation(made.program, "numLights"), lights);
    for (int i = 0; i < lights; ++i)
    {
        const LitLight& light = scene_.lights[static_cast<std::size_t>(i)];
        const std::string index = "[" + std::to_string(i) + "]";
        glUniform3fv(glGetUniformLocation(made.program, ("lightDirection" + index).c_str()), 1,
                     light.direction.data());
        glUniform3fv(glGetUniformLocation(made.program, ("lightColour" + index).c_str()), 1,
                     light.colour.data());
        SetMatrices(glGetUniformLocation(made.program, ("shadowTransform" + index).c_str()),
                    light.shadowTransform.data(), 1);
    }
    return made;
}

// The batch's shadow maps: one colour texture, a channel a light, its border white (nothing casts a
// shadow beyond the map), with a depth buffer of its own.
void LitSceneFrame::MakeShadowMap()
{
    const GLsizei size = scene_.shadowMapSize;
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Outside the map every channel reads the white border, 1.0, which the light program counts as
    // lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &shadowDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, shadowDepth_);
    // A depth buffer of the map's size, so within one light's draw only the nearest caster's depth
    // reaches its channel.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
    glGenFramebuffers(1, &shadowFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shadowTexture_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, shadowDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        std::fprintf(stderr, "bare OpenGL: the shadow framebuffer is incomplete\n");
    }
}

void LitSceneFrame::MakeParticles()
{
    if (scene_.particles.empty())
    {
        return;
    }
    particleProgram_.program = LinkParticleProgram();
    particleProgram_.drawData = glGetUniformLocation(particleProgram_.program, "drawData");
    particleProgram_.pixelOffset = glGetUniformLocation(particleProgram_.program, "pixelOffset");
    glUseProgram(particleProgram_.program);
    glUniform1i(glGetUniformLocation(particleProgram_.program, "particleMap"), 2);
    for (const LitParticles& source : scene_.particles)
    {
        particleSets_.push_back(MakeParticleSet(source));
    }
}

// Room for every particle in a dynamic vertex buffer, written anew each frame as the game's is; two
// triangles a particle from a 16-bit index buffer; the texture with its levels, clamped.
LitSceneFrame::ParticleSet LitSceneFrame::MakeParticleSet(const LitParticles& source)
{
    ParticleSet set;
    glGenVertexArrays(1, &set.vertexArray);
    glBindVertexArray(set.vertexArray);
    glGenBuffers(1, &set.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, set.vertexBuffer);
    // Four vertices a particle at 24 bytes each, so a capacity of 100 reserves 9600 bytes; it
    // holds no data until a frame writes it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(source.capacity * 4 * ParticleVertexBytes), nullptr,
                 GL_DYNAMIC_DRAW);
    std::vector<std::uint16_t> indices;
    indices.reserve(static_cast<std::size_t>(source.capacity) * 6);
    for (std::uint32_t i = 0; i < source.capacity; ++i)
    {
        const auto first = static_cast<std::uint16_t>(i * 4);
        // From each particle's first vertex, the triangles (0, 1, 2) and (1, 3, 2).
        indices.insert(indices.end(),
                       {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                        static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 3),
                        static_cast<std::uint16_t>(first + 2)});
    }
    glGenBuffers(1, &set.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ParticleVertexBytes, nullptr);
    glEnableVertexAttribArray(1);
    // Position at byte 0, texture coordinates at byte 12 and colour at byte 20, 24 bytes a vertex.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ParticleVertexBytes, reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(2);
    // Size GL_BGRA takes the four colour bytes in blue, green, red, alpha order, and normalization
    // turns each byte into 0 … 1 (0x80 gives 128/255).
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, ParticleVertexBytes,
                          reinterpret_cast<const void*>(20));
    glBindVertexArray(0);

    const LitTexture& map = source.texture;
    set.texture =
        MakeLevelsTexture(map.width, map.height, map.levels, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return set;
}

// --- A frame -----------------------------------------------------------------------------------------

void LitSceneFrame::Draw(std::vector<std::uint32_t>* picture)
{
    triangles_ = 0;
    draws_ = 0;
    clears_ = 0;
    resolves_ = 0;
    copies_ = 0;
    AmbientPass();
    // Without lights, the ambient picture goes straight to FinishFrame: no shadow framebuffer is
    // bound and blending is not switched on.
    if (!scene_.lights.empty())
    {
        ShadowMaps();
        LightPass();
    }
    FinishFrame(picture);
}

// Opaque, nearest wins.
void LitSceneFrame::AmbientPass()
{
    BeginOpaquePicture(*target_, window_, scene_.clearColour, scene_.mirrored);
    ++clears_;
    // Depth is written here, and the light pass later tests against it.
    DrawPass(Pass::Ambient, scene_.viewProjection.data());
}

// White once, then each shadow-casting light's depth into its own channel by the minimum. It leaves
// blending on for the light pass.
void LitSceneFrame::ShadowMaps()
{
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, scene_.shadowMapSize, scene_.shadowMapSize);
    // Both faces of every caster write depth.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // With GL_MIN the factors play no part, and each channel keeps the smaller of what it holds
    // and what comes in. The shadow program writes 1.0 to the other lights' channels, so those
    // stay as they were: a channel 1 at 0.4 meeting a fragment of (1, 0.3, 1, 1) keeps 0.3.
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquation(GL_MIN);
    // Without shadows nothing is cleared or drawn here, yet blending has already been switched on
    // for the light pass.
    if (scene_.shadows)
    {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ++clears_;
    }
    for (std::size_t i = 0; i < scene_.lights.size() && i < 3; ++i)
    {
        if (!scene_.shadows || !scene_.lights[i].castsShadow)
        {
            continue;
        }
        // Depth is cleared for each light, so one light's casters do not hide the next light's,
        // while the colour keeps every channel written so far.
        glClear(GL_DEPTH_BUFFER_BIT);
        ++clears_;
        glUseProgram(shadowProgram_.program);
        glUniform1i(shadowLightIndex_, static_cast<GLint>(i));
        DrawPass(Pass::Shadow, scene_.lights[i].viewProjection.data());
    }
}

// Added onto the ambient colour where the ambient pass left the nearest surface.
void LitSceneFrame::LightPass()
{
    target_->Bind();
    glViewport(0, 0, window_.Width(), window_.Height());
    // Culling on again after the shadow maps turned it off; the faces culled stay those
    // BeginOpaquePicture chose.
    glEnable(GL_CULL_FACE);
    // With the factors (one, one) left by ShadowMaps, the light is added to the ambient colour;
    // the program writes alpha 0, so alpha stays as it was.
    glBlendEquation(GL_FUNC_ADD);
    // Depth is not written. The ambient pass's less-or-equal test against its own depths lets
    // through only each pixel's nearest surface, which the invariant position keeps at the same
    // depth.
    glDepthMask(GL_FALSE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    DrawPass(Pass::Light, scene_.viewProjection.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void LitSceneFrame::FinishFrame(std::vector<std::uint32_t>* picture)
{
    // As the device does: the samples are resolved into the window once, and the window layer is drawn
    // there on single samples; a single-sample picture takes the window layer and is then copied into
    // the window.
    if (scene_.samples > 0)
    {
        target_->IntoWindow();
        ++resolves_;
    }
    layer_->Draw();
    // The layer's counts join the frame's.
    draws_ += layer_->DrawCount();
    triangles_ += layer_->TriangleCount();
    clears_ += layer_->ClearCount();
    if (scene_.samples == 0)
    {
        target_->IntoWindow();
        ++copies_;
    }
    if (picture)
    {
        // Read before the swap, while the back buffer still holds this frame.
        ReadPicture(window_, *picture);
    }
    window_.Swap();
}

void LitSceneFrame::DrawPass(Pass pass, const float* viewProjection)
{
    const Matrix projection = MatrixOf(viewProjection);
    // The program last put in use, so glUseProgram is skipped when nothing changes. It is cleared
    // after particles, because DrawParticles puts its own program in use.
    const Program* used = nullptr;
    for (const LitDraw& draw : scene_.draws)
    {
        // Particle draws never take the mesh path. In the ambient pass they draw only when lit and
        // when their set exists; in every other case they are skipped.
        if (draw.particles >= 0)
        {
            // Particles glow in the ambient pass alone.
            if (pass == Pass::Ambient && draw.lit &&
                static_cast<std::size_t>(draw.particles) < particleSets_.size())
            {
                DrawParticles(static_cast<std::size_t>(draw.particles), viewProjection);
                used = nullptr;
            }
            continue;
        }
        // The shadow pass takes the draws that cast shadows, and the other passes take the lit
        // ones.
        if (pass == Pass::Shadow ? !draw.castsShadow : !draw.lit)
        {
            continue;
        }
        // A texture index out of range draws untextured, with the diffuse colour alone.
        const bool textured = draw.texture >= 0 && static_cast<std::size_t>(draw.texture) < textures_.size();
        const Program& program = ProgramOf(pass, textured);
        if (&program != used)
        {
            // Half a pixel of the target drawn into: the shadow map's or the window's.
            glUseProgram(program.program);
            const float size = static_cast<float>(scene_.shadowMapSize);
            // A pixel spans 2/width in clip space, so half a pixel is 1/width, times w in the
            // program: at 800 pixels wide, x moves by 0.00125. y moves by −1/height, so the move
            // goes right and down.
            glUniform2f(program.pixelOffset,
                        pass == Pass::Shadow ? 1.0f / size : 1.0f / static_cast<float>(window_.Width()),
                        pass == Pass::Shadow ? -1.0f / size : -1.0f / static_cast<float>(window_.Height()));
            used = &program;
        }
        // The shadow program samples no albedo, so no texture is bound for it.
        if (textured && pass != Pass::Shadow)
        {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, textures_[static_cast<std::size_t>(draw.texture)]);
        }
        DrawOne(draw, program, projection);
    }
    glActiveTexture(GL_TEXTURE0);
}

const LitSceneFrame::Program& LitSceneFrame::ProgramOf(Pass pass, bool textured) const
{
    switch (pass)
    {
    case Pass::Shadow:
        return shadowProgram_;
    case Pass::Light:
        return lightPrograms_[textured ? 1 : 0];
    case Pass::Ambient:
        break;
    }
    return ambientPrograms_[textured ? 1 : 0];
}

void LitSceneFrame::DrawOne(const LitDraw& draw, const Program& program, const Matrix& viewProjection)
{
    // Row-vector order: a point p goes through p × world × view-projection.
    const Matrix worldViewProjection = Multiply(draw.world, viewProjection);
    // drawData's floats: world at 0, world × view-projection at 16, diffuse at 32 and emissive at
    // 36, making rows 0 to 9.
    std::copy(draw.world.begin(), draw.world.end(), drawUniforms_.begin());
    std::copy(worldViewProjection.begin(), worldViewProjection.end(), drawUniforms_.begin() + 16);
    std::copy(draw.diffuse.begin(), draw.diffuse.end(), drawUniforms_.begin() + 32);
    std::copy(draw.emissive.begin(), draw.emissive.end(), drawUniforms_.begin() + 36);
    glUniform4fv(program.drawData, LitDrawRows, drawUniforms_.data());
    glBindVertexArray(meshes_[draw.mesh].vertexArray);
    // The offset is in bytes, 4 for each 32-bit index, so firstIndex 30 starts at byte 120.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(draw.firstIndex * sizeof(std::uint32_t)));
    triangles_ += draw.indexCount / 3;
    ++draws_;
}

void LitSceneFrame::DrawParticles(std::size_t index, const float* viewProjection)
{
    const LitParticles& source = scene_.particles[index];
    const ParticleSet& set = particleSets_[index];
    // Capped by capacity so that the write fits the buffer made for it.
    const std::uint32_t count = std::min(source.count, source.capacity);
    if (count == 0)
    {
        return;
    }
    // The frame's vertices written into the buffer, as the game's source fills its buffer each frame.
    glBindBuffer(GL_ARRAY_BUFFER, set.vertexBuffer);
    // count × 4 vertices × 24 bytes, so 10 particles write 960 bytes.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * 4 * ParticleVertexBytes),
                    source.vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glUseProgram(particleProgram_.program);
    glUniform2f(particleProgram_.pixelOffset, 1.0f / static_cast<float>(window_.Width()),
                -1.0f / static_cast<float>(window_.Height()));
    const Matrix worldViewProjection = Multiply(source.world, MatrixOf(viewProjection));
    // Only rows 4 to 7 are refreshed; the particle program reads no other rows, which keep the
    // last lit draw's values.
    std::copy(worldViewProjection.begin(), worldViewProjection.end(), drawUniforms_.begin() + 16);
    glUniform4fv(particleProgram_.drawData, LitDrawRows, drawUniforms_.data());
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, set.texture);
    // Depth is still tested, so nearer surfaces hide the particles, but it is not written, so
    // particles do not hide each other. Both faces are drawn, blended by alpha over the picture.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(set.vertexArray);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
    triangles_ += count * 2;
    ++draws_;
    // The opaque state restored: blending off, culling on, depth writes on.
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

} // namespace Platform::BareGl
