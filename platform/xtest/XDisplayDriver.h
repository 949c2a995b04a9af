#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Real input and window capture through the X server, for tests that drive another process's windows as
// a player does: the events travel through the server (XTest) exactly as a mouse's and a keyboard's would.
// Linked only by tests. One connection per object; main thread only.
namespace Platform::XTest
{

struct TopLevelWindow
{
    unsigned long id = 0;
    // The client area's top-left corner on the screen, and its size.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XDisplayDriver
{
public:
    // Connects to $DISPLAY; null, with the reason in error, when there is no server or it lacks XTest or
    // DAMAGE.
    static std::unique_ptr<XDisplayDriver> Connect(std::string& error);
    ~XDisplayDriver();
    XDisplayDriver(const XDisplayDriver&) = delete;
    XDisplayDriver& operator=(const XDisplayDriver&) = delete;

    // Looks for a shown top-level window with the title, again every 50 ms, for at most seconds. False
    // when none appeared in time.
    bool FindWindow(const std::string& title, double seconds, TopLevelWindow& found);
    // The window's current client origin and size; false when it no longer exists.
    bool Refresh(TopLevelWindow& window);

    // The pointer to a screen point.
    void MovePointer(int x, int y);
    // Button 1 left, 2 middle, 3 right.
    void Button(int button, bool down);
    // A key by its X key symbol name ("a", "Escape", "Return"); false for an unknown name or a key the
    // keyboard map lacks. A key held down does not repeat, however long it is held: the program sees one
    // press (the server's repeat for that key is off while it is down).
    bool Key(const std::string& keysym, bool down);
    // Waits until the server has taken every request sent so far.
    void Sync();

    // Counts the frames the window shows from now on, each time a program draws into it (the server's
    // DAMAGE reports); one window at a time.
    void WatchFrames(const TopLevelWindow& window);
    // The frames shown since WatchFrames that the server has reported by now (every request sent before
    // is taken first). Draws closer together than two calls count once, so the count never runs ahead of
    // the frames the window's program presented: once it has grown by two since an input was sent, the
    // program has drawn a whole frame after the input reached it.
    long FramesShown();

    // What the server shows of the window's client area, as 0xAARRGGBB rows (alpha 0xFF), top row
    // first. False when the window is gone or not viewable.
    bool Capture(const TopLevelWindow& window, std::vector<std::uint32_t>& pixels, int& width, int& height);

private:
    XDisplayDriver(void* display, int damageEvent);

    void* m_display;
    int m_damageEvent;
    unsigned long m_damage = 0;
    long m_frames = 0;
};

} // namespace Platform::XTest
