#include "game/menus/SavedGamesDamagedScreen.h"

#include "game/menus/LayoutWindows.h"
#include "game/savegame/SaveGameList.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "ui/controls/Label.h"

#include <algorithm>

namespace
{

// Characters of the path that fit one line of the path label.
constexpr std::size_t kPathLineWidth = 28;

UILib::Handle HandleOf(UILib::CWindow* window)
{
    return window != nullptr ? window->GetHandle() : 0;
}

void SetLabelText(UILib::Handle handle, const std::string& text)
{
    if (auto* label = static_cast<UILib::CLabel*>(ResolveLayoutWindow(handle)))
    {
        label->SetText(BaseLib::CString(text.c_str()));
    }
}

void SetVisible(UILib::Handle handle, bool visible)
{
    if (UILib::CWindow* window = ResolveLayoutWindow(handle))
    {
        window->SetVisible(visible);
    }
}

} // namespace

CSavedGamesDamagedScreen::CSavedGamesDamagedScreen(GameUserInterface* userInterface, GameWorld* world)
    : CBookMenuScreen(userInterface, world, "savedgamesdamaged", PageGameMenu, LayoutFile)
{}

std::string CSavedGamesDamagedScreen::BreakPath(const std::string& path, std::size_t width)
{
    std::string text;
    std::size_t lineLength = 0;
    std::size_t start = 0;
    while (start < path.size())
    {
        // The next part runs to its "/" inclusive, or to the end.
        const std::size_t slash = path.find('/', start);
        std::size_t end = slash == std::string::npos ? path.size() : slash + 1;
        std::string part = path.substr(start, end - start);
        start = end;
        while (!part.empty())
        {
            if (lineLength > 0 && lineLength + part.size() > width)
            {
                text += '\n';
                lineLength = 0;
            }
            const std::size_t take = std::min(part.size(), width - lineLength);
            text += part.substr(0, take);
            lineLength += take;
            part.erase(0, take);
        }
    }
    return text;
}

void CSavedGamesDamagedScreen::BindControls(UILib::CWindow& panel)
{
    BindButton(panel, "okbutton", &CSavedGamesDamagedScreen::OnConfirm);
    m_damagedText = HandleOf(FindControl(panel, "damagedtext", nullptr));
    m_uncheckedText = HandleOf(FindControl(panel, "uncheckedtext", nullptr));
    m_keptCaption = HandleOf(FindControl(panel, "keptcaption", nullptr));
    m_keptLabel = HandleOf(FindControl(panel, "keptlabel", "CLabel"));
    m_lostCaption = HandleOf(FindControl(panel, "lostcaption", nullptr));
    m_lostLabel = HandleOf(FindControl(panel, "lostlabel", "CLabel"));
    m_lostUnknownText = HandleOf(FindControl(panel, "lostunknowntext", nullptr));
    m_movedLabel = HandleOf(FindControl(panel, "movedlabel", nullptr));
    m_notMovedLabel = HandleOf(FindControl(panel, "notmovedlabel", nullptr));
    m_notKeptLabel = HandleOf(FindControl(panel, "notkeptlabel", nullptr));
    m_unreadableText = HandleOf(FindControl(panel, "unreadabletext", nullptr));
    m_unwritableText = HandleOf(FindControl(panel, "unwritabletext", nullptr));
    m_whereLabel = HandleOf(FindControl(panel, "wherelabel", nullptr));
    m_pathLabel = HandleOf(FindControl(panel, "pathlabel", "CLabel"));
    m_writtenLabel = HandleOf(FindControl(panel, "writtenlabel", nullptr));
    m_writtenPathLabel = HandleOf(FindControl(panel, "writtenpathlabel", "CLabel"));
}

void CSavedGamesDamagedScreen::OnActivate()
{
    CBookMenuScreen::OnActivate();
    CreateWindows();
    ShowReport();
}

void CSavedGamesDamagedScreen::ShowReport()
{
    SaveGameManager* saveGames =
        GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
    CSaveGameList* list = saveGames != nullptr ? &saveGames->GetSaveGameList() : nullptr;
    const CSaveGameList::LoadDamage* damage = list != nullptr ? list->GetLoadDamage() : nullptr;
    // The page tells it now: the line the book's pages show for a failed save is not shown again for it.
    const CSaveGameList::SaveFault* saveFault = list != nullptr ? list->TakeUntoldSaveFault() : nullptr;
    const bool unreadable = damage != nullptr && damage->kind == CSaveGameList::LoadDamage::Kind::Unreadable;
    const bool damaged = !unreadable && (damage != nullptr || saveFault == nullptr);
    const bool moved = damaged && damage != nullptr && !damage->movedTo.empty();
    const bool unwritable = !unreadable && !damaged;
    // The saved games were read from one place and are written to another (the working folder cannot
    // take them, or is the home folder): the player learns where they go from now on.
    const std::string written =
        list != nullptr && saveFault == nullptr ? list->GetSavedPath() : std::string();
    const bool writtenElsewhere = damage != nullptr && !written.empty() && written != damage->path;

    SetVisible(m_damagedText, damaged && (damage == nullptr || damage->checked));
    SetVisible(m_uncheckedText, damaged && damage != nullptr && !damage->checked);
    SetVisible(m_keptCaption, damaged);
    SetVisible(m_keptLabel, damaged);
    SetLabelText(m_keptLabel, std::to_string(damage != nullptr ? damage->keptProfiles : 0));
    // Where the file does not say how many profiles it held (no whole check counts them, and its header's
    // count is cut short or does not agree with the profiles found), the page says that is not known.
    const bool lostKnown = damaged && (damage == nullptr || damage->lostProfiles >= 0);
    SetVisible(m_lostCaption, lostKnown);
    SetVisible(m_lostLabel, lostKnown);
    SetVisible(m_lostUnknownText, damaged && !lostKnown);
    SetLabelText(m_lostLabel, std::to_string(damage != nullptr ? std::max(damage->lostProfiles, 0) : 0));
    SetVisible(m_movedLabel, moved);
    SetVisible(m_notMovedLabel, damaged && !moved);
    // A file that stays is never written over, and profiles that could not be written anywhere are not
    // kept either: the player's progress is not saved until that is fixed. Where they went to another
    // place, they are kept there.
    SetVisible(m_notKeptLabel, damage != nullptr && !writtenElsewhere && (!moved || saveFault != nullptr));
    SetVisible(m_unreadableText, unreadable);
    SetVisible(m_unwritableText, unwritable);
    SetVisible(m_whereLabel, unreadable || unwritable);
    SetVisible(m_writtenLabel, writtenElsewhere);
    SetVisible(m_writtenPathLabel, writtenElsewhere);
    std::string path;
    if (damage != nullptr)
    {
        path = moved ? damage->movedTo : damage->path;
    }
    else if (saveFault != nullptr)
    {
        path = saveFault->path;
    }
    SetLabelText(m_pathLabel, BreakPath(path, kPathLineWidth));
    SetLabelText(m_writtenPathLabel, writtenElsewhere ? BreakPath(written, kPathLineWidth) : std::string());
}

void CSavedGamesDamagedScreen::OnQuitAction()
{
    OnConfirm(nullptr);
}

void CSavedGamesDamagedScreen::OnConfirm(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    if (SaveGameManager* saveGames =
            GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr)
    {
        saveGames->GetSaveGameList().ForgetLoadDamage();
    }
    SetNextScreen("logo");
}
