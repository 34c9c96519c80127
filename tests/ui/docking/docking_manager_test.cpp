// Workspaces and the docking manager with pane frames: docking into split trees and tabs, splitter
// drags, tab reorder, maximize, close, and the layout JSON round trip after each step, checked by
// text dumps of the tree (node, rectangle, tabs with the active one starred).

#include "docking_fixture.h"

#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/input.h"

#include <json/reader.h>

#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "ui/docking/docking_layout_json.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/workspace.h"

namespace kestrune_docking_test {

class Docking : public DockingTest {
protected:
    void SetUp() override {
        DockingTest::SetUp();
        host_ = &top(RECT{0, 0, 600, 400});
        ws_ = QKWorkspaceList::instance().createWorkspace("dock_test", u"Test", host_->hwnd(), 31233);
        ASSERT_NE(ws_, nullptr);
        MoveWindow(ws_->manager.hwnd(), 0, 0, 600, 400, false);
        ws_->setVisible(true);
    }
    void TearDown() override {
        QKWorkspaceList::instance().removeWorkspace(ws_);
        DockingTest::TearDown();
    }
    QKDockingManager& mgr() { return ws_->manager; }
    QKDockingPane* pane(const char16_t* title, int id) {
        return createPaneByType(kTestPaneType, title, id, mgr().hwnd());
    }
    // A new frame in the manager holding one pane, as a subtree to insert.
    DockNodePtr frameWith(QKDockingPane* p) {
        QKDockingPaneFrame* f = QKDockingPaneFrame::createInManager(&mgr());
        f->addPane(p, true);
        return makeTabNode(f);
    }
    // Saves, restores and checks the same tree comes back.
    void expectRoundTrip() {
        const std::string before = dumpDockTree(mgr());
        const Json::Value saved = saveDockingLayout(mgr());
        ASSERT_TRUE(restoreDockingLayout(mgr(), saved));
        PumpFor(1);
        EXPECT_EQ(dumpDockTree(mgr()), before) << saved.toStyledString();
    }
    POINT screenOf(HWND h, POINT client) {
        ClientToScreen(h, &client);
        return client;
    }

    kestrune_ui_test::Recorder* host_ = nullptr;
    QKWorkspace* ws_ = nullptr;
};

TEST_F(Docking, DocksIntoEverySideAndIntoTabs) {
    QKDockingPane* a = pane(u"A", 1006);
    QKDockingPane* b = pane(u"B", 1007);
    QKDockingPane* c = pane(u"C", 1008);
    QKDockingPane* d = pane(u"D", 1009);
    QKDockingPaneFrame* fa = mgr().dockPane(a, nullptr, 0.5f);
    ASSERT_NE(fa, nullptr);
    EXPECT_EQ(dumpDockTree(mgr()), "tabs (0,0)-(600,400): *A\n");
    EXPECT_TRUE(IsWindowVisible(a->hwnd()));
    expectRoundTrip();

    // Left of the whole layout with share 0.3: the inserted part first, ratio 0.3.
    mgr().insertSubtree(frameWith(pane(u"L", 1010)), nullptr, 0, 0.3f);
    EXPECT_EQ(dumpDockTree(mgr()),
              "split h (0,0)-(600,400) ratio 0.30\n"
              "  tabs (0,0)-(179,400): *L\n"
              "  tabs (182,0)-(600,400): *A\n");
    expectRoundTrip();

    // Right of A, then top and bottom of it, then B as a tab beside A.
    QKDockingPaneFrame* fA = static_cast<QKDockingPaneFrame*>(mgr().collectPanes()[1]->frame());
    mgr().insertSubtree(frameWith(c), fA, 2, 0.5f);
    mgr().insertSubtree(frameWith(d), fA, 1, 0.5f);
    fA = static_cast<QKDockingPaneFrame*>(mgr().collectPanes()[2]->frame());
    ASSERT_EQ(fA->panes()[0]->title(), u"A");
    mgr().dockPane(b, fA, 0.5f);
    EXPECT_EQ(dumpDockTree(mgr()),
              "split h (0,0)-(600,400) ratio 0.30\n"
              "  tabs (0,0)-(179,400): *L\n"
              "  split h (182,0)-(600,400) ratio 0.50\n"
              "    split v (182,0)-(390,400) ratio 0.50\n"
              "      tabs (182,0)-(390,199): *D\n"
              "      tabs (182,202)-(390,400): A *B\n"
              "    tabs (393,0)-(600,400): *C\n");
    expectRoundTrip();

    // A pane docked with no target goes below the whole layout.
    mgr().dockPane(pane(u"E", 1011), nullptr, 0.25f);
    EXPECT_EQ(dumpDockTree(mgr()).substr(0, 35), "split v (0,0)-(600,400) ratio 0.75\n");
    expectRoundTrip();
}

// A pane that calls the test whenever its window is sized.
class SizeWatchingPane : public CountingPane {
public:
    static std::function<void()>& onSize() {
        static std::function<void()> f;
        return f;
    }
    LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_SIZE && onSize()) onSize()();
        return CountingPane::windowProc(m, w, l);
    }
};

