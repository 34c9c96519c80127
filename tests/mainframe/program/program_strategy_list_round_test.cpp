// The strategy list beside a spread maker's round, in the workstation as the program wires it, on the
// paper CTP: the list is open before the maker (700, 738, switched on and allowed to open) opens its
// round; the round it then lists shows 最新价 and 浮动盈亏 of the market as it moves while nothing
// trades, not those of the round's last trade, and shows figures that come after their tick at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/signed_in_user.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/account_slot_table.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "broker/tick_map.h"
#include "mainframe/pane_openers.h"
#include "panes/settings/autotrade/autotrade_list_pane.h"
#include "panes/trading/positions/position_pane.h"
#include "panes/trading/strategies/strategy_cells.h"
#include "panes/trading/strategies/strategy_list_pane.h"
#include "paper_replay_rows.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "program_fixture.h"
#include "proxy_answers.h"
#include "shared/records/qk_tick.h"
#include "shared/strategy_model/future_strategy.h"
#include "support/on_worker_thread.h"
#include "support/spread_tier_options_record.h"
#include "transport/proxy/autotrade_payloads.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/strategy_command_record.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace program_wiring_test {
namespace {

using panes::trading::CDockingCTPStrategyWnd;

// The paper runs' maker for the auto-trade of that id.
SpreadTierOptions makerOptions(int64_t id) {
  SpreadTierOptions o{};
  const std::vector<unsigned char> record = spreadTierOptionsRecord(id);
  std::memcpy(&o, record.data(), std::min(sizeof o, record.size()));
  return o;
}

class StrategyListBesideAMaker : public ProgramWiringTest {
 protected:
  struct Round {
    int64_t id = 0;
    int position = 0;
    double price = 0;
    int status = -1;
  };
  // The maker's round as its worker holds it.
  Round round(int64_t maker) {
    const int slot = accountSlotTable().findAccountSlot(kPaperAccountId);
    auto* worker = slot < 0 ? nullptr : dynamic_cast<CTPAccountWorker*>(accountSlotTable().worker(slot));
    if (worker == nullptr) return {};
    return onWorkerThread(*worker, [&] {
      Round r;
      auto* a = dynamic_cast<tillerbay::ZRAutoTradeRestingOrder_SpreadTier*>(worker->autoTrades().find(maker));
      if (a == nullptr) return r;
      r.id = a->runs[0].roundId;
      if (const FutureStrategy* s = worker->strategyPool().find(r.id)) {
        r.position = s->accumulate_quantity;
        r.price = s->internalPrice;
        r.status = s->status;
      }
      return r;
    });
  }
  // One quote of the spread, each at the next ten seconds from 09:20.
  bool play(double legA, double legB) {
    const int at = quotes_++;
    return replay_.playSpread(20 + at / 6, {{legA, legB}}, (at % 6) * 10);
  }

