/*
 * Draws a debug text overlay: the statistics text at (10,10) and, where the device can report it,
 * a video memory summary at (300,10). The last overlay constructed is reachable through GetCurrent
 * until it is destroyed. The font is made lazily on the first Draw, and each Draw ends by
 * invalidating the device state manager's cache.
 */
#include "framework/DebugOverlay.h"

#include "engine/DeviceStateMgr.h"
#include "engine/EngineController.h"
#include "framework/DebugStatistics.h"
#include "platform/gfx/Records.h"
#include "platform/gfx/VideoMemory.h"
#include "platform/gfxkit/Font.h"

#include <cinttypes>
#include <cstdio>

namespace GameLib
{

namespace
{
// The last overlay constructed; cleared only by that same overlay's destructor.
CDebugOverlay* s_current = nullptr;
constexpr std::uint32_t kTextColour = 0xFF0000FF;
} // namespace

CVideoMemoryInfo::CVideoMemoryInfo(Qen::CEngineController* engine) : m_engine(engine) {}

bool CVideoMemoryInfo::IsAvailable(Qen::CEngineController* engine)
{
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    return Platform::Gfx::QueryVideoMemory(engine->GetDevice(), &total, &available);
}

// used = total - available, clamped to 0 when available is not below total. Example: total 1000
// and available 250 give used 750 and usage 75%, printed with no decimals. A total of 0 writes
// nothing and returns false.
bool CVideoMemoryInfo::FormatText(char (&text)[kTextSize], std::uint64_t total, std::uint64_t available)
{
    if (total == 0)
    {
        return false;
    }
    const std::uint64_t used = available < total ? total - available : 0;
    std::snprintf(text, kTextSize, "used mem: %" PRIu64 "\n free mem: %" PRIu64 "\n usage: %.f%%\n", used,
                  available, static_cast<double>(used) * 100.0 / static_cast<double>(total));
    return true;
}

bool CVideoMemoryInfo::Format(char (&text)[kTextSize]) const
{
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    return Platform::Gfx::QueryVideoMemory(m_engine->GetDevice(), &total, &available) &&
           FormatText(text, total, available);
}

CDebugOverlay::CDebugOverlay(Qen::CEngineController* engine, const BaseLib::CSize& size)
    : m_engine(engine), m_width(size.cx), m_height(size.cy)
{
    s_current = this;
    // The query is tried once here; without support there is no video memory text at all.
    if (CVideoMemoryInfo::IsAvailable(engine))
    {
        m_videoMemory = new CVideoMemoryInfo(engine);
    }
}

CDebugOverlay::~CDebugOverlay()
{
    if (m_font != nullptr)
    {
        m_font->Release();
    }
    delete m_videoMemory;
    if (s_current == this)
    {
        s_current = nullptr;
    }
}

CDebugOverlay* CDebugOverlay::GetCurrent()
{
    return s_current;
}

void CDebugOverlay::DrawText(std::int32_t x, std::int32_t y, const char* text)
{
    Platform::Gfx::Rect rect{x, y, x, y};
    // The first call measures the text into rect; the second draws it unclipped at that rect.
    m_font->DrawTextA(nullptr, text, -1, &rect, Platform::GfxKit::DT_CALCRECT, kTextColour);
    m_font->DrawTextA(nullptr, text, -1, &rect, Platform::GfxKit::DT_NOCLIP, kTextColour);
}

void CDebugOverlay::Draw()
{
    // The font is made on first use; on failure Draw returns and tries again next time.
    if (m_font == nullptr && Platform::Gfx::Failed(Platform::GfxKit::CreateFontA(
                                 m_engine->GetDevice(), 12, 5, 0, 0, false, 0, 7, 0, 0, "Verdana", &m_font)))
    {
        m_font = nullptr;
        return;
    }
    DrawText(10, 10, DebugStatistics::Format());
    if (m_videoMemory != nullptr)
    {
        char text[CVideoMemoryInfo::kTextSize];
        if (m_videoMemory->Format(text))
        {
            DrawText(300, 10, text);
        }
    }
    // Lets the state manager set states again instead of skipping them, since the font drawing may
    // have changed device state.
    m_engine->GetStateManager()->InvalidateCache();
}

} // namespace GameLib
