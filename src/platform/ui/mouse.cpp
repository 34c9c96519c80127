// Mouse routing by the layer: capture, hit testing, WM_SETCURSOR, mouse activation, double clicks,
// leave and hover tracking, and the wheel. The toolkit only says where the pointer is and which
// buttons changed; which window hears of it follows the window system's rules.
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>

#include <cstdlib>
#include <map>

#include "platform/ui/geometry.h"
#include "platform/ui/host.h"
#include "platform/ui/input.h"
#include "platform/ui/input_router.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/nonclient.h"
#include "platform/ui/styles.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace detail {
bool sizeMoveTakes(const MouseInput& in);  // nonclient.cpp
}

namespace {

using namespace detail;

// One window's pending TrackMouseEvent request. A hover falls due once hoverMs has passed since
// hoverSince, with the pointer still close to hoverAnchor.
struct Tracking {
    DWORD flags = 0;       // TME_LEAVE | TME_HOVER | TME_NONCLIENT still armed
    DWORD hoverMs = 400;
    POINT hoverAnchor;
    uint64_t hoverSince = 0;
};

// While set, this window gets the mouse input without a hit test, and its messages are client-area
// ones.
HWND g_capture = nullptr;
POINT g_pos;
HWND g_under = nullptr;          // the window the pointer was last over
bool g_underClient = true;       // ... in its client area
std::map<HWND, Tracking> g_tracking;
// Holds the cursor's number cast to a pointer, as LoadCursor makes it; applyCursor casts it back.
HCURSOR g_cursor = reinterpret_cast<HCURSOR>(uintptr_t(IDC_ARROW));
WPARAM g_buttons = 0;            // MK_*button state as last seen

// The press that the next one is compared with to find a double click. wasDouble stops a third
// quick press from counting as another double click.
struct LastPress {
    HWND hwnd = nullptr;
    int button = 0;
    uint64_t time = 0;
    POINT pt;
    bool wasDouble = false;
} g_lastPress;
// Starts at the largest value so that an ordinary first event time does not match it.
uint64_t g_lastQtPressTime = ~uint64_t{0};

QTimer* hoverTimer();

LPARAM clientParam(HWND h, POINT screen) {
    POINT p = screen;
    ScreenToClient(h, &p);
    return MAKELPARAM(p.x, p.y);
}

UINT buttonMessage(int button, MouseKind kind, bool client) {
    const UINT base = button == 1 ? WM_LBUTTONDOWN : button == 2 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    // Relies on the message numbering, where up and double click follow down by 1 and 2: a right
    // release in the client area is WM_RBUTTONDOWN + 1, which is WM_RBUTTONUP. Buttons other than
    // 1 and 2 count as the middle one.
    const UINT offset = kind == MouseKind::Release ? 1 : kind == MouseKind::DoubleClick ? 2 : 0;
    if (client) return base + offset;
    const UINT ncBase = button == 1 ? WM_NCLBUTTONDOWN : button == 2 ? WM_NCRBUTTONDOWN : WM_NCMBUTTONDOWN;
    return ncBase + offset;
}

// The leave message of the window the pointer left, once per tracking request.
void leaveTracked(HWND h, bool wasClient) {
    auto it = g_tracking.find(h);
    if (it == g_tracking.end()) return;
    Tracking& t = it->second;
    const bool wantsLeave = t.flags & TME_LEAVE;
    const bool nc = t.flags & TME_NONCLIENT;
    // A client request matches leaving the client area, and a non-client request matches leaving
    // the frame. The entry is erased as the message is posted, so a window must ask again to hear
    // of the next leave.
    if (wantsLeave && nc == !wasClient) {
        g_tracking.erase(it);
        PostMessage(h, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        return;
    }
    // The request was for the other part of the window: its leave stays armed, but a hover wait
    // ends because the pointer has moved away.
    t.flags &= ~TME_HOVER;
    if (t.flags == 0) g_tracking.erase(it);
}

void setUnder(HWND h, bool client) {
    // Passing between a window's client area and its frame counts as leaving, even though the
    // window is the same.
    if (h == g_under && client == g_underClient) return;
    HWND old = g_under;
    bool oldClient = g_underClient;
    g_under = h;
    g_underClient = client;
    if (old) leaveTracked(old, oldClient);
}

// Picks the window under a screen point with WM_NCHITTEST, front to back, skipping windows that
// let the point through.
HWND targetAt(POINT screen, LRESULT* hit) {
    // Iterates over a copy, because the WM_NCHITTEST handler called below may open, close or
    // reorder top-levels.
    for (HWND top : std::vector<HWND>(topLevels())) {
        WindowRecord* r = lookup(top);
        if (!r || !(r->style & WS_VISIBLE) || r->minimized || r->cloaked || (r->exStyle & WS_EX_TRANSPARENT)) continue;
        RECT wr = windowRectOnScreen(*r);
        if (!PtInRect(wr, screen)) continue;
        if (!r->region.empty()) {
            // The region is stored relative to the window's top-left corner. A point inside the
            // window but outside its region falls through to the next window behind.
            POINT local{screen.x - wr.left, screen.y - wr.top};
            bool in = false;
            for (const RECT& rr : r->region) in = in || PtInRect(rr, local);
            if (!in) continue;
        }
        HWND h = hitTree(*r, screen, true);
        if (!h) continue;
        WindowRecord* t = lookup(h);
        if (!t) continue;
        *hit = callWindowProc(*t, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        // The handler may have destroyed the window it was asked about; the search then ends
        // without a target instead of trying the windows behind.
        if (!lookup(h)) return nullptr;
        return h;
    }
    *hit = HTNOWHERE;
    return nullptr;
}

void applyCursor() {
    HWND h = g_capture;
    LRESULT hit;
    // The hit code is not used here; only the window's root matters, since the cursor is set on
    // the top-level.
    if (!h) h = targetAt(g_pos, &hit);
    WindowRecord* r = rootOf(lookup(h));
    if (r) setNativeCursor(*r, static_cast<int>(reinterpret_cast<uintptr_t>(g_cursor)));
}

void checkHover() {
    for (auto it = g_tracking.begin(); it != g_tracking.end();) {
        Tracking& t = it->second;
        HWND h = it->first;
        if (!(t.flags & TME_HOVER) || !lookup(h)) {
            ++it;
            continue;
        }
        const uint64_t now = static_cast<uint64_t>(GetMessageTime());
        // The wait can end only for the window that currently gets the mouse: the capture owner,
        // or else the one under the pointer.
        if (h == (g_capture ? g_capture : g_under) && now - t.hoverSince >= t.hoverMs) {
            // Disarmed before posting, so one request gives one hover message.
            t.flags &= ~TME_HOVER;
            const bool nc = t.flags & TME_NONCLIENT;
            POINT p = g_pos;
            // A client hover carries client coordinates, a non-client one keeps screen
            // coordinates.
            if (!nc) ScreenToClient(h, &p);
            PostMessage(h, nc ? 0x02A0 /* WM_NCMOUSEHOVER */ : WM_MOUSEHOVER, g_buttons & ~(MK_SHIFT | MK_CONTROL),
                        MAKELPARAM(p.x, p.y));
            if (t.flags == 0) {
                it = g_tracking.erase(it);
                continue;
            }
        }
        ++it;
    }
    bool any = false;
    for (auto& [h, t] : g_tracking) any = any || (t.flags & TME_HOVER);
    // Stops the timer once no hover is armed; TrackMouseEvent starts it again.
    if (!any) hoverTimer()->stop();
}

QTimer* hoverTimer() {
    static QTimer* t = [] {
        auto* timer = new QTimer;
        // Polls every 10 ms, so a hover is noticed on the first tick after its wait has passed.
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [] { checkHover(); });
        return timer;
    }();
    return t;
}

void restartHover(HWND h) {
    auto it = g_tracking.find(h);
    // Past this check, the wait starts over once the pointer is more than 2 pixels from the anchor
    // on either axis. From (100, 100), a move to (102, 98) changes nothing and one to (103, 100)
    // restarts it.
    if (it == g_tracking.end() || !(it->second.flags & TME_HOVER)) return;
    Tracking& t = it->second;
    // Moving within the hover rectangle does not restart the wait.
    if (std::abs(g_pos.x - t.hoverAnchor.x) > 2 || std::abs(g_pos.y - t.hoverAnchor.y) > 2) {
        t.hoverAnchor = g_pos;
        t.hoverSince = static_cast<uint64_t>(GetMessageTime());
    }
}

}  // namespace

namespace detail {

void routeMouse(HWND, const MouseInput& in) {
    // Position and buttons are stored before anything else runs, so handlers that call
    // GetCursorPos, and the size-move loop that reads lastButtons, see this event's state.
    g_pos = in.screen;
    g_buttons = in.keys;
    // A running resize or drag detection gets the event first; once taken, it reaches no window
    // and leaves the hover and double-click state alone.
    if (sizeMoveTakes(in) || dragDetectTakes(in)) return;
    if (in.kind == MouseKind::DoubleClick && in.time == g_lastQtPressTime) return;  // press seen already
    if (in.kind == MouseKind::Press || in.kind == MouseKind::DoubleClick) g_lastQtPressTime = in.time;

    // Under capture no hit test runs, so the hit stays HTCLIENT.
    LRESULT hit = HTCLIENT;
    HWND target = g_capture;
    if (!target) target = targetAt(in.screen, &hit);
    const bool client = g_capture || hit == HTCLIENT;
    // Comes before the enabled check, so a window the pointer has left gets its leave message even
    // when the new target is disabled.
    setUnder(target, client);
    if (!target || !chainEnabled(target)) return;

    if (in.kind == MouseKind::Move) {
        if (!g_capture) {
            SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<int>(hit), WM_MOUSEMOVE));
            // The WM_SETCURSOR handler may have destroyed the target, so it is looked up before
            // further use.
            if (!lookup(target)) return;
        }
        restartHover(target);
        if (client)
            dispatchQueued(target, WM_MOUSEMOVE, in.keys, clientParam(target, in.screen));
        else
            dispatchQueued(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(in.screen.x, in.screen.y));
        return;
    }
    if (in.button == 0) return;