  // The list opened, then the maker, made on the paper account, given its tier and switched on as
  // its card does it; the market trades down through the tier until the round opens and is listed.
  void openRoundBesideTheList(CDockingCTPStrategyWnd*& list, int64_t& maker, Round& opened) {
    ASSERT_TRUE(start());
    QKClientProxy* proxy = clientProxy();
    ASSERT_NE(proxy, nullptr);
    ASSERT_TRUE(replay_.ready());
    list = dynamic_cast<CDockingCTPStrategyWnd*>(openOrActivatePane(
        panes::trading::kStrategyListPaneType, u"策略列表", platform::ui::RECT{100, 100, 1100, 400}));
    ASSERT_NE(list, nullptr);

    panes::settings::AutotradeRow detail{};
    detail.type = 37;
    detail.periodType = 6;
    std::snprintf(detail.userId, sizeof detail.userId, "%s", signedInUser().userId.c_str());
    std::strcpy(detail.accountId, kPaperAccountId);
    std::strcpy(detail.contract, "rb2410");
    const auto added = answerOf([&](QKClientProxy::ResultCallback cb) { proxy->addAutotrade(detail, std::move(cb)); });
    ASSERT_TRUE(added.has_value());
    maker = std::atoll(added->body.c_str());
    ASSERT_GT(maker, 0) << added->message;
    const auto tiers = answerOf([&](QKClientProxy::ResultCallback cb) {
      proxy->sendSpreadTierOption(kPaperAccountId, makerOptions(maker), std::move(cb));
    });
    ASSERT_TRUE(tiers.has_value());
    ASSERT_EQ(tiers->result, 0) << tiers->message;
    const auto command = [&](uint16_t code, int32_t value) {
      const auto answer = answerOf([&](QKClientProxy::ResultCallback cb) {
        StrategyCommandRecord r = makeStrategyCommandRecord(code);
        std::snprintf(r.userId, sizeof r.userId, "%s", detail.userId);
        std::strcpy(r.accountId, kPaperAccountId);
        std::strcpy(r.contract, "rb2410");
        r.idArg1 = maker;
        r.intArg1 = value;
        proxy->sendStrategyCommand(r, std::move(cb));
      });
      ASSERT_TRUE(answer.has_value()) << code;
      ASSERT_EQ(answer->result, 0) << code << ": " << answer->message;
    };
    // Switched on, the maker subscribes its legs; it may open only once the account's market holds this
    // test's first quote: the sample day's last ticks, still there after the replay the program began
    // with, would otherwise be the legs it prices first (its round then opening at that day's spread,
    // its leg resting far under this market).
    ASSERT_NO_FATAL_FAILURE(command(733, 1));
    const int slot = accountSlotTable().findAccountSlot(kPaperAccountId);
    auto* worker = slot < 0 ? nullptr : dynamic_cast<CTPAccountWorker*>(accountSlotTable().worker(slot));
    ASSERT_NE(worker, nullptr);
    const auto holdsTheQuote = [&] {
      QKTick a{}, b{};
      TickMap* map = worker->tickMap();
      return map != nullptr && map->read("rb2410", a) && map->read("m2409", b) && a.lastPrice == 3600 &&
             b.lastPrice == 3200;
    };
    bool held = false;
    for (int i = 0; i < 20 && !held; ++i) {
      ASSERT_TRUE(play(3600, 3200));
      held = platform::ui::testing::PumpUntil(holdsTheQuote, 3000);
    }
    ASSERT_TRUE(held) << "the first quote reaches the account";
    ASSERT_NO_FATAL_FAILURE(command(734, 1));

    // Spread 3600 - 3199 = 401 under the tier: leg A rests at its bid, the market trades down through it.
    // Each quote waits until the maker's round has priced it (once it prices at all), so that on a busy
    // machine the market does not pass under the round before its leg rests.
    double legA = 3600;
    for (int i = 0; i < 30 && round(maker).position != 3; ++i, legA -= 2) {
      ASSERT_TRUE(play(legA, 3200));
      const double spread = legA - 3199;
      ASSERT_TRUE(until([&] {
        const Round r = round(maker);
        return r.position == 3 || r.price == 0 || r.price == spread;
      })) << "the round prices the spread " << spread;
    }
    opened = round(maker);
    ASSERT_EQ(opened.position, 3) << "the round is opened";
    ASSERT_TRUE(until([&] {
      const std::vector<int64_t> ids = list->visibleIds();
      return std::find(ids.begin(), ids.end(), opened.id) != ids.end();
    })) << "the list shows the round";
  }

  // The close asks of the maker's open round; 是 lets it go.
  void closeWithTheRoundOpen() {
    platform::ui::PostMessage(mainWindow(), platform::ui::WM_CLOSE, 0, 0);
    ui::controls::CPopupConfirmWnd* ask = nullptr;
    ASSERT_TRUE(until([&] {
      ask = dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(platform::ui::GetActiveWindow()));
      return ask != nullptr;
    }));
    ask->onResult(ui::controls::ConfirmYes);
    platform::ui::DestroyWindow(ask->hwnd());
  }

