/*
 * Stores a route as a line-based text file, cuts and compares pictures, moves pictures to and from
 * PNG files, and builds and checks the saved games file. WriteRoute and WritePicture store a route
 * and its reference pictures in one folder, and ReadRoute and ReadPicture load them back. Cut,
 * MeanDifference and ShareUnlike compare a frame's area with a reference picture. Pictures are
 * 0xAARRGGBB words, and the comparisons use only the low 24 colour bits. PreparedSaveGames builds
 * the saved games a run starts from, and CheckSavedResult checks the ones it leaves.
 */
#include "tests/game/e2e/E2ERoute.h"

#include "platform/gfx/Picture.h"
#include "platform/os/PngDecode.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace EndToEnd
{

std::filesystem::path RouteFolder(const std::string& renderer)
{
    // For the renderer "3d" this gives <test output folder>/e2e_3d.
    return std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) / ("e2e_" + renderer);
}

bool WriteRoute(const std::filesystem::path& folder, const Route& route)
{
    // Any route.txt already in the folder is replaced. Fields are separated by single spaces and
    // read back with >>, so names and picture file names must not contain whitespace.
    std::ofstream file(folder / "route.txt");
    file << "renderer " << route.renderer << "\n"
         << "window " << route.windowWidth << " " << route.windowHeight << "\n"
         << "rest " << route.restX << " " << route.restY << "\n"
         << "moves " << route.moves << "\n";
    for (const Step& s : route.steps)
    {
        // The field order here must match the order of extraction in ReadRoute exactly.
        file << "step " << s.kind << " " << s.name << " " << s.area.left << " " << s.area.top << " "
             << s.area.right << " " << s.area.bottom << " " << s.picture << " " << s.pressX << " " << s.pressY
             << " " << s.releaseX << " " << s.releaseY << " " << s.holdFrames << " " << s.settleFrames << " "
             << s.before << "\n";
    }
    file.close();
    // After close the stream's state shows whether the open, any write or the close failed.
    return static_cast<bool>(file);
}

bool ReadRoute(const std::filesystem::path& folder, Route& route, std::string& error)
{
    std::ifstream file(folder / "route.txt");
    if (!file)
    {
        error = (folder / "route.txt").string() + " is missing: the twin run has not written it";
        return false;
    }
    // Reset first, so fields that route.txt does not mention keep their defaults rather than
    // values from an earlier read.
    route = Route();
    for (std::string line; std::getline(file, line);)
    {
        std::istringstream in(line);
        std::string word;
        in >> word;
        // Lines with an unknown first word match no branch and leave the stream good, so they are
        // skipped without an error.
        if (word == "renderer")
        {
            in >> route.renderer;
        }
        else if (word == "window")
        {
            in >> route.windowWidth >> route.windowHeight;
        }
        else if (word == "rest")
        {
            in >> route.restX >> route.restY;
        }
        else if (word == "moves")
        {
            in >> route.moves;
        }
        else if (word == "step")
        {
            // A step line that is missing a field sets failbit, which is then reported below as an
            // unreadable line.
            Step s;
            in >> s.kind >> s.name >> s.area.left >> s.area.top >> s.area.right >> s.area.bottom >>
                s.picture >> s.pressX >> s.pressY >> s.releaseX >> s.releaseY >> s.holdFrames >>
                s.settleFrames >> s.before;
            route.steps.push_back(s);
        }
        // A blank line leaves word empty and sets failbit when word is read, so the word check
        // lets blank lines pass.
        if (!in && !word.empty())
        {
            error = "route.txt: unreadable line \"" + line + "\"";
            return false;
        }
    }
    // A file without steps, or without a positive window width, is refused even if every line
    // parsed.
    if (route.steps.empty() || route.windowWidth <= 0)
    {
        error = "route.txt holds no route";
        return false;
    }
    return true;
}

Picture Cut(const Picture& from, const Area& area)
{
    // Each edge is clamped into the picture, and right and bottom are clamped to no less than left
    // and top, so the cut is never negative in size. Example: area (-10, 5, 2000, 40) on a
    // 1024-wide picture becomes (0, 5, 1024, 40).
    const int left = std::clamp(area.left, 0, from.width);
    const int top = std::clamp(area.top, 0, from.height);
    const int right = std::clamp(area.right, left, from.width);
    const int bottom = std::clamp(area.bottom, top, from.height);
    Picture cut;
    cut.width = right - left;
    cut.height = bottom - top;
    cut.pixels.reserve(static_cast<std::size_t>(cut.width) * static_cast<std::size_t>(cut.height));
    for (int y = top; y < bottom; ++y)
    {
        // The start of row y in the source, since pixels are stored row after row with width words
        // per row.
        const auto row = from.pixels.begin() + static_cast<std::ptrdiff_t>(y) * from.width;
        cut.pixels.insert(cut.pixels.end(), row + left, row + right);
    }
    return cut;
}