    MouseKind kind = in.kind;
    if (kind != MouseKind::Release) {
        // Mouse activation of an inactive top-level.
        WindowRecord* root = rootOf(lookup(target));
        if (root && root->handle != GetActiveWindow() && !(root->exStyle & WS_EX_NOACTIVATE)) {
            const UINT down = buttonMessage(in.button, MouseKind::Press, true);
            LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root->handle),
                                     MAKELPARAM(static_cast<int>(hit), down));
            // Activation comes before the press is delivered, so the window is already active when
            // it handles the click. The root is looked up again because the handler may have
            // closed it.
            if (ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT && lookup(root->handle))
                SetActiveWindow(root->handle);
            // An eaten press ends here, before g_lastPress is set, so it cannot be the first half
            // of a double click.
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
            if (!lookup(target)) return;
        }
        if (!g_capture) {
            SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                        MAKELPARAM(static_cast<int>(hit), buttonMessage(in.button, MouseKind::Press, true)));
            if (!lookup(target)) return;
        }
        // A double click: the same window and button, soon enough and close enough, for classes
        // that ask for them (always in the non-client area).
        WindowRecord* t = lookup(target);
        const bool wantsDouble = !client || (t && t->cls && (t->cls->style & CS_DBLCLKS));
        const bool isDouble = wantsDouble && !g_lastPress.wasDouble && g_lastPress.hwnd == target &&
                              g_lastPress.button == in.button &&
                              in.time - g_lastPress.time <= GetDoubleClickTime() &&
                              std::abs(in.screen.x - g_lastPress.pt.x) <= 2 &&
                              std::abs(in.screen.y - g_lastPress.pt.y) <= 2;
        // Decided by the test above, not by the toolkit: its double click goes out as a plain
        // press when the test fails. With a 500 ms limit, presses at 0, 200, 400 and 600 ms on one
        // spot give press, double, press, double.
        kind = isDouble ? MouseKind::DoubleClick : MouseKind::Press;
        g_lastPress = LastPress{target, in.button, in.time, in.screen, isDouble};
    }
    const UINT m = buttonMessage(in.button, kind, client);
    if (client)
        dispatchQueued(target, m, in.keys, clientParam(target, in.screen));
    else
        dispatchQueued(target, m, static_cast<WPARAM>(hit), MAKELPARAM(in.screen.x, in.screen.y));
}

