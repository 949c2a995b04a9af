/*
 * Paints one map cell's walkability for the map editor. SetCell stores the cell's four passages,
 * exit, pylon and treasure, and asks for a repaint only when something changed. Paint draws from
 * those stored values alone, using fixed coordinates in a 64 × 64 square. The caption text also
 * needs the window's visualization to supply font 0.
 */
#include "tools/mapeditor/MapWalkabilityDisplay.h"

#include "foundation/Color.h"
#include "foundation/Point.h"
#include "foundation/Rect.h"
#include "ui/DrawContext.h"
#include "ui/Font.h"
#include "ui/Visualization.h"
#include "ui/controls/Label.h"

#include <string>
#include <vector>

namespace
{

const BaseLib::CColor kConnection(0, 255, 0, 255);
const BaseLib::CColor kExit(255, 128, 128, 255);
const BaseLib::CColor kText(255, 255, 255, 255);
// Every figure is placed in a 64-pixel square with its middle at (32, 32), whatever size the
// window itself has.
constexpr int kCentre = 32;
constexpr int kSize = 64;
// The middle of the edge each direction leads through.
const BaseLib::CPoint kEdgeMiddles[4] = {{32, 0}, {32, 64}, {64, 32}, {0, 32}};

} // namespace

CMapWalkabilityDisplay::CMapWalkabilityDisplay()
{
    SetTransparent(true);
}

CMapWalkabilityDisplay::~CMapWalkabilityDisplay() = default;

CMapWalkabilityDisplay* CMapWalkabilityDisplay::Create()
{
    return new CMapWalkabilityDisplay();
}

void CMapWalkabilityDisplay::SetCell(bool up, bool down, bool right, bool left, bool exit, bool pylon,
                                     std::int32_t treasure)
{
    // Ordered Up, Down, Right, Left, so index 2 of connections, m_connections and kEdgeMiddles all
    // mean the right edge at (64, 32).
    const bool connections[4] = {up, down, right, left};
    // A single differing value sets changed; a call with identical values leaves the window
    // untouched, so calling this every frame costs no repaint.
    bool changed = exit != m_exit || pylon != m_pylon || treasure != m_treasure;
    for (int direction = 0; direction < 4; ++direction)
    {
        changed = changed || connections[direction] != m_connections[direction];
    }
    if (!changed)
    {
        return;
    }
    for (int direction = 0; direction < 4; ++direction)
    {
        m_connections[direction] = connections[direction];
    }
    m_exit = exit;
    m_pylon = pylon;
    m_treasure = treasure;
    Invalidate(false);
}

std::string CMapWalkabilityDisplay::GetCaption() const
{
    std::string caption;
    if (m_pylon)
    {
        caption = "Pylon";
    }
    // A treasure of 0 or below writes no stars; a pylon with treasure 3 gives "Pylon\n3 stars".
    if (m_treasure > 0)
    {
        if (!caption.empty())
        {
            caption += "\n";
        }
        caption += std::to_string(m_treasure) + " stars";
    }
    return caption;
}

void CMapWalkabilityDisplay::Paint(UILib::CDrawContext& context)
{
    const BaseLib::CPoint centre(kCentre, kCentre);
    for (int direction = 0; direction < 4; ++direction)
    {
        if (m_connections[direction])
        {
            context.DrawLine(centre, kEdgeMiddles[direction], kConnection);
        }
    }
    if (m_exit)
    {
        // A 21-pixel frame around the centre (32, 32).
        context.DrawRectFrame(BaseLib::CRect(22, 22, 43, 43), kExit);
    }
    const std::string caption = GetCaption();
    if (caption.empty())
    {
        return;
    }
    UILib::CVisualization* visualization = UILib::VisualizationOf(*this);
    const BaseLib::CResourcePtr<UILib::CFont> font =
        visualization != nullptr ? visualization->GetFont(0) : BaseLib::CResourcePtr<UILib::CFont>();
    // Without a visualization or its font 0, the lines and the exit square still show; only the
    // caption is dropped.
    if (!font)
    {
        return;
    }
    // The canvas writes one line at a time: the lines are stacked and the block centred in the cell.
    std::vector<std::string> lines;
    // Splitting "Pylon\n3 stars" at each line feed gives two lines; a caption without a line feed
    // gives one.
    for (std::size_t start = 0;;)
    {
        const std::size_t end = caption.find('\n', start);
        lines.push_back(caption.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
        {
            break;
        }
        start = end + 1;
    }
    const int lineHeight = font->GetHeight();
    // With a 14-pixel font and two lines, the block starts at (64 - 28) / 2 = 18, so the lines
    // take rows 18–32 and 32–46.
    int top = (kSize - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const std::string& line : lines)
    {
        // Alignment 0 centres both ways.
        context.DrawText(font, BaseLib::CRect(0, top, kSize, top + lineHeight), 0, 0,
                         BaseLib::CString(line.c_str()), kText, 0);
        top += lineHeight;
    }
}
