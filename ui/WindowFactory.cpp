/*
 * Builds window trees from XML layout files. The factory maps class names to creator functions,
 * filled by the constructor with the built-in classes and then by a process-wide registration
 * hook. OpenLayout resolves the file through the path aliases, loads it and checks its "layout"
 * root; ReadElement then walks the "window" elements depth first, creating windows or finding
 * internal children and attaching them to the parent. Errors go to the debug output with the file
 * and line from DescribeLayoutPlace.
 */
#include "ui/WindowFactory.h"

#include "foundation/Debug.h"
#include "foundation/PathAliases.h"
#include "foundation/Xml.h"
#include "ui/Panel.h"
#include "ui/UILibSystem.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace UILib
{

namespace
{

// Shared by every factory but applied only in the constructor, so changing it affects only
// factories created afterwards.
CWindowFactory::RegistrationHook g_registrationHook = nullptr;

// A name starting with two underscores refers to a child its parent already has, not to a new
// window.
bool IsInternalName(const char* name)
{
    return name != nullptr && std::strlen(name) >= 2 && name[0] == '_' && name[1] == '_';
}

std::vector<Handle> ChildHandles(const CWindow* parent)
{
    std::vector<Handle> handles;
    for (std::int32_t i = 0; i < parent->GetChildCount(); ++i)
    {
        handles.push_back(parent->GetChildHandle(i));
    }
    return handles;
}

// A window read from a layout lies above the always-on-top siblings it finds there, which keep their
// order: the later a layout, the higher its always-on-top windows. The window manager moves siblings only
// by activation, and switching an always-on-top window off and on again puts it at the bottom of the
// always-on-top siblings with those below it in reverse order: a reversal of the group's first windows.
// Sorting by such reversals (at most two per place) reaches the order wanted. Activation does nothing
// next to an open modal window (and for the focus): the sorting stops as soon as a reversal fails.
void RaiseAlwaysOnTop(CWindow* parent, CWindow* window)
{
    CWindowManager* manager = CWindowManager::GetInstance();
    if (manager == nullptr || !window->IsAlwaysOnTop())
    {
        return;
    }
    // The always-on-top siblings: the last ones of the parent's list.
    const auto group = [&] {
        // Walks back from the end of the list while siblings resolve and are always-on-top:
        // children A, B*, C* give the group B, C.
        const std::vector<Handle> all = ChildHandles(parent);
        std::size_t first = all.size();
        while (first > 0)
        {
            const CWindow* sibling = manager->Resolve(all[first - 1]);
            if (sibling == nullptr || !sibling->IsAlwaysOnTop())
            {
                break;
            }
            --first;
        }
        return std::vector<Handle>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
    };
    std::vector<Handle> order = group();
    std::vector<Handle> wanted = order;
    const auto found = std::find(wanted.begin(), wanted.end(), window->GetHandle());
    // A window outside the group, such as one with a later sibling that is not always-on-top, is
    // left where it is.
    if (found == wanted.end())
    {
        return;
    }
    wanted.erase(found);
    wanted.push_back(window->GetHandle());
    // Reverses the group's first windows up to index `last`; false when the window manager did not.
    const auto reverse = [&](std::size_t last) {
        // The expected order is taken before the flip, so comparing it with the re-read group
        // detects a refused activation.
        std::vector<Handle> expected = order;
        std::reverse(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        CWindow* flipped = manager->Resolve(order[last]);
        if (flipped == nullptr)
        {
            return false;
        }
        flipped->SetAlwaysOnTop(false);
        flipped->SetAlwaysOnTop(true);
        order = group();
        return order == expected;
    };
    // Each pass puts the right window at index size - 1: one reversal brings it to the front, a
    // second moves it to the end. With order W, X, Y and wanted X, Y, W: W is at 0, so only
    // reverse(2) runs, giving Y, X, W; then Y is at 0 and reverse(1) gives X, Y, W.
    for (std::size_t size = order.size(); size > 1; --size)
    {
        const std::size_t place =
            static_cast<std::size_t>(std::find(order.begin(), order.end(), wanted[size - 1]) - order.begin());
        if (place == size - 1)
        {
            continue;
        }
        // Place 0 skips the first reversal since the window is already at the front; a failed
        // reversal leaves the order as far as it got.
        if ((place != 0 && !reverse(place)) || !reverse(size - 1))
        {
            return;
        }
    }
}

} // namespace

std::string DescribeLayoutPlace(const TiXmlNode* node)
{
    const TiXmlDocument* document = node != nullptr ? node->GetDocument() : nullptr;
    std::string place = "layout ";
    place += document != nullptr && document->Value()[0] != '\0' ? document->Value() : "(unnamed)";
    if (node != nullptr && node != document && node->Row() > 0)
    {
        place += ", line " + std::to_string(node->Row());
    }
    return place;
}

CWindowFactory::CWindowFactory()
{
    // Built-in classes are registered before the hook runs, so the hook can replace them, since
    // RegisterClass overwrites an existing entry.
    RegisterClass("CWindow", &CWindow::Create);
    RegisterClass("CPanel", &CPanel::Create);
    RegisterClass("CTransparentWindow", &CTransparentWindow::Create);
    if (g_registrationHook != nullptr)
    {
        g_registrationHook(*this);
    }
}

// Returns the previous hook so a caller can put it back; nullptr turns the hook off.
CWindowFactory::RegistrationHook CWindowFactory::SetRegistrationHook(RegistrationHook hook)
{
    const RegistrationHook previous = g_registrationHook;
    g_registrationHook = hook;
    return previous;
}

void CWindowFactory::RegisterClass(const std::string& name, Creator creator)
{
    m_classes[name] = std::move(creator);
}

bool CWindowFactory::IsClassRegistered(const std::string& name) const
{
    return m_classes.count(name) != 0;
}

CWindow* CWindowFactory::CreateWindowOfType(const std::string& name) const
{
    const auto found = m_classes.find(name);
    // An unknown name and a registered but empty creator both give null.
    return found != m_classes.end() && found->second ? found->second() : nullptr;
}

std::vector<std::string> CWindowFactory::GetClassNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_classes)
    {
        names.push_back(entry.first);
    }
    return names;
}

