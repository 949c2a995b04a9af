#pragma once

#include <memory>

namespace Platform::BareGl
{

// A shown SDL window with an OpenGL 3.3 core context of its own, swap interval 0, drawn straight into
// (double buffered, a 24-bit depth buffer). It can stand beside the device's windows in one process.
class BareWindow
{
public:
    // Null (a line on standard error) when SDL cannot make the window or the context.
    static std::unique_ptr<BareWindow> Open(const char* title, int x, int y, int width, int height);
    ~BareWindow();
    BareWindow(const BareWindow&) = delete;
    BareWindow& operator=(const BareWindow&) = delete;

    // Makes the window's context current; needed again after another context drew on this thread.
    void MakeCurrent();
    void Swap();
    // Maps the window over the others / takes it off the screen, so that the window measured is the one
    // shown.
    void Show();
    void Hide();
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    BareWindow() = default;
    void* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

} // namespace Platform::BareGl
