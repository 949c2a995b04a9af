/*
 * Checks a sequence script without playing it. It loads the XML, gathers the scene ids, then walks
 * each scene's resources and script actions. Along the way it checks that pictures and sounds
 * exist under the media folder, that scene and sequence switches point at something, and that
 * shown text has glyphs and fits its box. A real sequence player runs its own name look-ups over a
 * panel canvas, and debug output is captured so that any "not registered" trace becomes a problem.
 * Fonts and boxes are made once per style and kept across scenes, and every problem is prefixed
 * with the script's file name.
 */
#include "tests/media/SequenceScriptCheck.h"

#include "game/sequences/DialogBox.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "platform/os/DebugOutput.h"
#include "ui/BitmapFont.h"
#include "ui/FontFactory.h"
#include "ui/Panel.h"
#include "ui/TextChar.h"
#include "ui/Window.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

namespace MediaTesting
{

namespace
{

namespace fs = std::filesystem;

// The game's player with its name look-ups opened to the check.
class CheckedPlayer : public CQuarrowSequencePlayer
{
public:
    using CQuarrowSequencePlayer::FindAction;
    using CQuarrowSequencePlayer::FindCondition;
    using CQuarrowSequencePlayer::FindResource;
};

const char* Attribute(const TiXmlElement* element, const char* name)
{
    // Gives "" for a missing attribute, so callers can build strings and compare without null
    // checks.
    const char* value = element->Attribute(name);
    return value != nullptr ? value : "";
}

// The text an action shows, built as the player builds it: text nodes, "br" a line break, "space" its
// width in spaces (0 to 31).
std::string ShownText(const TiXmlElement* action)
{
    std::string text;
    for (const TiXmlNode* node = action->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        if (const TiXmlText* part = node->ToText())
        {
            text += part->Value();
        }
        else if (const TiXmlElement* element = node->ToElement())
        {
            if (std::string(element->Value()) == "br")
            {
                text += '\n';
            }
            else if (std::string(element->Value()) == "space")
            {
                // A missing or non-numeric width goes through atoi as 0 and adds nothing. "40" is
                // clamped to 31 spaces and "-3" to none.
                text.append(
                    static_cast<std::size_t>(std::clamp(std::atoi(Attribute(element, "width")), 0, 31)), ' ');
            }
        }
    }
    return text;
}

bool ShowsText(const std::string& name)
{
    // Only these two actions get the glyph check. Every other action's child elements are handed
    // to the player as conditions.
    return name == "dialogbox" || name == "dialogtextsequence";
}

// The box style a scene's "dialogbox" resource makes; -1 when the scene has none.
int SceneStyle(const TiXmlElement* scene)
{
    const TiXmlElement* resources = scene->FirstChildElement("resources");
    const TiXmlElement* box = resources != nullptr ? resources->FirstChildElement("dialogbox") : nullptr;
    if (box == nullptr)
    {
        // -1 makes the caller report each text-showing action in this scene as lacking a box.
        return -1;
    }
    return CQuarrowSequencePlayer::DialogBoxStyle(Attribute(box, "mode"));
}

} // namespace

std::vector<std::string> CheckSequenceScript(const fs::path& script, const fs::path& media)
{
    std::vector<std::string> problems;
    auto problem = [&](const std::string& line) {
        problems.push_back(script.filename().string() + ": " + line);
    };

    TiXmlDocument document;
    // On a load failure the only problem is tinyxml's error text, and nothing else is checked.
    if (!document.LoadFile(script.string().c_str(), TIXML_ENCODING_UTF8))
    {
        problem(std::string("does not load: ") + document.ErrorDesc());
        return problems;
    }
    const TiXmlElement* root = document.RootElement();
    // The root must be named "sequence" and hold at least one scene.
    if (root == nullptr || std::string(root->Value()) != "sequence" ||
        root->FirstChildElement("scene") == nullptr)
    {
        problem("no \"sequence\" root with scenes");
        return problems;
    }
    // Ids are gathered before the main walk so that a switch to a later scene is found. Scenes
    // without an id add nothing.
    std::set<std::string> sceneIds;
    for (const TiXmlElement* scene = root->FirstChildElement("scene"); scene != nullptr;
         scene = scene->NextSiblingElement("scene"))
    {
        if (scene->Attribute("id") != nullptr)
        {
            sceneIds.insert(scene->Attribute("id"));
        }
    }

    // The player as a host makes it, over a canvas of the map's cut-scene size.
    UILib::CPanel* canvas = static_cast<UILib::CPanel*>(UILib::CPanel::Create());
    // The canvas size is the width the dialog box wraps against when the text-fit check runs.
    canvas->SetSize(512, 384);
    auto player = std::make_unique<CheckedPlayer>();
    player->SetCanvas(canvas);
    // Commands are registered before any Find call, so only truly unknown names trace as
    // unregistered.
    player->RegisterCommands();

    // Both arrays are indexed by style. Styles 0 and 1 share one character set and font file,
    // while style 2 has its own.
    const char* const sets[] = {CDialogBox::CharacterSetA, CDialogBox::CharacterSetA,
                                CDialogBox::CharacterSetB};
    const char* const fontFiles[] = {"fonts/adventure17.png", "fonts/adventure17.png",
                                     "fonts/adventure17_white.png"};
    std::map<int, BaseLib::CResourcePtr<UILib::CFont>> fonts;
    std::map<int, CDialogBox*> boxes; // windows, destroyed at the end

    // The capture must exist before the first Find call so that every trace it prints is in the
    // text read after the walk.
    Platform::DebugOutputCapture trace;
    for (const TiXmlElement* scene = root->FirstChildElement("scene"); scene != nullptr;
         scene = scene->NextSiblingElement("scene"))
    {
        const std::string sceneName = std::string("scene '") + Attribute(scene, "id") + "': ";
        if (const TiXmlElement* resources = scene->FirstChildElement("resources"))
        {
            for (const TiXmlElement* resource = resources->FirstChildElement(); resource != nullptr;
                 resource = resource->NextSiblingElement())
            {
                // Called only for its trace; the result is not used.
                player->FindResource(resource);
                const std::string name = resource->Value();
                if (name == "bg")
                {
                    const TiXmlElement* bitmap = resource->FirstChildElement("bitmap");
                    const std::string file = bitmap != nullptr ? Attribute(bitmap, "file") : "";
                    // A bg with no bitmap or no file attribute is reported with an empty name.
                    if (file.empty() || !fs::is_regular_file(media / "interface" / file))
                    {
                        problem(sceneName + "picture '" + file + "' does not exist");
                    }
                }
                for (const TiXmlElement* sound = resource->FirstChildElement();
                     name == "sounds" && sound != nullptr; sound = sound->NextSiblingElement())
                {
                    std::vector<std::string> files = {Attribute(sound, "file"), Attribute(sound, "loopfile")};
                    for (const TiXmlElement* sample = sound->FirstChildElement("sample"); sample != nullptr;
                         sample = sample->NextSiblingElement("sample"))
                    {
                        files.push_back(Attribute(sample, "file"));
                    }
                    for (const std::string& file : files)
                    {
                        const std::string prefix = "sound>";
                        // A file must carry the "sound>" prefix. For example, "sound>rain.ogg" is
                        // looked up as media/sounds/rain.ogg, and "rain.ogg" is reported even if
                        // it exists. Empty entries, such as a missing loopfile, are skipped.
                        if (!file.empty() &&
                            (file.rfind(prefix, 0) != 0 ||
                             !fs::is_regular_file(media / "sounds" / file.substr(prefix.size()))))
                        {
                            problem(sceneName + "sound '" + file + "' does not exist");
                        }
                    }
                }
            }
        }
        const TiXmlElement* body = scene->FirstChildElement("script");
        const int style = SceneStyle(scene);
        for (const TiXmlElement* action = body != nullptr ? body->FirstChildElement() : nullptr;
             action != nullptr; action = action->NextSiblingElement())
        {
            player->FindAction(action);
            const std::string name = action->Value();
            // rfind at 0 is a prefix test, so any action whose name starts with "switchtoscene"
            // needs a known scene id.
            if (name.rfind("switchtoscene", 0) == 0 && sceneIds.count(Attribute(action, "id")) == 0)
            {
                problem(sceneName + "no scene '" + Attribute(action, "id") + "'");
            }
            if (name == "switchtosequence" &&
                !fs::is_regular_file(media / "sequences" / Attribute(action, "file")))
            {
                problem(sceneName + "no sequence file '" + Attribute(action, "file") + "'");
            }
            // Non-text actions stop here after their conditions are looked up.
            if (!ShowsText(name))
            {
                for (const TiXmlElement* condition = action->FirstChildElement(); condition != nullptr;
                     condition = condition->NextSiblingElement())
                {
                    player->FindCondition(condition);
                }
                continue;
            }
            if (style < 0)
            {
                problem(sceneName + "shows text without a \"dialogbox\" resource");
                continue;
            }
            // A font is made on the first text shown in a style and reused by later scenes of that
            // style.
            if (fonts.count(style) == 0)
            {
                fonts[style] = UILib::CreateBitmapFont(UILib::CFontFactory::GetCurrent(), fontFiles[style],
                                                       sets[style], 15, 0, -6, -3, 1.0f);
            }
            // If the font is not a bitmap font, the cast gives null and every character other than
            // space or newline is reported.
            const auto* font = dynamic_cast<const UILib::CBitmapFont*>(fonts[style].Get());
            const std::string text = ShownText(action);
            // DecodeTextChar advances the cursor past one whole character, so start..cursor
            // reports a multi-byte character intact.
            for (const char* cursor = text.c_str(); *cursor != '\0';)
            {
                const char* start = cursor;
                const char16_t c = UILib::DecodeTextChar(cursor);
                // Spaces and newlines are exempt because ShownText inserts them for "space" and
                // "br".
                if (c != u' ' && c != u'\n' && (font == nullptr || font->FindGlyph(c) == nullptr))
                {
                    problem(sceneName + "'" + std::string(start, cursor) + "' has no glyph in " +
                            fontFiles[style]);
                }
            }
            if (name == "dialogbox")
            {
                if (boxes.count(style) == 0)
                {
                    boxes[style] = new CDialogBox(style);
                }
                std::string wrapped = text;
                boxes[style]->WrapText(wrapped);
                // Three lines hold two line breaks, so a third break means the text wrapped to
                // four or more lines.
                if (std::count(wrapped.begin(), wrapped.end(), '\n') > 2)
                {
                    problem(sceneName + "text wraps to more than three lines: " + text);
                }
            }
        }
    }
    const std::string traced = trace.Text();
    // The whole trace goes into one problem, so every unregistered name is listed together.
    if (traced.find("not registered") != std::string::npos)
    {
        problem("names not registered by the player:\n" + traced);
    }
    // The player is shut down and released while the canvas it was given still exists. The boxes
    // follow, and the canvas is deleted last.
    player->Shutdown();
    player.reset();
    for (const auto& [style, box] : boxes)
    {
        box->Delete();
    }
    canvas->Delete();
    return problems;
}

} // namespace MediaTesting
