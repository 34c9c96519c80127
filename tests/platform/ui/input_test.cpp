#include <gtest/gtest.h>

#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/timers.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using InputTest = UiTest;

std::vector<UINT> mouseButtons(const Recorder& r) {
    return r.only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
}

POINT at(const Seen& s) { return POINT{GET_X_LPARAM(s.lParam), GET_Y_LPARAM(s.lParam)}; }

TEST_F(InputTest, ClicksReachTheDeepestVisibleChildInItsClientCoordinates) {
    Recorder& frame = top(RECT{100, 100, 500, 400});
    Recorder& pane = child(frame.hwnd(), RECT{10, 10, 210, 210});
    Recorder& button = child(pane.hwnd(), RECT{20, 30, 70, 60});
    Recorder& hidden = make(WS_CHILD, RECT{0, 0, 300, 300}, frame.hwnd());  // never shown: never hit
    uit::Click(1, POINT{100 + 10 + 20 + 5, 100 + 10 + 30 + 6});
    ASSERT_EQ(mouseButtons(button), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(at(*button.last(WM_LBUTTONDOWN)).x, 5);
    EXPECT_EQ(at(*button.last(WM_LBUTTONDOWN)).y, 6);
    EXPECT_EQ(button.last(WM_LBUTTONDOWN)->wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(button.last(WM_LBUTTONUP)->wParam & MK_LBUTTON, 0u);
    EXPECT_EQ(pane.count(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(hidden.count(WM_LBUTTONDOWN), 0);
    // WM_SETCURSOR (hit code, mouse message) comes first, to the window under the pointer.
    auto order = button.only({WM_SETCURSOR, WM_LBUTTONDOWN});
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], static_cast<UINT>(WM_SETCURSOR));
    const Seen* sc = button.last(WM_SETCURSOR);
    EXPECT_EQ(reinterpret_cast<HWND>(sc->wParam), button.hwnd());
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(sc->lParam)), HTCLIENT);
    EXPECT_EQ(WindowFromPoint(POINT{135, 146}), button.hwnd());
    // The click does not move the focus (windows call SetFocus themselves).
    EXPECT_NE(GetFocus(), button.hwnd());
}

TEST_F(InputTest, CaptureTakesMovesAndTheReleaseOverAnotherTopLevelInItsOwnCoordinates) {
    Recorder& a = top(RECT{0, 0, 400, 300});
    Recorder& b = top(RECT{500, 400, 900, 700});
    Recorder& grip = child(a.hwnd(), RECT{100, 100, 150, 150});
    grip.handler = [&grip](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_LBUTTONDOWN) SetCapture(grip.hwnd());
        if (m == WM_LBUTTONUP) ReleaseCapture();
        return false;
    };
    uit::MouseDown(1, POINT{110, 110});
    EXPECT_EQ(GetCapture(), grip.hwnd());
    uit::MouseMove(POINT{660, 460}, b.hwnd());  // delivered to the other top-level's native window
    uit::MouseUp(1, POINT{660, 460}, b.hwnd());
    EXPECT_EQ(b.count(WM_MOUSEMOVE) + b.count(WM_LBUTTONUP), 0);
    const Seen* move = grip.last(WM_MOUSEMOVE);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(at(*move).x, 560);  // 660 - 100
    EXPECT_EQ(at(*move).y, 360);
    EXPECT_EQ(move->wParam & MK_LBUTTON, MK_LBUTTON);
    ASSERT_NE(grip.last(WM_LBUTTONUP), nullptr);
    EXPECT_EQ(at(*grip.last(WM_LBUTTONUP)).x, 560);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(grip.count(WM_CAPTURECHANGED), 1);
    // Capture moving to another window tells the loser who took it.
    SetCapture(grip.hwnd());
    SetCapture(b.hwnd());
    EXPECT_EQ(reinterpret_cast<HWND>(grip.last(WM_CAPTURECHANGED)->lParam), b.hwnd());
    ReleaseCapture();
    EXPECT_EQ(b.count(WM_CAPTURECHANGED), 1);
}

