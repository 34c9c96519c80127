// The contract chart pane on the paper CTP with the real back end, its bars served by the application
// tests' local HTTPS server: a stamped paper contract downloads in both stages and draws its bars, is
// not downloaded again by the periodic timer, a log-out blanks the chart and keeps its binding, and the
// log-in brings it back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/md_http_client.h"
#include "backend/backend_bootstrap.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "paper_minute_bars.h"
#include "program_fixture.h"
#include "transport/proxy/client_proxy.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, ChartPaneOnThePaperCtpDownloadsItsBarsAndComesBackAfterALogIn) {
  MinuteBarService bars(root_.path() / "https");
  test_http::HttpsTestServer& server = bars.server;
  ASSERT_TRUE(start());
  setWebServiceHosts({"https://api.invalid", "", server.base()});
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(chart, nullptr);
  const std::unique_ptr<tillerbay::ZRContract> paperRb = paperFuture("rb2410");
  ASSERT_NE(paperRb, nullptr);
  tillerbay::ZRContract& rb = *paperRb;
  chart->setContract(&rb, 0, -1);
  ASSERT_NE(chart->contract(), nullptr);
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

}  // namespace
}  // namespace program_wiring_test
