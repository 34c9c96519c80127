// Floating frames: floating a pane by a caption double-click, a float that cannot be made, the merged
// caption, maximize over the work area, resizing through the tracker with its minimum size, closing,
// and floats in the layout JSON (round trip, hidden frames, the 144-DPI screen, clamping, bad entries).

#include "docking_fixture.h"

#include <json/reader.h>

#include "platform/ui/input.h"

#include "ui/docking/docking_layout_json.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/workspace.h"

namespace kestrune_docking_test {

// Each test starts with the workspace "float_test" shown in the host window and drives it with
// simulated mouse input. Input arrives through the message queue, so a test pumps until the
// expected state appears before it checks anything.
class Floating : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        setUpWorkspace("float_test", 31240);
    }
    void TearDown() override {
        // Clears the count of forced failures before the base tears down. A failure that a test
        // ordered but did not use up would otherwise hit the first float of the next test.
        ui::docking::testing::failNextMiniFrames(0);
        WorkspaceTest::TearDown();
    }
    // The point is taken by value, so the caller's client point stays as it was. The mouse helpers
    // want screen coordinates, while hit tests on the frame want client ones.
    static POINT screenOf(HWND h, POINT client) {
        ClientToScreen(h, &client);
        return client;
    }
    static POINT centre(HWND h, const RECT& r) { return screenCentre(h, r); }
    // A text that does not parse marks the test as failed but does not stop it, so the caller
    // still gets a value back.
    Json::Value parse(const char* text) {
        Json::Value v;
        Json::Reader reader;
        EXPECT_TRUE(reader.parse(text, v));
        return v;
    }
};

TEST_F(Floating, CaptionDoubleClickFloatsThePaneWithItsCaptionMerged) {
    QKDockingPaneFrame* f = mgr().dockPane(pane(u"Chart", 1006), nullptr, 0.5f);
    QKDockingPane* b = pane(u"Book", 1007);
    // The frame is created in the manager that will hold it, gets its pane, and is then put into
    // the tree next to f as a one-tab node.
    mgr().insertSubtree(makeTabNode([&] {
                            QKDockingPaneFrame* nf = QKDockingPaneFrame::createInManager(&mgr());
                            nf->addPane(b, true);
                            return nf;
                        }()),
                        f, 2, 0.5f);
    // Set before the double-click because floating reads it: on the 600x400 host, 240x160 gives
    // left (600-240)/2 = 180 and top (400-160)/2 = 120. The float's own caption and borders then
    // take 8 by 32 pixels, leaving 232x128 for the tabs.
    b->setFloatSize(240, 160);
    UpdateWindow(host_->hwnd());
    uit::DoubleClick(1, centre(frameOf(b)->hwnd(), frameOf(b)->captionRect()));
    ASSERT_TRUE(uit::PumpUntil([&] { return mgr().floats().size() == 1; }));
    QKDockingMiniFrame* mini = asMiniFrame(mgr().floats()[0]);
    // Centred on the host with the pane's float size; the docked frame's place closes up.
    EXPECT_EQ(dumpDockTree(mgr()),
              "tabs (0,0)-(600,400): *Chart\n"
              "float (180,120)-(420,280)\n"
              "  tabs (0,0)-(232,128): *Book\n");
    EXPECT_TRUE(mini->singlePaneShown());
    // With a single pane the float's caption stands in for the pane frame's caption, so the pane's
    // title must show up both as the caption text and as the window text.
    EXPECT_TRUE(frameOf(b)->captionMerged());
    EXPECT_EQ(GetWindowText(mini->hwnd()), u"Book");
    EXPECT_EQ(activeDockingPane(), b);
    // A pane that changes its title later (a new item once saved) changes the float's caption too.
    b->setTitle(u"Book[7]");
    EXPECT_EQ(mini->captionText(), u"Book[7]");
    EXPECT_EQ(GetWindowText(mini->hwnd()), u"Book[7]");
    b->setTitle(u"Book");
    EXPECT_EQ(QKWorkspaceList::instance().findPaneWorkspace(b), ws_);
    // Pointers taken before this round trip are not used after it: the float is looked up in
    // floats() again.
    expectRoundTrip();

    // Docking a second pane into the float brings the frame captions back and joins the titles.
    mini = asMiniFrame(mgr().floats()[0]);
    QKDockingPane* c = pane(u"Ticks", 1008);
    // The second frame is made in the float's own manager, not in the workspace's main one, since
    // it joins the tree inside the float.
    QKDockingPaneFrame* cf = QKDockingPaneFrame::createInManager(&mini->ownManager());
    cf->addPane(c, true);
    mini->ownManager().insertSubtree(makeTabNode(cf), nullptr, 3, 0.5f);
    EXPECT_FALSE(mini->singlePaneShown());
    EXPECT_FALSE(frameOf(asMiniFrame(mgr().floats()[0])->ownManager().collectPanes()[0])->captionMerged());
    EXPECT_EQ(mini->captionText(), u"Book | Ticks");
    expectRoundTrip();
}

