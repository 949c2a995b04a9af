/*
 * Creates and loads the engine's materials from effect files. Create only records a copy of the
 * parameters. Load later compiles the named effect with the factory's macro list and effect pool,
 * wraps it through m_creator into a shader, applies the shader's defaults and loads textures named
 * by SasResourceAddress annotations; a material with a source shares that source's shader instead.
 * The macro list and pool are made at construction, before any compile, because both compile paths
 * pass m_macros.data() and m_pool. Compile failures go through one message box that lets the user
 * retry, ignore or abort the process.
 */
#include "engine/MaterialFactory.h"

#include "engine/AdapterRecord.h"
#include "engine/DeviceStateMgr.h"
#include "engine/DisplaySettings.h"
#include "engine/EffectShader.h"
#include "engine/EngineController.h"
#include "foundation/Debug.h"
#include "foundation/Helpers.h"
#include "foundation/Paths.h"
#include "foundation/ResourceRegistry.h"
#include "platform/gfxkit/ByteBuffer.h"
#include "platform/gfxkit/effect/Effect.h"
#include "platform/gfxkit/effect/EffectCreation.h"
#include "platform/gfxkit/effect/EffectPool.h"
#include "platform/gfxkit/effect/EffectPreprocessor.h"
#include "platform/os/Cursor.h"
#include "platform/os/Files.h"
#include "platform/os/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Qen
{

using namespace Platform::GfxKit;
using Platform::Gfx::Failed;
using Platform::Gfx::Result;
using Platform::Gfx::Succeeded;

namespace
{

constexpr std::uint32_t kCompileFlags = 0x820;
constexpr std::uint32_t kPoolFlags = 0x800;
constexpr std::uint32_t kBoxStyle =
    Platform::MessageBoxAbortRetryIgnore | Platform::MessageBoxIconError | Platform::MessageBoxDefaultButton2;

// Appends format filled with one string; a line longer than the 1023 characters the buffer holds
// is cut short by snprintf.
void AppendLine(std::string& text, const char* format, const char* value)
{
    char line[1024];
    std::snprintf(line, sizeof line, format, value);
    text += line;
}

} // namespace

// Include handler for the shared effect compile. It reads the named file whole, up to
// MaxPreprocessedBytes, and hands the compiler a new[] copy with an added terminator; the reported
// byte count leaves the terminator out. A file that cannot be opened gives NotFound, and every
// other unread outcome gives Fail.
Result CD3DXInclude::Open(std::uint32_t, const char* name, const void*, const void** data,
                          std::uint32_t* bytes)
{
    std::string text;
    const Platform::FileRead read =
        Platform::ReadWholeFile(name, text, Platform::GfxKit::MaxPreprocessedBytes);
    if (read == Platform::FileRead::CannotOpen)
    {
        return Platform::Gfx::NotFound;
    }
    // Anything the effect layer would refuse as too large is no include file, and a failed read would hand
    // unread bytes to the compiler.
    if (read != Platform::FileRead::Read)
    {
        return Platform::Gfx::Fail;
    }
    const std::size_t size = text.size();
    // The unique_ptr owns the buffer until the copy is complete; ownership then passes to m_buffer
    // and the compiler, which gives it back through Close.
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    std::memcpy(buffer.get(), text.data(), size);
    buffer[size] = '\0';
    m_buffer = buffer.release();
    *data = m_buffer;
    *bytes = static_cast<std::uint32_t>(size);
    return Platform::Gfx::Ok;
}

// Frees a buffer that Open returned. m_buffer is cleared only when it is that buffer, so it does
// not keep pointing at the memory freed here.
Result CD3DXInclude::Close(const void* data)
{
    if (data == m_buffer)
    {
        m_buffer = nullptr;
    }
    delete[] static_cast<const char*>(data);
    return Platform::Gfx::Ok;
}

// The pool and the macros are made here so that they exist before any Load, because every compile
// passes m_pool and m_macros.data().
CMaterialFactory::CMaterialFactory(CEngineController* engine, BaseLib::CResourceRegistry* registry)
    : CResourceFactory(registry, nullptr), m_engine(engine), m_creator(&CreateEffectShader)
{
    CreateEffectPool(&m_pool);
    BuildShaderMacros();
}

CMaterialFactory::~CMaterialFactory()
{
    // The factory's resources are destroyed first, while the pool and the shared effect are still
    // held.
    GetRegistry()->DestroyResourcesOf(this);
    if (m_pool != nullptr)
    {
        m_pool->Release();
    }
    if (m_sharedEffect != nullptr)
    {
        m_sharedEffect->Release();
    }
    FreeShaderMacros();
}

// Builds the preprocessor macros from the device caps: vertex and pixel shader versions as four
// hex digits, two-sided stencil when bit 0x100 of the stencil caps is set, the vertex constant
// count capped at 256, and Qen set to 1. Names and definitions are StrDup copies that
// FreeShaderMacros frees. The list ends with a null pair because data() is passed on without a
// count.
std::vector<Macro> CMaterialFactory::MacrosFor(const Platform::Gfx::Caps& caps, bool software)
{
    std::vector<Macro> macros;
    char value[256];
    auto add = [&macros](const char* name, const char* definition) {
        if (macros.size() == macros.capacity())
        {
            macros.reserve(macros.capacity() + 32);
        }
        macros.push_back(Macro{BaseLib::StrDup(name), BaseLib::StrDup(definition)});
    };
    // Example: hardware caps with VertexShaderVersion 0xFFFE0300 give "0x0300"; software
    // processing gives "0x0200".
    std::snprintf(value, sizeof value, "0x%04x", software ? 0x200u : (caps.VertexShaderVersion & 0xFFFFu));
    add("VERTEXSHADERVERSION", value);
    std::snprintf(value, sizeof value, "0x%04x", caps.PixelShaderVersion & 0xFFFFu);
    add("PIXELSHADERVERSION", value);
    if ((caps.StencilCaps & 0x100) != 0)
    {
        add("D3DSTENCILCAPS_TWOSIDED", "1");
    }
    // Example: MaxVertexShaderConst 8192 gives "256" and 96 gives "96"; software processing gives
    // 256.
    const std::int32_t constants = software ? 256 : static_cast<std::int32_t>(caps.MaxVertexShaderConst);
    std::snprintf(value, sizeof value, "%d", std::min(constants, 256));
    add("MAXVERTEXSHADERCONST", value);
    add("Qen", "1");
    if (macros.size() == macros.capacity())
    {
        macros.reserve(macros.capacity() + 32);
    }
    macros.push_back(Macro{nullptr, nullptr});
    return macros;
}

void CMaterialFactory::BuildShaderMacros()
{
    // The earlier list is freed first, so a rebuild does not leak its copies. Software processing
    // counts when bit 0x20 of the behaviour flags is set or the settings ask for software vertex
    // processing.
    FreeShaderMacros();
    const CDisplaySettings* settings = m_engine->GetDeviceSettings();
    const bool software = (settings->behaviorFlags & 0x20) != 0 || settings->softwareVertexProcessing;
    m_macros = MacrosFor(m_engine->GetDeviceAdapter()->caps, software);
}

void CMaterialFactory::FreeShaderMacros()
{
    for (Macro& macro : m_macros)
    {
        // The const_cast removes the const of the Macro fields; each string came from StrDup in
        // MacrosFor.
        BaseLib::StrFree(const_cast<char*>(macro.Name));
        BaseLib::StrFree(const_cast<char*>(macro.Definition));
    }
    m_macros.clear();
}

BaseLib::CResourcePtr<CMaterial>&
CMaterialFactory::GetMaterial(const std::string& name, BaseLib::CResourcePtr<CMaterial>& out, bool clone)
{
    TMaterialParameters parameters;
    parameters.effectFileName = name;
    // Example: "fx/Skin.FX" becomes "fx/Skin", then "Skin", then the key "skin". Paths that differ
    // only in directory, extension or case therefore share one resource.
    const std::string key = BaseLib::ToLower(BaseLib::GetFileName(BaseLib::RemoveExtension(name)));
    return AssignTypedResource(out, GetResource(key, parameters, clone, false));
}

BaseLib::CResourcePtr<CMaterial>&
CMaterialFactory::GetMaterialForEffectInstance(const EffectInstance& instance,
                                               BaseLib::CResourcePtr<CMaterial>& out)
{
    // Without a file name, out is cleared rather than left holding an earlier material.
    if (instance.pEffectFilename == nullptr)
    {
        BaseLib::DebugOutput("material: an effect instance without an effect file name gives no material\n");
        out.Clear();
        return out;
    }
    // Asks for a clone and blocks until it has loaded, so the instance's defaults are written
    // after the values Load sets.
    GetMaterial(instance.pEffectFilename, out, true);
    out->WaitUntilLoaded();
    out->SetParameters(instance.pDefaults, instance.NumDefaults, false);
    return out;
}

// Shows the shader, the file, the result code with its name and description, and the compiler
// messages in an abort/retry/ignore box. Abort ends the process with exit code -1; any other
// answer is returned.
int CMaterialFactory::ReportEffectError(Result result, CMaterialFactory*, const std::string& shaderName,
                                        const std::string& fileName, ByteBuffer* messages)
{
    std::string text;
    AppendLine(text, "shader = %s\n", shaderName.c_str());
    AppendLine(text, "file = %s\n", fileName.c_str());
    char code[32];
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(result));
    AppendLine(text, "HRESULT = %s\n", code);
    AppendLine(text, "error string = %s\n", Platform::Gfx::ErrorName(result));
    AppendLine(text, "error description = %s\n", Platform::Gfx::ErrorDescription(result));
    if (messages != nullptr)
    {
        text += "compiler messages:\n";
        const auto* bytes = static_cast<const char*>(messages->GetBufferPointer());
        if (bytes != nullptr)
        {
            // The message buffer is read only up to its size, because it need not hold a
            // terminator.
            text.append(bytes, strnlen(bytes, messages->GetBufferSize()));
        }
    }
    else
    {
        text += "no compiler messages.\n";
    }
    // The cursor is shown for the box and hidden again afterwards.
    Platform::ShowCursor(true);
    const int button = Platform::MessageBoxA(nullptr, text.c_str(), "failed to load effect file", kBoxStyle);
    Platform::ShowCursor(false);
    if (button == Platform::MessageBoxAnswerAbort)
    {
        std::exit(-1);
    }
    return button;
}

