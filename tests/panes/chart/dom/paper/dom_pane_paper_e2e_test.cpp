// The order ladder on the real back end with the paper CTP, in this process: the replay of the
// sample day feeds the ladder of rb2410 while the paper account is logged in, a strategy is bound,
// and clicks place, replace and cancel its lines: checked in the account worker's own pool and on the
// ladder's rows after the trigger-line events.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "paper_front_end.h"
#include "panes/chart/dom/dom_pane.h"
#include "platform/ui/testing.h"
#include "proxy_test_support.h"
#include "settings_ui_fixture.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/strategy_engine.h"
#include "support/on_worker_thread.h"
#include "transport/paper_loopback_boot.h"
#include "app/frontend_tasks.h"
#include "backend/worker/ctp_account_worker.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/proxy/ui_thread_poster.h"
#include "ui/docking/pane_type_registry.h"

namespace {

using namespace settings_ui_test;
namespace dom = panes::chart::dom;
using dom::CDockingContractDOMWnd;
using dom::DomColumn;
using platform::ui::testing::PumpUntil;

class DomPanePaperTest : public SettingsUiTest {
 protected:
  void TearDown() override {
    appSettings().nodeOption.m_ctp_single_order_position_upepr_limit = savedLimit_;
    setWorkerEngineFactory(nullptr);
    tillerbay::frontendAccountList.reset();
    SettingsUiTest::TearDown();
  }
  // Plays the main frame for the proxy's UI messages: tick wake-ups delivered, trigger-line events
  // relayed to the ladder, notices kept.
  void pump(settings_paper_test::PaperFrontEnd& front) {
    for (auto& m : front.ui.drain()) {
      if (m.message == kTickWakeMessage) {
        if (m.wParam) front.proxy->ticks().deliverToSubscriber(static_cast<int64_t>(m.wParam));
        else front.proxy->ticks().deliverToAllSubscribers();
      } else if (m.message == kMsgTriggerLineChanged) {
        if (pane_ != nullptr) SendMessage(pane_->hwnd(), dom::kDomTriggerLineEvent, m.wParam, 0);
      } else if (m.message == tillerbay::kUiNoticeMessage) {
        std::unique_ptr<tillerbay::UiNotice> n(static_cast<tillerbay::UiNotice*>(m.lParam));
        if (n->level >= 3) notices_.emplace_back(acpToUtf8(n->text));  // refusals and failures
      } else {
        proxy_test::QueuePoster::discard({m});
      }
    }
  }
  template <class Pred>
  bool until(settings_paper_test::PaperFrontEnd& front, Pred pred) {
    return PumpUntil([&] {
      pump(front);
      return pred();
    }, 60000);
  }
  // The strategy's live lines in the worker's pool: action, price and volume.
  struct Held {
    int action;
    double price;
    int volume;
  };
  static std::vector<Held> heldLines(int64_t strategyId) {
    CTPAccountWorker* worker = transport_test::runningPaperWorker();
    if (worker == nullptr) return {};
    return onWorkerThread(*worker, [&] {
      std::vector<Held> out;
      worker->triggerLinePool().forEachLive([&](StrategyTriggerLine& l) {
        if (l.strategy_id == strategyId && (l.status == 0 || l.status == 6))
          out.push_back({l.trigged_action, l.y1, l.trigged_position});
      });
      return out;
    });
  }
  void click(settings_paper_test::PaperFrontEnd& front, DomColumn role, double tickIndex, UINT message) {
    const auto& c = pane_->columns();
    const int col = c.index(role);
    const int row = static_cast<int>(pane_->ladder().topTick - tickIndex);
    const float b = static_cast<float>(pane_->barHeight());
    const int y = static_cast<int>(2 * b + static_cast<float>(pane_->ladder().offsetPx) +
                                   static_cast<float>((row - 1) * pane_->ladder().rowPx) + pane_->ladder().rowPx / 2.0f);
    const LPARAM at = MAKELPARAM((c.x[col] + c.x[col + 1]) / 2, y);
    SendMessage(pane_->hwnd(), WM_MOUSEMOVE, 0, at);
    SendMessage(pane_->hwnd(), message, message == WM_LBUTTONDOWN ? 1 : 0, at);
    if (message == WM_LBUTTONDOWN) SendMessage(pane_->hwnd(), WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(until(front, [&] { return !qk_frontend_tasks::hasUnfinishedJob(pane_->hwnd()); }));
  }
  int restingBuyAt(double tickIndex) const {
    const int row = pane_->ladder().rowOfTick(tickIndex);
    return row < 0 ? -1 : pane_->ladder().rowOrders[static_cast<std::size_t>(row)].restingBuy;
  }

  CDockingContractDOMWnd* pane_ = nullptr;
  std::vector<std::string> notices_;
  int32_t savedLimit_ = appSettings().nodeOption.m_ctp_single_order_position_upepr_limit;
};

TEST_F(DomPanePaperTest, ClicksPlaceReplaceAndCancelTheStrategysLines) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29881, 29882));
  QKClientProxy* proxy = front.proxy.get();
  installStrategyEngine();
  proxy->setSignedInUser(kLocalUserId);
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto account = std::make_unique<CTPAccount>();
  std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
  std::snprintf(account->user_id, sizeof account->user_id, "%s", kLocalUserId);
  account->exchange_type = 4;
  tillerbay::frontendAccountList->push_back(std::move(account));

  // The ladder is bound before the login, so the replay's ticks reach it.
  dom::registerDomPaneType();
  auto& host = top(RECT{0, 0, 360, 640});
  pane_ = dynamic_cast<CDockingContractDOMWnd*>(
      ui::docking::createPaneByType(ui::docking::kDomPaneType, u"交易", 1391, host.hwnd()));
  ASSERT_NE(pane_, nullptr);
  MoveWindow(pane_->hwnd(), 0, 0, 360, 640, false);
  ShowWindow(pane_->hwnd(), SW_SHOW);
  tillerbay::ZRContract rb("rb2410", tillerbay::kContractFuture);
  rb.exchange_type = 4;
  std::snprintf(rb.exchange, sizeof rb.exchange, "SHFE");
  std::snprintf(rb.accountId, sizeof rb.accountId, "%s", kPaperAccountId);
  std::snprintf(rb.userId, sizeof rb.userId, "%s", kLocalUserId);
  rb.minTick = 1;
  rb.multiplier = 10;
  pane_->setContract(&rb, 0, -1);

  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
  ASSERT_TRUE(until(front, [&] { return proxy->isAccountLoggedIn(kPaperAccountId); }));
  ASSERT_TRUE(until(front, [&] { return pane_->lastTickTime() != 0 && pane_->book().bidTick[0] != 0; }))
      << "the replay's ticks reached the ladder";

  FutureStrategy s;
  std::snprintf(s.account_id, sizeof s.account_id, "%s", kPaperAccountId);
  std::snprintf(s.user_id, sizeof s.user_id, "%s", kLocalUserId);
  std::snprintf(s.underlying, sizeof s.underlying, "rb2410");
  s.leg_count = 1;
  std::snprintf(s.legs[0].contract, sizeof s.legs[0].contract, "rb2410");
  std::snprintf(s.legs[0].account_id, sizeof s.legs[0].account_id, "%s", kPaperAccountId);
  s.legs[0].num = 1;
  s.legs[0].direction = 1;
  const auto added = proxy->addStrategyAndAdoptId(&s);
  ASSERT_EQ(added.first, 0) << added.second;
  proxy->upsertClientStrategy(s.id, std::make_shared<FutureStrategy>(s));
  pane_->setContract(&rb, s.id, -1);
  ASSERT_EQ(pane_->strategyId(), s.id);

  // 12 lots with an order limit of 5 and an instrument maximum of 4: three resting buys of 4.
  appSettings().nodeOption.m_ctp_single_order_position_upepr_limit = 5;
  int tables = 0;
  for (int kind = 0; kind < 8; ++kind) {
    auto table = tillerbay::frontendContractTable(kind);
    if (!table) continue;
    std::lock_guard lock(tillerbay::frontendContractTablesMutex());
    if (ContractTradeInfo* info = table->find("rb2410")) {
      info->maxLimitOrderVolume = 4;
      ++tables;
    }
  }
  ASSERT_GT(tables, 0);
  pane_->setQuantity(12);
  // The ladder scrolled down near the lower limit (centring off): prices inside the limits that the
  // replayed day never reaches.
  QKTick last{};
  ASSERT_TRUE(proxy->ticks().getLatestTick(4, "rb2410", last));
  ASSERT_GT(last.lowerLimitPrice, 0);
  pane_->settings().autoCenter = false;
  while (pane_->ladder().centreTick > last.lowerLimitPrice + 12)
    SendMessage(pane_->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), 0);
  const double low = pane_->ladder().centreTick - 2;
  ASSERT_GT(low, last.lowerLimitPrice);
  notices_.clear();
  ASSERT_NO_FATAL_FAILURE(click(front, DomColumn::Bid, low, WM_LBUTTONDOWN));
  ASSERT_TRUE(until(front, [&] { return heldLines(s.id).size() == 3; }))
      << "the worker holds three lines; notices " << notices_.size() << " " << (notices_.empty() ? "" : notices_.back())
      << "; registry " << getClientTriggerLinesOfStrategy(s.id).size() << "; hovered " << pane_->hover().column << " "
      << pane_->hover().row << " " << pane_->hover().tick << " low " << low << " jobs " << qk_frontend_tasks::jobCount();
  for (const Held& h : heldLines(s.id)) {
    EXPECT_EQ(h.action, kTriggerActionRestBuy);
    EXPECT_EQ(h.price, low);
    EXPECT_EQ(h.volume, 4);
  }
  ASSERT_TRUE(until(front, [&] { return restingBuyAt(low) == 12; })) << "the rows after the events";

  // A trigger sell by the right button, then a buy at its price deletes it first.
  pane_->setQuantity(1);
  const double at = low - 3;
  ASSERT_NO_FATAL_FAILURE(click(front, DomColumn::Ask, at, WM_RBUTTONDOWN));
  ASSERT_TRUE(until(front, [&] { return heldLines(s.id).size() == 4; }));
  ASSERT_NO_FATAL_FAILURE(click(front, DomColumn::Bid, at, WM_LBUTTONDOWN));
  ASSERT_TRUE(until(front, [&] {
    int sells = 0, buysAt = 0;
    for (const Held& h : heldLines(s.id)) {
      sells += h.action == kTriggerActionSell ? 1 : 0;
      buysAt += h.action == kTriggerActionRestBuy && h.price == at ? 1 : 0;
    }
    return sells == 0 && buysAt == 1;
  })) << "the trigger sell went first, the resting buy took its price";

  // The footer's cancel cell: every line goes.
  RECT client{};
  GetClientRect(pane_->hwnd(), &client);
  const auto& c = pane_->columns();
  const int col = c.index(DomColumn::Cancel);
  const LPARAM footer = MAKELPARAM((c.x[col] + c.x[col + 1]) / 2, client.bottom - pane_->barHeight() / 2);
  SendMessage(pane_->hwnd(), WM_MOUSEMOVE, 0, footer);
  SendMessage(pane_->hwnd(), WM_LBUTTONDOWN, 1, footer);
  ASSERT_TRUE(until(front, [&] { return heldLines(s.id).empty(); })) << "cancel all reached the worker";
  ASSERT_TRUE(until(front, [&] { return pane_->ladder().totalBuyVolume == 0 && restingBuyAt(low) == 0; })) << [&] {
    std::string out;
    for (const auto& l : getClientTriggerLinesOfStrategy(s.id))
      out += std::to_string(l->id) + ":" + std::to_string(l->status) + ":" + std::to_string(l->trigged_action) + " ";
    CTPAccountWorker* worker = transport_test::runningPaperWorker();
    out += " worker:";
    if (worker != nullptr)
      out += onWorkerThread(*worker, [&] {
        std::string w;
        worker->triggerLinePool().forEachLive([&](StrategyTriggerLine& l) {
          if (l.strategy_id == s.id) w += " " + std::to_string(l.id) + ":" + std::to_string(l.status);
        });
        return w;
      });
    return out + " total " + std::to_string(pane_->ladder().totalBuyVolume);
  }();
  EXPECT_TRUE(notices_.empty()) << (notices_.empty() ? "" : notices_.front());
  DestroyWindow(pane_->hwnd());
  pane_ = nullptr;
}

}  // namespace
