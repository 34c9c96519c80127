// DragDetect: whether a press turns into a drag. The window takes the capture and a nested loop runs
// until the pointer leaves the SM_CXDRAG × SM_CYDRAG square centred on the press (a drag) or a button
// is released (no drag). The moves and the release the loop sees are its own, as the window system
// takes them off the queue: the window never hears of them.

#include <cstdlib>

#include "platform/ui/input.h"
#include "platform/ui/input_router.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/monitors.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

struct Detection {
    bool active = false;
    bool done = false;
    bool dragged = false;
    HWND window = nullptr;
    POINT start{0, 0};
    int halfWidth = 2, halfHeight = 2;
};

Detection g_detect;

}  // namespace

namespace detail {

bool dragDetectTakes(const MouseInput& in) {
    if (!g_detect.active || g_detect.done) return false;
    if (in.kind == MouseKind::Release) {
        g_detect.done = true;
        return true;
    }
    if (in.kind != MouseKind::Move) return true;
    if (std::abs(in.screen.x - g_detect.start.x) > g_detect.halfWidth ||
        std::abs(in.screen.y - g_detect.start.y) > g_detect.halfHeight) {
        g_detect.dragged = true;
        g_detect.done = true;
    }
    return true;
}

void dragDetectCaptureLeft(HWND h) {
    if (g_detect.active && h == g_detect.window) g_detect.done = true;
}

}  // namespace detail

bool DragDetect(HWND h, POINT screen) {
    if (!IsWindow(h) || g_detect.active) return false;
    // Started by a press that is already over: nothing to follow.
    if (!(detail::lastButtons() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) return false;
    g_detect = Detection{};
    g_detect.window = h;
    g_detect.start = screen;
    g_detect.halfWidth = GetSystemMetrics(SM_CXDRAG) / 2;
    g_detect.halfHeight = GetSystemMetrics(SM_CYDRAG) / 2;
    g_detect.active = true;
    const HWND previous = SetCapture(h);
    RunModalLoop(g_detect.done);
    const bool dragged = g_detect.dragged;
    g_detect.active = false;
    g_detect.window = nullptr;
    if (GetCapture() == h) {
        if (previous != nullptr && IsWindow(previous)) SetCapture(previous);
        else ReleaseCapture();
    }
    return dragged;
}

}  // namespace platform::ui
