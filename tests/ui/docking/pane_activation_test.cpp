// Bringing a pane forward (another frame's zoom dropped, its tab selected) and the simple caption of
// its floating frame.

#include "docking_fixture.h"
#include "pane_base_fixture.h"

namespace {

using namespace kestrune_docking_test;

class PaneActivation : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        registerBasePaneType();
        setUpWorkspace("activation", 4101);
    }
    TestPane* basePane(const char16_t* title, int id) {
        return static_cast<TestPane*>(pane(title, id, kBasePaneType));
    }
};

TEST_F(PaneActivation, DropsAnotherZoomAndSelectsTheTab) {
    TestPane* a = basePane(u"A", 1006);
    QKDockingPaneFrame* f = mgr().dockPane(a, nullptr, 0.5f);
    mgr().dockPane(basePane(u"B", 1007), f, 0.5f);
    QKDockingPaneFrame* other = mgr().dockPane(basePane(u"C", 1008), nullptr, 0.5f);
    ASSERT_NE(other, f);
    ASSERT_EQ(f->activeIndex(), 1);
    mgr().setZoomedFrame(other);
    a->activatePane();
    EXPECT_EQ(mgr().zoomedFrame(), nullptr);
    EXPECT_EQ(f->activeIndex(), 0);
    // Its own frame's zoom stays.
    mgr().setZoomedFrame(f);
    a->activatePane();
    EXPECT_EQ(mgr().zoomedFrame(), f);
}

TEST_F(PaneActivation, FloatCaptionModeTakesTheSimpleCaption) {
    TestPane* a = basePane(u"A", 1006);
    mgr().dockPane(a, nullptr, 0.5f);
    a->setFloatCaptionMode(false);  // docked: nothing to change
    QKDockingMiniFrame* mini = floatPane(a, RECT{100, 100, 400, 300}, true);
    ASSERT_NE(mini, nullptr);
    EXPECT_FALSE(mini->simpleCaption);
    a->setFloatCaptionMode(false);
    EXPECT_TRUE(mini->simpleCaption);
    EXPECT_FALSE(mini->helpInSimpleCaption);
    a->setFloatCaptionMode(true);
    EXPECT_TRUE(mini->helpInSimpleCaption);
    a->activatePane();  // a floating pane comes forward without harm
    EXPECT_TRUE(IsWindowVisible(mini->hwnd()));
}

}  // namespace
