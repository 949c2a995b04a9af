// Pressing a window brings it above its normal siblings. Every shipped layout, alone and as the screens
// combine them, must survive that: after a press on anything the mouse can reach, every window that lay
// above an overlapping sibling (a HUD over the playing field, a caption over its button, a dialog over
// the screen) still lies above it.
#include "platform/os/DebugOutput.h"
#include "tests/media/WindowSystemFixture.h"
#include "ui/WindowFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using BaseLib::CPoint;
using BaseLib::CRect;
using UILib::CWindow;
using UILib::CWindowMessage;
using UILib::Handle;

const fs::path kInterface = fs::path(QUARROW_MEDIA_DIR) / "interface";

// Layouts the screens load together into one root, in their order.
const std::vector<std::vector<std::string>> kScreenStacks = {
    {"ingamescreen.xml", "ingamescreen_cutscenewindow.xml", "ingamescreen_menu.xml", "solver.xml"},
    {"ingamescreen3d.xml", "ingamescreen_cutscenewindow.xml", "ingamescreen_menu.xml", "refiner.xml"},
    {"german/ingamescreen3d.xml", "ingamescreen_cutscenewindow.xml", "german/ingamescreen_menu.xml"},
    {"mapeditorscreen.xml", "mapeditortoolbar.xml"},
    {"devmenuscreen.xml", "puzzlegenerator.xml"},
};

// Every layout under media/interface, its language copies included, one stack each.
std::vector<std::vector<std::string>> AllStacks()
{
    std::vector<std::vector<std::string>> stacks;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kInterface))
    {
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
        {
            stacks.push_back({fs::relative(entry.path(), kInterface).generic_string()});
        }
    }
    std::sort(stacks.begin(), stacks.end());
    stacks.insert(stacks.end(), kScreenStacks.begin(), kScreenStacks.end());
    return stacks;
}

class LayoutStackingTest : public MediaTesting::WindowSystemFixture
{
protected:
    // The windows the screens keep hidden until they need them are shown, and the in-game menu is slid
    // in, so that everything a player can meet is pressed.
    void ShowEverything(const std::vector<CWindow*>& windows)
    {
        for (CWindow* window : windows)
        {
            window->SetVisible(true);
        }
        root->SetAnimationTime("menu", 1.0f, true);
    }

    std::string PathOf(const CWindow* window) const
    {
        std::string path;
        for (; window != nullptr && window != root; window = window->GetParent())
        {
            const std::string name = static_cast<const char*>(window->GetName());
            path = (name.empty() ? std::string("<") + window->GetClassName() + ">" : name) +
                   (path.empty() ? "" : "/" + path);
        }
        return path;
    }

    static CRect ScreenRect(const CWindow& window)
    {
        const CPoint at = window.GetScreenPosition();
        return CRect(at.x, at.y, at.x + window.GetSize().cx, at.y + window.GetSize().cy);
    }

    static bool Overlap(const CRect& a, const CRect& b)
    {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }

    // For each visible window, the overlapping visible siblings that lie above it.
    std::map<Handle, std::vector<Handle>> CoveringSiblings(CWindow* parent)
    {
        std::map<Handle, std::vector<Handle>> result;
        std::vector<CWindow*> children;
        for (std::int32_t i = 0; i < parent->GetChildCount(); ++i)
        {
            if (CWindow* child = manager->Resolve(parent->GetChildHandle(i)))
            {
                children.push_back(child);
            }
        }
        for (std::size_t below = 0; below < children.size(); ++below)
        {
            if (children[below]->IsVisible())
            {
                for (std::size_t above = below + 1; above < children.size(); ++above)
                {
                    if (children[above]->IsVisible() &&
                        Overlap(ScreenRect(*children[below]), ScreenRect(*children[above])))
                    {
                        result[children[below]->GetHandle()].push_back(children[above]->GetHandle());
                    }
                }
            }
            const auto inner = CoveringSiblings(children[below]);
            result.insert(inner.begin(), inner.end());
        }
        return result;
    }

    // Whether b lies above a among their parent's children.
    bool Above(Handle a, Handle b) const
    {
        const CWindow* window = manager->Resolve(a);
        const CWindow* parent = window != nullptr ? window->GetParent() : nullptr;
        if (parent == nullptr)
        {
            return false;
        }
        std::int32_t indexA = -1;
        std::int32_t indexB = -1;
        for (std::int32_t i = 0; i < parent->GetChildCount(); ++i)
        {
            indexA = parent->GetChildHandle(i) == a ? i : indexA;
            indexB = parent->GetChildHandle(i) == b ? i : indexB;
        }
        return indexB > indexA;
    }

