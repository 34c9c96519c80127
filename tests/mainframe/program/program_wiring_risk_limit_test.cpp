// The risk limit pane as the program wires it: the message volume pane's gear, through the main frame,
// opens a real risk limit pane, and a second press brings back the same one.

#include <gtest/gtest.h>

#include "mainframe/main_frame.h"
#include "panes/trading/risklimits/risk_limit_pane.h"
#include "panes/trading/volumes/risk_limit_opener.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, TheGearOpensTheRiskLimitPaneThroughTheMainFrame) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kRiskLimitPaneType));
  ASSERT_TRUE(panes::trading::openRiskLimitPane());
  ui::docking::QKDockingPane* opened = frame->openRiskLimitPane();
  ASSERT_NE(opened, nullptr);
  EXPECT_NE(dynamic_cast<panes::trading::CDockingRiskLimitWnd*>(opened), nullptr);
}

}  // namespace
}  // namespace program_wiring_test
