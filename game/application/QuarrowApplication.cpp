#include "game/application/QuarrowApplication.h"

#include "engine/AdapterRecord.h"
#include "engine/MaterialFactory.h"
#include "foundation/ConfigFile.h"
#include "foundation/Debug.h"
#include "foundation/PathAliases.h"
#include "game/application/QuarrowUI.h"
#include "game/world/QuarrowWorld.h"
#include "platform/os/Cursor.h"
#include "platform/os/Files.h"
#include "platform/os/MessageBox.h"
#include "platform/os/UserFiles.h"
#include "ui/WindowManager.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{

// The class name lives as long as the program: the class record keeps the pointer.
constexpr const char* kClassName = "Ombrel";
constexpr std::uint32_t kIconId = 101;
constexpr const char* kIconFile = "ombrel.png";
constexpr const char* kCursorFile = "ombrel.cur";
constexpr std::uint32_t kDepthFormatD24X8 = 77;
constexpr const char* kConfigFile = "config.xml";

// Alias and folder, in the order they are registered.
constexpr const char* kContentAliases[][2] = {
    {"texture", "media>textures"},  {"xfl-texture", "media>textures"},
    {"shader", "media>shader"},     {"xfl-shader", "media>shader"},
    {"model", "media>models"},      {"animation", "media>animations"},
    {"sound", "media>sounds"},      {"interface", "media>interface"},
    {"level", "media>levels"},      {"environment", "media>environments"},
    {"sequence", "media>sequences"}};

// What the start needs, in the media folder: the effects the materials, the scene and the particles compile,
// and the book the menus are pages of with the first pages a start shows. Checked in the media folder
// itself, whatever the aliases point at.
constexpr const char* kRequiredContent[] = {"shader/_shared.fx",
                                            "shader/std_default.fx",
                                            "shader/std_untextured.fx",
                                            "shader/scene.fx",
                                            "shader/particles.fx",
                                            "interface/bigbook.xml",
                                            "interface/languageselectionscreen.xml",
                                            "interface/mainmenuscreen.xml"};

// The box's caption, as the engine's other fatal start-up errors have it.
constexpr const char* kMissingContentCaption = "critical error";

// The box's texts by "application/language" ("ask" and any other value: English). The first names the
// media folder and the configuration file, the second the missing file.
struct MissingContentTexts
{
    const char* language;
    const char* folder;
    const char* file;
};
constexpr MissingContentTexts kMissingContentTexts[] = {
    {"english", "The game's media folder was not found:\n%s\n\nCheck \"application/mediadir\" in %s.",
     "A file the game needs was not found:\n%s\n\nThe game's media folder is incomplete."},
    {"german",
     "Der Medienordner des Spiels wurde nicht gefunden:\n%s\n\nPrüfe \"application/mediadir\" in %s.",
     "Eine Datei, die das Spiel braucht, wurde nicht gefunden:\n%s\n\nDer Medienordner des Spiels ist "
     "unvollständig."},
    {"french",
     "Le dossier des médias du jeu est introuvable :\n%s\n\nVérifie \"application/mediadir\" dans %s.",
     "Un fichier dont le jeu a besoin est introuvable :\n%s\n\nLe dossier des médias du jeu est incomplet."},
    {"italian",
     "La cartella dei media del gioco non è stata trovata:\n%s\n\nControlla \"application/mediadir\" in %s.",
     "Un file necessario al gioco non è stato trovato:\n%s\n\nLa cartella dei media del gioco è incompleta."},
    {"spanish",
     "No se ha encontrado la carpeta de medios del juego:\n%s\n\nRevisa \"application/mediadir\" en %s.",
     "No se ha encontrado un archivo que el juego necesita:\n%s\n\nLa carpeta de medios del juego está "
     "incompleta."},
};

} // namespace

CQuarrowApplication::CQuarrowApplication(Platform::InstanceHandle instance)
    : CGameLibApplication(instance, false)
{
    // A file size limit then fails a save as a full disk does, and the player is told; it never kills
    // the game midway through a write.
    Platform::FailWritesPastFileSizeLimit();
    // The class is registered before the media folder is known: the icon's picture comes from beside the
    // executable, where the build puts it.
    Platform::RegisterIconFile(kIconId, Platform::ExecutableFolder() + kIconFile);
    m_windowClass.icon = Platform::LoadIconA(instance, kIconId);
    m_windowClass.style = Platform::CS_DBLCLKS | Platform::CS_CLASSDC;
    m_windowClass.className = kClassName;
    m_windowClass.cursor = Platform::LoadCursorFromFileA(kCursorFile);
    UILib::SetSystemCursorsEnabled(false);
    m_displaySettings.SetDepthStencilFormat(kDepthFormatD24X8);
}

