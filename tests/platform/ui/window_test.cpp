/*
 * Creates windows on the offscreen screens and checks their messages at creation and destruction,
 * stale handles, styles, parents, stacking order and moves. The fixture's Recorder notes a message
 * before the test's handler sees it, and a handler that returns false lets the default handling go
 * on. Windows made through the fixture stay alive as objects after their handles are destroyed, so
 * a test can still question them. At the end the fixture destroys what is left and compares the
 * number of live windows with that at the start.
 */
#include <gtest/gtest.h>

#include "platform/ui/input.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using WindowTest = UiTest;

TEST_F(WindowTest, CreationSendsTheFrameAndCreateMessagesInOrder) {
    Recorder& w = make(WS_POPUP | WS_BORDER, RECT{10, 20, 210, 120});
    EXPECT_EQ(w.only({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    RECT client, window;
    ASSERT_TRUE(GetClientRect(w.hwnd(), &client));
    ASSERT_TRUE(GetWindowRect(w.hwnd(), &window));
    EXPECT_EQ(client.right, 198);  // a 1-pixel border on each side
    EXPECT_EQ(client.bottom, 98);
    EXPECT_EQ(window.left, 10);
    // The low word of WM_SIZE's lParam is the client width, 200 - 2 = 198, not the window's 200.
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(w.last(WM_SIZE)->lParam)), 198);
    POINT p{0, 0};
    ClientToScreen(w.hwnd(), &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);
    EXPECT_FALSE(IsWindowVisible(w.hwnd()));
    char name[32];
    EXPECT_EQ(GetClassNameA(w.hwnd(), name, 32), static_cast<int>(std::strlen(kPlainClass)));
    EXPECT_STREQ(name, kPlainClass);
    EXPECT_EQ(GetWindowText(w.hwnd()), u"test");
    EXPECT_TRUE(SetWindowTextW(w.hwnd(), u"交易"));
    EXPECT_EQ(GetWindowText(w.hwnd()), u"交易");
}

TEST_F(WindowTest, CreateFailsForUnknownClassDeadParentAndRefusals) {
    Window a;
    EXPECT_FALSE(a.create("NoSuchClass", u"", WS_POPUP, 0, RECT{0, 0, 10, 10}, nullptr));
    EXPECT_EQ(a.hwnd(), nullptr);
    Window b;
    EXPECT_FALSE(b.create(kPlainClass, u"", WS_CHILD, 0, RECT{0, 0, 10, 10}, nullptr));  // a child needs a parent

    // Either message can call creation off, but with different answers: WM_NCCREATE refuses with
    // 0, WM_CREATE with -1. The window is made directly because make() expects creation to
    // succeed. Even a refused window gets WM_NCDESTROY once and its postNcDestroy call, and its
    // handle is null afterwards.
    for (UINT refusing : {WM_NCCREATE, WM_CREATE}) {
        Recorder r;
        r.handler = [refusing](UINT m, WPARAM, LPARAM, LRESULT& out) {
            if (m != refusing) return false;
            out = m == WM_CREATE ? -1 : 0;
            return true;
        };
        EXPECT_FALSE(r.create(kPlainClass, u"", WS_POPUP, 0, RECT{0, 0, 10, 10}, nullptr));
        EXPECT_EQ(r.hwnd(), nullptr);
        EXPECT_EQ(r.count(WM_NCDESTROY), 1);
        EXPECT_TRUE(r.ncDestroyed);
    }
    EXPECT_EQ(LiveWindowCount(), baseline_);
}

TEST_F(WindowTest, DestructionRunsOwnedFirstThenDestroyTopDownAndNcDestroyBottomUp) {
    std::vector<std::pair<HWND, UINT>> order;
    auto log = [&order](Recorder& r) {
        r.handler = [&order, &r](UINT m, WPARAM, LPARAM, LRESULT&) {
            if (m == WM_DESTROY || m == WM_NCDESTROY) order.emplace_back(r.hwnd(), m);
            return false;
        };
    };
    Recorder& frame = top(RECT{0, 0, 300, 200});
    Recorder& pane = child(frame.hwnd(), RECT{0, 0, 100, 100});
    Recorder& inner = child(pane.hwnd(), RECT{0, 0, 50, 50});
    // The pane is a child and can't own a popup, so ownership passes to its top-level window;
    // GetParent below gives the frame, not the pane.
    Recorder& popup = make(WS_POPUP | WS_VISIBLE, RECT{50, 50, 90, 90}, pane.hwnd());  // owned by the frame
    for (Recorder* r : {&frame, &pane, &inner, &popup}) log(*r);
    EXPECT_EQ(GetParent(popup.hwnd()), frame.hwnd());
    EXPECT_EQ(GetAncestor(inner.hwnd(), GA_ROOT), frame.hwnd());
    EXPECT_TRUE(IsChild(frame.hwnd(), inner.hwnd()));
    // Copied now because hwnd() gives null once a window is gone, while the expected list and the
    // IsWindow checks need the old values.
    const HWND f = frame.hwnd(), p = pane.hwnd(), i = inner.hwnd(), o = popup.hwnd();

    EXPECT_TRUE(DestroyWindow(f));
    // The owned popup goes completely first. WM_DESTROY then runs from frame to pane to inner, and
    // WM_NCDESTROY comes back from inner to frame, so a parent finishes after its children.
    std::vector<std::pair<HWND, UINT>> want{{o, WM_DESTROY}, {o, WM_NCDESTROY}, {f, WM_DESTROY}, {p, WM_DESTROY},
                                            {i, WM_DESTROY}, {i, WM_NCDESTROY}, {p, WM_NCDESTROY}, {f, WM_NCDESTROY}};
    EXPECT_EQ(order, want);
    for (HWND h : {f, p, i, o}) EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(frame.ncDestroyed && pane.ncDestroyed && inner.ncDestroyed && popup.ncDestroyed);
    EXPECT_EQ(frame.hwnd(), nullptr);
    EXPECT_EQ(pane.hwnd(), nullptr);
}

TEST_F(WindowTest, AWindowMayDestroyItselfInsideItsOwnHandlers) {
    Recorder& w = top(RECT{0, 0, 100, 100});
    // After destroying the window the handler returns false, so the default handling is still
    // called for a window that no longer exists and has to cope with that. The first round starts
    // from a click, the second from a posted message.
    w.handler = [&w](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_LBUTTONDOWN || m == WM_USER + 1) DestroyWindow(w.hwnd());
        return false;
    };
    uit::Click(1, POINT{10, 10});
    EXPECT_EQ(w.hwnd(), nullptr);
    Recorder& v = top(RECT{0, 0, 100, 100});
    v.handler = w.handler = [&v](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_USER + 1) DestroyWindow(v.hwnd());
        return false;
    };
    ASSERT_TRUE(PostMessage(v.hwnd(), WM_USER + 1, 0, 0));
    EXPECT_TRUE(uit::PumpUntil([&] { return v.hwnd() == nullptr; }));
}

