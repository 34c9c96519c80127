/*
 * Checks the monitor queries against two screens side by side, 96 DPI from x = 0 and 144 DPI from
 * x = 1280, and what moving a window between them sends. The first test reads the layout and the
 * metrics that depend on it. The others move a frame by position alone and record the DPI messages
 * in its handler, returning false so that the normal handling still runs.
 */
#include <gtest/gtest.h>

#include "platform/gfx/dc.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using MonitorTest = UiTest;

TEST_F(MonitorTest, TheTwoOffscreenScreensAreMonitorsWithTheirOwnDpi) {
    ASSERT_EQ(MonitorCount(), 2);
    MONITORINFOEXW a, b;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL), &a));
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{1300, 10}, MONITOR_DEFAULTTONULL), &b));
    EXPECT_EQ(std::u16string(a.szDevice), u"Screen96");
    EXPECT_EQ(std::u16string(b.szDevice), u"Screen144");
    EXPECT_EQ(a.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_EQ(b.dwFlags, 0u);
    EXPECT_EQ(b.rcMonitor.left, 1280);
    EXPECT_EQ(Width(b.rcMonitor), 1280);
    EXPECT_EQ(Height(a.rcWork), 800);
    UINT x = 0, y = 0;
    ASSERT_EQ(GetDpiForMonitor(MonitorFromPoint(POINT{1300, 10}, MONITOR_DEFAULTTONULL), MDT_EFFECTIVE_DPI, &x, &y), S_OK);
    EXPECT_EQ(x, 144u);
    EXPECT_EQ(GetDpiForSystem(), 96u);
    // Off every screen: null, the primary or the nearest, as asked.
    EXPECT_EQ(MonitorFromPoint(POINT{-500, -500}, MONITOR_DEFAULTTONULL), nullptr);
    // x = 9000 is beyond the right edge at 2560, so the second screen is the nearer one.
    EXPECT_EQ(MonitorFromPoint(POINT{9000, 10}, MONITOR_DEFAULTTONEAREST), MonitorAt(1));
    EXPECT_EQ(MonitorFromPoint(POINT{9000, 10}, MONITOR_DEFAULTTOPRIMARY), MonitorAt(0));
    // 80 of its 300 pixels lie left of x = 1280 and 220 right of it; the larger share decides.
    RECT straddling{1200, 0, 1500, 100};  // mostly on the second screen
    EXPECT_EQ(MonitorFromRect(&straddling, MONITOR_DEFAULTTONULL), MonitorAt(1));
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2560);
    // 17 * 144 / 96 = 25.5, rounded up to 26.
    EXPECT_EQ(GetSystemMetricsForDpi(SM_CXVSCROLL, 144), 26);  // 17 at 96 DPI
    EXPECT_EQ(GetSystemMetrics(SM_CXDRAG), 4);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(Width(work), 1280);
}

TEST_F(MonitorTest, MovingATopLevelToThe144DpiScreenSendsTheDpiChangeMessages) {
    Recorder& frame = top(RECT{100, 100, 500, 400});
    Recorder& pane = child(frame.hwnd(), RECT{0, 0, 100, 100});
    Recorder& inner = child(pane.hwnd(), RECT{0, 0, 10, 10});
    EXPECT_EQ(GetDpiForWindow(pane.hwnd()), 96u);
    std::vector<std::pair<HWND, UINT>> order;
    for (Recorder* r : {&frame, &pane, &inner}) {
        // The pointer is captured by value because the loop variable is gone by the time messages
        // arrive; the shared list is captured by reference so that all three windows write one
        // sequence.
        r->handler = [&order, r](UINT m, WPARAM, LPARAM, LRESULT&) {
            if (m == WM_DPICHANGED || m == WM_DPICHANGED_BEFOREPARENT || m == WM_DPICHANGED_AFTERPARENT)
                order.emplace_back(r->hwnd(), m);
            return false;
        };
    }
    // The size and z-order flags make the zero width, zero height and null window count for
    // nothing; just the corner moves, to x = 1400 on the second screen.
    ASSERT_TRUE(SetWindowPos(frame.hwnd(), nullptr, 1400, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    uit::PumpFor(5);
    const HWND f = frame.hwnd(), p = pane.hwnd(), i = inner.hwnd();
    // The descendants hear of the change before and after the frame does, and in both passes the
    // pane comes before the window inside it.
    std::vector<std::pair<HWND, UINT>> want{{p, WM_DPICHANGED_BEFOREPARENT}, {i, WM_DPICHANGED_BEFOREPARENT},
                                            {f, WM_DPICHANGED}, {p, WM_DPICHANGED_AFTERPARENT},
                                            {i, WM_DPICHANGED_AFTERPARENT}};
    EXPECT_EQ(order, want);
    const Seen* changed = frame.last(WM_DPICHANGED);
    ASSERT_NE(changed, nullptr);
    // Both halves of wParam carry the new DPI, one for each axis.
    EXPECT_EQ(LOWORD(changed->wParam), 144);
    EXPECT_EQ(HIWORD(changed->wParam), 144);
    EXPECT_EQ(GetDpiForWindow(inner.hwnd()), 144u);
    HDC dc = GetDC(inner.hwnd());  // measuring at the new DPI
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->GetDeviceCaps(gfx::LOGPIXELSY), 144);
    EXPECT_EQ(ReleaseDC(inner.hwnd(), dc), 1);
    // Back on the first screen: one more change, to 96.
    order.clear();
    SetWindowPos(frame.hwnd(), nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    uit::PumpFor(5);
    // The count covers both moves, so 2 means the way back sent exactly one message.
    EXPECT_EQ(frame.count(WM_DPICHANGED), 2);
    EXPECT_EQ(LOWORD(frame.last(WM_DPICHANGED)->wParam), 96);
    // Moving within a screen changes nothing.
    SetWindowPos(frame.hwnd(), nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    uit::PumpFor(5);
    EXPECT_EQ(frame.count(WM_DPICHANGED), 2);
}

TEST_F(MonitorTest, TheSuggestedRectangleScalesTheSizeByTheDpiRatio) {
    Recorder& frame = top(RECT{100, 100, 500, 400});
    RECT suggested{};
    frame.handler = [&suggested](UINT m, WPARAM, LPARAM l, LRESULT&) {
        // lParam points to the suggested rectangle; it is copied while the message is handled, not
        // kept as a pointer.
        if (m == WM_DPICHANGED) suggested = *reinterpret_cast<const RECT*>(l);
        return false;
    };
    SetWindowPos(frame.hwnd(), nullptr, 1400, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    uit::PumpFor(5);
    // The corner stays where the move put it, and the 400 by 300 size grows by 144 / 96 = 1.5 to
    // 600 by 450.
    EXPECT_EQ(suggested.left, 1400);
    EXPECT_EQ(Width(suggested), 600);
    EXPECT_EQ(Height(suggested), 450);
}

}  // namespace
}  // namespace kestrune_ui_test
