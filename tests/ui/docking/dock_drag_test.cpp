// Docking by dragging: a tab dragged out floats under the cursor, a floating frame dragged onto each
// of the five frame markers and the four edge markers docks there (checked by tree dumps and a layout
// round trip), a cancelled drag or a release off the markers leaves the frame floating, frames with an
// undockable pane show no markers, and the markers as drawn against a kept reference picture.

#include <algorithm>

#include "docking_fixture.h"

#include <json/reader.h>

#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "ui/docking/dock_drag.h"
#include "ui/docking/docking_layout_json.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/drop_markers.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/workspace.h"

namespace kestrune_docking_test {

// Each test starts from arrange() or a similar layout and drives the drag with simulated mouse
// input. It reads the running drag through dockDrag(), which is shared by the whole program and
// not part of the fixture.
class DockDrag : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        setUpWorkspace("drag_test", 31250);
    }
    // A failed assertion can leave a drag running. It is ended before the workspace goes, because
    // the drag state points at that workspace's manager.
    void TearDown() override {
        if (dockDragActive()) endFrameDrag(false);
        WorkspaceTest::TearDown();
    }
    static RECT windowRect(HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        return r;
    }
    // A | B side by side, and C floating at (40, 250)-(240, 370).
    QKDockingMiniFrame* arrange() {
        // With no target frame and an empty layout, A takes the whole area.
        QKDockingPaneFrame* fa = mgr().dockPane(pane(u"A", 1006), nullptr, 0.5f);
        b_ = pane(u"B", 1007);
        QKDockingPaneFrame* fb = QKDockingPaneFrame::createInManager(&mgr());
        fb->addPane(b_, true);
        // Places are numbered 0 left, 1 top, 2 right and 3 bottom, so B goes to the right of A
        // with half the space.
        mgr().insertSubtree(makeTabNode(fb), fa, 2, 0.5f);
        QKDockingPane* c = pane(u"C", 1008);
        // C is docked as a tab beside A first and then taken out again by floatPane, which leaves
        // A and B docked and a float of 200 by 120.
        mgr().dockPane(c, fa, 0.5f);
        QKDockingMiniFrame* mini = floatPane(c, RECT{40, 250, 240, 370}, true);
        UpdateWindow(host_->hwnd());
        UpdateWindow(mini->hwnd());
        return mini;
    }
    // Presses the floating frame's caption and drags it until the drag runs, ending over `to`.
    void grabAndMove(QKDockingMiniFrame* mini, POINT to) {
        // The caption rectangle is in client coordinates, while the simulated mouse works in
        // screen coordinates.
        const POINT grab = screenCentre(mini->hwnd(), mini->captionRect());
        uit::MouseMove(grab);
        uit::MouseDown(1, grab);
        // A short first move starts the drag. The pointer goes on to its goal only once the drag
        // is known to run, so the later move is handled as part of it.
        uit::MouseMove(POINT{grab.x + 10, grab.y});
        // ASSERT macros return from the function they stand in, which is why this helper returns
        // void.
        ASSERT_TRUE(uit::PumpUntil([] { return dockDragActive(); }));
        uit::MouseMove(to);
        PumpFor(2);
    }
    QKDockingPane* b_ = nullptr;
};