const TiXmlElement* CWindowFactory::OpenLayout(const std::string& file, TiXmlDocument& document) const
{
    const CUILibSystem* system = CUILibSystem::GetInstance();
    const BaseLib::CPathAliases* aliases = system != nullptr ? system->GetPathAliases() : nullptr;
    // Without a system or its aliases, the file name is loaded as given.
    const std::string resolved = aliases != nullptr ? aliases->ResolvePath(file) : file;
    // The document's value names the file in every trace about its elements.
    document.SetValue(resolved == file ? file : file + " (" + resolved + ")");
    if (!BaseLib::XmlLoadFile(document, resolved))
    {
        // XmlLoadFile failing without a parse error means the file itself could not be read.
        if (!document.Error())
        {
            BaseLib::DebugOutput("WindowFactory: Error: %s: the file cannot be read\n",
                                 DescribeLayoutPlace(&document).c_str());
        }
        else if (document.ErrorRow() == 0 && document.ErrorId() == TiXmlBase::TIXML_ERROR_PARSING_ELEMENT)
        {
            // A parsing-element error without a row is the case reported as too deep nesting.
            BaseLib::DebugOutput(
                "WindowFactory: Error: %s: not read: elements nested deeper than %d levels\n",
                DescribeLayoutPlace(&document).c_str(), BaseLib::XmlMaxNesting);
        }
        else if (document.ErrorRow() == 0)
        {
            BaseLib::DebugOutput("WindowFactory: Error: %s: not XML: %s\n",
                                 DescribeLayoutPlace(&document).c_str(), document.ErrorDesc());
        }
        else
        {
            BaseLib::DebugOutput("WindowFactory: Error: %s: not XML: %s at line %d, column %d\n",
                                 DescribeLayoutPlace(&document).c_str(), document.ErrorDesc(),
                                 document.ErrorRow(), document.ErrorCol());
        }
        return nullptr;
    }
    const TiXmlElement* root = document.RootElement();
    // A document without any element has no root and is reported at the document itself.
    if (root == nullptr || std::strcmp(root->Value(), "layout") != 0)
    {
        BaseLib::DebugOutput(
            "WindowFactory: Error: %s: the root element is not \"layout\"\n",
            DescribeLayoutPlace(root != nullptr ? static_cast<const TiXmlNode*>(root) : &document).c_str());
        return nullptr;
    }
    return root;
}