// A press that closes the window it fell on (a menu choosing its item) with nothing of ours under the
// pointer at the release: the button is up all the same, so the next window's moves and clicks
// arrive with no button held.
TEST_F(InputTest, AButtonIsUpAfterItsReleaseFellWhereTheWindowThatTookThePressWasClosed) {
    Recorder& menu = top(RECT{600, 100, 700, 700});
    menu.handler = [&menu](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_LBUTTONDOWN) DestroyWindow(menu.hwnd());
        return false;
    };
    uit::Click(1, POINT{650, 650});
    ASSERT_FALSE(IsWindow(menu.hwnd()));

    Recorder& next = top(RECT{100, 100, 400, 300});
    uit::MouseMove(POINT{150, 150});
    uit::Click(2, POINT{150, 150});
    EXPECT_EQ(next.only({WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP}),
              (std::vector<UINT>{WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP}));
    ASSERT_NE(next.last(WM_RBUTTONDOWN), nullptr);
    EXPECT_EQ(next.last(WM_RBUTTONDOWN)->wParam & MK_LBUTTON, 0u) << "the left button still held";
}

TEST_F(InputTest, OneLeaveMessagePerTrackingRequest) {
    Recorder& frame = top(RECT{0, 0, 400, 300});
    Recorder& cell = child(frame.hwnd(), RECT{0, 0, 100, 100});
    cell.handler = [&cell](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_MOUSEMOVE && cell.count(WM_MOUSEMOVE) == 1) {
            TRACKMOUSEEVENT t{TME_LEAVE, cell.hwnd(), 0};
            TrackMouseEvent(&t);
        }
        return false;
    };
    uit::MouseMove(POINT{50, 50});
    uit::MouseMove(POINT{60, 50});
    uit::MouseMove(POINT{200, 50});  // out of the cell, still in the frame
    uit::MouseMove(POINT{210, 50});
    uit::MouseMove(POINT{50, 50});   // back in: no new request was made (only the first move asks)
    uit::MouseMove(POINT{250, 50});
    uit::PumpUntil([&] { return cell.count(WM_MOUSELEAVE) >= 1; }, 1000);
    uit::PumpFor(20);
    EXPECT_EQ(cell.count(WM_MOUSELEAVE), 1);
    EXPECT_EQ(frame.count(WM_MOUSELEAVE), 0);
    // Leaving every window of ours counts as leaving too.
    TRACKMOUSEEVENT t{TME_LEAVE, frame.hwnd(), 0};
    TrackMouseEvent(&t);
    uit::MouseLeaveAll();
    EXPECT_TRUE(uit::PumpUntil([&] { return frame.count(WM_MOUSELEAVE) == 1; }));
    // A request for a window the pointer is not over is answered at once.
    TrackMouseEvent(&t);
    EXPECT_TRUE(uit::PumpUntil([&] { return frame.count(WM_MOUSELEAVE) == 2; }));
}

