/*
 * Shows a stack of animated labels as layers, built from an XML file. SetFile loads the file
 * through LoadFile, which tries the alias-resolved name and then that name under each bitmap
 * search folder. BuildLayers replaces all layers with one child per "layer" element, each filled
 * with its "image" frames, and SetFile then starts them. Layers are kept as handles in m_layers
 * and resolved on each use. Only layer 0 carries the background, which the Background property
 * reads and writes.
 */
#include "ui/controls/MultiLayerAnimatedLabel.h"

#include "foundation/Debug.h"
#include "foundation/PathAliases.h"
#include "foundation/Xml.h"
#include "ui/BitmapFactory.h"
#include "ui/UILibSystem.h"
#include "ui/WindowManager.h"
#include "ui/controls/AnimatedLabel.h"
#include "ui/controls/PropertyTable.h"

#include <tinyxml.h>

#include <cstring>

namespace UILib
{

using BaseLib::CString;

namespace
{

const CPropertyTable<CMultiLayerAnimatedLabel>& MultiLayerAnimatedLabelProperties()
{
    using L = CMultiLayerAnimatedLabel;
    // Built once on the first call and shared by every instance.
    static const CPropertyTable<L> table = [] {
        CPropertyTable<L> t;
        t.Bool("Background", "Fill background with color?", true, &L::SetBackground, &L::GetBackground);
        t.Filename("File", "Xml Animation File", "*.xml", &L::SetFile, &L::GetFile);
        return t;
    }();
    return table;
}

CWindow* ResolveWindow(Handle handle)
{
    CWindowManager* manager = CWindowManager::GetInstance();
    // Null for handle 0 or when there is no window manager; otherwise whatever Resolve answers.
    return manager != nullptr && handle != 0 ? manager->Resolve(handle) : nullptr;
}

// The name through the window system's path aliases; as given while there are none.
std::string ResolvedName(const std::string& name)
{
    const CUILibSystem* system = CUILibSystem::GetInstance();
    const BaseLib::CPathAliases* aliases = system != nullptr ? system->GetPathAliases() : nullptr;
    return aliases != nullptr ? aliases->ResolvePath(name) : name;
}

// Why a load failed, for the trace.
std::string LoadFailure(const TiXmlDocument& document)
{
    // A parse error gives its description; any other failure is reported as unreadable.
    return document.Error() ? std::string("not XML: ") + document.ErrorDesc() : std::string("cannot be read");
}

// "%i" of the attribute: decimal, 0x hexadecimal, leading-zero octal; -1 when missing or unreadable.
int MillisecondsAttribute(const TiXmlElement* element, const char* name)
{
    return BaseLib::XmlGetIntAttribute(element, name, -1);
}

} // namespace

CMultiLayerAnimatedLabel::CMultiLayerAnimatedLabel() = default;

CMultiLayerAnimatedLabel::~CMultiLayerAnimatedLabel() = default;

CWindow* CMultiLayerAnimatedLabel::Create()
{
    return new CMultiLayerAnimatedLabel();
}

void CMultiLayerAnimatedLabel::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    MultiLayerAnimatedLabelProperties().AppendTo(list, this);
}

// Draws nothing itself; the visible content lies in the child layers.
void CMultiLayerAnimatedLabel::Paint(CDrawContext&) {}

CAnimatedLabel* CMultiLayerAnimatedLabel::GetLayer(int index) const
{
    if (index < 0 || index >= GetLayerCount())
    {
        return nullptr;
    }
    // The cast relies on m_layers holding only handles that AddLayer made through
    // CAnimatedLabel::Create.
    return static_cast<CAnimatedLabel*>(ResolveWindow(m_layers[static_cast<std::size_t>(index)]));
}

void CMultiLayerAnimatedLabel::SetWriteAlpha(bool writeAlpha)
{
    CWindow::SetWriteAlpha(writeAlpha);
    for (int i = 0; i < GetLayerCount(); ++i)
    {
        if (CAnimatedLabel* layer = GetLayer(i))
        {
            layer->SetWriteAlpha(true);
        }
    }
}

bool CMultiLayerAnimatedLabel::OnMessage(const CWindowMessage& message)
{
    if (message.Is("sChWSize"))
    {
        // The reporting child's size becomes a minimum, so the label grows along with a layer that
        // grows.
        if (CWindow* child = ResolveWindow(message.second))
        {
            EnsureMinimumSize(child->GetSize());
        }
    }
    return CWindow::OnMessage(message);
}

bool CMultiLayerAnimatedLabel::GetBackground() const
{
    const CAnimatedLabel* bottom = GetLayer(0);
    // With no layers the property reads true.
    return bottom == nullptr || bottom->GetBackground();
}

void CMultiLayerAnimatedLabel::SetBackground(bool on)
{
    CAnimatedLabel* bottom = GetLayer(0);
    if (bottom == nullptr)
    {
        // With no layers nothing is set, and the value is not kept for a later load.
        return;
    }
    bottom->SetBackground(on);
    // The label's transparency follows the bottom layer, as that layer alone paints the
    // background.
    SetTransparent(bottom->IsTransparent());
}

