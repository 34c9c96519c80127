// The option overview pane as the program wires it: pane type 21 is built, floatable, brought back by
// layouts, its factory makes the overview pane, and the menu's "波动率分析" opens one without a product.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mainframe/main_frame.h"
#include "options/overview/overview_pane.h"
#include "ui/docking/pane_refs.h"
#include "platform/ui/testing.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;

TEST_F(ProgramWiringTest, TheOptionOverviewPaneTypeIsBuilt) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(ui::docking::paneTypeBuilt(CDockingOptionUnderlyingOverviewWnd::kPaneType));
  const auto& entry = ui::docking::PaneTypeRegistry().at(CDockingOptionUnderlyingOverviewWnd::kPaneType);
  EXPECT_TRUE(entry.dockable);
  EXPECT_FALSE(entry.restoreExcluded);
  std::unique_ptr<ui::docking::QKDockingPane> pane(entry.factory());
  ASSERT_NE(dynamic_cast<CDockingOptionUnderlyingOverviewWnd*>(pane.get()), nullptr);

  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  frame->executeCommand(10888);
  CDockingOptionUnderlyingOverviewWnd* opened = nullptr;
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        std::vector<ui::docking::CDockingWndZRBase*> panes;
        ui::docking::collectAllPanes(panes);
        for (auto* p : panes)
          if (auto* o = dynamic_cast<CDockingOptionUnderlyingOverviewWnd*>(p)) opened = o;
        return opened != nullptr;
      },
      10000));
  EXPECT_EQ(opened->title(), "波动率分析");
  EXPECT_EQ(opened->subViews().size(), 4u);
  EXPECT_EQ(opened->data().chain(), nullptr);
}

}  // namespace
}  // namespace program_wiring_test