TEST_F(InputTest, HoverComesOnceAfterThePointerRests) {
    Recorder& frame = top(RECT{0, 0, 400, 300});
    uit::MouseMove(POINT{40, 40});
    TRACKMOUSEEVENT t{TME_HOVER, frame.hwnd(), 30};
    ASSERT_TRUE(TrackMouseEvent(&t));
    EXPECT_TRUE(uit::PumpUntil([&] { return frame.count(WM_MOUSEHOVER) == 1; }));
    EXPECT_EQ(at(*frame.last(WM_MOUSEHOVER)).x, 40);
    uit::PumpFor(60);
    EXPECT_EQ(frame.count(WM_MOUSEHOVER), 1);
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
    Recorder& plain = top(RECT{0, 0, 200, 200});
    Recorder& dbl = top(RECT{300, 0, 500, 200}, 0, kDblClass);
    uit::DoubleClick(1, POINT{50, 50});
    uit::DoubleClick(1, POINT{350, 50});
    EXPECT_EQ(mouseButtons(plain), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(mouseButtons(dbl), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    // Two separate clicks are two presses, even on a double-click class.
    dbl.seen.clear();
    uit::Click(1, POINT{350, 50});
    uit::Click(1, POINT{350, 50});
    EXPECT_EQ(mouseButtons(dbl), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(InputTest, KeysCarryVirtualKeysCharactersAndTheKeyStateOfTheMessage) {
    Recorder& frame = top(RECT{0, 0, 200, 200});
    SetFocus(frame.hwnd());
    bool ctrlDownAtA = false, ctrlUpAtEsc = true;
    frame.handler = [&](UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m == WM_KEYDOWN && w == 'A') ctrlDownAtA = GetKeyState(VK_CONTROL) < 0;
        if (m == WM_KEYDOWN && w == VK_ESCAPE) ctrlUpAtEsc = GetKeyState(VK_CONTROL) >= 0;
        return false;
    };
    uit::KeyPress('A', uit::Ctrl);
    uit::KeyPress(VK_ESCAPE);
    uit::KeyPress('3');
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Seen& s : frame.seen)
        if (s.message == WM_KEYDOWN || s.message == WM_CHAR || s.message == WM_KEYUP) got.emplace_back(s.message, s.wParam);
    std::vector<std::pair<UINT, WPARAM>> want{{WM_KEYDOWN, 'A'}, {WM_CHAR, 1},     {WM_KEYUP, 'A'},
                                              {WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 0x1B}, {WM_KEYUP, VK_ESCAPE},
                                              {WM_KEYDOWN, '3'}, {WM_CHAR, '3'},   {WM_KEYUP, '3'}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(ctrlDownAtA);
    EXPECT_TRUE(ctrlUpAtEsc);
    // A key release carries the previous-state and transition bits.
    const Seen* up = frame.last(WM_KEYUP);
    EXPECT_NE(up->lParam & (LPARAM{1} << 31), 0);
    // Alt makes system keys.
    uit::KeyPress('F', uit::Alt);
    EXPECT_EQ(frame.last(WM_SYSKEYDOWN)->wParam, static_cast<WPARAM>('F'));
    EXPECT_EQ(frame.last(WM_SYSCHAR)->wParam, static_cast<WPARAM>('f'));
}

TEST_F(InputTest, TheApplicationHookConsumesAKeyBeforeTheWindowSeesIt) {
    Recorder& frame = top(RECT{0, 0, 200, 200});
    SetFocus(frame.hwnd());
    int hooked = 0;
    SetAppPreTranslateHook([&](MSG& m) {
        if (m.message == WM_KEYDOWN && m.wParam == VK_F1) {
            ++hooked;
            return true;
        }
        return false;
    });
    uit::KeyPress(VK_F1);
    uit::KeyPress(VK_F2);
    SetAppPreTranslateHook(nullptr);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(frame.count(WM_KEYDOWN), 1);
    EXPECT_EQ(frame.last(WM_KEYDOWN)->wParam, static_cast<WPARAM>(VK_F2));
}

TEST_F(InputTest, TheWheelGoesToTheFocusWindowAndUnhandledToItsParent) {
    Recorder& frame = top(RECT{0, 0, 400, 300});
    Recorder& list = child(frame.hwnd(), RECT{0, 0, 100, 100});
    Recorder& other = child(frame.hwnd(), RECT{200, 0, 300, 100});
    SetFocus(list.hwnd());
    uit::Wheel(120, POINT{250, 50});  // over the other child
    ASSERT_EQ(list.count(WM_MOUSEWHEEL), 1);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(list.last(WM_MOUSEWHEEL)->wParam), 120);
    EXPECT_EQ(at(*list.last(WM_MOUSEWHEEL)).x, 250);  // screen coordinates
    EXPECT_EQ(other.count(WM_MOUSEWHEEL), 0);
    EXPECT_EQ(frame.count(WM_MOUSEWHEEL), 1);  // the child left it to the default procedure
}

TEST_F(InputTest, FocusAndActivationMessagesNameTheOtherWindow) {
    Recorder& a = top(RECT{0, 0, 200, 200});
    Recorder& b = top(RECT{300, 0, 500, 200});
    Recorder& edit = child(b.hwnd(), RECT{0, 0, 50, 20});
    SetActiveWindow(a.hwnd());
    a.seen.clear();
    EXPECT_EQ(SetFocus(edit.hwnd()), a.hwnd());  // the default activation gave a the focus
    EXPECT_EQ(GetActiveWindow(), b.hwnd());
    EXPECT_EQ(GetFocus(), edit.hwnd());
    const Seen* act = a.last(WM_ACTIVATE);
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(LOWORD(act->wParam), WA_INACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(act->lParam), b.hwnd());
    EXPECT_EQ(LOWORD(b.last(WM_ACTIVATE)->wParam), WA_ACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(b.last(WM_ACTIVATE)->lParam), a.hwnd());
    EXPECT_EQ(reinterpret_cast<HWND>(edit.last(WM_SETFOCUS)->wParam), b.hwnd());
    SetFocus(b.hwnd());
    EXPECT_EQ(reinterpret_cast<HWND>(edit.last(WM_KILLFOCUS)->wParam), b.hwnd());
    // A click on an inactive top-level activates it (WM_MOUSEACTIVATE first).
    uit::Click(1, POINT{50, 50});
    EXPECT_EQ(GetActiveWindow(), a.hwnd());
    EXPECT_EQ(a.count(WM_MOUSEACTIVATE), 1);
}

TEST_F(InputTest, ANoActivateTopMostPopupKeepsTheFocusAndTheActiveWindow) {
    Recorder& frame = top(RECT{0, 0, 400, 300});
    Recorder& edit = child(frame.hwnd(), RECT{0, 0, 100, 20});
    SetFocus(edit.hwnd());
    Recorder& popup = make(WS_POPUP, RECT{50, 50, 150, 150}, frame.hwnd(), WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    ShowWindow(popup.hwnd(), SW_SHOWNA);
    EXPECT_EQ(GetTopWindow(nullptr), popup.hwnd());
    uit::Click(1, POINT{60, 60});
    EXPECT_EQ(popup.count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(GetActiveWindow(), frame.hwnd());
    EXPECT_EQ(GetFocus(), edit.hwnd());
    EXPECT_EQ(popup.count(WM_ACTIVATE), 0);
    // A normal top-level shown later stays behind the top-most band.
    Recorder& later = top(RECT{0, 0, 100, 100});
    EXPECT_EQ(GetTopWindow(nullptr), popup.hwnd());
    EXPECT_EQ(GetWindow(popup.hwnd(), GW_HWNDNEXT), later.hwnd());
}

TEST_F(InputTest, ClickThroughAndTransparentHitsFallToTheWindowBelow) {
    Recorder& frame = top(RECT{0, 0, 400, 300});
    Recorder& pane = child(frame.hwnd(), RECT{0, 0, 400, 300});
    Recorder& tracker = make(WS_POPUP | WS_VISIBLE, RECT{50, 50, 250, 250}, frame.hwnd(),
                             WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
    EXPECT_EQ(WindowFromPoint(POINT{100, 100}), pane.hwnd());
    uit::Click(1, POINT{100, 100}, tracker.hwnd());  // aimed at the tracker's own native window
    EXPECT_EQ(tracker.count(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(pane.count(WM_LBUTTONDOWN), 1);
    // Click-through switched off at run time: the tracker takes the click.
    SetWindowLongExStyle(tracker.hwnd(), GetWindowLongExStyle(tracker.hwnd()) & ~WS_EX_TRANSPARENT);
    uit::Click(1, POINT{100, 100}, tracker.hwnd());
    EXPECT_EQ(tracker.count(WM_LBUTTONDOWN), 1);
    // A child answering HTTRANSPARENT lets the point through to its parent.
    Recorder& glass = child(pane.hwnd(), RECT{300, 0, 400, 100});
    glass.handler = [](UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_NCHITTEST) return false;
        r = HTTRANSPARENT;
        return true;
    };
    EXPECT_EQ(WindowFromPoint(POINT{350, 50}), pane.hwnd());
    uit::Click(1, POINT{350, 50});
    EXPECT_EQ(glass.count(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(pane.count(WM_LBUTTONDOWN), 2);
}

TEST_F(InputTest, DisabledWindowsGetNoInputAndEnablingIsAnnounced) {
    Recorder& frame = top(RECT{0, 0, 400, 300});
    Recorder& pane = child(frame.hwnd(), RECT{0, 0, 100, 100});
    SetFocus(pane.hwnd());
    EXPECT_FALSE(EnableWindow(frame.hwnd(), false));
    EXPECT_EQ(frame.last(WM_ENABLE)->wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(GetFocus(), nullptr);  // the focus left the disabled tree
    uit::Click(1, POINT{50, 50});
    uit::KeyPress('A');
    EXPECT_EQ(pane.count(WM_LBUTTONDOWN) + frame.count(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(frame.count(WM_KEYDOWN), 0);
    EXPECT_TRUE(EnableWindow(frame.hwnd(), true));
    uit::Click(1, POINT{50, 50});
    EXPECT_EQ(pane.count(WM_LBUTTONDOWN), 1);
}

TEST_F(InputTest, TheCursorIsSetFromTheClassOrTheWindowsAnswer) {
    Recorder& frame = top(RECT{0, 0, 400, 300});
    frame.handler = [](UINT m, WPARAM, LPARAM l, LRESULT& r) {
        if (m == WM_SETCURSOR && LOWORD(static_cast<uintptr_t>(l)) == HTCLIENT) {
            SetCursor(LoadCursor(IDC_SIZEWE));
            r = TRUE;
            return true;
        }
        return false;
    };
    uit::MouseMove(POINT{20, 20});
    EXPECT_EQ(GetCursor(), LoadCursor(IDC_SIZEWE));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 20);
}

TEST_F(InputTest, ABorderlessFrameMovesByItsCaptionAndResizesByItsEdgeInTheLayersOwnLoop) {
    Recorder& frame = make(WS_POPUP | WS_VISIBLE | WS_THICKFRAME | WS_BORDER, RECT{100, 100, 400, 300});
    frame.handler = [](UINT m, WPARAM, LPARAM l, LRESULT& r) {
        if (m == WM_NCHITTEST) {
            POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            if (p.y < 120 && p.x < 390) {
                r = HTCAPTION;
                return true;
            }
        }
        if (m == WM_GETMINMAXINFO) {
            reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{200, 100};
            r = 0;
            return true;
        }
        return false;
    };
    // The release is queued before the press: the move loop runs inside the press.
    uit::MouseMove(POINT{150, 110});
    const HWND h = frame.hwnd();
    PostMessage(nullptr, WM_NULL, 0, 0);
    bool scheduled = false;
    frame.handler = [inner = frame.handler, &scheduled](UINT m, WPARAM w, LPARAM l, LRESULT& r) {
        if (m == WM_ENTERSIZEMOVE && !scheduled) {
            scheduled = true;
            uit::MouseMove(POINT{180, 150});
            uit::MouseUp(1, POINT{180, 150});
        }
        return inner(m, w, l, r);
    };
    uit::MouseDown(1, POINT{150, 110});
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 140);
    EXPECT_EQ(frame.count(WM_ENTERSIZEMOVE), 1);
    EXPECT_EQ(frame.count(WM_EXITSIZEMOVE), 1);
    // Resizing from the right edge: kept at the minimum width the window gives.
    scheduled = false;
    frame.handler = [inner = frame.handler, &scheduled](UINT m, WPARAM w, LPARAM l, LRESULT& res) {
        if (m == WM_ENTERSIZEMOVE && !scheduled) {
            scheduled = true;
            uit::MouseMove(POINT{230, 200});
            uit::MouseUp(1, POINT{230, 200});
        }
        return inner(m, w, l, res);
    };
    uit::MouseDown(1, POINT{r.right - 1, 200});
    GetWindowRect(h, &r);
    EXPECT_EQ(Width(r), 200);
    EXPECT_EQ(r.left, 130);
}

TEST_F(InputTest, DragDetectHoldsThePressUntilThePointerLeavesTheDragSquareOrTheButtonIsReleased) {
    Recorder& frame = top(RECT{0, 0, 400, 300});
    Recorder& pad = child(frame.hwnd(), RECT{100, 100, 300, 250});
    // The input the loop sees arrives while it runs: a posted message injects it.
    constexpr UINT kInject = WM_APP + 7;
    struct Case {
        int button;
        std::vector<POINT> moves;  // then the release at the last point
        bool dragged;
    };
    const POINT press{150, 150};
    const std::vector<Case> cases = {
        {1, {}, false},
        {1, {{152, 148}, {148, 152}}, false},  // within the 4-pixel square
        {1, {{151, 150}, {153, 150}}, true},
        {2, {{150, 147}}, true},
        {2, {{150, 152}}, false},
    };
    for (const Case& c : cases) {
        int answered = -1, movesBefore = -1;
        pad.seen.clear();
        pad.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
            if (m == kInject) {
                POINT last = press;
                for (POINT p : c.moves) uit::MouseMove(last = p);
                uit::MouseUp(c.button, last);
                return true;
            }
            if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) {
                movesBefore = pad.count(WM_MOUSEMOVE);
                PostMessage(pad.hwnd(), kInject, 0, 0);
                answered = DragDetect(pad.hwnd(), press) ? 1 : 0;
                EXPECT_EQ(GetCapture(), nullptr);
            }
            return false;
        };
        uit::MouseDown(c.button, press);
        EXPECT_EQ(answered, c.dragged ? 1 : 0) << c.moves.size();
        // What the loop took never reached the window.
        EXPECT_EQ(pad.count(WM_MOUSEMOVE), movesBefore);
        if (!c.dragged) {
            EXPECT_EQ(pad.count(c.button == 1 ? WM_LBUTTONUP : WM_RBUTTONUP), 0);
        }
    }
    // A press already released: no loop, no drag.
    EXPECT_FALSE(DragDetect(pad.hwnd(), press));
}

// A click whose press runs a drag detection, as a right press on a chart's strategy label does: the
// release reaches the detection's loop, as a user's does, and the press returns; it reaches the
// window no second time. Without the release the loop would run until the rescue timer takes the
// capture away.
TEST_F(InputTest, AClickWhosePressRunsADragDetectionEndsItWithItsRelease) {
    Recorder& frame = top(RECT{0, 0, 400, 300});
    Recorder& pad = child(frame.hwnd(), RECT{100, 100, 300, 250});
    constexpr uintptr_t kRescue = 71;
    const POINT press{150, 150};
    for (int button : {1, 2}) {
        SCOPED_TRACE(button);
        int answered = -1;
        bool rescued = false;
        pad.seen.clear();
        pad.handler = [&](UINT m, WPARAM w, LPARAM, LRESULT&) {
            if (m == WM_TIMER && w == kRescue) {
                rescued = true;
                KillTimer(pad.hwnd(), kRescue);
                ReleaseCapture();
                return true;
            }
            if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) {
                SetTimer(pad.hwnd(), kRescue, 10000);
                answered = DragDetect(pad.hwnd(), press) ? 1 : 0;
                KillTimer(pad.hwnd(), kRescue);
            }
            return false;
        };
        uit::Click(button, press);
        EXPECT_FALSE(rescued) << "the detection waited for a release that never came";
        EXPECT_EQ(answered, 0);
        EXPECT_EQ(pad.count(button == 1 ? WM_LBUTTONUP : WM_RBUTTONUP), 0);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

}  // namespace
}  // namespace kestrune_ui_test