TEST_F(DockDrag, ReleasingOnEachMarkerDocksThere) {
    // The flag picks between the four markers at the border of the layout and the five on one
    // frame. Marker numbers follow the places of insertSubtree, and 4, found on the frame only,
    // joins the frame as a tab.
    struct Case {
        bool edge;
        int marker;
        const char* dump;
    };
    // The numbers follow from a 3 px splitter bar and rounding. Across 600 px, 597 are shared: at
    // 0.50 the first part gets 299 and the second starts at 302. An edge dock gives C 30 per cent,
    // which shows as ratio 0.30 at the left or top, but as 0.70 at the right or bottom because the
    // ratio is the share of the first part: 0.70 of 597 is 418.
    const Case cases[] = {
        {false, 0, "split h (0,0)-(600,400) ratio 0.50\n"
                   "  tabs (0,0)-(299,400): *A\n"
                   "  split h (302,0)-(600,400) ratio 0.50\n"
                   "    tabs (302,0)-(450,400): *C\n"
                   "    tabs (453,0)-(600,400): *B\n"},
        {false, 1, "split h (0,0)-(600,400) ratio 0.50\n"
                   "  tabs (0,0)-(299,400): *A\n"
                   "  split v (302,0)-(600,400) ratio 0.50\n"
                   "    tabs (302,0)-(600,199): *C\n"
                   "    tabs (302,202)-(600,400): *B\n"},
        {false, 2, "split h (0,0)-(600,400) ratio 0.50\n"
                   "  tabs (0,0)-(299,400): *A\n"
                   "  split h (302,0)-(600,400) ratio 0.50\n"
                   "    tabs (302,0)-(450,400): *B\n"
                   "    tabs (453,0)-(600,400): *C\n"},
        {false, 3, "split h (0,0)-(600,400) ratio 0.50\n"
                   "  tabs (0,0)-(299,400): *A\n"
                   "  split v (302,0)-(600,400) ratio 0.50\n"
                   "    tabs (302,0)-(600,199): *B\n"
                   "    tabs (302,202)-(600,400): *C\n"},
        {false, 4, "split h (0,0)-(600,400) ratio 0.50\n"
                   "  tabs (0,0)-(299,400): *A\n"
                   "  tabs (302,0)-(600,400): *B C\n"},
        {true, 0, "split h (0,0)-(600,400) ratio 0.30\n"
                  "  tabs (0,0)-(179,400): *C\n"
                  "  split h (182,0)-(600,400) ratio 0.50\n"
                  "    tabs (182,0)-(390,400): *A\n"
                  "    tabs (393,0)-(600,400): *B\n"},
        {true, 1, "split v (0,0)-(600,400) ratio 0.30\n"
                  "  tabs (0,0)-(600,119): *C\n"
                  "  split h (0,122)-(600,400) ratio 0.50\n"
                  "    tabs (0,122)-(299,400): *A\n"
                  "    tabs (302,122)-(600,400): *B\n"},
        {true, 2, "split h (0,0)-(600,400) ratio 0.70\n"
                  "  split h (0,0)-(418,400) ratio 0.50\n"
                  "    tabs (0,0)-(208,400): *A\n"
                  "    tabs (211,0)-(418,400): *B\n"
                  "  tabs (421,0)-(600,400): *C\n"},
        {true, 3, "split v (0,0)-(600,400) ratio 0.70\n"
                  "  split h (0,0)-(600,278) ratio 0.50\n"
                  "    tabs (0,0)-(299,278): *A\n"
                  "    tabs (302,0)-(600,278): *B\n"
                  "  tabs (0,281)-(600,400): *C\n"},
    };
    // Every case builds its own arrangement, and the trace names the marker in any failure
    // message.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edge ? "edge " : "frame ") + std::to_string(c.marker));
        QKDockingMiniFrame* mini = arrange();
        const HWND miniHwnd = mini->hwnd();
        // The middle of B's frame is also the middle of its marker window, so B becomes the target
        // frame.
        grabAndMove(mini, centre(windowRect(frameOf(b_)->hwnd())));
        ASSERT_EQ(dockDrag().targetFrame, frameOf(b_));
        ASSERT_EQ(dockDrag().targetManager, &mgr());
        const DropMarkerSet* set = dockDrag().markers;
        ASSERT_TRUE(set->frameShown && set->edgeShown);
        // B covers (302,0)-(600,400) with its centre at (451,200). The marker window is 108 px
        // square around that point, so it begins at 451 - 54 = 397 and 200 - 54 = 146.
        EXPECT_EQ(windowRect(set->frameMarkers()->hwnd()), (RECT{397, 146, 505, 254}));
        // Marker rectangles are already in screen coordinates and need no conversion.
        const POINT on = centre(c.edge ? set->edgeRects[c.marker] : set->frameRects[c.marker]);
        uit::MouseMove(on);
        PumpFor(2);
        EXPECT_EQ(c.edge ? dockDrag().edgeMarkerHit : dockDrag().frameMarkerHit, true);
        EXPECT_EQ(dockDrag().position, c.marker);
        EXPECT_EQ((c.edge ? set->edgeMarkers() : set->frameMarkers())->hotMarker, c.marker);
        ASSERT_NE(set->preview(), nullptr);
        EXPECT_TRUE(IsWindowVisible(set->preview()->hwnd()));
        const HWND markerWindow = (c.edge ? set->edgeMarkers() : set->frameMarkers())->hwnd();
        const std::vector<HWND> order = uit::ShownZOrder();
        // The list starts with the frontmost window, so a smaller index is nearer the viewer. A
        // handle that is not listed gives the size of the list, which is past every real place.
        const auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
        EXPECT_LT(at(markerWindow), at(set->preview()->hwnd())) << "the markers stay in front of the preview";
        uit::MouseUp(1, on);
        // The emptied float is destroyed after the release, by a later message, so the test has to
        // pump before it reads the tree.
        ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(miniHwnd); }));  // the emptied float closes
        EXPECT_FALSE(dockDragActive());
        EXPECT_EQ(dumpDockTree(mgr()), c.dump);
        EXPECT_TRUE(mgr().floats().empty());
        // Docked into the main layout, the pane keeps the float's client size for its next float.
        QKDockingPane* moved = nullptr;
        // The pane is looked up by title, as arrange() hands back only the float and not the pane
        // C.
        for (QKDockingPane* p : mgr().collectPanes())
            if (p->title() == u"C") moved = p;
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->floatWidth(), 200);
        EXPECT_EQ(moved->floatHeight(), 120);
        expectRoundTrip();
        // The next arrange() needs an empty layout: docking A without a target would otherwise put
        // it below what is already there.
        mgr().destroyAllPanes();
    }
}

