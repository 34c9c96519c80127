// The contract chart pane on the paper CTP with the real back end, its bars served by the application
// tests' local HTTPS server: a stamped paper contract downloads in both stages (as its traces tell) and
// draws its bars, asks its account's order counters, is not downloaded again by the periodic timer, a
// log-out blanks the chart and keeps its binding, and the log-in brings it back; the replayed ticks
// move the chart's last bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/md_http_client.h"
#include "backend/backend_bootstrap.h"
#include "backend/worker/worker_command_counts.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "gfx_test_support.h"
#include "mainframe/pane_openers.h"
#include "minute_bar_frame.h"
#include "panes/chart/chart_message_volumes.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/gfx/image.h"
#include "platform/os/debug_output.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "program_fixture.h"
#include "platform/ui/styles.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/docking_pane.h"

namespace program_wiring_test {
namespace {

// The bar service of the application tests' local HTTPS server, serving 120 one-minute bars.
class ChartPaperRun {
 public:
  explicit ChartPaperRun(const fs::path& root) : server_((root / "https").string()), host_(server_.base()) {
    server_.route("/api/v1/kline", [](const test_http::Request&) {
      return test_http::Reply::text(200, minuteBarFrame(120), "application/octet-stream");
    });
    setHttpCaFile(server_.caFile());
  }
  ~ChartPaperRun() { setHttpCaFile({}); }
  ChartPaperRun(const ChartPaperRun&) = delete;
  ChartPaperRun& operator=(const ChartPaperRun&) = delete;

  test_http::HttpsTestServer& server() { return server_; }
  // A chart pane bound to rb2410 stamped with the paper account (its id and its user).
  panes::chart::CDockingContractChartWnd* openChart() {
    setWebServiceHosts({"https://api.invalid", "", server_.base()});
    auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
        openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
    const CTPAccount* paper = tillerbay::findAccountById(kPaperAccountId);
    if (chart == nullptr || paper == nullptr) return nullptr;
    tillerbay::ZRContract rb("rb2410", tillerbay::kContractFuture);
    std::strcpy(rb.accountId, kPaperAccountId);
    std::snprintf(rb.userId, sizeof rb.userId, "%s", paper->user_id);
    rb.exchange_type = 4;
    chart->setContract(&rb, 0, -1);
    return chart->contract() != nullptr ? chart : nullptr;
  }
  // Until the chart draws its 120 downloaded bars.
  static bool drawsDownloadedBars(panes::chart::CDockingContractChartWnd* chart) {
    return platform::ui::testing::PumpUntil(
        [&] {
          const auto* bars = chart->chartModel()->baseSeries.get();
          return !chart->chartModel()->isDownloading && chart->chartView()->plot != nullptr && bars != nullptr &&
                 bars->count() >= 120;
        },
        60000);
  }

