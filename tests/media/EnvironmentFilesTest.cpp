// The environment files as the game reads them with the foundation's XML reader.
#include "foundation/Xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Root of the media tree; the environment files and the models they name are both found under it.
const fs::path kMedia = QUARROW_MEDIA_DIR;

TEST(EnvironmentFilesTest, EveryRegionHasLightsFromAboveAndAModelThatExists)
{
    // An ASSERT failure for one region ends the whole test, so later regions go unchecked.
    for (const char* name : {"jungle1", "basic1", "swamp1", "cave1", "temple1"})
    {
        const std::string file = (kMedia / "environments" / (std::string(name) + ".xml")).string();
        TiXmlDocument document;
        ASSERT_TRUE(BaseLib::XmlLoadFile(document, file)) << file;
        const TiXmlElement* root = document.RootElement();
        ASSERT_NE(nullptr, root) << file;
        EXPECT_STREQ("environment", root->Value()) << file;
        // The model lies at the models root; a name without an extension names its ".x" file.
        std::string model = BaseLib::XmlGetStringAttribute(root->FirstChildElement("model"), "name", "");
        EXPECT_FALSE(model.empty()) << file << ": element model";
        // A name such as "tree" becomes "tree.x", while "tree.obj" stays as it is.
        if (fs::path(model).extension().empty())
        {
            model += ".x";
        }
        EXPECT_TRUE(fs::is_regular_file(kMedia / "models" / model))
            << file << ": element model names " << model;
        // An environment file must not carry a sequence element.
        EXPECT_EQ(nullptr, root->FirstChildElement("sequence")) << file;

        const TiXmlElement* lights = root->FirstChildElement("lights");
        ASSERT_NE(nullptr, lights) << file << ": element lights";
        int count = 0;
        for (const TiXmlElement* light = lights->FirstChildElement("light"); light != nullptr;
             light = light->NextSiblingElement("light"))
        {
            ++count;
            // Labels failures with the file and the light's position from 1, e.g. "...jungle1.xml:
            // light 2".
            const std::string where = file + ": light " + std::to_string(count);
            // Sentinel passed as the default, so a missing or unreadable dir or color comes back
            // equal to it and fails the EXPECT_NE.
            const BaseLib::CVector3 unset(0.0f, 0.0f, 1e9f);
            const BaseLib::CVector3 dir = BaseLib::XmlGetVector3Attribute(light, "dir", unset);
            EXPECT_NE(unset, dir) << where << " has no readable dir";
            EXPECT_GT(dir.Length(), 0.0f) << where;
            // Only a negative z counts as shining downwards; a horizontal light with z 0 fails.
            EXPECT_LT(dir.z, 0.0f) << where << " does not shine downwards";
            EXPECT_NE(unset, BaseLib::XmlGetVector3Attribute(light, "color", unset))
                << where << " has no readable color";
            // The shadow attribute only has to be present; its value is not checked.
            EXPECT_NE(nullptr, light->Attribute("shadow")) << where;
        }
        // Between one and three lights, so an empty lights element fails here.
        EXPECT_GE(count, 1) << file;
        EXPECT_LE(count, 3) << file << ": one batch of the renderer draws three lights";
    }
}

} // namespace
