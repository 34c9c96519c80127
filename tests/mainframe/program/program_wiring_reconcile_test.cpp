// The reconciliation report as the program wires it: an account's answer with a difference makes the
// main frame open the real report, pointed at that account.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "backend/worker/account_query_records.h"
#include "mainframe/after_login.h"
#include "mainframe/main_frame.h"
#include "panes/trading/reconcile/reconcile_pane.h"
#include "program_fixture.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, ADifferenceAfterTheLoginOpensTheReportAtThatAccount) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  QKStrategyPosReconcileRow row{};
  row.strategyId = 7;
  row.legLots = 2;
  row.difference = 2;
  RowBytes rows{std::vector<unsigned char>(sizeof row)};
  std::memcpy(rows[0].data(), &row, sizeof row);
  promptStrategyPositionReconcile(frame, "RC01", 0, rows);
  auto* report = dynamic_cast<panes::trading::CDockingStrategyPositionReportWnd*>(
      ui::docking::findPaneByType(panes::trading::kReconcilePaneType));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->selectedAccount(), "RC01");
}

}  // namespace
}  // namespace program_wiring_test
