#pragma once

#include "platform/gfxkit/xfile/XFileModel.h"

#include <string>

// The game's 3D content: models, their textures, camera flights and environments, the effects of the lit
// scene, the cursor and the window icon. One cell of the board is one world unit, z points up and the
// board's top lies at z = 0. The gfx sets, boards and regions they are made for are GameFacts.h's.
namespace MediaGen
{

// Writes the description as an X file (text form) media/relativePath, whole or not at all; a description
// the writer refuses is named and answers false, as does a file that cannot be written.
bool WriteModelFile(const std::string& media, const std::string& relativePath,
                    const Platform::GfxKit::XFileModel& model);

// The content writers of the game command, in the order it runs them.
// Textures, the block parts, boards, exits and markers of every gfx set, and the pick cube.
bool WriteGameModels(const std::string& media);
// The environment models: one per region at the models root and "environment.x" in every gfx set.
bool WriteEnvironmentModels(const std::string& media);
// "camera_<gfxset>_<board>.x" in animations/ for every gfx set and board.
bool WriteCameraFlights(const std::string& media);
// "<region>1.xml" in environments/ for every region, and one file of the region's lights for each
// tutorial level, naming its intro script "tutorial/<region>NN.xml".
bool WriteEnvironments(const std::string& media);
// "ombrel.cur" and "ombrel.png" at the media folder's top.
bool WriteCursorAndIcon(const std::string& media);
// The effect files of the lit scene (shader/) and the particle texture (textures/floating.tga).
bool WriteGameEffects(const std::string& media);

} // namespace MediaGen
