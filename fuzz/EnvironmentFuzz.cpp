// A level's environment description: read, its model file named, its lights checked for what the
// renderer takes from them (a finite, non-zero direction).

#include "fuzz/FuzzSupport.h"
#include "game/content/EnvironmentDescription.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::MuteTraces();
    const Fuzz::InputFile input(data, size, ".xml");
    EnvironmentDescription description;
    if (!LoadEnvironmentDescription(description, input.Path()))
    {
        return 0;
    }
    volatile std::size_t named =
        EnvironmentModelFile(description.modelName).size() + description.sequenceName.size();
    (void)named;
    for (const LightDescription& light : description.lights)
    {
        const BaseLib::CVector3& d = light.direction;
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) ||
            (d.x == 0 && d.y == 0 && d.z == 0))
        {
            std::abort();
        }
    }
    return 0;
}
