// The balance panes as the program wires them: the main frame's "实时资金" and "多账户资金" commands find
// their types built.

#include <gtest/gtest.h>

#include "panes/trading/balance/balance_pane.h"
#include "panes/trading/multibalance/multi_balance_pane.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, TheAccountBalancePaneIsBuilt) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kBalancePaneType));
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kMultiAccountBalancePaneType));
}

}  // namespace
}  // namespace program_wiring_test
