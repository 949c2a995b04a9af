/*
 * Creates, names and frees the two kinds of font held in the resource registry.
 * CreateAlphaBitmapFont and CreateBitmapFont fill a CFontParameters, MakeFontResourceName turns it
 * into the name the factory is asked for, and GetFont waits until that resource has loaded. Create
 * builds the font object for the registry, and Destroy tears it down. LoadFontDescription reads
 * the same parameters from an XML element. The factory constructed most recently is published as
 * the current one.
 */
#include "ui/FontFactory.h"

#include "foundation/Debug.h"
#include "foundation/ResourceRegistry.h"
#include "foundation/Xml.h"
#include "ui/AlphaBitmapFont.h"
#include "ui/BitmapFont.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <memory>

namespace UILib
{

namespace
{

// Each constructor sets it, and the destructor clears it only while it still points at that
// factory, so destroying an older factory leaves a newer one registered.
std::atomic<CFontFactory*> g_currentFontFactory{nullptr};

// Gets the font of the parameters' name from the factory and waits while it is scheduled.
BaseLib::CResourcePtr<CFont> GetFont(CFontFactory& factory, CFontParameters& parameters)
{
    // The name is built from every parameter of the kind, so requests with equal parameters ask
    // for the same name.
    BaseLib::CResourcePtr<BaseLib::CResource> resource =
        factory.GetResource(MakeFontResourceName(parameters), parameters);
    if (!resource)
    {
        return {};
    }
    // Blocks until loading finishes; the cast below relies on the resource being a font, which is
    // what Create returns.
    resource->WaitUntilLoaded();
    return BaseLib::CResourcePtr<CFont>(static_cast<CFont*>(resource.Get()));
}

void TraceRefusedDescription(const char* why, const BaseLib::CString& description)
{
    // %.200s prints at most 200 characters of the description.
    BaseLib::DebugOutput("LoadFontDescription: %s: '%.200s'\n", why, static_cast<const char*>(description));
}

} // namespace

CFontFactory::CFontFactory(BaseLib::CResourceRegistry* registry) : CResourceFactory(registry, nullptr)
{
    g_currentFontFactory.store(this);
}

CFontFactory::~CFontFactory()
{
    CFontFactory* self = this;
    g_currentFontFactory.compare_exchange_strong(self, nullptr);
    // Frees the resources the registry holds for this factory before the factory goes away.
    GetRegistry()->DestroyResourcesOf(this);
}

CFontFactory* CFontFactory::GetCurrent()
{
    return g_currentFontFactory.load();
}

BaseLib::CResource* CFontFactory::Create(const BaseLib::CResourceParameters& parameters)
{
    const auto& fontParameters = static_cast<const CFontParameters&>(parameters);
    // With assertions off, any other type reaches neither branch, and Create returns null.
    assert((fontParameters.type == AlphaBitmapFontTag || fontParameters.type == BitmapFontTag) &&
           "the font factory makes only the two kinds of font");
    CFont* font = nullptr;
    if (fontParameters.type == AlphaBitmapFontTag)
    {
        font =
            new CAlphaBitmapFont(this, fontParameters.height, fontParameters.faceName, fontParameters.locale,
                                 fontParameters.fixedWidth, fontParameters.weight, fontParameters.style);
    }
    else if (fontParameters.type == BitmapFontTag)
    {
        font = new CBitmapFont(this, fontParameters.bitmapFile, fontParameters.characters,
                               fontParameters.spaceWidth, fontParameters.baseline, fontParameters.kerningBias,
                               fontParameters.cursivity, fontParameters.scaling);
    }
    if (font != nullptr)
    {
        // The font takes ownership of its own copy of the parameters, which Destroy releases
        // before deleting it.
        font->SetParameters(std::make_unique<CFontParameters>(fontParameters));
    }
    return font;
}

void CFontFactory::Destroy(BaseLib::CResource* resource)
{
    if (resource == nullptr)
    {
        return;
    }
    // A loaded font goes through the factory's Unload before deletion; a scheduled one is only
    // marked unloaded, and any other state is left as it is.
    if (resource->GetState() == BaseLib::ResourceLoaded)
    {
        resource->SetState(BaseLib::ResourceUnloaded);
        resource->GetFactory()->Unload(resource);
    }
    else if (resource->GetState() == BaseLib::ResourceScheduled)
    {
        resource->SetState(BaseLib::ResourceUnloaded);
    }
    resource->SetParameters(nullptr);
    // Deleted as a CFont, the type Create makes.
    delete static_cast<CFont*>(resource);
}

// Does no work and always reports success; Unload likewise does nothing.
bool CFontFactory::Load(BaseLib::CResource*)
{
    return true;
}

void CFontFactory::Unload(BaseLib::CResource*) {}

int CFontFactory::Reserved(void*)
{
    return 0;
}

// For example, an alpha font with face Sans, height 12, locale 0, fixedWidth 0, weight 10 and
// style 0 is named by the tag's text followed by _name=Sans_h=12_l=0_p=0_w=10_f=0; a scaling of
// 1.0 prints as 1 through %g. A tag of neither kind gives just the tag's text.
std::string MakeFontResourceName(const CFontParameters& parameters)
{
    std::string name = static_cast<const char*>(TypeTagToString(parameters.type));
    char numbers[128];
    if (parameters.type == AlphaBitmapFontTag)
    {
        name += "_name=";
        name += static_cast<const char*>(parameters.faceName);
        // snprintf cuts the numbers to the 127 characters the buffer holds.
        std::snprintf(numbers, sizeof numbers, "_h=%d_l=%d_p=%d_w=%d_f=%d", parameters.height,
                      parameters.locale, parameters.fixedWidth, parameters.weight, parameters.style);
        name += numbers;
    }
    else if (parameters.type == BitmapFontTag)
    {
        name += "_bmp=";
        name += static_cast<const char*>(parameters.bitmapFile);
        name += "_chars=";
        name += static_cast<const char*>(parameters.characters);
        std::snprintf(numbers, sizeof numbers, "_s=%d_b=%d_k=%d_c=%d_s=%g", parameters.spaceWidth,
                      parameters.baseline, parameters.kerningBias, parameters.cursivity,
                      static_cast<double>(parameters.scaling));
        name += numbers;
    }
    return name;
}

BaseLib::CResourcePtr<CFont> CreateAlphaBitmapFont(CFontFactory* factory, std::int32_t height,
                                                   const BaseLib::CString& faceName, std::int32_t locale,
                                                   std::int32_t fixedWidth, std::int32_t weight,
                                                   std::int32_t style)
{
    // A null factory gives an empty pointer; fields of the other font kind keep their
    // CFontParameters defaults.
    if (factory == nullptr)
    {
        return {};
    }
    CFontParameters parameters;
    parameters.type = AlphaBitmapFontTag;
    parameters.height = height;
    parameters.faceName = faceName;
    parameters.locale = locale;
    parameters.fixedWidth = fixedWidth;
    parameters.weight = weight;
    parameters.style = style;
    return GetFont(*factory, parameters);
}

BaseLib::CResourcePtr<CFont> CreateBitmapFont(CFontFactory* factory, const BaseLib::CString& bitmapFile,
                                              const BaseLib::CString& characters, std::int32_t spaceWidth,
                                              std::int32_t baseline, std::int32_t kerningBias,
                                              std::int32_t cursivity, float scaling)
{
    if (factory == nullptr)
    {
        return {};
    }
    CFontParameters parameters;
    parameters.type = BitmapFontTag;
    parameters.bitmapFile = bitmapFile;
    parameters.characters = characters;
    parameters.spaceWidth = spaceWidth;
    parameters.baseline = baseline;
    parameters.kerningBias = kerningBias;
    parameters.cursivity = cursivity;
    parameters.scaling = scaling;
    return GetFont(*factory, parameters);
}

BaseLib::CResourcePtr<CFont> LoadFontDescription(CFontFactory* factory, const BaseLib::CString& description)
{
    // An empty description gives no font and no trace; every other refusal is traced.
    if (description.GetLength() == 0)
    {
        return {};
    }
    TiXmlDocument document;
    if (!BaseLib::XmlParse(document, description))
    {
        TraceRefusedDescription("not a font description", description);
        return {};
    }
    const TiXmlElement* element = document.RootElement();
    if (element == nullptr)
    {
        TraceRefusedDescription("no element in the font description", description);
        return {};
    }
    // A missing type attribute reads as empty and falls through to the unknown-type trace.
    const std::string type = BaseLib::XmlGetStringAttribute(element, "type", "");
    if (type == "alphabitmapfont")
    {
        BaseLib::CString faceName;
        faceName.AssignStdString(BaseLib::XmlGetStringAttribute(element, "facename", ""));
        std::int32_t style = 0;
        // Any nonzero value sets the flag. Missing numeric attributes read as 0, except scaling,
        // which defaults to 1.0. For example, type="alphabitmapfont" facename="Sans" height="12"
        // italic="1" gives height 12, weight 0 and style FontItalic.
        style |= BaseLib::XmlGetIntAttribute(element, "italic", 0) != 0 ? FontItalic : 0;
        style |= BaseLib::XmlGetIntAttribute(element, "underline", 0) != 0 ? FontUnderline : 0;
        style |= BaseLib::XmlGetIntAttribute(element, "strikeout", 0) != 0 ? FontStrikeout : 0;
        return CreateAlphaBitmapFont(factory, BaseLib::XmlGetIntAttribute(element, "height", 0), faceName,
                                     BaseLib::XmlGetIntAttribute(element, "locale", 0),
                                     BaseLib::XmlGetIntAttribute(element, "fixedwidth", 0),
                                     BaseLib::XmlGetIntAttribute(element, "weight", 0), style);
    }
    if (type == "bitmapfont")
    {
        BaseLib::CString file;
        file.AssignStdString(BaseLib::XmlGetStringAttribute(element, "file", ""));
        BaseLib::CString characters;
        characters.AssignStdString(BaseLib::XmlGetStringAttribute(element, "characters", ""));
        return CreateBitmapFont(factory, file, characters,
                                BaseLib::XmlGetIntAttribute(element, "spacewidth", 0),
                                BaseLib::XmlGetIntAttribute(element, "baseline", 0),
                                BaseLib::XmlGetIntAttribute(element, "kerningbias", 0),
                                BaseLib::XmlGetIntAttribute(element, "cursivity", 0),
                                BaseLib::XmlGetFloatAttribute(element, "scaling", 1.0f));
    }
    TraceRefusedDescription("unknown font type", description);
    return {};
}

} // namespace UILib
