#include "mediagen/pictures/Block2DImages.h"

#include "mediagen/pictures/Picture.h"
#include "mediagen/pictures/Pictures.h"

#include "puzzle/BlockImageNames.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace MediaGen
{

namespace
{

using BaseLib::CVector3;

constexpr int kSize = Block2DImageSize;
constexpr float kCentre = kSize / 2.0f;
constexpr float kMargin = 6.0f;       // a free side stands this far inside the image
constexpr float kCorner = 22.0f;      // radius of a corner between two free sides
constexpr float kEdge = 5.0f;         // the dark edge along a free side
constexpr float kBand = 5.0f;         // the light and shaded bands inside the edge
constexpr float kBridgeInset = 18.0f; // a bridge is narrower than a cell across its axis

enum class Decoration
{
    None,
    Player,
    Obstacle,
    PullingMagnet,
    PushingMagnet,
    Linked,
    Bridge,
    Flex,
    WeakFlex
};

struct Look
{
    const char* type;
    CVector3 body;
    Decoration decoration;
};

CVector3 Rgb(int r, int g, int b)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

// Every type name with an image; the names and suffixes come from the puzzle's own table.
const std::vector<Look>& Looks()
{
    static const std::vector<Look> looks = {
        {"normal", Rgb(204, 150, 84), Decoration::None},
        {"player", Rgb(250, 196, 40), Decoration::Player},
        {"bridge", Rgb(170, 118, 66), Decoration::Bridge},
        {"flex", Rgb(150, 172, 60), Decoration::Flex},
        {"weakflex", Rgb(196, 210, 140), Decoration::WeakFlex},
        {"magnet_pulling", Rgb(206, 52, 46), Decoration::PullingMagnet},
        {"magnet_pushing", Rgb(52, 100, 216), Decoration::PushingMagnet},
        {"obstacle", Rgb(136, 128, 120), Decoration::Obstacle},
        {"linked", Rgb(72, 172, 96), Decoration::Linked},
        {"colored_yellow", Rgb(242, 210, 40), Decoration::None},
        {"colored_red", Rgb(214, 44, 40), Decoration::None},
        {"colored_green", Rgb(52, 164, 64), Decoration::None},
        {"colored_blue", Rgb(44, 96, 214), Decoration::None},
        {"colored_orange", Rgb(242, 132, 32), Decoration::None},
        {"colored_white", Rgb(236, 236, 228), Decoration::None},
        {"colored_black", Rgb(34, 34, 38), Decoration::None},
    };
    return looks;
}

// Which sides of the image are flat and reach its edge (towards a linked neighbour).
struct Sides
{
    bool north = false;
    bool south = false;
    bool east = false;
    bool west = false;
};

// A rectangle whose corners between two free sides are rounded.
struct Shape
{
    float left, top, right, bottom, radius;
    Sides flat;

    bool Contains(float x, float y) const
    {
        if (x < left || x >= right || y < top || y >= bottom)
        {
            return false;
        }
        const bool nearLeft = x < left + radius;
        const bool nearRight = x >= right - radius;
        const bool nearTop = y < top + radius;
        const bool nearBottom = y >= bottom - radius;
        auto outsideArc = [&](float cx, float cy) {
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius;
        };
        if (nearLeft && nearTop && !flat.west && !flat.north)
        {
            return !outsideArc(left + radius, top + radius);
        }
        if (nearRight && nearTop && !flat.east && !flat.north)
        {
            return !outsideArc(right - radius, top + radius);
        }
        if (nearLeft && nearBottom && !flat.west && !flat.south)
        {
            return !outsideArc(left + radius, bottom - radius);
        }
        if (nearRight && nearBottom && !flat.east && !flat.south)
        {
            return !outsideArc(right - radius, bottom - radius);
        }
        return true;
    }

    // The same shape moved inwards by `by` on its free sides.
    Shape Inset(float by) const
    {
        return {flat.west ? left : left + by,   flat.north ? top : top + by,
                flat.east ? right : right - by, flat.south ? bottom : bottom - by,
                std::max(radius - by, 0.0f),    flat};
    }
};

// The outline of a block: the whole cell on flat sides, the margin on free ones. A bridge is narrower
// across its axis (north to south unless it is linked east or west).
Shape Outline(const Sides& flat, Decoration decoration)
{
    const bool horizontal = (flat.east || flat.west) && !(flat.north || flat.south);
    float westEast = kMargin;
    float northSouth = kMargin;
    if (decoration == Decoration::Bridge)
    {
        (horizontal ? northSouth : westEast) = kBridgeInset;
    }
    const float size = static_cast<float>(kSize);
    return {flat.west ? 0.0f : westEast,
            flat.north ? 0.0f : northSouth,
            flat.east ? size : size - westEast,
            flat.south ? size : size - northSouth,
            kCorner,
            flat};
}

bool InRing(float dx, float dy, float inner, float outer)
{
    const float squared = dx * dx + dy * dy;
    return squared >= inner * inner && squared <= outer * outer;
}

bool InDisc(float dx, float dy, float cx, float cy, float radius)
{
    return (dx - cx) * (dx - cx) + (dy - cy) * (dy - cy) <= radius * radius;
}

// The decoration's colour at a point inside the block's face (dx, dy from the centre), or none. Every
// decoration keeps clear of the middle, so the face shows its plain colour there, and those of player
// and obstacle blocks keep 30 pixels from the edges, clear of the joints the view lays between them. `along`
// is the chain's axis for bridges and springs: true when it runs north to south.
bool DecorationAt(Decoration decoration, const CVector3& body, bool along, float dx, float dy,
                  CVector3& colour)
{
    const CVector3 metal = Rgb(206, 210, 216);
    const CVector3 metalEdge = Rgb(110, 116, 124);
    switch (decoration)
    {
    case Decoration::None:
        return false;
    case Decoration::Player:
        if (InDisc(dx, dy, -22.0f, -22.0f, 5.0f))
        {
            colour = Rgb(255, 246, 210);
            return true;
        }
        if (InRing(dx, dy, 26.0f, 34.0f))
        {
            colour = body * 0.78f;
            return true;
        }
        return false;
    case Decoration::Obstacle:
        for (const float sx : {-1.0f, 1.0f})
        {
            for (const float sy : {-1.0f, 1.0f})
            {
                if (InDisc(dx, dy, sx * 28.0f - 1.5f, sy * 28.0f - 1.5f, 2.5f))
                {
                    colour = body * 1.35f;
                    return true;
                }
                if (InDisc(dx, dy, sx * 28.0f, sy * 28.0f, 6.5f))
                {
                    colour = body * 0.55f;
                    return true;
                }
            }
        }
        return false;
    case Decoration::PullingMagnet:
    case Decoration::PushingMagnet: {
        // A horseshoe, open to the north when pulling and to the south when pushing.
        const bool open = decoration == Decoration::PullingMagnet ? dy < 0.0f : dy > 0.0f;
        if (open && std::abs(dx) < 13.0f)
        {
            return false;
        }
        if (InRing(dx, dy, 26.0f, 38.0f))
        {
            colour = InRing(dx, dy, 27.5f, 36.5f) ? metal : metalEdge;
            return true;
        }
        return false;
    }
    case Decoration::Linked:
        if (InRing(dx, dy, 24.0f, 34.0f))
        {
            colour = InRing(dx, dy, 25.5f, 32.5f) ? metal : metalEdge;
            return true;
        }
        return false;
    case Decoration::Bridge: {
        // Planks across the axis, with gaps between them.
        const float position = along ? dy : dx;
        for (const float gap : {-50.0f, -25.0f, 25.0f, 50.0f})
        {
            if (std::abs(position - gap) < 1.6f)
            {
                colour = body * 0.5f;
                return true;
            }
        }
        return false;
    }
    case Decoration::Flex:
    case Decoration::WeakFlex: {
        // The coil's turns: slanted stripes across the axis on both sides of the middle.
        const float position = (along ? dy : dx) + 0.3f * (along ? dx : dy);
        const float half = decoration == Decoration::Flex ? 3.5f : 2.0f;
        for (const float turn : {-46.0f, -30.0f, 30.0f, 46.0f})
        {
            if (std::abs(position - turn) < half)
            {
                colour = body * 0.5f;
                return true;
            }
        }
        return false;
    }
    }
    return false;
}

Sample BlockSample(const Look& look, const Sides& flat, float x, float y)
{
    const Shape outer = Outline(flat, look.decoration);
    if (!outer.Contains(x, y))
    {
        return {};
    }
    const Shape face = outer.Inset(kEdge);
    if (!face.Contains(x, y))
    {
        return {look.body * 0.5f, 1.0f};
    }
    const bool along = flat.north || flat.south || !(flat.east || flat.west);
    CVector3 colour = look.body;
    if (DecorationAt(look.decoration, look.body, along, x - kCentre, y - kCentre, colour))
    {
        return {colour, 1.0f};
    }
    // Light from the top left: a light band inside free north and west sides, a shade inside free south
    // and east ones.
    const Shape inner = face.Inset(kBand);
    if (!inner.Contains(x, y))
    {
        const bool lit = (!flat.north && y < inner.top) || (!flat.west && x < inner.left);
        return {look.body * (lit ? 1.2f : 0.82f), 1.0f};
    }
    return {look.body, 1.0f};
}

// The empty cell: an opaque tile with a light top-left and a dark bottom-right rim, so neighbouring
// cells show their seams.
Sample GridSample(float x, float y)
{
    if (x < 3.0f || y < 3.0f)
    {
        return {Rgb(66, 118, 140), 1.0f};
    }
    if (x >= kSize - 3.0f || y >= kSize - 3.0f)
    {
        return {Rgb(28, 60, 76), 1.0f};
    }
    return {Rgb(GridCellColour[0], GridCellColour[1], GridCellColour[2]), 1.0f};
}

// The point (x, y) seen along an arrow towards `side` from the cell's middle: u runs along the arrow, v is
// the distance across it.
std::pair<float, float> ArrowFrame(BlockDirection side, float x, float y)
{
    const float dx = x - kCentre;
    const float dy = y - kCentre;
    const float u = side == DirectionEast    ? dx
                    : side == DirectionWest  ? -dx
                    : side == DirectionNorth ? -dy
                                             : dy;
    return {u, std::abs(side == DirectionEast || side == DirectionWest ? dy : dx)};
}

// The exit mark with its arrow towards `side`: u runs from the middle along the arrow, v across it.
Sample ExitSample(BlockDirection side, float x, float y)
{
    const auto [u, v] = ArrowFrame(side, x, y);
    // The arrow grown by `by` pixels: a shaft from 40 pixels behind the middle and a head whose tip lies
    // 42 pixels ahead of it. The middle stays inside the shaft, so it is one colour.
    auto arrow = [&](float by) {
        const bool shaft = u >= -40.0f - by && u <= 2.0f && v <= 11.0f + by;
        const bool head = u >= 2.0f - by && v <= (42.0f + 1.6f * by - u) * 0.8f;
        return shaft || head;
    };
    if (arrow(0.0f))
    {
        return {Rgb(250, 196, 40), 1.0f};
    }
    if (arrow(3.0f))
    {
        return {Rgb(92, 60, 8), 1.0f};
    }
    // The frame: dashes 4 pixels wide, 10 pixels in from the cell's edges.
    constexpr float kFrameIn = 10.0f;
    constexpr float kFrameWidth = 4.0f;
    const float fromEdge = std::min(std::min(x, y), std::min(kSize - 1 - x, kSize - 1 - y));
    if (fromEdge >= kFrameIn && fromEdge < kFrameIn + kFrameWidth)
    {
        const float around = std::abs(x - kCentre) > std::abs(y - kCentre) ? y : x;
        if (std::fmod(around + 4.0f, 24.0f) < 14.0f)
        {
            return {Rgb(250, 196, 40), 0.85f};
        }
    }
    return {};
}

constexpr BlockDirection kExitSides[] = {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast};

// The lesson markers take the 3D markers' gold and measures (in cells: a head 0.34 long and 0.44 wide, a
// shaft 0.18 wide, 0.8 from tail to tip) with a dark edge, a light rim around it and a shadow down to the
// right, as the 3D marker floats over the board; so they stand out on every block face, the player's gold
// one included, and read apart from the flat exit marks.
const CVector3 kMarkerGold = Rgb(255, 199, 25);
const CVector3 kMarkerEdge = Rgb(92, 60, 8);
const CVector3 kMarkerRim = Rgb(255, 246, 210);
constexpr float kMarkerEdgeWidth = 4.0f;
constexpr float kMarkerRimWidth = 3.0f;
constexpr float kMarkerShadowOffset = 4.0f;
constexpr float kMarkerShadowAlpha = 0.35f;

// The marker drawn from a shape's signed distance (pixels outside it, at most 0 inside) at a point, with
// its shadow from the distance at the point the shadow falls from.
Sample MarkerLayers(float outside, float shadowOutside)
{
    if (outside <= 0.0f)
    {
        return {kMarkerGold, 1.0f};
    }
    if (outside <= kMarkerEdgeWidth)
    {
        return {kMarkerEdge, 1.0f};
    }
    if (outside <= kMarkerEdgeWidth + kMarkerRimWidth)
    {
        return {kMarkerRim, 1.0f};
    }
    if (shadowOutside <= kMarkerEdgeWidth + kMarkerRimWidth)
    {
        return {Rgb(0, 0, 0), kMarkerShadowAlpha};
    }
    return {};
}

// How far (x, y) lies outside the lesson's direction arrow towards `side`: u runs from the middle along the
// arrow, v across it. The arrow stands 4 pixels back from the 3D marker's place (its tip 0.42 cells ahead
// of the middle) so that its rim stays inside the image.
float LessonArrowDistance(BlockDirection side, float x, float y)
{
    const auto [u, v] = ArrowFrame(side, x, y);
    const float tip = 0.42f * kSize - 4.0f;
    const float headBase = tip - 0.34f * kSize;
    const float tail = tip - 0.8f * kSize;
    const float headHalf = 0.22f * kSize;
    const float shaftHalf = 0.09f * kSize;
    // Outside the shaft's box, and outside the head's triangle (its slanted sides and its base).
    const float shaft = std::max(std::max(tail - u, u - headBase), v - shaftHalf);
    const float slope = headHalf / (tip - headBase);
    const float slanted = (v - (tip - u) * slope) / std::sqrt(1.0f + slope * slope);
    return std::min(shaft, std::max(slanted, headBase - u));
}

Sample LessonArrowSample(BlockDirection side, float x, float y)
{
    return MarkerLayers(LessonArrowDistance(side, x, y),
                        LessonArrowDistance(side, x - kMarkerShadowOffset, y - kMarkerShadowOffset));
}

// The lesson's pointer onto a cell, seen from above: the arrow's head as a disc with the end of its shaft
// ringed in the middle.
Sample LessonPointerSample(float x, float y)
{
    const auto distance = [](float px, float py) {
        return std::sqrt((px - kCentre) * (px - kCentre) + (py - kCentre) * (py - kCentre)) - 0.22f * kSize;
    };
    const float r = distance(x, y) + 0.22f * kSize;
    const float shaftEnd = 0.09f * kSize;
    if (r > shaftEnd && r <= shaftEnd + kMarkerEdgeWidth - 1.0f)
    {
        return {kMarkerEdge, 1.0f};
    }
    return MarkerLayers(distance(x, y), distance(x - kMarkerShadowOffset, y - kMarkerShadowOffset));
}

constexpr BlockDirection kMarkerDirections[] = {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast,
                                                DirectionNone};

} // namespace

std::vector<Block2DImage> Block2DImages()
{
    // The link sets in the order that gives every file its own shape: the middle pieces before the ends,
    // so an axis-rule name ("_ns", "_we") is drawn flat on both ends.
    static const Sides kLinkSets[] = {
        {false, false, false, false}, {true, true, false, false},  {false, false, true, true},
        {true, false, false, false},  {false, true, false, false}, {false, false, true, false},
        {false, false, false, true},
    };
    std::vector<Block2DImage> images;
    std::set<std::string> seen;
    for (const Look& look : Looks())
    {
        for (const Sides& links : kLinkSets)
        {
            const std::string name =
                Block2DImageName(look.type, links.north, links.south, links.east, links.west);
            if (seen.insert(name).second)
            {
                images.push_back({name, look.type, links.north, links.south, links.east, links.west});
            }
        }
    }
    return images;
}

std::string Block2DImageFile(const std::string& imageName)
{
    std::string file = "interface/standard/" + imageName;
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return file;
}

std::vector<std::string> Block2DOverlayImageNames()
{
    std::vector<std::string> names;
    for (const Look& look : Looks())
    {
        for (const bool across : {true, false})
        {
            const std::string joint = Block2DJointImageName(look.type, across);
            if (!joint.empty())
            {
                names.push_back(joint);
            }
        }
    }
    for (const BlockDirection side : kExitSides)
    {
        names.push_back(Block2DExitImageName(side));
    }
    for (const BlockDirection direction : kMarkerDirections)
    {
        names.push_back(Block2DMarkerImageName(direction));
    }
    return names;
}

bool WriteBlock2DImages(const std::string& media)
{
    bool written =
        WritePngMediaFile(media, Block2DImageFile(GridCellImageName), PaintSamples(kSize, kSize, GridSample));
    for (const Block2DImage& image : Block2DImages())
    {
        const auto look = std::find_if(Looks().begin(), Looks().end(),
                                       [&](const Look& entry) { return image.type == entry.type; });
        const Sides flat = {image.north, image.south, image.east, image.west};
        written = WritePngMediaFile(
                      media, Block2DImageFile(image.name),
                      PaintSamples(kSize, kSize,
                                   [&](float x, float y) { return BlockSample(*look, flat, x, y); })) &&
                  written;
    }
    for (const Look& look : Looks())
    {
        for (const bool across : {true, false})
        {
            const std::string joint = Block2DJointImageName(look.type, across);
            if (joint.empty())
            {
                continue;
            }
            // The face of a middle piece without the type's decoration, which belongs to the blocks.
            const Look plain = {look.type, look.body, Decoration::None};
            const Sides flat = {!across, !across, across, across};
            written = WritePngMediaFile(
                          media, Block2DImageFile(joint),
                          PaintSamples(kSize, kSize,
                                       [&](float x, float y) { return BlockSample(plain, flat, x, y); })) &&
                      written;
        }
    }
    for (const BlockDirection side : kExitSides)
    {
        written = WritePngMediaFile(
                      media, Block2DImageFile(Block2DExitImageName(side)),
                      PaintSamples(kSize, kSize, [&](float x, float y) { return ExitSample(side, x, y); })) &&
                  written;
    }
    for (const BlockDirection direction : kMarkerDirections)
    {
        written = WritePngMediaFile(media, Block2DImageFile(Block2DMarkerImageName(direction)),
                                    PaintSamples(kSize, kSize,
                                                 [&](float x, float y) {
                                                     return direction == DirectionNone
                                                                ? LessonPointerSample(x, y)
                                                                : LessonArrowSample(direction, x, y);
                                                 })) &&
                  written;
    }
    return written;
}

} // namespace MediaGen