// A layout pass moves its frames in one batch: when any of them is sized, every node already holds
// its new rectangle (no frame sees a sibling's old place).
TEST_F(Docking, ALayoutPassMovesItsFramesTogether) {
    constexpr int kWatchingType = 9004;
    static const bool registered = [] {
        registerPaneType(kWatchingType, [] { return new SizeWatchingPane; }, true, false);
        return true;
    }();
    (void)registered;
    QKDockingPaneFrame* left = mgr().dockPane(createPaneByType(kWatchingType, u"L", 1031, mgr().hwnd()), nullptr, 0.5f);
    ASSERT_NE(left, nullptr);
    mgr().insertSubtree(frameWith(createPaneByType(kWatchingType, u"R", 1032, mgr().hwnd())), left, 2, 0.5f);
    DockLayoutNode* root = mgr().root();
    ASSERT_NE(root, nullptr);
    ASSERT_FALSE(root->isTabNode);
    std::vector<std::pair<RECT, RECT>> seen;
    SizeWatchingPane::onSize() = [&] { seen.emplace_back(root->first->rect, root->second->rect); };
    MoveWindow(mgr().hwnd(), 0, 0, 900, 400, false);  // both frames grow and the right one moves
    SizeWatchingPane::onSize() = nullptr;
    ASSERT_GE(seen.size(), 2u) << "both panes were sized";
    for (const auto& [first, second] : seen) {
        EXPECT_EQ(first, root->first->rect);
        EXPECT_EQ(second, root->second->rect);
    }
    EXPECT_EQ(root->second->rect.right, 900);
}

TEST_F(Docking, RemovingFramesCollapsesTheTree) {
    mgr().dockPane(pane(u"A", 1006), nullptr, 0.5f);
    mgr().insertSubtree(frameWith(pane(u"B", 1007)), nullptr, 2, 0.5f);
    mgr().insertSubtree(frameWith(pane(u"C", 1008)), nullptr, 3, 0.5f);
    // Closing A (the pane's window dies) empties its frame: the split above moves up whole.
    QKDockingPane* a = mgr().collectPanes()[0];
    ASSERT_EQ(a->title(), u"A");
    HWND frameA = static_cast<QKDockingPaneFrame*>(a->frame())->hwnd();
    DestroyWindow(a->hwnd());
    EXPECT_EQ(dumpDockTree(mgr()),
              "split v (0,0)-(600,400) ratio 0.50\n"
              "  tabs (0,0)-(600,199): *B\n"
              "  tabs (0,202)-(600,400): *C\n");
    EXPECT_TRUE(uit::PumpUntil([&] { return !IsWindow(frameA); }));  // destroyed later, by message
    expectRoundTrip();
    for (QKDockingPane* p : mgr().collectPanes()) DestroyWindow(p->hwnd());
    EXPECT_EQ(mgr().root(), nullptr);
}