TEST_F(Floating, AFloatThatCannotBeMadeLeavesThePaneInItsFrame) {
    QKDockingPaneFrame* f = mgr().dockPane(pane(u"A", 1006), nullptr, 0.5f);
    QKDockingPane* b = pane(u"B", 1007);
    mgr().dockPane(b, f, 0.5f);
    UpdateWindow(host_->hwnd());
    // The dump taken here is the reference for both failed attempts below, one by mouse and one by
    // direct call.
    const std::string before = dumpDockTree(mgr());
    ui::docking::testing::failNextMiniFrames(1);
    // Double-clicks the second tab, which is B, so the request concerns one pane of a frame that
    // also holds A.
    uit::DoubleClick(1, centre(f->hwnd(), f->tabRects()[1]));
    // Nothing is expected to change, so there is no state to wait for. Pumping for a while gives a
    // wrongly made float the chance to appear.
    PumpFor(5);
    EXPECT_TRUE(mgr().floats().empty());
    EXPECT_EQ(dumpDockTree(mgr()), before);
    // B must still belong to its old frame and be visible: taking it out of the frame before the
    // float exists would leave it without a place when the creation fails.
    EXPECT_EQ(b->frame(), f);
    EXPECT_TRUE(IsWindowVisible(b->hwnd()));
    // Called directly it answers null and changes nothing either.
    ui::docking::testing::failNextMiniFrames(1);
    EXPECT_EQ(floatPane(b, RECT{}, true), nullptr);
    EXPECT_EQ(dumpDockTree(mgr()), before);
    // An undockable pane does not float from its caption at all.
    QKDockingPane* u = pane(u"U", 1008, kTestUndockableType);
    // The pane gets a frame of its own, so the double-click below lands on a caption that belongs
    // to it alone.
    QKDockingPaneFrame* uf = QKDockingPaneFrame::createInManager(&mgr());
    uf->addPane(u, true);
    mgr().insertSubtree(makeTabNode(uf), nullptr, 3, 0.3f);
    UpdateWindow(host_->hwnd());
    uit::DoubleClick(1, centre(uf->hwnd(), uf->captionRect()));
    PumpFor(5);
    EXPECT_TRUE(mgr().floats().empty());
}

TEST_F(Floating, CaptionDoubleClickMaximizesOverTheWorkAreaAndBack) {
    QKDockingPane* a = pane(u"A", 1006);
    a->setFloatSize(300, 200);
    mgr().dockPane(a, nullptr, 0.5f);
    // The right and bottom of 0 give no usable size, so the pane's float size is used from the
    // corner: 100+300 = 400 and 100+200 = 300.
    QKDockingMiniFrame* mini = floatPane(a, RECT{100, 100, 0, 0}, true);
    ASSERT_NE(mini, nullptr);
    RECT wr;
    GetWindowRect(mini->hwnd(), &wr);
    EXPECT_EQ(wr, (RECT{100, 100, 400, 300}));  // a rect without size keeps its corner
    UpdateWindow(mini->hwnd());
    uit::DoubleClick(1, centre(mini->hwnd(), mini->captionRect()));
    ASSERT_TRUE(uit::PumpUntil([&] { return mini->maximized(); }));
    MONITORINFOEXW mi{};
    // The monitor is found from a point inside the float's normal rectangle, so the work area
    // compared is that of the screen the float was on.
    GetMonitorInfoW(MonitorFromPoint(POINT{200, 200}, MONITOR_DEFAULTTONEAREST), &mi);
    GetWindowRect(mini->hwnd(), &wr);
    EXPECT_EQ(wr, mi.rcWork);
    EXPECT_EQ(mini->hitTestResizeEdge(POINT{1, 100}), 0);  // no resizing while maximized
    UpdateWindow(mini->hwnd());
    uit::DoubleClick(1, centre(mini->hwnd(), mini->captionRect()));
    // The second double-click must bring back the exact rectangle from before, which means the
    // frame has to remember it while maximized.
    ASSERT_TRUE(uit::PumpUntil([&] { return !mini->maximized(); }));
    GetWindowRect(mini->hwnd(), &wr);
    EXPECT_EQ(wr, (RECT{100, 100, 400, 300}));
}

