/*
 * Keeps one function-local BookState that every book screen reads and writes, and treats windows
 * only as handles resolved through the window manager on each use, so a window the system has
 * already destroyed comes back as null. The constructor counts live screens and loads the book
 * once per run. The destructor clears the state when the count reaches zero. ShowOnPage moves a
 * screen's panel into its page frame, and TurnToPage derives the turn animation's name from the
 * old and new pages. Activation shows the book, and deactivation hides it only when the next
 * screen's name is not in kBookScreens.
 */
#include "game/menus/GiantBookUIScreen.h"

#include "foundation/Debug.h"
#include "framework/UIScreen.h"
#include "game/content/FileTranslator.h"
#include "ui/UILibSystem.h"
#include "ui/Window.h"
#include "ui/WindowFactory.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{

constexpr const char* kBookLayout = "interface>bigbook.xml";

// IsGiantBookScreen searches these names, and OnDeactivate uses that search to keep the book
// visible when the player moves between book screens.
constexpr const char* kBookScreens[] = {"mainmenu", "gamemenu",          "gameresult", "levelselection",
                                        "options",  "languageselection", "freeplay"};

// What every book screen of one run of the window system shares. Windows are kept by handle: a window
// the window system has destroyed resolves to none.
struct BookState
{
    // It is set before the load is tried, so a failed load is not retried by later constructors
    // and its trace appears only once per run.
    bool made = false; // the book was asked for in this run (loaded or not)
    UILib::Handle book = 0;
    UILib::Handle frames[CGiantBookUIScreen::PageCount] = {};
    // An empty string means ShowOnPage has placed nothing on that page yet.
    std::string shown[CGiantBookUIScreen::PageCount];
    std::int32_t currentPage = 0;
    // Because the count includes screens built while the book failed to load, the destructor's
    // reset still happens exactly when the last screen goes.
    std::int32_t screens = 0; // book screens alive
};

// As a function-local static, the state is created on first use, so it exists whichever book
// screen is constructed first.
BookState& Book()
{
    static BookState state;
    return state;
}

// A zero handle means no window. A missing window manager also yields null, so callers need only
// one null check.
UILib::CWindow* Resolve(UILib::Handle handle)
{
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    return handle != 0 && windows != nullptr ? windows->Resolve(handle) : nullptr;
}

bool IsPage(std::int32_t page)
{
    return page >= 0 && page < CGiantBookUIScreen::PageCount;
}

} // namespace

CGiantBookUIScreen::CGiantBookUIScreen(GameUserInterface* userInterface, GameWorld* world)
    : CQuarrowUIScreen(userInterface, world)
{
    // The count rises before CreateBook, so even a screen whose book failed to load takes part in
    // the reset.
    ++Book().screens;
    CreateBook();
}

CGiantBookUIScreen::~CGiantBookUIScreen()
{
    // Assigning a fresh BookState also clears made, so the next book screen constructed loads the
    // book again.
    if (--Book().screens == 0)
    {
        // The window system that holds the book shuts down after the screens: the next run builds its own.
        Book() = BookState{};
    }
}

void CGiantBookUIScreen::CreateBook()
{
    BookState& state = Book();
    if (state.made)
    {
        return;
    }
    state.made = true;
    UILib::CUILibSystem* system = UILib::CUILibSystem::GetInstance();
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    // The book is loaded under the root of layer 0.
    UILib::CWindow* root = windows != nullptr ? windows->GetLayerRoot(0) : nullptr;
    UILib::CWindow* book = nullptr;
    if (system != nullptr && system->GetWindowFactory() != nullptr && root != nullptr)
    {
        const CFileTranslator* translator = CFileTranslator::GetInstance();
        book = system->GetWindowFactory()->LoadLayout(
            translator != nullptr ? translator->Translate(kBookLayout) : std::string(kBookLayout), root);
    }
    if (book == nullptr)
    {
        BaseLib::DebugOutput(
            "GiantBook: the book \"%s\" could not be loaded; the book screens show no book\n", kBookLayout);
        return;
    }
    state.book = book->GetHandle();
    // The book stays hidden until a book screen's OnActivate shows it.
    book->SetVisible(false);
    for (std::int32_t page = 0; page < PageCount; ++page)
    {
        char name[16];
        // Page 0 looks for "frame1" and page 3 for "frame4". A 16-byte buffer easily holds these
        // names.
        std::snprintf(name, sizeof name, "frame%d", page + 1);
        UILib::CWindow* frame = book->FindChildByName(BaseLib::CString(name), true);
        if (frame == nullptr)
        {
            BaseLib::DebugOutput("GiantBook: the book \"%s\" has no window \"%s\"; page %d stays empty\n",
                                 kBookLayout, name, page);
            continue;
        }
        // A frame that is not found keeps handle 0, so GetPageFrame and ShowOnPage later see null
        // for that page.
        state.frames[page] = frame->GetHandle();
    }
}

