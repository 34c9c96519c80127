/*
 * Moves or resizes a top-level window by following the mouse. BeginSystemMove and
 * BeginSystemResize both enter runLoop, which first offers the job to the platform and otherwise
 * runs its own modal loop. During that loop g_state is shared: routeMouse hands input to
 * sizeMoveTakes, which repositions the window, and a release, a lost capture or a dead window sets
 * done to end it.
 */
#include "platform/ui/nonclient.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <algorithm>

#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/input_router.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui {
namespace {

struct SizeMove {
    bool active = false;
    HWND top = nullptr;
    int edge = 0;  // 0: move
    POINT start;
    RECT startRect;
    MINMAXINFO mmi;
    bool done = false;
};

SizeMove g_state;

// The window manager's own move or resize, where one runs.
bool nativeSizeMove(HWND top, int edge) {
    // The offscreen platform has no window manager to hand the move to, so the layer's own loop
    // runs.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
    detail::WindowRecord* rec = detail::lookup(top);
    auto* w = rec ? static_cast<QWidget*>(rec->widget) : nullptr;
    QWindow* win = w ? w->windowHandle() : nullptr;
    if (!win) return false;
    if (edge == 0) return win->startSystemMove();
    Qt::Edges e;
    // A corner matches two of these tests and so sets two edges; WMSZ_TOPLEFT gives left and top.
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) e |= Qt::LeftEdge;
    if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) e |= Qt::RightEdge;
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) e |= Qt::TopEdge;
    if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) e |= Qt::BottomEdge;
    return win->startSystemResize(e);
}

bool runLoop(HWND top, int edge) {
    detail::WindowRecord* rec = detail::lookup(top);
    // One loop at a time: g_state is a single object, and a nested call would overwrite the
    // running one.
    if (!rec || g_state.active) return false;
    if (nativeSizeMove(top, edge)) return true;
    g_state = SizeMove{};
    g_state.top = top;
    g_state.edge = edge;
    GetCursorPos(&g_state.start);
    g_state.startRect = rec->rect;
    // Defaults set before the window is asked, so one that ignores WM_GETMINMAXINFO still has a
    // usable range.
    g_state.mmi.ptMinTrackSize = POINT{1, 1};
    g_state.mmi.ptMaxTrackSize = POINT{32767, 32767};
    SendMessage(top, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&g_state.mmi));
    // Set before SetCapture and the enter message, so a capture lost from here on ends the loop
    // through captureLeft.
    g_state.active = true;
    SetCapture(top);
    SendMessage(top, WM_ENTERSIZEMOVE, 0, 0);
    // Started by a press that is already over: nothing to follow.
    if (!(detail::lastButtons() & (MK_LBUTTON | MK_RBUTTON))) g_state.done = true;
    RunModalLoop(g_state.done);
    // Cleared before the release below, so captureLeft ignores the capture given up here.
    g_state.active = false;
    if (GetCapture() == top) ReleaseCapture();
    if (IsWindow(top)) SendMessage(top, WM_EXITSIZEMOVE, 0, 0);
    return true;
}

}  // namespace

namespace detail {

void captureLeft(HWND h) {
    if (g_state.active && h == g_state.top) g_state.done = true;
}

bool sizeMoveTakes(const MouseInput& in) {
    if (!g_state.active) return false;
    if (!isLive(g_state.top)) {
        g_state.done = true;
        return true;
    }
    if (in.kind == MouseKind::Release) {
        g_state.done = true;
        return true;
    }
    // Presses are swallowed, so clicking another button neither ends the resize nor reaches a
    // window.
    if (in.kind != MouseKind::Move) return true;
    // Measured from the start, not from the last move, so clamped steps add up to no drift.
    const int dx = in.screen.x - g_state.start.x, dy = in.screen.y - g_state.start.y;
    RECT r = g_state.startRect;
    const int e = g_state.edge;
    if (e == 0) {
        SetWindowPos(g_state.top, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    const MINMAXINFO& m = g_state.mmi;
    auto clampW = [&](int w) { return std::clamp(w, m.ptMinTrackSize.x, m.ptMaxTrackSize.x); };
    auto clampH = [&](int h) { return std::clamp(h, m.ptMinTrackSize.y, m.ptMaxTrackSize.y); };
    // The opposite edge stays put. With left 100, right 500, a minimum width of 200 and dx 350,
    // the width of 50 is raised to 200 and left becomes 300.
    if (e == WMSZ_LEFT || e == WMSZ_TOPLEFT || e == WMSZ_BOTTOMLEFT) r.left = r.right - clampW(Width(r) - dx);
    if (e == WMSZ_RIGHT || e == WMSZ_TOPRIGHT || e == WMSZ_BOTTOMRIGHT) r.right = r.left + clampW(Width(r) + dx);
    if (e == WMSZ_TOP || e == WMSZ_TOPLEFT || e == WMSZ_TOPRIGHT) r.top = r.bottom - clampH(Height(r) - dy);
    if (e == WMSZ_BOTTOM || e == WMSZ_BOTTOMLEFT || e == WMSZ_BOTTOMRIGHT) r.bottom = r.top + clampH(Height(r) + dy);
    SetWindowPos(g_state.top, nullptr, r.left, r.top, Width(r), Height(r), SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

}  // namespace detail

bool BeginSystemMove(HWND top) { return runLoop(top, 0); }

bool BeginSystemResize(HWND top, int edge) {
    if (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT) return false;
    return runLoop(top, edge);
}

bool InSizeMoveLoop() { return g_state.active; }

}  // namespace platform::ui