// Compiles the effect file, resolving path aliases again on every attempt. A failure, or a success
// that came with compiler messages, is reported. Only Retry after a failure compiles again; Ignore
// after a failure returns what the compile left, and a success is returned whatever the answer.
Effect* CMaterialFactory::CompileEffect(const std::string& name)
{
    for (;;)
    {
        const std::string path = m_engine->GetPathAliases().ResolvePath(name);
        Effect* effect = nullptr;
        ByteBuffer* messages = nullptr;
        const Result result = CreateEffectFromFile(m_engine->GetDevice(), path.c_str(), m_macros.data(),
                                                   nullptr, kCompileFlags, m_pool, &effect, &messages);
        if (Failed(result) || messages != nullptr)
        {
            const int button = ReportEffectError(result, this, name, path, messages);
            if (messages != nullptr)
            {
                messages->Release();
            }
            if (button == Platform::MessageBoxAnswerRetry && Failed(result))
            {
                if (effect != nullptr)
                {
                    effect->Release();
                }
                continue;
            }
        }
        if (effect != nullptr)
        {
            // The effect's state changes then go through the engine's state manager.
            effect->SetStateManager(m_engine->GetStateManager());
        }
        return effect;
    }
}

// Compiles the named file as a pool of shared parameters. A small source text includes the
// resolved path and adds an empty technique, and CD3DXInclude reads the included file. The result
// is compiled into m_pool and wrapped by m_creator as m_sharedEffect, replacing the earlier one.
// Only failures are reported here, and any answer except Ignore compiles again.
void CMaterialFactory::CreateSharedEffectPool(const std::string& name)
{
    if (m_sharedEffect != nullptr)
    {
        std::exchange(m_sharedEffect, nullptr)->Release();
    }
    const std::string path = m_engine->GetPathAliases().ResolvePath(name);
    char text[1024];
    std::snprintf(text, sizeof text, "#include \"%s\"\n\ntechnique shared_fx_dummy_technique {}",
                  path.c_str());
    CD3DXInclude include;
    Effect* effect = nullptr;
    for (;;)
    {
        ByteBuffer* messages = nullptr;
        const Result result =
            CreateEffect(m_engine->GetDevice(), text, static_cast<std::uint32_t>(std::strlen(text)),
                         m_macros.data(), &include, kPoolFlags, m_pool, &effect, &messages);
        // Every failure is reported, with its messages when there are any.
        int button = Platform::MessageBoxAnswerIgnore;
        if (Failed(result))
        {
            button = ReportEffectError(result, this, "", path, messages);
        }
        if (messages != nullptr)
        {
            messages->Release();
        }
        if (Failed(result) && button != Platform::MessageBoxAnswerIgnore)
        {
            if (effect != nullptr)
            {
                std::exchange(effect, nullptr)->Release();
            }
            continue;
        }
        break;
    }
    if (effect != nullptr)
    {
        effect->SetStateManager(m_engine->GetStateManager());
        // The local effect reference is released once m_creator has made the shared shader from
        // it.
        m_sharedEffect = m_creator(effect);
        effect->Release();
    }
}

