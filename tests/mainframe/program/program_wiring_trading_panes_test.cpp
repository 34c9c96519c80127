// The trading panes as the program wires them: their types are registered with real factories.

#include <gtest/gtest.h>

#include "mainframe/main_frame.h"
#include "panes/trading/combinations/comb_manager_pane.h"
#include "panes/trading/deviations/follow_deviation_pane.h"
#include "panes/trading/orders/order_pane.h"
#include "panes/trading/reconcile/reconcile_pane.h"
#include "panes/trading/positions/position_pane.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

// Starts the whole program, then asks the pane type registry about each type by its constant; the
// test itself opens no pane, so it covers registration and not how a pane behaves.
TEST_F(ProgramWiringTest, TheOrderAndPositionPanesAreBuilt) {
  // A failed start ends the test here, since the registry answers below are meant for a wired
  // program.
  ASSERT_TRUE(start());
  ASSERT_NE(CMainFrame::instance(), nullptr);
  // EXPECT lets the later checks run after a failure, so one run reports every type that is not
  // built.
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kOrderPaneType));
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kPositionPaneType));
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kCombManagerPaneType));
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kFollowDeviationPaneType));
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kReconcilePaneType));
}

}  // namespace
}  // namespace program_wiring_test
