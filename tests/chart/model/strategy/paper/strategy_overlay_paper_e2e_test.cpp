// A strategy made from a chart of rb2410 on the real back end with the paper CTP: the back end gives
// it its id, the chart lays out its card, and the trailing stop dragged on the overlay goes to the back
// end, which takes it; once another client has changed the strategy, the back end refuses the next
// dragged stop and the chart goes back to the stop it had.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/command_result_notice.h"
#include "backend/worker/ctp_account_worker.h"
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
#include "support/on_worker_thread.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/transport_factory.h"

namespace {

using namespace std::chrono_literals;
using proxy_test::waitUntil;

std::vector<std::string>& stalePopups() {
  static std::vector<std::string> shown;
  return shown;
}

// The trailing stop dragged `ticks` ticks down with the left button, as the chart's drag hands it over.
void dragTrailStop(int64_t strategyId, int ticks) {
  withClientStrategy(strategyId, [ticks](FutureStrategy& s, ClientStrategyAnnex& a) {
    a.overlay.hitCode = kOverlayTrailTag;
    chart::model::StrategyOverlayDragStep step;
    step.buttons = 0x1;
    step.pixelDelta = {0, static_cast<float>(ticks)};
    step.priceDelta = -ticks * std::max(1.0, s.legs[0].mintick);
    chart::engine::ZRXYPlot plot("price", nullptr, nullptr, nullptr, nullptr);
    chart::model::dragStrategyOverlay(s, a, plot, step);
  });
}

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
  dragTrailStop(made->id, 10);
  ASSERT_TRUE(clientStrategyAnnex(made->id, &annex));
  EXPECT_EQ(annex.trailStopEditing, 1);
  EXPECT_TRUE(annex.overlay.dragging);
  ASSERT_TRUE(chart::model::releaseStrategyOverlayById(made->id, &model));
  ASSERT_TRUE(waitUntil([&] {
    pump();
    return !shown.empty();
  }, 10s)) << "the back end's answer was shown";
  // The back end takes it: one success sound and no notice.
  const auto said = [&] {
    std::string out;
    for (const auto& [alert, notice] : shown) out += std::to_string(alert) + ":" + acpToUtf8(notice.c_str()) + " ";
    return out;
  };
  EXPECT_EQ(shown, (std::vector<std::pair<int32_t, std::string>>{{1, ""}})) << said();
  ASSERT_TRUE(clientStrategyAnnex(made->id, &annex));
  EXPECT_EQ(annex.trailStopEditing, 0);

  // Another client changes the strategy: the back end's copy moves to a revision this chart has not
  // seen (the pushes carry no revision). The next dragged stop is refused by the back end as stale:
  // the stale-data popup, the failure sound and its notice, and the chart's stop goes back to where
  // the drag started while the back end keeps its own.
  CTPAccountWorker* worker = transport_test::runningPaperWorker();
  ASSERT_NE(worker, nullptr);
  const auto backEndStop = [&] {
    return onWorkerThread(*worker, [&] {
      const FutureStrategy* s = worker->strategyPool().find(made->id);
      return s != nullptr ? s->actual_trail_stop_price : 0.0;
    });
  };
  const double heldStop = backEndStop();
  onWorkerThread(*worker, [&] {
    if (FutureStrategy* s = worker->strategyPool().find(made->id)) ++s->revision;
  });
  stalePopups().clear();
  QKClientProxy::resetStaleDataPopupClockForTest();
  QKClientProxy::setStaleDataPopup([](const char* title, const char* text) {
    stalePopups().push_back(std::string(title) + "|" + text);
  });
  shown.clear();
  dragTrailStop(made->id, 5);
  // What the drag started from (the back end's pushes may have moved the client's copy since the
  // first stop was taken).
  ASSERT_TRUE(clientStrategyAnnex(made->id, &annex));
  const int32_t pressTick = annex.overlay.savedTrailStopTick;
  const double pressInit = annex.overlay.savedInitStopPrice, pressTrail = annex.overlay.savedTrailStopPrice;
  EXPECT_NE(getClientFutureStrategy(made->id)->actual_trail_stop_price, pressTrail) << "the drag moved the stop";
  ASSERT_TRUE(chart::model::releaseStrategyOverlayById(made->id, &model));
  ASSERT_TRUE(waitUntil([&] {
    pump();
    return !shown.empty();
  }, 10s)) << "the back end's answer was shown";
  EXPECT_EQ(stalePopups(), std::vector<std::string>{"操作被拒绝|数据已被其他客户端修改\n界面已同步最新状态, 请确认后重试"});
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().first, 2) << said();
  // The refusal's answer comes first; the client's copy is put back to what the drag started from,
  // or, once the back end's pushes reach it, to the back end's own stop (the engine may move it).
  const auto backEndTrail = [&] {
    return onWorkerThread(*worker, [&] {
      const FutureStrategy* s = worker->strategyPool().find(made->id);
      return s != nullptr ? std::make_tuple(s->trail_stop_tick, s->actual_init_stop_price, s->actual_trail_stop_price)
                          : std::make_tuple(-1, 0.0, 0.0);
    });
  };
  const auto undoneOrBackEnds = [&](const FutureStrategy& s) {
    const auto shown = std::make_tuple(s.trail_stop_tick, s.actual_init_stop_price, s.actual_trail_stop_price);
    return shown == std::make_tuple(pressTick, pressInit, pressTrail) || shown == backEndTrail();
  };
  EXPECT_TRUE(waitUntil([&] {
    pump();
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(made->id);
    return s && undoneOrBackEnds(*s);
  }, 10s));
  const std::shared_ptr<FutureStrategy> undone = getClientFutureStrategy(made->id);
  EXPECT_TRUE(undoneOrBackEnds(*undone)) << "shown " << undone->trail_stop_tick << " "
                                         << undone->actual_init_stop_price << " " << undone->actual_trail_stop_price
                                         << ", drag started from " << pressTick << " " << pressInit << " "
                                         << pressTrail;
  ASSERT_TRUE(clientStrategyAnnex(made->id, &annex));
  EXPECT_EQ(annex.trailStopEditing, 0);
  EXPECT_EQ(backEndStop(), heldStop) << "the back end kept its stop";
  QKClientProxy::setStaleDataPopup(nullptr);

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