void CQuarrowApplication::SelectAdapter()
{
    CGameLibApplication::SelectAdapter();
    if (m_adapters.empty())
    {
        BaseLib::DebugOutput("Quarrow: no adapter to choose\n");
        return;
    }
    Qen::CAdapterRecord* first = m_adapters.front();
    if (!m_displaySettings.SetAdapter(first))
    {
        BaseLib::DebugOutput(
            "Quarrow: the first adapter \"%s\" is not the master of its group; start-up goes "
            "on with it\n",
            first->identifier.Description.c_str());
    }
}

void CQuarrowApplication::CreateGameObjects()
{
    RegisterPathAliases();
    const std::string missing = FindMissingContent();
    if (!missing.empty())
    {
        ReportMissingContent(missing);
        FailStart();
        return;
    }
    auto* world = new CQuarrowWorld(this);
    m_world = world;
    world->Initialize();
    m_userInterface = new CQuarrowUI(this);
    m_userInterface->Initialize();
    if (Qen::CMaterialFactory* materials = GetMaterialFactory())
    {
        materials->CreateSharedEffectPool("shader>_shared.fx");
    }
}

std::string CQuarrowApplication::GetConfigFileName() const
{
    if (m_configFileName.empty())
    {
        m_configFileName = Platform::UserFilePath(Platform::UserFileKind::Config, kConfigFile);
    }
    return m_configFileName;
}

void CQuarrowApplication::LoadConfiguration()
{
    const std::string path = GetConfigFileName();
    const std::string seed = Platform::UserFileReadPath(Platform::UserFileKind::Config, kConfigFile);
    std::error_code error;
    if (seed != path && !std::filesystem::exists(path, error) &&
        std::filesystem::is_regular_file(seed, error))
    {
        std::filesystem::copy_file(seed, path, error);
        if (error)
        {
            BaseLib::DebugOutput("Quarrow: %s could not be copied to %s (%s); the game starts on defaults\n",
                                 seed.c_str(), path.c_str(), error.message().c_str());
        }
    }
    CGameLibApplication::LoadConfiguration();
}

void CQuarrowApplication::RegisterConfigKeys()
{
    CGameLibApplication::RegisterConfigKeys();
    m_configuration->AddStringEntry(
        "application/language", "game language; 'ask' will display a selection screen before the game starts",
        "ask", "ask english german french italian spanish");
}

void CQuarrowApplication::RegisterPathAliases()
{
    BaseLib::CPathAliases& aliases = GetPathAliases();
    const std::string media =
        m_configuration != nullptr ? m_configuration->GetString("application/mediadir") : "";
    aliases.RegisterPathAlias("media", media, false, false);
    for (const auto& [alias, folder] : kContentAliases)
    {
        aliases.RegisterPathAlias(alias, folder, false, false);
    }
}

std::span<const char* const> CQuarrowApplication::RequiredContent()
{
    return kRequiredContent;
}

std::string CQuarrowApplication::FindMissingContent()
{
    const std::string media = GetPathAliases().ResolvePath("media>");
    if (!Platform::IsFolder(media))
    {
        return media;
    }
    for (const char* file : kRequiredContent)
    {
        const std::string path = GetPathAliases().ResolvePath(std::string("media>") + file);
        std::error_code error;
        if (!std::filesystem::is_regular_file(Platform::LocateFile(path), error))
        {
            return path;
        }
    }
    return std::string();
}

void CQuarrowApplication::ReportMissingContent(const std::string& missing)
{
    const std::string language =
        m_configuration != nullptr ? m_configuration->GetString("application/language") : std::string();
    const MissingContentTexts* texts = &kMissingContentTexts[0];
    for (const MissingContentTexts& candidate : kMissingContentTexts)
    {
        if (language == candidate.language)
        {
            texts = &candidate;
        }
    }
    const bool folder = missing == GetPathAliases().ResolvePath("media>");
    char text[2048];
    if (folder)
    {
        std::snprintf(text, sizeof text, texts->folder, missing.c_str(), GetConfigFileName().c_str());
    }
    else
    {
        std::snprintf(text, sizeof text, texts->file, missing.c_str());
    }
    Platform::ShowCursor(true);
    Platform::MessageBoxA(nullptr, text, kMissingContentCaption,
                          Platform::MessageBoxIconError | Platform::MessageBoxOk);
}

CQuarrowWorld* CQuarrowApplication::GetWorld() const
{
    // The only world this application makes is its own.
    return static_cast<CQuarrowWorld*>(m_world);
}
