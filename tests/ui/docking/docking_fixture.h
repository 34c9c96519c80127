/*
 * Supplies the common ground for the docking tests, from pane types up to a ready workspace.
 * DockingTest registers the pane types before a test runs, because pane() creates panes through
 * that registry. WorkspaceTest adds a host window and a workspace, but only when a derived fixture
 * calls setUpWorkspace with its own key and control id. Tests then dock or float panes through
 * mgr() and compare the text from dumpDockTree, which expectRoundTrip also uses to check saving
 * and restoring.
 */
#pragma once
// Offscreen window tests of the docking framework: the UI fixture with a host window, and a small
// test pane that counts what the framework calls on it.

#include "ui_fixture.h"

#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"

#include "ui/docking/docking_layout_json.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"

namespace kestrune_docking_test {

using namespace platform::ui;
using namespace ui::docking;
using kestrune_ui_test::UiTest;
namespace uit = platform::ui::testing;
using platform::ui::testing::PumpFor;

// The hooks only count, apart from the theme change, which is also passed on to the base class.
class CountingPane : public QKDockingPane {
public:
    int created = 0, firstAttach = 0, frameChanged = 0, themeChanged = 0;
    void onPaneCreated() override { ++created; }
    void onFirstAttach() override { ++firstAttach; }
    void onFrameChanged() override { ++frameChanged; }
    void onThemeChanged(WPARAM w, LPARAM l) override {
        ++themeChanged;
        QKDockingPane::onThemeChanged(w, l);
    }
};

// Test pane types, registered once.
constexpr int kTestPaneType = 9001;
// The layout JSON in docking_manager_test.cpp spells out 9001 and 9002, so a change here must be
// made there too.
constexpr int kTestExcludedType = 9002;
constexpr int kTestUndockableType = 9003;

// The static local runs the registration once per process, however many tests call this. As the
// function is inline, all test files share that one static. The third argument says whether a pane
// may be docked, and the fourth keeps its type out of a restored layout.
inline void registerTestPaneTypes() {
    static bool once = [] {
        registerPaneType(kTestPaneType, [] { return new CountingPane; }, true, false);
        registerPaneType(kTestExcludedType, [] { return new CountingPane; }, true, true);
        registerPaneType(kTestUndockableType, [] { return new CountingPane; }, false, false);
        registerProgramPaneTypes();
        return true;
    }();
    (void)once;
}

class DockingTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        registerTestPaneTypes();
    }
};

// A visible workspace whose manager fills a 600 × 400 host at the screen's origin.
class WorkspaceTest : public DockingTest {
protected:
    void setUpWorkspace(const char* key, int controlId) {
        host_ = &top(RECT{0, 0, 600, 400});
        ws_ = QKWorkspaceList::instance().createWorkspace(key, u"Test", host_->hwnd(), controlId);
        ASSERT_NE(ws_, nullptr);
        // This fixed size is what the rectangles in the expected dumps are worked out from.
        MoveWindow(ws_->manager.hwnd(), 0, 0, 600, 400, false);
        ws_->setVisible(true);
    }
    // The workspace lives inside the host window, so it is removed before the base class cleans
    // up.
    void TearDown() override {
        QKWorkspaceList::instance().removeWorkspace(ws_);
        DockingTest::TearDown();
    }
    QKDockingManager& mgr() { return ws_->manager; }
    QKDockingPane* pane(const char16_t* title, int id, int type = kTestPaneType) {
        // The new pane is not part of the layout until a test docks it or adds it to a frame.
        return createPaneByType(type, title, id, mgr().hwnd());
    }
    // A pane without a frame gives null here.
    static QKDockingPaneFrame* frameOf(QKDockingPane* p) { return static_cast<QKDockingPaneFrame*>(p->frame()); }
    QKDockingMiniFrame* floatPane(QKDockingPane* p, RECT r, bool show) { return asMiniFrame(mgr().floatPane(p, r, show)); }
    static POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    static POINT screenCentre(HWND h, const RECT& r) {
        POINT p = centre(r);
        ClientToScreen(h, &p);
        return p;
    }
    // Saves the layout, restores it and expects the same dump.
    void expectRoundTrip() {
        const std::string before = dumpDockTree(mgr());
        const Json::Value saved = saveDockingLayout(mgr());
        // Text is compared and not pointers, so the restored layout may consist of new objects.
        ASSERT_TRUE(restoreDockingLayout(mgr(), saved));
        PumpFor(1);
        EXPECT_EQ(dumpDockTree(mgr()), before) << saved.toStyledString();
    }

    kestrune_ui_test::Recorder* host_ = nullptr;
    QKWorkspace* ws_ = nullptr;
};

}  // namespace kestrune_docking_test
