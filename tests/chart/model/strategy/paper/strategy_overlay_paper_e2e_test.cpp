// A strategy made from a chart of rb2410 on the real back end with the paper CTP: the back end gives
// it its id, the chart lays out its card, and the trailing stop dragged on the overlay goes to the back
// end, which takes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "chart/model/strategy/strategy_from_chart.h"
#include "chart/model/strategy/strategy_overlay_drag.h"
#include "chart/model/strategy/strategy_overlay_hit.h"
#include "chart/model/zr_contract_statistics.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "gfx_test_support.h"
#include "loopback_proxy.h"
#include "paperctp/paper_process_state.h"
#include "proxy_test_support.h"
#include "shared/records/ctp_account.h"
#include "strategy/strategy_engine.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/transport_factory.h"

namespace {

using namespace std::chrono_literals;
using proxy_test::waitUntil;

TEST(StrategyOverlayPaperEndToEnd, AStrategyMadeFromTheChartTakesItsStopFromTheOverlay) {
  ensureOffscreenGui();  // the card measures its texts
  transport_test::PaperLoopbackBoot paper;
  ASSERT_NO_FATAL_FAILURE(paper.boot());
  proxy_test::QueuePoster ui;
  auto proxy = proxy_test::installLoopbackProxy(29917, 29918);
  ASSERT_TRUE(proxy) << "the loopback clients connected";
  installStrategyEngine();
  const auto pump = [&] {
    for (auto& m : ui.drain())
      if (m.message == kUiNoticeMessageCode) delete static_cast<tillerbay::UiNotice*>(m.lParam);
  };
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
  ASSERT_TRUE(waitUntil([&] {
    pump();
    return proxy->isAccountLoggedIn(kPaperAccountId);
  }, 20s));
  std::vector<std::pair<int32_t, std::string>> shown;
  NoticeServices services;
  services.postToMainWindow = [&](std::unique_ptr<UiNotice>& notice) {
    shown.emplace_back(-1, notice->text);
    return true;
  };
  services.playNotifySound = [&](int32_t alert) { shown.emplace_back(alert, ""); };
  installNoticeServices(services);

  CTPAccount account;
  std::snprintf(account.id, sizeof account.id, "%s", kPaperAccountId);
  account.user_id[0] = '\0';  // as the paper account's worker has it
  tillerbay::ZRContract contract("rb2410", 4);
  std::snprintf(contract.exchange, sizeof contract.exchange, "SHFE");
  std::snprintf(contract.underlying, sizeof contract.underlying, "rb2410");
  contract.minTick = 1;
  contract.multiplier = 10;
  const std::shared_ptr<FutureStrategy> made = chart::model::makeFutureStrategyForContract(&account, &contract, "from the chart", 0);
  ASSERT_TRUE(made);
  ASSERT_GT(made->id, 0) << "the back end took the strategy (command 404): "
                         << (shown.empty() ? std::string() : acpToUtf8(shown.back().second.c_str()));
  EXPECT_EQ(made->legs[0].strategy_id, made->id);
  EXPECT_STREQ(made->legs[0].contract, "rb2410");

  // The chart binds it: the card is laid out in the strategy map's overlay state.
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto listed = std::make_unique<CTPAccount>();
  std::snprintf(listed->id, sizeof listed->id, "%s", kPaperAccountId);
  listed->exchange_type = 4;
  tillerbay::frontendAccountList->push_back(std::move(listed));
  if (!getClientFutureStrategy(made->id)) storeClientStrategy(made->id, made);
  chart::model::ZRContractStatistics model(nullptr);
  model.setShownContract(&contract);
  model.strategyId = made->id;
  model.bindStrategyOverlay(-1);
  ClientStrategyAnnex annex;
  ASSERT_TRUE(clientStrategyAnnex(made->id, &annex));
  EXPECT_GE(annex.overlay.lineCount, 4);
  EXPECT_GT(annex.overlay.cardWidth, 0);

  // The trailing stop dragged 10 ticks away with the left button: the strategy map keeps the edited
  // stop against the back end's pushes until the release sends it (451).
  const FutureStrategy before = *getClientFutureStrategy(made->id);
  ASSERT_EQ(before.status, 1);
  withClientStrategy(made->id, [](FutureStrategy& s, ClientStrategyAnnex& a) {
    a.overlay.hitCode = kOverlayTrailTag;
    chart::model::StrategyOverlayDragStep step;
    step.buttons = 0x1;
    step.pixelDelta = {0, 10};
    step.priceDelta = -10 * std::max(1.0, s.legs[0].mintick);
    chart::engine::ZRXYPlot plot("price", nullptr, nullptr, nullptr, nullptr);
    chart::model::dragStrategyOverlay(s, a, plot, step);
  });
  ASSERT_TRUE(clientStrategyAnnex(made->id, &annex));
  EXPECT_EQ(annex.trailStopEditing, 1);
  EXPECT_TRUE(annex.overlay.dragging);
  ASSERT_TRUE(chart::model::releaseStrategyOverlayById(made->id, &model));
  ASSERT_TRUE(waitUntil([&] {
    pump();
    return !shown.empty();
  }, 10s)) << "the back end's answer was shown";
  // The back end takes it: one success sound and no notice (a refusal undoing the drag is tested
  // against the proxy's own transport).
  std::string said;
  for (const auto& [alert, notice] : shown) said += std::to_string(alert) + ":" + acpToUtf8(notice.c_str()) + " ";
  EXPECT_EQ(shown, (std::vector<std::pair<int32_t, std::string>>{{1, ""}})) << said;
  ASSERT_TRUE(clientStrategyAnnex(made->id, &annex));
  EXPECT_EQ(annex.trailStopEditing, 0);

  model.strategyId = 0;
  installNoticeServices({});
  purgeClientStrategiesOfAccount(kPaperAccountId);
  tillerbay::frontendAccountList.reset();
  backendShutdown();
  TransportFactory::shutdownLoopback();
  proxy_test::uninstallLoopbackProxy();
  proxy.reset();
}

}  // namespace