// For each texture parameter whose SasResourceAddress annotation holds a string, loads a texture
// keyed "fx-texture>" plus that string into the factory's texture pool. It then stores the texture
// in the material's row of the same name. A material without a shader is skipped, and so is each
// parameter without a description or a string annotation.
void CMaterialFactory::LoadSasTextures(CMaterialFactory* factory, CMaterial& material)
{
    CEffectShader* shader = material.GetEffectShader();
    if (shader == nullptr)
    {
        return;
    }
    Effect* effect = shader->GetEffect();
    EffectDesc desc;
    effect->GetDesc(&desc);
    for (std::uint32_t i = 0; i < desc.Parameters; ++i)
    {
        const EffectHandle parameter = effect->GetParameter(nullptr, i);
        ParameterDesc parameterDesc;
        if (Failed(effect->GetParameterDesc(parameter, &parameterDesc)) ||
            !CMaterialParameter::IsTextureType(parameterDesc.Type))
        {
            continue;
        }
        const EffectHandle annotation = effect->GetAnnotationByName(parameter, "SasResourceAddress");
        const char* address = nullptr;
        if (annotation == nullptr || Failed(effect->GetString(annotation, &address)) || address == nullptr)
        {
            continue;
        }
        BaseLib::CResourcePtr<CTexture> texture;
        factory->m_engine->GetTextureFactory()->LoadTexture(std::string("fx-texture>") + address, texture,
                                                            factory->m_texturePool);
        const int row = material.FindParameter(parameterDesc.Name);
        if (row >= 0)
        {
            material.GetParameterRow(static_cast<std::size_t>(row)).value.SetTexture(texture);
            material.DeleteParameterBlock();
        }
    }
}