    void Mouse(const char* code, const CPoint& at)
    {
        const CWindowMessage message(code, CWindowMessage::Positional | CWindowMessage::Input,
                                     CWindowMessage::PackPoint(at.x, at.y), 0);
        manager->SendMessage(message, manager->FindTarget(message));
    }

    // One point for each window the mouse reaches on the screen, scanning it in steps of 4 pixels.
    std::vector<std::pair<Handle, CPoint>> PressableWindows()
    {
        std::vector<std::pair<Handle, CPoint>> found;
        const BaseLib::CSize screen = root->GetSize();
        for (int y = 1; y < screen.cy; y += 4)
        {
            for (int x = 1; x < screen.cx; x += 4)
            {
                const CWindowMessage probe("MLBDwn", CWindowMessage::Positional | CWindowMessage::Input,
                                           CWindowMessage::PackPoint(x, y), 0);
                const Handle target = manager->FindTarget(probe);
                if (target != 0 && target != root->GetHandle() &&
                    std::none_of(found.begin(), found.end(),
                                 [&](const auto& f) { return f.first == target; }))
                {
                    found.emplace_back(target, CPoint(x, y));
                }
            }
        }
        return found;
    }

    // Presses every reachable window in turn; the faults found, one line each.
    std::string PressEverything()
    {
        const std::map<Handle, std::vector<Handle>> covering = CoveringSiblings(root);
        std::ostringstream faults;
        for (const auto& [pressed, at] : PressableWindows())
        {
            if (manager->Resolve(pressed) == nullptr)
            {
                continue;
            }
            Mouse("MLBDwn", at);
            Mouse("MLBUp", at);
            for (const auto& [below, aboveList] : covering)
            {
                for (Handle above : aboveList)
                {
                    if (manager->Resolve(below) != nullptr && manager->Resolve(above) != nullptr &&
                        !Above(below, above))
                    {
                        faults << "pressing " << PathOf(manager->Resolve(pressed)) << " lifts "
                               << PathOf(manager->Resolve(below)) << " above "
                               << PathOf(manager->Resolve(above)) << "\n";
                        return faults.str();
                    }
                }
            }
        }
        return faults.str();
    }
    // Loads the layouts in their order, then presses everything: a layout loaded later lies above the
    // earlier ones where they overlap (the menu above the HUD), before and after the presses. False
    // when the files hold no windows (the font descriptions).
    bool CheckStack(const std::vector<std::string>& stack, std::string name)
    {
        std::vector<std::vector<CWindow*>> layers;
        std::vector<CWindow*> windows;
        for (const std::string& file : stack)
        {
            name += (name.back() == ' ' ? "" : " + ") + file;
            Platform::DebugOutputCapture capture;
            std::vector<CWindow*> loaded;
            system->GetWindowFactory()->LoadLayoutWindows("interface>" + file, root, &loaded);
            windows.insert(windows.end(), loaded.begin(), loaded.end());
            layers.push_back(loaded);
        }
        SCOPED_TRACE(name);
        if (windows.empty())
        {
            return false;
        }
        ShowEverything(windows);
        const auto expectLoadOrder = [&](const char* when) {
            for (std::size_t lower = 0; lower < layers.size(); ++lower)
            {
                for (std::size_t upper = lower + 1; upper < layers.size(); ++upper)
                {
                    for (CWindow* a : layers[lower])
                    {
                        for (CWindow* b : layers[upper])
                        {
                            if (Overlap(ScreenRect(*a), ScreenRect(*b)))
                            {
                                EXPECT_TRUE(Above(a->GetHandle(), b->GetHandle()))
                                    << PathOf(b) << " lies under " << PathOf(a) << " " << when;
                            }
                        }
                    }
                }
            }
        };
        expectLoadOrder("after loading");
        EXPECT_EQ("", PressEverything());
        expectLoadOrder("after the presses");
        manager->KillFocus();
        for (CWindow* window : windows)
        {
            window->Delete();
        }
        manager->Update();
        return true;
    }
};

TEST_F(LayoutStackingTest, NoPressLiftsAWindowAboveASiblingThatCoversIt)
{
    int checked = 0;
    // At the default window size and at a small one, where the in-game menu overlaps the 3D HUD.
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{640, 480}})
    {
        for (const std::vector<std::string>& stack : AllStacks())
        {
            root->SetSize(width, height);
            checked += CheckStack(stack, std::to_string(width) + "x" + std::to_string(height) + ": ") ? 1 : 0;
        }
    }
    EXPECT_GT(checked, 160) << "the layouts were not found";
}

} // namespace
