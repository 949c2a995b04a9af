// The saved-games file played: every profile that parses is handed to the four adventure maps of the
// game's media (each map's progress loaded, every cell entered and visited, the progress saved back),
// its stars counted as the profile page and the treasury count them, and the list written again; what
// is written must read back. Undefined behaviour from any count a file or a map can raise shows under
// the sanitizers.

#include "foundation/PathAliases.h"
#include "fuzz/FuzzSupport.h"
#include "game/map/EditableMap.h"
#include "game/savegame/SaveGameList.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace
{

constexpr const char* kAdventureMaps[] = {"jungle", "swamp", "cave", "temple"};

// The four maps, read once for the process.
std::array<std::unique_ptr<CEditableMap>, 4>& Maps()
{
    static std::array<std::unique_ptr<CEditableMap>, 4> maps = [] {
        static BaseLib::CPathAliases aliases;
        aliases.RegisterPathAlias("interface", Fuzz::ScratchPath("interface"));
        std::array<std::unique_ptr<CEditableMap>, 4> loaded;
        for (int i = 0; i < 4; ++i)
        {
            loaded[i] = std::make_unique<CEditableMap>();
            loaded[i]->SetPathAliases(&aliases);
            if (!loaded[i]->LoadXml(i + 1, std::string(QUARROW_MEDIA_DIR) + "/levels/" + kAdventureMaps[i] +
                                               ".map.xml"))
            {
                std::abort();
            }
        }
        return loaded;
    }();
    return maps;
}

void Play(ProgressRecord& progress)
{
    for (int i = 0; i < 4; ++i)
    {
        CEditableMap& map = *Maps()[static_cast<std::size_t>(i)];
        progress.SetCurrentMap(i + 1);
        map.LoadProgress(progress);
        const BaseLib::CSize size = map.GetSize();
        for (int y = 0; y < size.cy; ++y)
        {
            for (int x = 0; x < size.cx; ++x)
            {
                map.EnterCell(x, y);
                map.VisitCell(x, y);
            }
        }
        map.Cheat();
        map.SaveProgress(progress);
    }
    volatile int stars = progress.CountStars(0x1F | ProgressRecord::TreasureMask) +
                         progress.MaxStars(0x1F | ProgressRecord::TreasureMask) + progress.CountStars(0x1E);
    (void)stars;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::MuteTraces();
    Maps();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CSaveGameList list;
    CSaveGameList::ParseFault fault;
    if (!list.ParseBytes(bytes, "input", fault))
    {
        return 0;
    }
    for (std::int32_t i = 0; i < list.GetCount(); ++i)
    {
        Play(list.Get(i)->GetProgress());
    }
    const std::string written = list.WriteToBytes();
    CSaveGameList again;
    if (!again.ParseBytes(written, "written", fault) || again.WriteToBytes() != written)
    {
        std::abort();
    }
    return 0;
}