CWindow* CWindowFactory::LoadLayout(const std::string& file, CWindow* parent)
{
    TiXmlDocument document;
    const TiXmlElement* root = OpenLayout(file, document);
    if (root == nullptr)
    {
        return nullptr;
    }
    // Only the first "window" element is read; later ones need LoadLayoutWindows.
    const TiXmlElement* first = root->FirstChildElement("window");
    if (first == nullptr)
    {
        BaseLib::DebugOutput("WindowFactory: Error: %s: no \"window\" element\n",
                             DescribeLayoutPlace(root).c_str());
        return nullptr;
    }
    CWindow* window = nullptr;
    // With keepFailed, a created window is returned even when one of its children fails, though it
    // then gets no LoadXml and is not added to parent.
    ReadElement(first, parent, &window, true);
    return window;
}

bool CWindowFactory::LoadLayoutWindows(const std::string& file, CWindow* parent, std::vector<CWindow*>* list)
{
    TiXmlDocument document;
    const TiXmlElement* root = OpenLayout(file, document);
    if (root == nullptr)
    {
        return false;
    }
    // Stops at the first failing window: those before it stay created and in the list, while the
    // failing one is not appended and, if created, is deleted by ReadElement.
    for (const TiXmlElement* element = root->FirstChildElement("window"); element != nullptr;
         element = element->NextSiblingElement("window"))
    {
        CWindow* window = nullptr;
        if (!ReadElement(element, parent, &window, false))
        {
            return false;
        }
        if (list != nullptr)
        {
            list->push_back(window);
        }
    }
    return true;
}

bool CWindowFactory::ReadWindowElement(const TiXmlElement* element, CWindow* parent, CWindow** out)
{
    return ReadElement(element, parent, out, false);
}

bool CWindowFactory::ReadElement(const TiXmlElement* element, CWindow* parent, CWindow** out, bool keepFailed)
{
    // Cleared first so every early failure leaves the caller with null.
    if (out != nullptr)
    {
        *out = nullptr;
    }
    const char* name = element->Attribute("name");
    CWindow* window = nullptr;
    bool created = false;
    if (IsInternalName(name))
    {
        if (parent != nullptr)
        {
            // An internal window is only looked up: it is never created, deleted or added to the
            // parent here.
            window = parent->FindChildByName(name, false, "");
        }
        if (window == nullptr)
        {
            BaseLib::DebugOutput("WindowFactory: Error: %s: %s has no internal child \"%s\"\n",
                                 DescribeLayoutPlace(element).c_str(),
                                 parent != nullptr ? parent->GetClassName() : "a window without parent",
                                 name);
            return false;
        }
    }
    else
    {
        const char* type = element->Attribute("type");
        if (type == nullptr)
        {
            BaseLib::DebugOutput("WindowFactory: Error: %s: the window has no \"type\"\n",
                                 DescribeLayoutPlace(element).c_str());
            return false;
        }
        window = CreateWindowOfType(type);
        if (window == nullptr)
        {
            BaseLib::DebugOutput("WindowFactory: Error: %s: the window type \"%s\" is not registered\n",
                                 DescribeLayoutPlace(element).c_str(), type);
            return false;
        }
        created = true;
    }
    // Set before the children are read; a failing child clears it again only for a created window
    // that is not kept.
    if (out != nullptr)
    {
        *out = window;
    }

    // Children are read and attached to this window before its own LoadXml, each with keepFailed
    // false.
    for (const TiXmlElement* child = element->FirstChildElement("window"); child != nullptr;
         child = child->NextSiblingElement("window"))
    {
        if (!ReadElement(child, window, nullptr, false))
        {
            // A window nobody holds would stay registered until shut-down.
            if (created && !keepFailed)
            {
                window->Delete();
                if (out != nullptr)
                {
                    *out = nullptr;
                }
            }
            return false;
        }
    }

    window->LoadXml(element);
    // Only a new window is added; an internal one is already a child of parent.
    if (created && parent != nullptr)
    {
        parent->AddChild(window->GetHandle());
    }
    if (parent != nullptr)
    {
        RaiseAlwaysOnTop(parent, window);
    }
    return true;
}

} // namespace UILib