TEST_F(Floating, TheTrackerResizesWithinTheMinimumSize) {
    QKDockingPane* a = pane(u"A", 1006);
    a->setFloatSize(300, 200);
    // A minimum of 0 leaves that direction to the frame's own lower limit, which is why the height
    // below comes out as 80 while the width takes the pane's 260.
    a->setMinFloatSize(260, 0);
    mgr().dockPane(a, nullptr, 0.5f);
    QKDockingMiniFrame* mini = floatPane(a, RECT{100, 100, 400, 300}, true);
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->minTrackWidth(), 260);
    EXPECT_EQ(mini->minTrackHeight(), 80);
    struct Case {
        POINT grab;  // client point of the press; negative: from the right or bottom edge
        POINT delta;
        int edge;
        RECT expected;
    };
    // Each case starts from the rectangle the previous one left, so their order matters. In the
    // second, the left edge would go to 50+200 = 250, but the width of 260 holds it at 400-260 =
    // 140. In the last, the top would pass the bottom at 100+300 = 400 and stops at 330-80 = 250.
    const Case cases[] = {
        {{1, 100}, {-50, 0}, HTLEFT, {50, 100, 400, 300}},              // wider to the left
        {{1, 100}, {200, 0}, HTLEFT, {140, 100, 400, 300}},             // the right edge stays, min width
        {{-1, -1}, {20, 30}, HTBOTTOMRIGHT, {140, 100, 420, 330}},    // both ways from the corner
        {{100, 1}, {0, 300}, HTTOP, {140, 250, 420, 330}},              // the bottom stays, min height
    };
    for (const Case& c : cases) {
        RECT before;
        GetWindowRect(mini->hwnd(), &before);
        // A negative grab counts back from the far edge: with a width of 260, -1 becomes 259, the
        // last column. The window's size serves as the client size here.
        const POINT grab{c.grab.x < 0 ? Width(before) + c.grab.x : c.grab.x,
                         c.grab.y < 0 ? Height(before) + c.grab.y : c.grab.y};
        const POINT p = screenOf(mini->hwnd(), grab);
        EXPECT_EQ(mini->hitTestResizeEdge(grab), c.edge);
        uit::MouseMove(p);
        uit::MouseDown(1, p);
        // The press has to be handled before the move is sent, or the move would not belong to a
        // resize.
        ASSERT_TRUE(uit::PumpUntil([&] { return mini->resizing(); }));
        const POINT to{p.x + c.delta.x, p.y + c.delta.y};
        uit::MouseMove(to);
        PumpFor(2);
        RECT outline, now;
        // During the drag the limits already apply to the outline, so what the user sees is the
        // rectangle the release will set.
        GetWindowRect(mini->trackerWindow(), &outline);
        EXPECT_TRUE(IsWindowVisible(mini->trackerWindow()));
        EXPECT_EQ(outline, c.expected);
        GetWindowRect(mini->hwnd(), &now);
        EXPECT_EQ(now, before);  // the frame waits for the release
        uit::MouseUp(1, to);
        ASSERT_TRUE(uit::PumpUntil([&] { return !mini->resizing(); }));
        GetWindowRect(mini->hwnd(), &now);
        EXPECT_EQ(now, c.expected);
        EXPECT_FALSE(IsWindowVisible(mini->trackerWindow()));
    }
    // A lost capture cancels a resize; a fixed-size frame does not start one.
    RECT before;
    GetWindowRect(mini->hwnd(), &before);
    const POINT p = screenOf(mini->hwnd(), POINT{1, 40});
    uit::MouseMove(p);
    uit::MouseDown(1, p);
    ASSERT_TRUE(uit::PumpUntil([&] { return mini->resizing(); }));
    uit::MouseMove(POINT{p.x - 40, p.y});
    PumpFor(2);
    // Giving the capture to another window notifies the old owner at once, so the resize is over
    // without pumping. The release that follows must then find nothing to apply.
    SetCapture(host_->hwnd());
    EXPECT_FALSE(mini->resizing());
    ReleaseCapture();
    uit::MouseUp(1, POINT{p.x - 40, p.y});
    PumpFor(2);
    RECT now;
    GetWindowRect(mini->hwnd(), &now);
    EXPECT_EQ(now, before);
    // From here the same point that started a resize above is no longer an edge.
    mini->fixedSize = true;
    EXPECT_EQ(mini->hitTestResizeEdge(POINT{1, 40}), 0);
}

