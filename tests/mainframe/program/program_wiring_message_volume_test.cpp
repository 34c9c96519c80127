// The message volume pane as the program wires it: its type is registered and its gear reaches the
// main frame's opening of the order risk-control pane.

#include <gtest/gtest.h>

#include "mainframe/main_frame.h"
#include "panes/trading/volumes/message_volume_pane.h"
#include "panes/trading/volumes/risk_limit_opener.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, TheMessageVolumePaneIsBuiltAndItsGearReachesTheMainFrame) {
  ASSERT_TRUE(start());
  ASSERT_NE(CMainFrame::instance(), nullptr);
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kMessageVolumePaneType));
  EXPECT_TRUE(panes::trading::openRiskLimitPane()) << "the wiring installed the main frame's opener";
}

}  // namespace
}  // namespace program_wiring_test
