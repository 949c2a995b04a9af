// The saved-games file played: the first profiles that parse are handed to the four adventure maps of the
// game's media (each map's progress loaded, a spread of its cells entered and visited, the progress saved
// back), their stars counted as the profile page and the treasury count them, and the list written
// again; what is written must read back. Undefined behaviour from any count a file or a map can raise
// shows under the sanitizers.

#include "foundation/PathAliases.h"
#include "fuzz/FuzzSupport.h"
#include "game/map/EditableMap.h"
#include "game/savegame/SaveGameList.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace
{

constexpr const char* kAdventureMaps[] = {"jungle", "swamp", "cave", "temple"};

// An input plays at most this many profiles, and about this many cells of each map for each of them:
// every lock that opens lifts the fog over its whole map, so a profile that entered every cell of the four
// maps took about a second in the fuzz build. Each profile plays another spread of cells.
constexpr std::int32_t kPlayedProfiles = 3;
constexpr int kCellsPerMap = 48;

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

void Play(ProgressRecord& progress, std::int32_t profile)
{
    for (int i = 0; i < 4; ++i)
    {
        CEditableMap& map = *Maps()[static_cast<std::size_t>(i)];
        progress.SetCurrentMap(i + 1);
        map.LoadProgress(progress);
        const BaseLib::CSize size = map.GetSize();
        const int cells = size.cx * size.cy;
        const int stride = std::max(1, (cells + kCellsPerMap - 1) / kCellsPerMap);
        for (int cell = profile % stride; cell < cells; cell += stride)
        {
            map.EnterCell(cell % size.cx, cell / size.cx);
            map.VisitCell(cell % size.cx, cell / size.cx);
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
    for (std::int32_t i = 0; i < std::min(list.GetCount(), kPlayedProfiles); ++i)
    {
        Play(list.Get(i)->GetProgress(), i);
    }
    const std::string written = list.WriteToBytes();
    CSaveGameList again;
    if (!again.ParseBytes(written, "written", fault) || again.WriteToBytes() != written)
    {
        std::abort();
    }
    return 0;
}