TEST_F(Floating, ClosingAsksEveryPane) {
    QKDockingPane* a = pane(u"A", 1006);
    mgr().dockPane(a, nullptr, 0.5f);
    QKDockingMiniFrame* mini = floatPane(a, RECT{100, 100, 400, 300}, true);
    ASSERT_NE(mini, nullptr);
    // The handle is kept apart because the frame object must not be touched once its window is
    // gone.
    const HWND h = mini->hwnd();
    UpdateWindow(h);
    uit::Click(1, centre(h, mini->closeButton()));
    ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
    EXPECT_TRUE(mgr().floats().empty());
    // The pane goes with its float and is not docked back into the main area, so the whole tree is
    // empty.
    EXPECT_EQ(dumpDockTree(mgr()), "empty\n");
}

TEST_F(Floating, FloatsRoundTripThroughTheLayout) {
    // Two floats: one on the 144-DPI screen, one hidden.
    QKDockingPane* a = pane(u"A", 1006);
    mgr().dockPane(a, nullptr, 0.5f);
    QKDockingPane* b = pane(u"B", 1007);
    mgr().dockPane(b, nullptr, 0.5f);
    QKDockingPane* c = pane(u"C", 1008);
    mgr().dockPane(c, nullptr, 0.5f);
    // The left edge at 1400 puts this float on the second screen. Its DPI is checked before and
    // after the round trip, as a float made again on the wrong screen would keep its numbers but
    // not its scale.
    ASSERT_NE(floatPane(b, RECT{1400, 100, 1800, 400}, true), nullptr);
    // The last argument decides whether the float is shown. A hidden one still counts in floats()
    // and must be saved with its visible flag off.
    QKDockingMiniFrame* hidden = floatPane(c, RECT{50, 60, 350, 260}, false);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(GetDpiForWindow(asMiniFrame(mgr().floats()[0])->hwnd()), 144u);
    const std::string dump = dumpDockTree(mgr());
    EXPECT_NE(dump.find("float (1400,100)-(1800,400)\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("float (50,60)-(350,260) hidden\n"), std::string::npos) << dump;
    const Json::Value saved = saveDockingLayout(mgr());
    ASSERT_EQ(saved["floats"].size(), 2u);
    EXPECT_FALSE(saved["floats"][1]["visible"].asBool());
    expectRoundTrip();
    EXPECT_EQ(GetDpiForWindow(asMiniFrame(mgr().floats()[0])->hwnd()), 144u);

    // Restoring: off-screen floats are moved into the work area, small or malformed ones dropped.
    const Json::Value layout = parse(R"({"version":3,"main":null,"floats":[
        {"l":-500,"t":100,"r":100,"b":400,"tree":{"kind":"tabs","panes":[{"type":9001,"id":2001,"title":"Left"}]}},
        {"l":10,"t":10,"r":50,"b":310,"tree":{"kind":"tabs","panes":[{"type":9001,"id":2002,"title":"Thin"}]}},
        {"l":"10","t":10,"r":300,"b":310,"tree":{"kind":"tabs","panes":[{"type":9001,"id":2003}]}},
        {"l":10,"t":10,"r":300,"b":310,"tree":{"kind":"tabs","panes":[{"type":12345,"id":2004}]}},
        {"l":2400,"t":700,"r":2700,"b":900,"visible":"no","tree":{"kind":"tabs","panes":[{"type":9001,"id":2005,"title":"Far"}]}},
        7]})");
    // Bad entries do not fail the restore: the call answers true and the good floats come back.
    ASSERT_TRUE(restoreDockingLayout(mgr(), layout));
    // The far float keeps its 300x200 and is pushed back to end at 2560 and 800. Its "visible" is
    // a text instead of a boolean, and it is shown all the same. On the 144-DPI screen the caption
    // and borders are larger, 14 by 50 pixels.
    EXPECT_EQ(dumpDockTree(mgr()),
              "empty\n"
              "float (0,100)-(600,400)\n"
              "  tabs (0,0)-(592,268): *Left\n"
              "float (2260,600)-(2560,800)\n"
              "  tabs (0,0)-(286,150): *Far\n");
    // Comes to ten windows with four for each float. An entry that is dropped after some of its
    // windows were made would raise the count.
    EXPECT_EQ(LiveWindowCount() - baseline_, 1 + 1 + 2 * (1 + 1 + 1 + 1));  // host, manager, two floats
}

}  // namespace kestrune_docking_test