double MeanDifference(const Picture& a, const Picture& b)
{
    // A size mismatch or an empty picture returns a value far above any match limit, so it always
    // counts as different.
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty())
    {
        return 1e9;
    }
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
    {
        // Shifts 0, 8 and 16 cover blue, green and red, and alpha is ignored.
        for (int shift = 0; shift < 24; shift += 8)
        {
            sum += static_cast<std::uint64_t>(std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFFu) -
                                                       static_cast<int>((b.pixels[i] >> shift) & 0xFFu)));
        }
    }
    // This is the mean over all channels. Example: one pixel differing only in red by 12 gives 12
    // / (3 × 1) = 4.
    return static_cast<double>(sum) / (3.0 * static_cast<double>(a.pixels.size()));
}

double ShareUnlike(const Picture& picture, std::uint32_t colour)
{
    if (picture.pixels.empty())
    {
        // An empty picture has no pixels that differ, so it returns 0.
        return 0.0;
    }
    const auto unlike =
        std::count_if(picture.pixels.begin(), picture.pixels.end(),
                      [colour](std::uint32_t pixel) { return (pixel & 0xFFFFFFu) != colour; });
    return static_cast<double>(unlike) / static_cast<double>(picture.pixels.size());
}

bool WritePicture(const std::filesystem::path& file, const Picture& picture)
{
    std::error_code ignored;
    // A failure to create the folder is not reported here; WritePng then fails to open the file.
    std::filesystem::create_directories(file.parent_path(), ignored);
    // An empty picture writes nothing and returns false.
    return picture.width > 0 && picture.height > 0 &&
           Platform::Gfx::WritePng(file.string(), static_cast<std::uint32_t>(picture.width),
                                   static_cast<std::uint32_t>(picture.height), picture.pixels, false);
}

bool ReadPicture(const std::filesystem::path& file, Picture& picture, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> rgba;
    if (bytes.empty() || !Platform::DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size(), picture.width, picture.height, rgba, error))
    {
        // An empty read covers both a missing file and a zero-length file, and the decoder's
        // message is kept otherwise.
        error = file.string() + ": " + (bytes.empty() ? std::string("missing or empty") : error);
        return false;
    }
    // The decoder gives four bytes per pixel, R, G, B, A. Alpha is dropped and each pixel is set
    // to 0xFFRRGGBB.
    picture.pixels.resize(rgba.size() / 4);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    {
        picture.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(rgba[4 * i]) << 16 |
                            static_cast<std::uint32_t>(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
    }
    return true;
}

} // namespace EndToEnd

#include "game/savegame/SaveGameList.h"

namespace EndToEnd
{

std::string PreparedSaveGames()
{
    CSaveGameList list;
    // The list starts empty, so the profile added here is the only one and is the one
    // CheckSavedResult expects at index 0.
    CQuarrowSaveGame& profile = *list.Get(list.Add());
    MapProgress& basic = profile.GetProgress().GetMapProgress(0);
    // Only the levels before kLevelIndex are marked solved, so the played level's record starts
    // unsolved and the run's own solve is the only thing that can set it.
    for (int level = 0; level < kLevelIndex; ++level)
    {
        basic.GetLevelRecord(level).SetSolved(20);
        basic.GetLevelRecord(level).RaiseRating(1);
    }
    return list.WriteToBytes();
}

std::string CheckSavedResult(const std::string& bytes, int moves)
{
    CSaveGameList list;
    CSaveGameList::ParseFault fault;
    if (!list.ParseBytes(bytes, "savedgames.bin", fault))
    {
        return "savedgames.bin does not read: " + fault.reason + " at " + std::to_string(fault.offset);
    }
    // The run must neither add a profile nor switch to another one.
    if (list.GetCount() != 1 || list.GetCurrentIndex() != 0)
    {
        return "savedgames.bin holds " + std::to_string(list.GetCount()) + " profiles, current " +
               std::to_string(list.GetCurrentIndex());
    }
    const MapProgress& basic = list.GetCurrent()->GetProgress().GetMapProgress(0);
    std::ostringstream problems;
    for (int level = 0; level < kLevelIndex; ++level)
    {
        if (!basic.GetLevelRecord(level).IsSolved())
        {
            // Level numbers in messages are 1-based: index 0 is reported as level 1.
            problems << "basic level " << level + 1 << " is no longer solved; ";
        }
    }
    const LevelRecord& record = basic.GetLevelRecord(kLevelIndex);
    // The played level must be solved with rating 3, and its best moves must equal the moves the
    // run counted.
    if (!record.IsSolved() || record.GetRating() != 3 ||
        record.GetBestMoves() != static_cast<std::uint32_t>(moves))
    {
        problems << "basic level " << kLevelIndex + 1 << ": solved " << record.IsSolved() << ", rating "
                 << record.GetRating() << ", best moves " << record.GetBestMoves() << " (expected solved, 3, "
                 << moves << ")";
    }
    // Problems are joined with "; ", so an empty string means every check passed.
    return problems.str();
}

} // namespace EndToEnd
