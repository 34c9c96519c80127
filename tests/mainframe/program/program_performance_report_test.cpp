// The account performance report in the workstation as the program wires it, on the paper CTP: the
// pane type is there, and opened with the paper account logged in it reports that account, asks the
// back end for this month's closed strategies (415) and takes its answer: none on a fresh account, so
// the chart area says so.

#include <gtest/gtest.h>

#include <string>

#include "panes/settings/reports/performance_report_pane.h"
#include "mainframe/pane_openers.h"
#include "platform/ui/paint.h"
#include "program_fixture.h"
#include "shared/records/ctp_account.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

using panes::settings::CDockingCTPAccountPerformanceReportWnd;
namespace uit = platform::ui::testing;

TEST_F(ProgramWiringTest, ThePerformanceReportAsksForTheLoggedInAccountsClosedStrategies) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(ui::docking::paneTypeBuilt(panes::settings::kPerformanceReportPaneType));
  auto* p = dynamic_cast<CDockingCTPAccountPerformanceReportWnd*>(createPaneInCurrentWorkspace(
      panes::settings::kPerformanceReportPaneType, u"账户绩效", platform::ui::RECT{100, 100, 1000, 460}));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->reportAccount(), nullptr);
  EXPECT_EQ(std::string(p->reportAccount()->id), kPaperAccountId);
  ASSERT_TRUE(uit::PumpUntil([&] { return p->listsTaken() == 1; }, 60000));
  EXPECT_TRUE(p->strategies().empty());
  EXPECT_EQ(p->rangeChoice(), 0);
  platform::ui::InvalidateRect(p->hwnd(), nullptr, false);
  platform::ui::UpdateWindow(p->hwnd());
  EXPECT_EQ(p->painted().centreText, "所选区间没有策略记录");
}

}  // namespace
}  // namespace program_wiring_test