// Only records a copy of the parameters; compiling waits for Load.
BaseLib::CResource* CMaterialFactory::Create(const BaseLib::CResourceParameters& parameters)
{
    auto* material = new CMaterial(this, m_engine);
    material->SetParameters(
        std::make_unique<TMaterialParameters>(static_cast<const TMaterialParameters&>(parameters)));
    return material;
}

void CMaterialFactory::Destroy(BaseLib::CResource* resource)
{
    DestroyEngineResource(this, resource);
}

// Nothing is freed on unload; the material keeps its shader until Destroy.
void CMaterialFactory::Unload(BaseLib::CResource*) {}

// Always reports success, even when there is no effect, so a failed compile leaves a material
// without a shader, which the drawer skips. A material that already has a shader is left as it is.
bool CMaterialFactory::Load(BaseLib::CResource* resource)
{
    auto* material = static_cast<CMaterial*>(resource);
    if (material->GetEffectShader() != nullptr)
    {
        return true;
    }
    auto& parameters = static_cast<TMaterialParameters&>(*material->GetParameters());
    // A clone shares its source's shader. The source is loaded first, the new material gets the
    // shader's defaults, and then the source's current values are copied over them. A source
    // without a shader leaves the clone without one.
    if (parameters.source)
    {
        auto& source = static_cast<CMaterial&>(*parameters.source);
        source.WaitUntilLoaded();
        CEffectShader* shader = source.GetEffectShader();
        if (shader != nullptr)
        {
            material->SetEffectShader(shader);
            material->SetParameters(shader->GetDefaultsArray(), shader->GetNumDefaults(), true);
            source.WaitUntilLoaded();
            material->CopyParameters(source);
        }
        return true;
    }
    Effect* effect = CompileEffect(parameters.effectFileName);
    if (effect == nullptr)
    {
        BaseLib::DebugOutput("material \"%s\" has no effect\n", parameters.effectFileName.c_str());
        return true;
    }
    // The effect reference and the creator's shader reference are dropped once the material has
    // the shader. The SAS textures are loaded last, after the defaults are in place.
    CEffectShader* shader = m_creator(effect);
    effect->Release();
    material->SetEffectShader(shader);
    material->SetParameters(shader->GetDefaultsArray(), shader->GetNumDefaults(), true);
    shader->Release();
    LoadSasTextures(this, *material);
    return true;
}

} // namespace Qen
