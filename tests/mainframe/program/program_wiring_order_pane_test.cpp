// The order pane as the program wires it: its type is registered with a real factory.

#include <gtest/gtest.h>

#include "mainframe/main_frame.h"
#include "panes/trading/orders/order_pane.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, TheOrderPaneIsBuilt) {
  ASSERT_TRUE(start());
  ASSERT_NE(CMainFrame::instance(), nullptr);
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kOrderPaneType));
}

}  // namespace
}  // namespace program_wiring_test