 private:
  test_http::HttpsTestServer server_;
  TestDataHost host_;  // the program's configured data host while the server stands
};

TEST_F(ProgramWiringTest, ChartPaneOnThePaperCtpDownloadsItsBarsAndComesBackAfterALogIn) {
  fs::create_directories(root_.path() / "https");
  ChartPaperRun run(root_.path());
  test_http::HttpsTestServer& server = run.server();
  ASSERT_TRUE(start());
  platform::os::DebugCapture traces;
  const uint64_t commissionAsks = commissionRefreshRequests();
  panes::chart::CDockingContractChartWnd* chart = run.openChart();
  ASSERT_NE(chart, nullptr);
  // Both stages asked the service: the chart's own period first, then the kind's three periods.
  ASSERT_TRUE(platform::ui::testing::PumpUntil(
      [&] { return server.requests().size() >= 4 && !chart->chartModel()->isDownloading; }, 60000))
      << server.requests().size() << " requests, downloading " << chart->chartModel()->isDownloading;
  ASSERT_TRUE(platform::ui::testing::PumpUntil(
      [&] {
        const auto* bars = chart->chartModel()->baseSeries.get();
        return chart->chartView()->plot != nullptr && bars != nullptr && bars->count() >= 120;
      },
      30000))
      << (chart->chartModel()->baseSeries ? chart->chartModel()->baseSeries->count() : -1) << " bars, plot "
      << (chart->chartView()->plot != nullptr);
  EXPECT_EQ(chart->chartModel()->baseSeries->timeAt(0), 1717722000);
  for (const char* line : {"[图表下载] 进入 contract=rb2410 type=2 isMultiLeg=0",
                           "[图表下载] 阶段1(周期 6)完成", "[图表下载] 全部完成 contract=rb2410"})
    EXPECT_TRUE(traces.contains(utf8ToAcp(line))) << line;
  ASSERT_NE(chart->messageVolumes, nullptr);
  EXPECT_EQ(chart->messageVolumes->accountId(), kPaperAccountId) << "the counters asked are the paper account's";
  EXPECT_EQ(chart->messageVolumes->queries(), 1u) << "902 once for the one binding";
  // The binding's commission rates asked of the back end (340), once.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return commissionRefreshRequests() > commissionAsks; }, 30000));
  EXPECT_EQ(commissionRefreshRequests(), commissionAsks + 1) << "340 once for the one binding";
  // The chart as drawn (the pointer far away, the clock still, the other panes' floating windows hidden).
  platform::ui::SetCursorPos(3000, 3000);
  chart::engine::setChartClock([] { return int64_t{1717729218}; });  // 2024-06-07 10:00:18 China time
  struct StillClock {
    ~StillClock() { chart::engine::setChartClock(nullptr); }
  } stillClock;
  const platform::ui::HWND chartRoot = platform::ui::GetAncestor(chart->hwnd(), platform::ui::GA_ROOT);
  std::vector<platform::ui::HWND> hidden;
  for (ui::docking::QKDockingPane* pane : ui::docking::livePanes()) {
    const platform::ui::HWND root = platform::ui::GetAncestor(pane->hwnd(), platform::ui::GA_ROOT);
    if (root != chartRoot && platform::ui::IsWindowVisible(root)) {
      platform::ui::ShowWindow(root, platform::ui::SW_HIDE);
      hidden.push_back(root);
    }
  }
  const uint64_t frames = chart->composedFrames();
  chart->markAllLayersDirty();
  platform::ui::InvalidateRect(chart->hwnd(), nullptr, false);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return chart->composedFrames() > frames; }, 30000));
  platform::ui::UpdateWindow(chart->hwnd());
  platform::ui::RECT shown{}, dock{};
  platform::ui::GetWindowRect(chart->hwnd(), &shown);
  platform::ui::GetWindowRect(platform::ui::GetParent(chart->hwnd()), &dock);
  shown.right = std::min(shown.right, dock.right);
  shown.bottom = std::min(shown.bottom, dock.bottom);
  const std::string shotPath = platform::ui::testing::OutputPath("chart_paper_rb2410.png");
  ASSERT_TRUE(platform::ui::SaveDesktopPng(shotPath.c_str(), shown));
  const auto shot = platform::gfx::Image::loadPng(shotPath);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "chart_paper_rb2410", 40, 1500);
  std::filesystem::remove(shotPath);
  for (const platform::ui::HWND root : hidden) platform::ui::ShowWindow(root, platform::ui::SW_SHOW);
  // The periodic re-download leaves a paper contract alone.
  const std::size_t asked = server.requests().size();
  platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_TIMER, panes::chart::kChartRedownloadTimer, 0);
  EXPECT_FALSE(chart->chartModel()->isDownloading);
  EXPECT_EQ(server.requests().size(), asked);
  const Json::Value binding = chart->ui::docking::CDockingWndZRBase::readStateSection("binding");
  EXPECT_EQ(binding["contract"]["contract"].asString(), "rb2410");

  // The log-out blanks the chart and keeps its binding; the log-in brings the chart back.
  clientProxy()->StopAccount(kPaperAccountId, 4);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return chart->contract() == nullptr; }, 30000));
  EXPECT_EQ(chart->ui::docking::CDockingWndZRBase::readStateSection("binding").toStyledString(), binding.toStyledString());
  ASSERT_TRUE(platform::ui::testing::PumpUntil([] { return getAccountRunState(kPaperAccountId) != 2; }, 30000));
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(platform::ui::testing::PumpUntil(
      [&] { return clientProxy()->StartAccount(kPaperAccountId, &text, &code); }, 30000)) << text;
  ASSERT_TRUE(platform::ui::testing::PumpUntil([] { return getAccountRunState(kPaperAccountId) == 2; }, 60000));
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return chart->contract() != nullptr; }, 30000))
      << "logged in " << clientProxy()->isAccountLoggedIn(kPaperAccountId) << ", remembered "
      << chart->rememberedBinding().toStyledString();
  EXPECT_STREQ(chart->contract()->contract, "rb2410");
  EXPECT_STREQ(chart->contract()->accountId, kPaperAccountId);
  EXPECT_TRUE(chart->rememberedBinding().empty());
}

TEST_F(ProgramWiringTest, ChartPaneOnThePaperCtpFollowsTheReplayedTicks) {
  // The replay paced at ten times its speed: its five minutes of rb2410 still run when the chart comes.
  root_.write("conf/backend.json",
              R"({"node_id": "wiring-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/ticks_20240610.csv", "speed_x100": 1000, "reset_on_login": true, "initial_balance": 1000000}})");
  fs::create_directories(root_.path() / "https");
  ChartPaperRun run(root_.path());
  ASSERT_TRUE(start());
  panes::chart::CDockingContractChartWnd* chart = run.openChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(ChartPaperRun::drawsDownloadedBars(chart));
  const auto* bars = chart->chartModel()->baseSeries.get();
  const int32_t count = bars->count();
  const double close = bars->valueAt(count - 1);
  // Ticks of the replay day after the served bars: the last bar moves (a new one, or a new close).
  ASSERT_TRUE(platform::ui::testing::PumpUntil(
      [&] {
        const auto* now = chart->chartModel()->baseSeries.get();
        return now != nullptr && (now->count() > count || now->valueAt(now->count() - 1) != close);
      },
      60000))
      << "bars " << chart->chartModel()->baseSeries->count();
  const auto* now = chart->chartModel()->baseSeries.get();
  EXPECT_GT(now->timeAt(now->count() - 1), 1717722000 + 60 * 119) << "the last bar is the replay day's";
}

}  // namespace
}  // namespace program_wiring_test
