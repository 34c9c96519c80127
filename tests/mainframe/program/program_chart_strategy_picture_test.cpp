// A strategy made from the chart pane on the paper CTP and filled there, drawn through the pane: the
// program as wired, its bars served by the application tests' local HTTPS server; a resting buy at the
// ask trades at once, the back end's position reaches the card, the trade query (416) is answered
// with the fill, and the card's texts stand on its background as the kept picture shows. (The back
// end's trade records carry no time yet, so the fill has no bar to be marked at.)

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
#include "backend/backend_bootstrap.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/strategy_trigger_line.h"
#include "gfx_test_support.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/chart_strategy_access.h"
#include "panes/chart/chart_trading.h"
#include "panes/chart/contract_chart_pane.h"
#include "paper_chart_support.h"
#include "paperctp/paper_process_state.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "program_fixture.h"
#include "ui/docking/pane_refs.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/strategy_overlay_state.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;
using panes::chart::CDockingContractChartWnd;

TEST_F(ProgramWiringTest, AStrategyFilledOnThePaperCtpShowsItsPositionOnTheChartsCard) {
  // Around the replay's last ask (3474), so that the fill's price lies on the plot.
  PaperBarServer barServer(root_.path() / "https", 3470.0f);
  FixedChartClock clock;
  ASSERT_TRUE(start());
  barServer.useForMarketData();
  auto* chart = dynamic_cast<CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(chart, nullptr);
  const std::unique_ptr<tillerbay::ZRContract> rb = stampedPaperRb2410();
  ASSERT_NE(rb, nullptr);
  chart->setContract(rb.get(), 0, -1);
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        const auto* bars = chart->chartModel()->baseSeries.get();
        return !chart->chartModel()->isDownloading && chart->chartView()->plot != nullptr && bars != nullptr &&
               bars->count() >= 120;
      },
      60000));

  ASSERT_TRUE(panes::chart::createStrategyFromChart(*chart));
  const int64_t id = chart->chartModel()->strategyId;
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(id);
  ASSERT_NE(strategy, nullptr);
  CThostFtdcDepthMarketDataField tick{};
  ASSERT_TRUE(paperCTP::findLastTick("rb2410", tick)) << "the replay has played rb2410";
  StrategyTriggerLine line;
  std::memcpy(line.user_id, strategy->user_id, sizeof line.user_id);
  std::memcpy(line.account_id, strategy->account_id, sizeof line.account_id);
  line.strategy_id = id;
  std::strcpy(line.contract, "rb2410");
  line.horizon_type = 1;
  line.status = kTriggerStatusActive;
  line.y1 = line.y2 = tick.AskPrice1;
  line.trigged_action = kTriggerActionRestBuy;
  line.trigged_position = 1;
  const auto added = clientProxy()->sendTriggerLineAdd(chart->contract(), strategy.get(), &line);
  ASSERT_EQ(added.code, 0) << added.message;
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
        return s && s->accumulate_quantity == 1;
      },
      30000))
      << "the buy at the ask traded at the paper exchange and the back end holds one lot";

  // The paint asks for the strategy's trades once; the answer is stored for the next paints.
  std::vector<chart::model::ContractStrategyTrade> trades;
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        platform::ui::InvalidateRect(chart->hwnd(), nullptr, false);
        return chart->chartModel()->strategyTradesFor(id, trades) && !trades.empty();
      },
      30000));
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].trade_price, tick.AskPrice1);
  EXPECT_EQ(trades[0].trade_volume, 1);

  // The card's label clicks cycle the overlay to its full mode: card, position labels and markers.
  const auto drawFlags = [&] {
    int32_t flags = -1;
    panes::chart::applyStrategyOverlayPress(id, [&flags](FutureStrategy&, ClientStrategyAnnex& a) { flags = a.overlay.drawFlags; });
    return flags;
  };
  for (int click = 0; click < 3 && drawFlags() != 7; ++click) {
    ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(
        id, [](FutureStrategy&, ClientStrategyAnnex& annex) { annex.overlay.hitCode = kOverlayCard; }));
    chart->pointer.pressed = true;
    panes::chart::pressStrategyOverlay(*chart, platform::gfx::PointF{100, 100});
    platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_LBUTTONUP, 0, platform::ui::MAKELPARAM(100, 100));
  }
  ASSERT_EQ(drawFlags(), 7);

  ChartPicture picture;
  ASSERT_NO_FATAL_FAILURE(expectChartPicture(*chart, mainWindow(), "chart_filled_strategy", &picture));
  // The card's texts stand on its background (white text inside the frame).
  platform::gfx::RectF card{};
  ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(id, [&card](FutureStrategy&, ClientStrategyAnnex& annex) {
    const StrategyOverlayState& o = annex.overlay;
    card = {o.cardX, o.cardY, o.cardX + static_cast<float>(o.cardWidth), o.cardY + static_cast<float>(o.cardHeight)};
  }));
  int white = 0;
  for (int y = static_cast<int>(card.top) + 3; y < static_cast<int>(card.bottom) - 3; ++y)
    for (int x = static_cast<int>(card.left) + 3; x < static_cast<int>(card.right) - 3; ++x) {
      const uint32_t p = picture.image.pixel(x + picture.originX, y + picture.originY);
      white += (p & 0xF0F0F0) == 0xF0F0F0 ? 1 : 0;
    }
  EXPECT_GT(white, 100) << "the card's texts are drawn over its background";
}

}  // namespace
}  // namespace program_wiring_test