TEST_F(DockDrag, ATabDraggedOutFloatsUnderTheCursorAndStaysWhereReleased) {
    QKDockingMiniFrame* mini = arrange();
    // C goes with its float, so D below will be the only floating pane.
    DestroyWindow(mini->hwnd());  // only the docked A and B
    // Panes are collected in tree order, so the first one is A.
    QKDockingPaneFrame* fa = frameOf(mgr().collectPanes()[0]);
    QKDockingPane* d = pane(u"D", 1009);
    mgr().dockPane(d, fa, 0.5f);
    UpdateWindow(host_->hwnd());
    const POINT from = screenCentre(fa->hwnd(), fa->tabRects()[1]);
    uit::MouseMove(from);
    uit::MouseDown(1, from);
    // The move goes straight down to leave the tab strip, since a sideways drag along it reorders
    // tabs instead.
    uit::MouseMove(POINT{from.x, from.y + 30});
    ASSERT_TRUE(uit::PumpUntil([] { return dockDragActive(); }));
    // The float is made while the button is still down, and it is this new frame that the drag
    // then carries.
    ASSERT_EQ(mgr().floats().size(), 1u);
    QKDockingMiniFrame* floated = asMiniFrame(mgr().floats()[0]);
    EXPECT_EQ(dockDrag().frame, floated);
    EXPECT_TRUE(floated->beingDragged);
    EXPECT_EQ(floated->singlePane(), d);
    // Width at least 200 and height at least 120, centred on the cursor, 14 px above it.
    RECT r = windowRect(floated->hwnd());
    // The cursor has moved 30 px down from the tab, and the frame's top edge sits 14 px above the
    // cursor, so the grip is within the caption.
    EXPECT_EQ(r.top, from.y + 30 - 14);
    EXPECT_EQ((r.left + r.right) / 2, from.x);
    // Over the host's caption-less corner outside the markers, then released: it floats there.
    const POINT drop{from.x + 40, from.y + 60};
    uit::MouseMove(drop);
    PumpFor(2);
    // Position 4 is also what the drag reports when no marker is hit. Whether a release docks is
    // therefore told by the hit flags, not by the position alone.
    EXPECT_EQ(dockDrag().position, 4);
    uit::MouseUp(1, drop);
    ASSERT_TRUE(uit::PumpUntil([] { return !dockDragActive(); }));
    PumpFor(2);
    ASSERT_EQ(mgr().floats().size(), 1u);
    r = windowRect(floated->hwnd());
    EXPECT_EQ(r.top, drop.y - 14);
    // This style must be gone after the drop, as a layered window that has it lets mouse input
    // through to the windows below.
    EXPECT_EQ((GetWindowLongExStyle(floated->hwnd()) & WS_EX_TRANSPARENT), 0u);
    EXPECT_FALSE(floated->beingDragged);
    EXPECT_EQ(fa->panes().size(), 1u);
}