TEST_F(WindowTest, StaleHandlesNeverReachANewWindow) {
    HWND old;
    {
        // The block ends the reference, not the object: the fixture keeps the Recorder alive. The
        // null from fromHandle() below therefore follows from the destroyed window, not from a
        // freed object.
        Recorder& a = top(RECT{0, 0, 10, 10});
        old = a.hwnd();
        DestroyWindow(old);
    }
    Recorder& b = top(RECT{0, 0, 10, 10});
    EXPECT_NE(b.hwnd(), old);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(Window::fromHandle(old), nullptr);
    EXPECT_EQ(Window::fromHandle(b.hwnd()), &b);
    EXPECT_FALSE(PostMessage(old, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(old, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(WindowTest, StylesChangeAtRunTimeAndRelationsFollowSetParent) {
    Recorder& a = top(RECT{0, 0, 200, 200});
    Recorder& b = top(RECT{300, 0, 500, 200});
    Recorder& c = child(a.hwnd(), RECT{10, 10, 60, 60}, kPlainClass, 7);
    EXPECT_EQ(GetDlgItem(a.hwnd(), 7), c.hwnd());
    EXPECT_EQ(GetDlgCtrlID(c.hwnd()), 7);
    EXPECT_TRUE(ModifyStyle(c.hwnd(), 0, WS_CLIPCHILDREN));
    EXPECT_TRUE(GetWindowLongStyle(c.hwnd()) & WS_CLIPCHILDREN);
    DWORD old = SetWindowLongExStyle(b.hwnd(), WS_EX_TOPMOST | WS_EX_TRANSPARENT);
    EXPECT_EQ(old, 0u);
    EXPECT_EQ(GetWindowLongExStyle(b.hwnd()), WS_EX_TOPMOST | WS_EX_TRANSPARENT);
    EXPECT_EQ(GetTopWindow(nullptr), b.hwnd());  // the top-most band comes first

    // Returns the former parent. The child keeps its client position (10, 10), so its left edge on
    // the screen moves to 300 + 10 = 310.
    EXPECT_EQ(SetParent(c.hwnd(), b.hwnd()), a.hwnd());
    EXPECT_EQ(GetParent(c.hwnd()), b.hwnd());
    EXPECT_EQ(GetWindow(a.hwnd(), GW_CHILD), nullptr);
    EXPECT_EQ(GetWindow(b.hwnd(), GW_CHILD), c.hwnd());
    RECT r;
    GetWindowRect(c.hwnd(), &r);
    EXPECT_EQ(r.left, 310);  // the same place in the new parent's client area
    // c is already a child of b, so putting b under c would close a loop; null reports the
    // refusal.
    EXPECT_EQ(SetParent(b.hwnd(), c.hwnd()), nullptr);  // no cycles
}

TEST_F(WindowTest, ChildrenStackAndEnumerateFrontFirst) {
    Recorder& a = top(RECT{0, 0, 200, 200});
    Recorder& c1 = child(a.hwnd(), RECT{0, 0, 100, 100});
    Recorder& c2 = child(a.hwnd(), RECT{50, 50, 150, 150});
    Recorder& g = child(c1.hwnd(), RECT{0, 0, 10, 10});
    std::vector<HWND> seen;
    EnumChildWindows(a.hwnd(), [](HWND h, LPARAM l) {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return true;
    }, reinterpret_cast<LPARAM>(&seen));
    // A child made later stands in front, so c2 comes before c1, and g follows its parent c1.
    EXPECT_EQ(seen, (std::vector<HWND>{c2.hwnd(), c1.hwnd(), g.hwnd()}));
    SetWindowPos(c1.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(a.hwnd(), GW_CHILD), c1.hwnd());
    EXPECT_EQ(GetWindow(c1.hwnd(), GW_HWNDNEXT), c2.hwnd());
    // (60, 60) lies in both children, so the front one answers, and once it is hidden the other
    // does. (190, 190) is in neither and gives the parent itself; (250, 10) is outside the parent
    // and gives null.
    EXPECT_EQ(ChildWindowFromPointEx(a.hwnd(), POINT{60, 60}, CWP_SKIPINVISIBLE), c1.hwnd());
    ShowWindow(c1.hwnd(), SW_HIDE);
    EXPECT_EQ(ChildWindowFromPointEx(a.hwnd(), POINT{60, 60}, CWP_SKIPINVISIBLE), c2.hwnd());
    EXPECT_EQ(ChildWindowFromPointEx(a.hwnd(), POINT{190, 190}, CWP_SKIPINVISIBLE), a.hwnd());
    EXPECT_EQ(ChildWindowFromPointEx(a.hwnd(), POINT{250, 10}, CWP_ALL), nullptr);
}

TEST_F(WindowTest, OwnedWindowsStayAboveTheirOwner) {
    Recorder& owner = top(RECT{0, 0, 400, 400});
    Recorder& owned = make(WS_POPUP | WS_VISIBLE, RECT{50, 50, 150, 150}, owner.hwnd());
    Recorder& ownedOfOwned = make(WS_POPUP | WS_VISIBLE, RECT{60, 60, 100, 100}, owned.hwnd());
    Recorder& other = top(RECT{500, 0, 600, 100});
    // The owner brought to the front or shown again takes the windows it owns along, in front of it.
    for (auto raise : {+[](HWND w) { SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
                       +[](HWND w) { ShowWindow(w, SW_SHOWMAXIMIZED); }}) {
        // Puts the other window in front again in each round, so that the second way of raising
        // can't pass on the order left by the first.
        SetWindowPos(other.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        raise(owner.hwnd());
        EXPECT_EQ(GetTopWindow(nullptr), ownedOfOwned.hwnd());
        EXPECT_EQ(GetWindow(ownedOfOwned.hwnd(), GW_HWNDNEXT), owned.hwnd());
        EXPECT_EQ(GetWindow(owned.hwnd(), GW_HWNDNEXT), owner.hwnd());
        EXPECT_EQ(GetWindow(owner.hwnd(), GW_HWNDNEXT), other.hwnd());
    }
    // An owned window sent to the bottom stops just in front of its owner.
    SetWindowPos(owned.hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(owned.hwnd(), GW_HWNDNEXT), owner.hwnd());
}

TEST_F(WindowTest, SetWindowPosSendsChangingAndChangedAndTheChangingAnswerHolds) {
    Recorder& w = top(RECT{0, 0, 100, 100});
    w.handler = [](UINT m, WPARAM, LPARAM l, LRESULT&) {
        // Writing through lParam changes the request itself: the asked width 120 becomes 150 while
        // the height stays 130. The MoveWindow below asks for 150 so that it counts as no change.
        if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 150;  // the window limits its width
        return false;
    };
    w.seen.clear();
    ASSERT_TRUE(SetWindowPos(w.hwnd(), nullptr, 5, 6, 120, 130, SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(w.only({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
    RECT r;
    GetWindowRect(w.hwnd(), &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(Width(r), 150);
    EXPECT_EQ(Height(r), 130);
    w.seen.clear();
    MoveWindow(w.hwnd(), 5, 6, 150, 130, true);  // no change: neither size nor move
    EXPECT_EQ(w.count(WM_SIZE) + w.count(WM_MOVE), 0);

    HDWP d = BeginDeferWindowPos(2);
    // The returned handle replaces the earlier one, with null meaning failure; EndDeferWindowPos
    // then carries out the collected move.
    d = DeferWindowPos(d, w.hwnd(), nullptr, 1, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(EndDeferWindowPos(d));
    GetWindowRect(w.hwnd(), &r);
    EXPECT_EQ(r.left, 1);
}

}  // namespace
}  // namespace kestrune_ui_test
