// The account balance pane as the program wires it: the main frame's "实时资金" command finds its type
// built.

#include <gtest/gtest.h>

#include "panes/trading/balance/balance_pane.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, TheAccountBalancePaneIsBuilt) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kBalancePaneType));
}

}  // namespace
}  // namespace program_wiring_test