TEST_F(DockDrag, CancelledDragsAndUndockablePanesDockNothing) {
    QKDockingMiniFrame* mini = arrange();
    const std::string before = dumpDockTree(mgr());
    grabAndMove(mini, centre(windowRect(frameOf(b_)->hwnd())));
    // The point is copied now because the markers disappear with the cancelled drag, and it is
    // needed again for the late release.
    const POINT on = centre(dockDrag().markers->frameRects[4]);
    uit::MouseMove(on);
    PumpFor(2);
    // The pointer is on the tab marker, so a normal release would dock here. That makes the
    // unchanged layout below a real check of the cancel.
    ASSERT_TRUE(dockDrag().frameMarkerHit);
    const HWND markers = dockDrag().markers->frameMarkers()->hwnd();
    // The window losing the capture is told during this call, so the drag must be over on the next
    // line without any pumping.
    SetCapture(host_->hwnd());  // another window takes the capture
    EXPECT_FALSE(dockDragActive());
    EXPECT_FALSE(IsWindow(markers));
    ReleaseCapture();
    // The button comes up over the old marker position after the cancel, and this must dock
    // nothing.
    uit::MouseUp(1, on);
    PumpFor(2);
    // Keeps the docked part of the dump, as the drag has moved the float. If the text has no
    // "float", find gives npos and substr keeps it all.
    auto mainPart = [](const std::string& d) { return d.substr(0, d.find("float")); };
    EXPECT_EQ(mainPart(dumpDockTree(mgr())), mainPart(before));
    ASSERT_EQ(mgr().floats().size(), 1u);

    // A float holding an undockable pane shows no markers and stays floating.
    QKDockingPane* u = pane(u"U", 1010, kTestUndockableType);
    QKDockingPaneFrame* uf = QKDockingPaneFrame::createInManager(&mini->ownManager());
    uf->addPane(u, true);
    // With no target frame and place 3, the new pane goes below the float's whole layout, next to
    // the dockable C. One undockable pane is enough to hide the markers for the entire float.
    mini->ownManager().insertSubtree(makeTabNode(uf), nullptr, 3, 0.5f);
    UpdateWindow(mini->hwnd());
    grabAndMove(mini, centre(windowRect(frameOf(b_)->hwnd())));
    EXPECT_FALSE(dockDrag().markers->frameShown);
    EXPECT_FALSE(dockDrag().markers->edgeShown);
    // This is where the tab marker would be if the markers were shown.
    const POINT release = centre(windowRect(frameOf(b_)->hwnd()));
    uit::MouseUp(1, release);
    ASSERT_TRUE(uit::PumpUntil([] { return !dockDragActive(); }));
    ASSERT_EQ(mgr().floats().size(), 1u);
    EXPECT_EQ(asMiniFrame(mgr().floats()[0])->ownManager().collectPanes().size(), 2u);
}

TEST_F(DockDrag, DropMarkersMatchTheirReferencePicture) {
    QKDockingMiniFrame* mini = arrange();
    grabAndMove(mini, centre(windowRect(frameOf(b_)->hwnd())));
    // Moves onto the left marker, so the picture holds a highlighted marker and the preview as
    // well.
    uit::MouseMove(centre(dockDrag().markers->frameRects[0]));
    PumpFor(2);
    ASSERT_TRUE(dockDrag().frameMarkerHit);
    UpdateWindow(host_->hwnd());
    PumpFor(5);
    const std::string path = uit::OutputPath("dock_drop_markers_actual.png");
    // The picture is taken with the button still down, because the markers exist only while the
    // drag runs.
    ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{0, 0, 600, 400}));
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    expectMatchesReference(*shot, "dock_drop_markers", 40, 600);
    std::filesystem::remove(path);
    // Releases the button so that the drag ends in the normal way; this docks C to the left of B.
    uit::MouseUp(1, centre(dockDrag().markers->frameRects[0]));
    ASSERT_TRUE(uit::PumpUntil([] { return !dockDragActive(); }));
}

}  // namespace kestrune_docking_test