CAnimatedLabel* CMultiLayerAnimatedLabel::AddLayer()
{
    auto* layer = static_cast<CAnimatedLabel*>(CAnimatedLabel::Create());
    // A new layer takes the label's current size and alpha mode; only the first one (m_layers
    // still empty) gets the background.
    layer->SetSize(m_width, m_height);
    layer->SetBackground(m_layers.empty());
    layer->SetWriteAlpha(GetWriteAlpha());
    layer->SetName("__sublabel");
    AddChild(layer->GetHandle());
    m_layers.push_back(layer->GetHandle());
    return layer;
}

void CMultiLayerAnimatedLabel::ClearLayers()
{
    for (int i = 0; i < GetLayerCount(); ++i)
    {
        if (CAnimatedLabel* layer = GetLayer(i))
        {
            // Each resolvable layer is destroyed before all handles are dropped; handles that no
            // longer resolve are just dropped.
            layer->Destroy();
        }
    }
    m_layers.clear();
}

void CMultiLayerAnimatedLabel::SetFile(const CString& file)
{
    // A failed load keeps the old layers and does not restart them.
    if (!LoadFile(file))
    {
        return;
    }
    for (int i = 0; i < GetLayerCount(); ++i)
    {
        if (CAnimatedLabel* layer = GetLayer(i))
        {
            layer->Start();
        }
    }
}

bool CMultiLayerAnimatedLabel::LoadFile(const CString& file)
{
    // Stored before loading, so GetFile returns the new name even when the load fails.
    m_file = file;
    const std::string name(static_cast<const char*>(file));
    // Never TinyXML's own LoadFile: XmlLoadFile opens case-blind, limits the nesting and answers false
    // for a folder (an empty name ends up as the search folders themselves).
    std::vector<std::string> tried{ResolvedName(name)};
    // Example: a resolved name "anim.xml" with search folders "a/" and "b/" tries "anim.xml",
    // "a/anim.xml", "b/anim.xml" in that order; the first that loads is used.
    if (const CBitmapFactory* bitmaps = CBitmapFactory::GetCurrent())
    {
        for (const std::string& folder : bitmaps->GetSearchPaths())
        {
            tried.push_back(folder + tried.front());
        }
    }
    std::string failures;
    for (const std::string& path : tried)
    {
        TiXmlDocument document;
        if (BaseLib::XmlLoadFile(document, path))
        {
            BuildLayers(document, path);
            return true;
        }
        // Each failed path and its reason join one list for the single trace line below.
        failures += (failures.empty() ? "\"" : ", \"") + path + "\" (" + LoadFailure(document) + ")";
    }
    // An empty name fails without a trace.
    if (!name.empty())
    {
        BaseLib::DebugOutput(
            "CMultiLayerAnimatedLabel: Error: '%s': animation file \"%s\" not loaded, tried %s\n",
            static_cast<const char*>(m_name), name.c_str(), failures.c_str());
    }
    return false;
}

void CMultiLayerAnimatedLabel::BuildLayers(const TiXmlDocument& document, const std::string& fileName)
{
    // Clears even when the root is missing, so a file without "layeredanimation" leaves the label
    // with no layers.
    ClearLayers();
    const TiXmlElement* root = document.FirstChildElement("layeredanimation");
    if (root == nullptr)
    {
        BaseLib::DebugOutput(
            "CMultiLayerAnimatedLabel: Error: \"%s\": no \"layeredanimation\" element, no layers\n",
            fileName.c_str());
        return;
    }
    for (const TiXmlElement* layerElement = root->FirstChildElement("layer"); layerElement != nullptr;
         layerElement = layerElement->NextSiblingElement("layer"))
    {
        CAnimatedLabel* layer = AddLayer();
        const char* mode = layerElement->Attribute("mode");
        // A missing or unknown mode gives Forwards.
        layer->SetMode(mode == nullptr                       ? CAnimatedLabel::Forwards
                       : std::strcmp(mode, "pingpong") == 0  ? CAnimatedLabel::PingPong
                       : std::strcmp(mode, "backwards") == 0 ? CAnimatedLabel::Backwards
                                                             : CAnimatedLabel::Forwards);
        // A missing or unreadable time reaches the layer as -1.
        layer->SetDefaultDisplayTime(MillisecondsAttribute(layerElement, "defaultdisplaytime"));
        for (const TiXmlElement* image = layerElement->FirstChildElement("image"); image != nullptr;
             image = image->NextSiblingElement("image"))
        {
            const char* frameFile = image->Attribute("file");
            // An image without "file" still adds a frame, with an empty name.
            layer->AddFrame(frameFile != nullptr ? CString(frameFile) : CString(),
                            MillisecondsAttribute(image, "displaytime"));
        }
        // Each layer is sized to its frames once all of them are added.
        layer->FitToContent(true);
    }
}

} // namespace UILib