void routeWheel(HWND, POINT screen, int delta, bool horizontal, WPARAM keys) {
    g_pos = screen;
    // The wheel goes to the focus window, then to the active one; the window under the pointer is
    // asked for only when neither exists.
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target) {
        LRESULT hit;
        target = targetAt(screen, &hit);
    }
    if (!target || !chainEnabled(target)) return;
    dispatchQueued(target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(keys), delta),
               MAKELPARAM(screen.x, screen.y));
}

void pointerLeft(HWND top) {
    if (g_capture) return;
    WindowRecord* under = rootOf(lookup(g_under));
    // A leave from a top-level the pointer is no longer recorded in must not clear the newer
    // window.
    if (under && under->handle != top) return;
    setUnder(nullptr, true);
}

void releaseCaptureOf(HWND h) {
    if (g_capture == h) ReleaseCapture();
}

void mouseWindowGone(HWND h) {
    g_tracking.erase(h);
    if (g_under == h) {
        // Cleared directly instead of through setUnder, so no leave message is posted to a window
        // that is going away.
        g_under = nullptr;
        g_underClient = true;
    }
    if (g_lastPress.hwnd == h) g_lastPress = LastPress{};
}

POINT lastPointer() { return g_pos; }
WPARAM lastButtons() { return g_buttons; }

}  // namespace detail