TEST_F(Docking, SplitterDragSetsTheRatioWithinItsLimits) {
    mgr().dockPane(pane(u"A", 1006), nullptr, 0.5f);
    mgr().insertSubtree(frameWith(pane(u"B", 1007)), nullptr, 2, 0.5f);
    UpdateWindow(host_->hwnd());
    const RECT bar = mgr().root()->bar;
    EXPECT_EQ(Width(bar), 3);
    const POINT start = screenOf(mgr().hwnd(), POINT{bar.left + 1, 200});
    uit::MouseMove(start);
    uit::MouseDown(1, start);
    ASSERT_TRUE(uit::PumpUntil([&] { return mgr().draggingSplitter(); }));
    uit::MouseMove(screenOf(mgr().hwnd(), POINT{450, 200}));
    PumpFor(5);
    EXPECT_FLOAT_EQ(mgr().root()->ratio, 0.5f);  // the layout waits for the release
    uit::MouseUp(1, screenOf(mgr().hwnd(), POINT{450, 200}));
    ASSERT_TRUE(uit::PumpUntil([&] { return !mgr().draggingSplitter(); }));
    EXPECT_NEAR(mgr().root()->ratio, (450 - 1) / 597.0f, 0.002f);
    expectRoundTrip();

    // Dragged to the far edge it stops at 0.9.
    const RECT bar2 = mgr().root()->bar;
    const POINT s2 = screenOf(mgr().hwnd(), POINT{bar2.left + 1, 100});
    uit::MouseMove(s2);
    uit::MouseDown(1, s2);
    ASSERT_TRUE(uit::PumpUntil([&] { return mgr().draggingSplitter(); }));
    uit::MouseMove(screenOf(mgr().hwnd(), POINT{599, 100}));
    uit::MouseUp(1, screenOf(mgr().hwnd(), POINT{599, 100}));
    ASSERT_TRUE(uit::PumpUntil([&] { return !mgr().draggingSplitter(); }));
    EXPECT_FLOAT_EQ(mgr().root()->ratio, 0.9f);
    expectRoundTrip();

    // A drag that loses the capture (a popup, another window) ends there: the ghost goes, the ratio stays.
    const POINT s3 = screenOf(mgr().hwnd(), POINT{mgr().root()->bar.left + 1, 100});
    uit::MouseMove(s3);
    uit::MouseDown(1, s3);
    ASSERT_TRUE(uit::PumpUntil([&] { return mgr().draggingSplitter(); }));
    uit::MouseMove(screenOf(mgr().hwnd(), POINT{300, 100}));
    PumpFor(5);
    ASSERT_TRUE(IsWindowVisible(mgr().splitterGhost()));
    SetCapture(host_->hwnd());
    EXPECT_FALSE(mgr().draggingSplitter());
    EXPECT_FALSE(IsWindowVisible(mgr().splitterGhost()));
    ReleaseCapture();
    uit::MouseUp(1, screenOf(mgr().hwnd(), POINT{300, 100}));
    PumpFor(5);
    EXPECT_FLOAT_EQ(mgr().root()->ratio, 0.9f);
}

TEST_F(Docking, TabsReorderByDragAndTheFrameMaximizes) {
    QKDockingPaneFrame* f = mgr().dockPane(pane(u"First", 1006), nullptr, 0.5f);
    mgr().dockPane(pane(u"Second", 1007), f, 0.5f);
    mgr().insertSubtree(frameWith(pane(u"Other", 1008)), f, 2, 0.5f);
    UpdateWindow(host_->hwnd());
    ASSERT_EQ(f->activeIndex(), 1);
    const RECT second = f->tabRects()[1];
    const RECT first = f->tabRects()[0];
    ASSERT_FALSE(IsRectEmpty(second));
    // Drag "Second" left past the centre of "First".
    const POINT p0 = screenOf(f->hwnd(), POINT{(second.left + second.right) / 2, 12});
    uit::MouseMove(p0);
    uit::MouseDown(1, p0);
    uit::MouseMove(screenOf(f->hwnd(), POINT{(second.left + second.right) / 2 - 6, 12}));
    uit::MouseMove(screenOf(f->hwnd(), POINT{first.left + 4, 12}));
    uit::MouseUp(1, screenOf(f->hwnd(), POINT{first.left + 4, 12}));
    ASSERT_TRUE(uit::PumpUntil([&] { return f->panes()[0]->title() == u"Second"; }));
    EXPECT_EQ(f->activeIndex(), 0);  // the same pane stays active
    expectRoundTrip();

    // Maximize zooms the frame over the whole area and hides the other; a second press restores.
    f = static_cast<QKDockingPaneFrame*>(mgr().collectPanes()[0]->frame());
    UpdateWindow(host_->hwnd());
    const RECT mx = f->maximizeButton();
    const POINT m = screenOf(f->hwnd(), POINT{(mx.left + mx.right) / 2, (mx.top + mx.bottom) / 2});
    uit::Click(1, m);
    ASSERT_TRUE(uit::PumpUntil([&] { return mgr().zoomedFrame() == f; }));
    RECT wr;
    GetWindowRect(f->hwnd(), &wr);
    EXPECT_EQ(Width(wr), 600);
    QKDockingPane* other = mgr().collectPanes()[2];
    EXPECT_FALSE(IsWindowVisible(other->frame() ? static_cast<QKDockingPaneFrame*>(other->frame())->hwnd() : nullptr));
    EXPECT_EQ(mgr().hitTestSplitter(POINT{mgr().root()->bar.left + 1, 10}), nullptr);
    const POINT m2 = screenOf(f->hwnd(), POINT{(f->maximizeButton().left + f->maximizeButton().right) / 2,
                                               (f->maximizeButton().top + f->maximizeButton().bottom) / 2});
    uit::Click(1, m2);
    ASSERT_TRUE(uit::PumpUntil([&] { return mgr().zoomedFrame() == nullptr; }));
    EXPECT_TRUE(IsWindowVisible(static_cast<QKDockingPaneFrame*>(other->frame())->hwnd()));
    GetWindowRect(f->hwnd(), &wr);
    EXPECT_EQ(Width(wr), 299);
    expectRoundTrip();
}

