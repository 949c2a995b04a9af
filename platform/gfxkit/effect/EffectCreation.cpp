/*
 * Builds an effect from text in memory or from a file. Both public entry points check their
 * arguments, clear the outputs, fill a PreprocessInput and pass it to Create. Create runs the
 * preprocessor, the parser and Effect::Make in that order and stops at the first stage that fails.
 * Messages from every stage gather in one EffectMessages, which is returned as a buffer whenever
 * the caller asks for one, on success as well as on failure.
 */
#include "platform/gfxkit/effect/EffectCreation.h"

#include "platform/gfxkit/ByteBuffer.h"
#include "platform/gfxkit/effect/Effect.h"
#include "platform/gfxkit/effect/EffectMessages.h"
#include "platform/gfxkit/effect/EffectParser.h"
#include "platform/gfxkit/effect/EffectPreprocessor.h"
#include "platform/os/Files.h"

namespace Platform::GfxKit
{
namespace
{

Gfx::Result Create(Gfx::Device* device, const PreprocessInput& input, EffectPool* pool, Effect** effect,
                   ByteBuffer** messagesOut)
{
    EffectMessages messages;
    PreprocessedText text;
    EffectSource source;
    Effect* made = nullptr;
    if (Preprocess(input, text, messages) && ParseEffect(text, source, messages))
    {
        made = Effect::Make(std::move(source), pool, device, messages);
    }
    if (messagesOut)
    {
        *messagesOut = messages.MakeBuffer();
    }
    // An effect that was made is still refused when any stage logged an error; its reference is
    // dropped and *effect stays null.
    if (!made || messages.HasErrors())
    {
        if (made)
        {
            made->Release();
        }
        return Gfx::Fail;
    }
    *effect = made;
    return Gfx::Ok;
}

} // namespace

Gfx::Result CreateEffect(Gfx::Device* device, const void* text, std::uint32_t length, const Macro* macros,
                         Include* include, std::uint32_t /*flags*/, EffectPool* pool, Effect** effect,
                         ByteBuffer** messages)
{
    if (messages)
    {
        *messages = nullptr;
    }
    // A null text is accepted only with length 0, which preprocesses as empty text.
    if (!effect || (!text && length))
    {
        return Gfx::InvalidCall;
    }
    *effect = nullptr;
    PreprocessInput input;
    input.name = "memory";
    input.text = static_cast<const char*>(text);
    input.length = length;
    input.macros = macros;
    input.include = include;
    return Create(device, input, pool, effect, messages);
}

Gfx::Result CreateEffectFromFile(Gfx::Device* device, const char* path, const Macro* macros, Include* include,
                                 std::uint32_t /*flags*/, EffectPool* pool, Effect** effect,
                                 ByteBuffer** messages)
{
    if (messages)
    {
        *messages = nullptr;
    }
    if (!effect || !path)
    {
        return Gfx::InvalidCall;
    }
    *effect = nullptr;
    std::string text;
    const FileRead read = Platform::ReadWholeFile(path, text, MaxPreprocessedBytes);
    if (read == FileRead::CannotOpen)
    {
        return Gfx::NotFound;
    }
    if (read != FileRead::Read)
    {
        EffectMessages refusal;
        refusal.Error(path, 1,
                      read == FileRead::TooLarge ? "the file is larger than 16 MiB" : "cannot read the file");
        if (messages)
        {
            *messages = refusal.MakeBuffer();
        }
        return Gfx::Fail;
    }
    PreprocessInput input;
    input.name = path;
    // When no Include handler is given, relative #include names are resolved against this located
    // path, not against the name.
    input.path = Platform::LocateFile(path);
    input.text = text.data();
    input.length = text.size();
    input.macros = macros;
    input.include = include;
    return Create(device, input, pool, effect, messages);
}

} // namespace Platform::GfxKit