namespace kestrune_docking_test {

TEST_F(DockDrag, OverAnotherFloatTheMarkersReferToItsLayout) {
    QKDockingMiniFrame* c = arrange();
    QKDockingPane* d = pane(u"D", 1009);
    mgr().dockPane(d, frameOf(b_), 0.5f);
    // The float's centre (430,180) also lies over B's docked frame, so the test shows that the
    // window in front supplies the target.
    QKDockingMiniFrame* target = floatPane(d, RECT{300, 60, 560, 300}, true);
    UpdateWindow(target->hwnd());
    // True while D is alone in the float. It turns false when C joins and true again once C is
    // dragged out.
    ASSERT_TRUE(target->singlePaneShown());
    const HWND cHwnd = c->hwnd();
    grabAndMove(c, centre(windowRect(target->hwnd())));
    EXPECT_EQ(dockDrag().targetManager, &target->ownManager());
    EXPECT_EQ(dockDrag().targetFrame, frameOf(d));
    const POINT on = centre(dockDrag().markers->frameRects[4]);
    // The marker belongs to D's frame inside the float, so the drop must change the float's layout
    // and leave the main one alone.
    uit::MouseMove(on);
    uit::MouseUp(1, on);
    ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(cHwnd); }));
    // C joined D's frame as a tab: the float keeps one frame, so its caption stays merged.
    EXPECT_EQ(frameOf(d)->panes().size(), 2u);
    EXPECT_FALSE(target->singlePaneShown());
    EXPECT_EQ(target->captionText(), u"D");
    EXPECT_EQ(mgr().floats().size(), 1u);

    // A tab dragged out of a float with two panes floats on its own, owned by the workspace's manager.
    QKDockingPaneFrame* tf = frameOf(d);
    UpdateWindow(target->hwnd());
    // Tab 1 is C, which was added behind D.
    const POINT from = screenCentre(tf->hwnd(), tf->tabRects()[1]);
    uit::MouseMove(from);
    uit::MouseDown(1, from);
    uit::MouseMove(POINT{from.x, from.y + 40});
    ASSERT_TRUE(uit::PumpUntil([] { return dockDragActive(); }));
    EXPECT_EQ(mgr().floats().size(), 2u);
    // The new float belongs to the workspace and not to the float it came from, so it does not
    // depend on that float.
    EXPECT_EQ(asMiniFrame(dockDrag().frame)->owningManager(), &mgr());
    uit::MouseUp(1, POINT{from.x, from.y + 40});
    ASSERT_TRUE(uit::PumpUntil([] { return !dockDragActive(); }));
    EXPECT_TRUE(target->singlePaneShown());
    // Saves and restores the docked A and B together with two separate floats.
    expectRoundTrip();
}

TEST_F(DockDrag, OverAWorkspaceWhoseLayoutIsEmptyNoMarkerIsShown) {
    QKDockingPane* a = pane(u"A", 1006);
    mgr().dockPane(a, nullptr, 0.5f);
    // Floating the only docked pane leaves the tree without a root, which is the state this test
    // is about.
    QKDockingMiniFrame* mini = floatPane(a, RECT{40, 250, 240, 370}, true);
    UpdateWindow(mini->hwnd());
    ASSERT_EQ(mgr().root(), nullptr);
    // The point is over the host but away from the float's first place. The manager is still found
    // as the target although it has no frame to offer.
    grabAndMove(mini, POINT{300, 100});
    EXPECT_EQ(dockDrag().targetManager, &mgr());
    EXPECT_FALSE(dockDrag().markers->frameShown);
    EXPECT_FALSE(dockDrag().markers->edgeShown) << "an empty layout offers no marker";
    // Where the left edge marker of a laid-out workspace would be: nothing is hit, nothing docks.
    RECT area;
    GetClientRect(mgr().hwnd(), &area);
    // With the manager filling the 600 by 400 host this is (20,200) in client coordinates, then
    // converted for the mouse.
    POINT on{20, (area.top + area.bottom) / 2};
    ClientToScreen(mgr().hwnd(), &on);
    uit::MouseMove(on);
    EXPECT_FALSE(dockDrag().edgeMarkerHit);
    EXPECT_FALSE(dockDrag().frameMarkerHit);
    uit::MouseUp(1, on);
    ASSERT_TRUE(uit::PumpUntil([] { return !dockDragActive(); }));
    EXPECT_EQ(mgr().root(), nullptr);
    ASSERT_EQ(mgr().floats().size(), 1u) << "the frame stays floating where it was released";
    EXPECT_TRUE(IsWindowVisible(mini->hwnd()));
}

}  // namespace kestrune_docking_test