TEST_F(Docking, CloseButtonClosesTheActivePane) {
    QKDockingPaneFrame* f = mgr().dockPane(pane(u"A", 1006), nullptr, 0.5f);
    mgr().dockPane(pane(u"B", 1007), f, 0.5f);
    UpdateWindow(host_->hwnd());
    const RECT c = f->closeButton();
    // Pressed on close, released elsewhere: nothing.
    uit::MouseDown(1, screenOf(f->hwnd(), POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2}));
    uit::MouseUp(1, screenOf(f->hwnd(), POINT{100, 100}));
    PumpFor(5);
    EXPECT_EQ(f->panes().size(), 2u);
    uit::Click(1, screenOf(f->hwnd(), POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2}));
    ASSERT_TRUE(uit::PumpUntil([&] { return f->panes().size() == 1; }));
    EXPECT_EQ(dumpDockTree(mgr()), "tabs (0,0)-(600,400): *A\n");
    expectRoundTrip();
}

TEST_F(Docking, RestoreRefusesBadObjectsAndDropsBadPanes) {
    mgr().dockPane(pane(u"A", 1006), nullptr, 0.5f);
    const std::string before = dumpDockTree(mgr());
    Json::Value v2;
    v2["version"] = 2;
    v2["main"] = Json::nullValue;
    v2["floats"] = Json::arrayValue;
    EXPECT_FALSE(restoreDockingLayout(mgr(), v2));
    Json::Value v4 = v2;
    v4["version"] = "3";
    EXPECT_FALSE(restoreDockingLayout(mgr(), v4));
    Json::Value noFloats = v2;
    noFloats["version"] = 3;
    noFloats.removeMember("floats");
    EXPECT_FALSE(restoreDockingLayout(mgr(), noFloats));
    EXPECT_EQ(dumpDockTree(mgr()), before);  // nothing destroyed

    Json::Reader reader;
    Json::Value layout;
    ASSERT_TRUE(reader.parse(R"({"version":3,"floats":[],"main":{"kind":"split","dir":"V","ratio":0.95,
        "a":{"kind":"tabs","active":2,"first":7,"panes":[
            {"type":9001,"id":2001,"title":"P1"},{"type":9001,"id":2002,"group":"x","title":"P2"},
            {"type":12345,"id":2003,"title":"gone"},{"type":9001,"id":2004,"group":3,"title":"P4"},
            {"type":9001,"id":0,"title":"zero"},{"type":9001,"id":2001,"title":"dup"},{"type":9002,"id":2005}]},
        "b":{"kind":"split","a":{"kind":"tabs","panes":[{"type":12,"id":2006}]},
             "b":{"kind":"tabs","panes":[{"type":9001,"id":2007,"title":"Q"}]}}}})",
                             layout));
    ASSERT_TRUE(restoreDockingLayout(mgr(), layout));
    // "V" reads as "h", 0.95 as 0.9; the third pane is gone so "active" 2 selects the one after it;
    // the chart (not built) and the restore-excluded pane are dropped and their nodes collapse.
    EXPECT_EQ(dumpDockTree(mgr()),
              "split h (0,0)-(600,400) ratio 0.90\n"
              "  tabs (0,0)-(537,400): P1 P2 *P4\n"
              "  tabs (540,0)-(600,400): *Q\n");
    auto* f = static_cast<QKDockingPaneFrame*>(mgr().collectPanes()[0]->frame());
    EXPECT_EQ(f->firstVisibleTab(), 0);  // an index past the elements gives 0
    EXPECT_EQ(mgr().collectPanes()[2]->linkGroup(), 3);
    EXPECT_EQ(mgr().collectPanes()[1]->linkGroup(), 0);
    EXPECT_FALSE(layoutRestoreInProgress());
    expectRoundTrip();
}

TEST_F(Docking, ScreenshotOfADockedAndTabbedArrangement) {
    QKDockingPaneFrame* f = mgr().dockPane(pane(u"Chart", 1006), nullptr, 0.5f);
    mgr().dockPane(pane(u"Orders", 1007), f, 0.5f);
    mgr().insertSubtree(frameWith(pane(u"Positions", 1008)), f, 2, 0.4f);
    mgr().insertSubtree(frameWith(pane(u"Funds", 1009)), f, 3, 0.35f);
    mgr().setActivePane(mgr().collectPanes()[1]);
    ASSERT_TRUE(uit::PumpUntil([&] { return PaintCount(f->hwnd()) > 0; }));
    UpdateWindow(host_->hwnd());
    PumpFor(5);
    const std::string path = uit::OutputPath("docking_arrangement_actual.png");
    ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{0, 0, 600, 400}));
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    expectMatchesReference(*shot, "docking_arrangement", 40, 600);
    std::filesystem::remove(path);
}

}  // namespace kestrune_docking_test
