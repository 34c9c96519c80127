// The option overview pane as the program wires it: pane type 21 is built, floatable, brought back by
// layouts, and its factory makes the overview pane.

#include <gtest/gtest.h>

#include <memory>

#include "options/overview/overview_pane.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, TheOptionOverviewPaneTypeIsBuilt) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(ui::docking::paneTypeBuilt(CDockingOptionUnderlyingOverviewWnd::kPaneType));
  const auto& entry = ui::docking::PaneTypeRegistry().at(CDockingOptionUnderlyingOverviewWnd::kPaneType);
  EXPECT_TRUE(entry.dockable);
  EXPECT_FALSE(entry.restoreExcluded);
  std::unique_ptr<ui::docking::QKDockingPane> pane(entry.factory());
  ASSERT_NE(dynamic_cast<CDockingOptionUnderlyingOverviewWnd*>(pane.get()), nullptr);
}

}  // namespace
}  // namespace program_wiring_test
