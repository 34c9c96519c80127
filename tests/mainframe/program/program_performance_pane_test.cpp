// The performance test pane in the workstation as the program wires it, on the paper CTP: every paint
// draws the back end's engine diagnostics of that paint, and the batch-rendering statistics it reports
// are those of the charts the compositor drew.

#include <gtest/gtest.h>

#include <string>

#include "mainframe/main_frame.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/diag/performance_pane.h"
#include "platform/ui/paint.h"
#include "platform/ui/testing.h"
#include "program_fixture.h"
#include "ui/docking/batch_render_stats.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;
using panes::diag::CDockingPerformanceTestWnd;

CDockingPerformanceTestWnd* openPerformancePane() {
  return dynamic_cast<CDockingPerformanceTestWnd*>(
      openOrActivatePane(panes::diag::kPerformancePaneType, u"性能测试", platform::ui::RECT{120, 120, 900, 600}));
}

TEST_F(ProgramWiringTest, ThePerformancePaneDrawsTheEngineDiagnosticsItsPaintAskedFor) {
  ASSERT_TRUE(start());
  CDockingPerformanceTestWnd* p = openPerformancePane();
  ASSERT_NE(p, nullptr);
  platform::ui::InvalidateRect(p->hwnd(), nullptr, false);
  platform::ui::UpdateWindow(p->hwnd());
  // No message is pumped between the paint and the look: the lines came with the paint itself.
  const std::vector<std::string> lines = p->diagnostics();
  ASSERT_FALSE(lines.empty()) << "the paper account's engine answers command 900";
  for (const std::string& line : lines) EXPECT_FALSE(line.empty());
}

TEST_F(ProgramWiringTest, TheBatchStatisticsCountTheFramesTheChartsComposed) {
  ASSERT_TRUE(start());
  ui::docking::batchRenderStats() = ui::docking::BatchRenderStats{};
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(chart, nullptr);
  platform::ui::InvalidateRect(chart->hwnd(), nullptr, false);
  ASSERT_TRUE(uit::PumpUntil([&] { return chart->composedFrames() > 0; }, 30000));
  const ui::docking::BatchRenderStats& stats = ui::docking::batchRenderStats();
  EXPECT_GT(stats.sampledFrames, 0u);
  EXPECT_GT(stats.lastPrimitives, 0u);
  EXPECT_GT(stats.lastDrawCalls, 0u);
  EXPECT_GT(stats.peakFrameMs, 0.0);
  // The pane's button reports them.
  CDockingPerformanceTestWnd* p = openPerformancePane();
  ASSERT_NE(p, nullptr);
  platform::ui::UpdateWindow(p->hwnd());
  const std::string notice = ui::docking::batchRenderStatsNotice();
  EXPECT_EQ(notice.find("\xB2\xC9\xD1\xF9\xD6\xA1" "0"), std::string::npos) << "sampled frames are not 0: " << notice;
}

}  // namespace
}  // namespace program_wiring_test