HWND SetCapture(HWND h) {
    if (!lookup(h)) return g_capture;
    HWND old = g_capture;
    // The new owner is in place before the old one is told, so GetCapture answers correctly from
    // its WM_CAPTURECHANGED handler. Capturing again for the same window sends nothing.
    g_capture = h;
    if (old && old != h) {
        captureLeft(old);
        dragDetectCaptureLeft(old);
        if (lookup(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
    }
    return old;
}

bool ReleaseCapture() {
    HWND old = g_capture;
    g_capture = nullptr;
    if (old) {
        // Ends a size-move loop that depended on this capture. WM_CAPTURECHANGED follows with a
        // null lParam, as there is no new owner.
        captureLeft(old);
        dragDetectCaptureLeft(old);
    }
    if (old && lookup(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() { return g_capture; }

bool TrackMouseEvent(TRACKMOUSEEVENT* tme) {
    if (!tme) return false;
    if (tme->dwFlags & TME_QUERY) {
        auto it = g_tracking.find(tme->hwndTrack);
        tme->dwFlags = it == g_tracking.end() ? 0 : it->second.flags;
        return true;
    }
    if (!lookup(tme->hwndTrack)) return false;
    const DWORD kinds = tme->dwFlags & (TME_LEAVE | TME_HOVER);
    if (tme->dwFlags & TME_CANCEL) {
        auto it = g_tracking.find(tme->hwndTrack);
        if (it != g_tracking.end()) {
            it->second.flags &= ~kinds;
            // TME_NONCLIENT alone asks for nothing, so the entry goes once neither leave nor hover
            // is left.
            if ((it->second.flags & (TME_LEAVE | TME_HOVER)) == 0) g_tracking.erase(it);
        }
        return true;
    }
    const bool nc = tme->dwFlags & TME_NONCLIENT;
    // Asked for a window the pointer is not over (or not in that part of): the leave comes at once.
    if ((kinds & TME_LEAVE) && (g_capture ? g_capture != tme->hwndTrack
                                          : (g_under != tme->hwndTrack || g_underClient == nc))) {
        PostMessage(tme->hwndTrack, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        if (!(kinds & TME_HOVER)) return true;
    }
    Tracking& t = g_tracking[tme->hwndTrack];
    // A window has one entry: new kinds add to those already armed, but the client or non-client
    // choice is replaced by the latest request.
    t.flags = (t.flags & ~TME_NONCLIENT) | kinds | (nc ? TME_NONCLIENT : 0);
    if (kinds & TME_HOVER) {
        t.hoverMs = tme->dwHoverTime == HOVER_DEFAULT || tme->dwHoverTime == 0 ? 400 : tme->dwHoverTime;
        t.hoverAnchor = g_pos;
        t.hoverSince = static_cast<uint64_t>(GetMessageTime());
        hoverTimer()->start();
    }
    return true;
}

bool GetCursorPos(POINT* p) {
    if (!p) return false;
    *p = g_pos;
    return true;
}

bool SetCursorPos(int x, int y) {
    g_pos = POINT{x, y};
    return true;
}

UINT GetDoubleClickTime() {
    return qGuiApp ? static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) : 500;
}

HCURSOR LoadCursor(int idc) { return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(idc)); }

HCURSOR SetCursor(HCURSOR c) {
    HCURSOR old = g_cursor;
    g_cursor = c;
    // Applies the cursor at once instead of waiting for the next mouse move.
    applyCursor();
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

}  // namespace platform::ui