  PaperReplayRows replay_{root_.path()};
  int quotes_ = 0;
};

TEST_F(StrategyListBesideAMaker, TraderRoomsTheListedRoundFollowsTheMarketBetweenItsTrades) {
  CDockingCTPStrategyWnd* list = nullptr;
  int64_t maker = 0;
  Round opened;
  ASSERT_NO_FATAL_FAILURE(openRoundBesideTheList(list, maker, opened));

  // The market moves under the tier and nothing trades: the list's cells follow it.
  const auto painted = [&](int column) { return list->paintedText(opened.id, column); };
  const auto live = [&](int column) {
    const std::shared_ptr<FutureStrategy> cached = getClientFutureStrategy(opened.id);
    if (!cached) return std::string("(not cached)");
    return panes::trading::strategyCell(panes::trading::readDisplayValues(*cached), column, {}).text;
  };
  for (const auto& [a, b] : {std::pair{3590.0, 3200.0}, {3570.0, 3210.0}}) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(play(a, b));
    const std::string spread = std::to_string(static_cast<int>(a - (b - 1)));
    // The back end's figures reach the front end in the round's lite record (every 500 ms); the list
    // shows them by the next tick of the still market.
    ASSERT_TRUE(until([&] {
      const std::shared_ptr<FutureStrategy> cached = getClientFutureStrategy(opened.id);
      return cached != nullptr && cached->internalPrice == a - (b - 1);
    })) << "the round's price " << round(maker).price;
    ASSERT_TRUE(play(a, b));
    EXPECT_TRUE(until([&] {
      return painted(panes::trading::kStratLastPrice) == spread &&
             painted(panes::trading::kStratFloatingProfit) == live(panes::trading::kStratFloatingProfit);
    })) << "最新价 " << painted(panes::trading::kStratLastPrice) << " for " << spread << ", 浮动盈亏 "
        << painted(panes::trading::kStratFloatingProfit) << " for " << live(panes::trading::kStratFloatingProfit)
        << "; the round's price " << round(maker).price << " status " << round(maker).status << ", cached "
        << (getClientFutureStrategy(opened.id) ? getClientFutureStrategy(opened.id)->internalPrice : -1);
  }
  EXPECT_EQ(round(maker).position, 3) << "nothing traded meanwhile";

  closeWithTheRoundOpen();
}

// The round's figures come in its lite record after the tick that moved them: the list shows them
// with no further tick.
TEST_F(StrategyListBesideAMaker, TraderRoomsTheListedRoundShowsFiguresThatComeAfterTheTick) {
  CDockingCTPStrategyWnd* list = nullptr;
  int64_t maker = 0;
  Round opened;
  ASSERT_NO_FATAL_FAILURE(openRoundBesideTheList(list, maker, opened));

  for (const auto& [a, b] : {std::pair{3586.0, 3204.0}, {3566.0, 3212.0}}) {
    ASSERT_TRUE(play(a, b));
    const double spread = a - (b - 1);
    ASSERT_TRUE(until([&] {
      const std::shared_ptr<FutureStrategy> cached = getClientFutureStrategy(opened.id);
      return cached != nullptr && cached->internalPrice == spread;
    })) << "the round's price " << round(maker).price;
    EXPECT_TRUE(until([&] {
      return list->paintedText(opened.id, panes::trading::kStratLastPrice) == std::to_string(static_cast<int>(spread));
    })) << "最新价 " << list->paintedText(opened.id, panes::trading::kStratLastPrice) << " for " << spread;
  }
  EXPECT_EQ(round(maker).position, 3) << "nothing traded meanwhile";
  closeWithTheRoundOpen();
}

}  // namespace
}  // namespace program_wiring_test