namespace kestrune_docking_test {

TEST_F(Floating, HidingTheWorkspaceHidesItsFloatsUntilShown) {
    QKDockingPane* p[3];
    QKDockingMiniFrame* f[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = pane(u"P", 1006 + i);
        mgr().dockPane(p[i], nullptr, 0.5f);
        // The first two floats are shown and the third is made hidden, so the test can tell
        // showing what was visible from showing everything.
        f[i] = floatPane(p[i], RECT{50 + 60 * i, 50, 300 + 60 * i, 250}, i < 2);
    }
    ws_->setVisible(false);
    for (QKDockingMiniFrame* m : f) EXPECT_FALSE(IsWindowVisible(m->hwnd()));
    ws_->setVisible(true);
    EXPECT_TRUE(IsWindowVisible(f[0]->hwnd()));
    EXPECT_TRUE(IsWindowVisible(f[1]->hwnd()));
    EXPECT_FALSE(IsWindowVisible(f[2]->hwnd()));  // it was hidden before
}

TEST_F(Floating, AFloatedOutWorkspaceReportsItsCaptionDragsAndClose) {
    std::vector<std::string> seen;
    // The three callbacks write into one list, so their order is checked along with their
    // arguments.
    ws_->onFloatDragged = [&](QKWorkspace& w, POINT pt) {
        seen.push_back("drag " + w.key + " " + std::to_string(pt.x));
    };
    ws_->onFloatDropped = [&](QKWorkspace& w, POINT pt) { seen.push_back("drop " + w.key + " " + std::to_string(pt.x)); };
    ws_->onFloatClosed = [&](QKWorkspace& w) { seen.push_back("closed " + w.key); };
    // Here the workspace itself moves into a floating frame, unlike the other tests, which float a
    // pane out of it.
    ASSERT_TRUE(ws_->floatOut(host_->hwnd(), RECT{100, 100, 500, 400}));
    QKDockingMiniFrame* frame = ws_->floatFrame;
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(IsWindowVisible(frame->hwnd()));  // shown by the caller once the layout is in
    ShowWindow(frame->hwnd(), SW_SHOWNA);
    EXPECT_TRUE(ws_->visible);
    ws_->setVisible(false);
    EXPECT_TRUE(ws_->visible);  // a floated-out workspace stays visible
    mgr().dockPane(pane(u"A", 1006), nullptr, 0.5f);
    UpdateWindow(frame->hwnd());
    EXPECT_EQ(frame->captionText(), u"Test");
    EXPECT_TRUE(IsRectEmpty(frame->helpButton()));
    EXPECT_FALSE(IsRectEmpty(frame->maximizeButton()));
    // The frame is 400x300: 8 pixels go at the left, right and bottom and 32 at the top. The
    // manager fills that rectangle, so on the screen it starts at 100+8 and 100+32.
    EXPECT_EQ(frame->contentRect(), (RECT{8, 32, 392, 292}));
    RECT mr;
    GetWindowRect(mgr().hwnd(), &mr);
    EXPECT_EQ(mr, (RECT{108, 132, 492, 392}));

    const POINT grab = centre(frame->hwnd(), frame->captionRect());
    uit::MouseMove(grab);
    uit::MouseDown(1, grab);
    // The first move starts the drag and is not reported; the second is the one that shows up,
    // with the pointer's position at 30 past the grab.
    uit::MouseMove(POINT{grab.x + 20, grab.y});
    uit::MouseMove(POINT{grab.x + 30, grab.y});
    uit::MouseUp(1, POINT{grab.x + 30, grab.y});
    ASSERT_TRUE(uit::PumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"drag float_test " + std::to_string(grab.x + 30),
                                              "drop float_test " + std::to_string(grab.x + 30)}));
    RECT wr;
    GetWindowRect(frame->hwnd(), &wr);
    // The frame went from 100 to 110, the 10 pixels between the two moves, not the 30 since the
    // press.
    EXPECT_EQ(wr.left, 110);  // moved by the drag, keeping the grab offset
    UpdateWindow(frame->hwnd());
    uit::Click(1, centre(frame->hwnd(), frame->closeButton()));
    // Waits for exactly three entries, so a further drag or drop report after the release would
    // fail the test here.
    ASSERT_TRUE(uit::PumpUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.back(), "closed float_test");
}

}  // namespace kestrune_docking_test
