/*
 * Lets the player pick one of five languages and persists the choice in the application
 * configuration. One table pairs each configuration word with its button name, and its order
 * defines the language index. UpdateStart runs once per visit: a recognised configured word is
 * applied and the screen switches straight to "loadsavedgames", while anything else falls through
 * to the base start that builds the page. A button press recovers the index by matching pointers,
 * writes the word and applies it. Apply sets m_chosen, which OnUpdateMainMenu polls to ask for the
 * next screen.
 */
#include "game/menus/LanguageSelectionScreen.h"

#include "foundation/ConfigFile.h"
#include "foundation/Debug.h"
#include "framework/GameLibApplication.h"
#include "framework/UIScreen.h"
#include "game/content/FileTranslator.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"

namespace
{

// UpdateStart reads this key and OnLanguage writes it.
constexpr const char* kLanguageKey = "application/language";
constexpr const char* kNextScreen = "loadsavedgames";

struct Language
{
    const char* word;
    const char* button;
};

// The array order is the index given to the saved games and the order of m_buttons, so reordering
// it changes the meaning of stored indices.
constexpr Language kLanguages[CLanguageSelectionScreen::LanguageCount] = {{"english", "englishbutton"},
                                                                          {"german", "germanbutton"},
                                                                          {"french", "frenchbutton"},
                                                                          {"spanish", "spanishbutton"},
                                                                          {"italian", "italianbutton"}};

} // namespace

CLanguageSelectionScreen::CLanguageSelectionScreen(GameUserInterface* userInterface, GameWorld* world)
    : CBookMenuScreen(userInterface, world, "languageselection", PageLanguageSelection, LayoutFile)
{}

std::int32_t CLanguageSelectionScreen::GetLanguageIndex(const std::string& word)
{
    for (std::int32_t i = 0; i < LanguageCount; ++i)
    {
        if (word == kLanguages[i].word)
        {
            return i;
        }
    }
    return -1;
}

const char* CLanguageSelectionScreen::GetLanguageWord(std::int32_t index)
{
    // Any out-of-range index falls back to entry 0.
    return index >= 0 && index < LanguageCount ? kLanguages[index].word : kLanguages[0].word;
}

std::string CLanguageSelectionScreen::GetLanguageFolder(std::int32_t index)
{
    // For example, index 2 gives "french" plus "/", that is "french/".
    return std::string(GetLanguageWord(index)) + "/";
}

void CLanguageSelectionScreen::BindControls(UILib::CWindow& panel)
{
    for (std::int32_t i = 0; i < LanguageCount; ++i)
    {
        // m_buttons[i] lines up with kLanguages[i], which OnLanguage relies on to turn a pressed
        // button back into an index.
        m_buttons[i] = BindButton(panel, kLanguages[i].button, &CLanguageSelectionScreen::OnLanguage);
    }
}

void CLanguageSelectionScreen::OnActivate()
{
    // Clearing the flag lets UpdateStart examine the configuration again on each visit.
    m_started = false;
    CBookMenuScreen::OnActivate();
}

void CLanguageSelectionScreen::OnDeactivate()
{
    // The buttons live in the panel destroyed below. Clearing them means a later callback matches
    // no entry in OnLanguage.
    for (UILib::CBasicButton*& button : m_buttons)
    {
        button = nullptr;
    }
    if (GameUserInterface* ui = GetUserInterface())
    {
        ui->SetCursorVisible(false);
    }
    DestroyPanel();
    CGiantBookUIScreen::OnDeactivate();
}

void CLanguageSelectionScreen::UpdateStart()
{
    if (m_started)
    {
        return;
    }
    // The flag is set first, so neither a failed switch nor the base start is repeated on later
    // updates.
    m_started = true;
    m_chosen = false;
    const GameLib::CGameLibApplication* application =
        GetUserInterface() != nullptr ? GetUserInterface()->GetApplication() : nullptr;
    const BaseLib::CConfigFile* configuration =
        application != nullptr ? application->GetConfiguration() : nullptr;
    const std::int32_t index =
        configuration != nullptr ? GetLanguageIndex(configuration->GetString(kLanguageKey)) : -1;
    if (index < 0)
    {
        CBookMenuScreen::UpdateStart();
        return;
    }
    Apply(index);
    if (GetOwner() == nullptr || !GetOwner()->SwitchTo(kNextScreen))
    {
        // Nothing to go on to: the page stays closed rather than showing an empty book.
        BaseLib::DebugOutput("LanguageSelection: there is no screen \"%s\" to go on to\n", kNextScreen);
        // The book is hidden here because a failed switch leaves this screen active with nothing
        // built on its page.
        if (UILib::CWindow* book = GetBook())
        {
            book->SetVisible(false);
        }
        if (GameUserInterface* ui = GetUserInterface())
        {
            ui->SetCursorVisible(false);
        }
    }
}

void CLanguageSelectionScreen::OnUpdateMainMenu()
{
    if (m_chosen)
    {
        // The request is repeated on every update for as long as a language is chosen.
        SetNextScreen(kNextScreen);
    }
}

void CLanguageSelectionScreen::Apply(std::int32_t index)
{
    if (SaveGameManager* saveGames =
            GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr)
    {
        saveGames->SetLanguageIndex(index);
    }
    if (CFileTranslator* translator = CFileTranslator::GetInstance())
    {
        translator->SetLanguageFolder(GetLanguageFolder(index));
    }
    m_chosen = true;
}

void CLanguageSelectionScreen::OnLanguage(UILib::CBasicButton* button)
{
    std::int32_t index = 0;
    // A pointer that matches no button, such as one from a destroyed panel, leaves index at
    // LanguageCount and the press is ignored.
    while (index < LanguageCount && m_buttons[index] != button)
    {
        ++index;
    }
    if (index == LanguageCount)
    {
        return;
    }
    PlayMenuSound(false);
    GameLib::CGameLibApplication* application =
        GetUserInterface() != nullptr ? GetUserInterface()->GetApplication() : nullptr;
    BaseLib::CConfigFile* configuration = application != nullptr ? application->GetConfiguration() : nullptr;
    if (configuration != nullptr)
    {
        const std::string file = application->GetConfigFileName();
        // The file is replaced whole or not at all; when it stays as it was, the question comes again at
        // the next start.
        if (!configuration->SetString(kLanguageKey, GetLanguageWord(index)) ||
            !configuration->Save(file, true, true))
        {
            BaseLib::DebugOutput(
                "LanguageSelection: %s could not be written; \"%s\" applies for this run only\n",
                file.c_str(), GetLanguageWord(index));
        }
    }
    // Apply runs even when writing failed, so the language still applies for this run.
    Apply(index);
}