void CGiantBookUIScreen::OnActivate()
{
    CQuarrowUIScreen::OnActivate();
    SetBookVisible(true);
}

void CGiantBookUIScreen::OnDeactivate()
{
    // Without an owner the next name is empty, which is not a book screen, so the book is hidden.
    if (!IsGiantBookScreen(GetOwner() != nullptr ? GetOwner()->GetNextScreenName() : std::string()))
    {
        SetBookVisible(false);
    }
    CQuarrowUIScreen::OnDeactivate();
}

std::int32_t CGiantBookUIScreen::ShowOnPage(std::int32_t page, UILib::CWindow* panel,
                                            const std::string& screenName)
{
    // Every path returns the page unchanged, so a caller can pass the result straight to
    // TurnToPage.
    if (!IsPage(page) || panel == nullptr)
    {
        return page;
    }
    BookState& state = Book();
    UILib::CWindow* frame = Resolve(state.frames[page]);
    // A screen that rebuilt its panel shows the new one, though the page still records its name.
    if (frame == nullptr ||
        (state.shown[page] == screenName && panel->GetParentHandle() == frame->GetHandle()))
    {
        return page;
    }
    // Several screens share page 1 (options, language selection, level selection), so the frame
    // may still hold another screen's panel. The panel is first detached from wherever it hangs,
    // then the frame is emptied.
    panel->RemoveFromParent();
    while (frame->GetChildCount() > 0)
    {
        frame->RemoveChild(frame->GetChildHandle(0));
    }
    frame->AddChild(panel->GetHandle());
    state.shown[page] = screenName;
    return page;
}

void CGiantBookUIScreen::TurnToPage(std::int32_t page, bool animate)
{
    BookState& state = Book();
    if (!IsPage(page))
    {
        BaseLib::DebugOutput("GiantBook: there is no page %d; the book stays at page %d\n", page,
                             state.currentPage);
        return;
    }
    if (page == state.currentPage)
    {
        return;
    }
    // For example, going from page 3 to page 1 gives lower 1, higher 3 and backward true, so
    // "2to4" plays in reverse.
    const std::int32_t lower = std::min(state.currentPage, page);
    const std::int32_t higher = std::max(state.currentPage, page);
    const bool backward = state.currentPage > page;
    // The page is recorded before the book is looked up, so GetCurrentPage stays correct even when
    // there is no book.
    state.currentPage = page;
    UILib::CWindow* book = Resolve(state.book);
    if (book == nullptr)
    {
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%dto%d", lower + 1, higher + 1);
    if (animate)
    {
        book->PlayAnimation(name, true, 1.0f, backward);
    }
    else
    {
        // The animation clamps the largest time to its length.
        book->SetAnimationTime(name, backward ? 0.0f : std::numeric_limits<float>::max(), true);
    }
}

bool CGiantBookUIScreen::IsGiantBookScreen(const std::string& name)
{
    // This is a linear comparison of the name against the seven entries of kBookScreens.
    return std::find(std::begin(kBookScreens), std::end(kBookScreens), name) != std::end(kBookScreens);
}

UILib::CWindow* CGiantBookUIScreen::GetBook()
{
    return Resolve(Book().book);
}

UILib::CWindow* CGiantBookUIScreen::GetPageFrame(std::int32_t page)
{
    return IsPage(page) ? Resolve(Book().frames[page]) : nullptr;
}

const std::string& CGiantBookUIScreen::GetShownLayout(std::int32_t page)
{
    // A static empty string lets an invalid page still return a valid reference.
    static const std::string none;
    return IsPage(page) ? Book().shown[page] : none;
}

std::int32_t CGiantBookUIScreen::GetCurrentPage()
{
    return Book().currentPage;
}

void CGiantBookUIScreen::SetBookVisible(bool visible)
{
    if (UILib::CWindow* book = GetBook())
    {
        book->SetVisible(visible);
    }
}
