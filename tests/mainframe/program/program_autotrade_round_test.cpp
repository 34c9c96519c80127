// A formula auto-trade's round on the paper CTP in the workstation as the program wires it: made on
// the paper account (700), given its formula (737), switched on and allowed to open as the chart pane
// does it (733, 734), it opens a long on a rising replayed bar and closes it on a falling one; the
// history pane then lists the closed strategy with its curve and its two trades (711, 416), and the
// account report lists it under "全部" (415).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/signed_in_user.h"
#include "backend/account_slot_table.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "contract/zr_contract.h"
#include "mainframe/pane_openers.h"
#include "panes/settings/autotrade/autotrade_history_pane.h"
#include "panes/settings/reports/performance_report_pane.h"
#include "platform/ui/paint.h"
#include "paper_replay_rows.h"
#include "program_fixture.h"
#include "proxy_answers.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/strategy_model/future_strategy.h"
#include "support/on_worker_thread.h"
#include "transport/proxy/autotrade_payloads.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/strategy_command_record.h"

namespace program_wiring_test {
namespace {

namespace ps = panes::settings;
using ps::AutotradeRow;

// Prices above every price of the sample day, so its bars give no signal.
constexpr const char* kUpDown = "ENTERLONG:C>O AND C>3600; EXITLONG:C<O AND C>3600; ENTERSHORT:0; EXITSHORT:0;";

class AutotradeHistoryPanePaper : public ProgramWiringTest {
 protected:
  static CTPAccountWorker* paperWorker() {
    const int slot = accountSlotTable().findAccountSlot(kPaperAccountId);
    return slot < 0 ? nullptr : dynamic_cast<CTPAccountWorker*>(accountSlotTable().worker(slot));
  }
  // The positions of the auto-trade's live strategies, read on the worker's thread.
  std::vector<int> held(int64_t id) {
    CTPAccountWorker* worker = paperWorker();
    if (worker == nullptr) return {};
    return onWorkerThread(*worker, [&] {
      std::vector<int> out;
      worker->strategyPool().forEachLive([&](FutureStrategy& s) {
        if (s.autotrade_id == id && s.status >= 0 && s.status <= 2) out.push_back(s.accumulate_quantity);
      });
      return out;
    });
  }
  // The auto-trade's bar series is built and handed to it.
  bool seriesBuilt(int64_t id) {
    CTPAccountWorker* worker = paperWorker();
    if (worker == nullptr) return false;
    return onWorkerThread(*worker, [&] {
      const tillerbay::ZRAutoTrade* a = worker->autoTrades().find(id);
      return a != nullptr && a->barSeries != nullptr && !a->seriesBuildPending;
    });
  }
  // The close of the last bar of the auto-trade's series; NaN before it has one.
  double lastClose(int64_t id) {
    CTPAccountWorker* worker = paperWorker();
    if (worker == nullptr) return std::nan("");
    return onWorkerThread(*worker, [&] {
      const tillerbay::ZRAutoTrade* a = worker->autoTrades().find(id);
      if (a == nullptr || a->barSeries == nullptr || a->barSeries->barCount() == 0) return std::nan("");
      return a->barSeries->barClose(a->barSeries->barCount() - 1);
    });
  }
  // Plays the minute's ticks at the price until the auto-trade's series ends in a bar of that close:
  // the ticks of a replay that has only left the paper CTP may come before the auto-trade takes
  // ticks, so the first are played again until its series holds them.
  bool barTaken(int64_t id, int minute, double price) {
    for (int i = 0; i < 20; ++i) {
      if (lastClose(id) == price) return true;
      if (!replay_.playMinute(minute, {price, price})) return false;
    }
    return until([&] { return lastClose(id) == price; });
  }
  // Plays further ticks of the minute at the price until the auto-trade's live strategies are `want`;
  // a played replay has only left the paper CTP, so after the last the worker may still be taking
  // them and the fill: the state is then awaited.
  bool heldAfterTicks(int64_t id, int minute, double price, const std::vector<int>& want) {
    for (int i = 0; i < 20; ++i) {
      if (held(id) == want) return true;
      if (!replay_.playMinute(minute, {price})) return false;
    }
    return until([&] { return held(id) == want; });
  }

  PaperReplayRows replay_{root_.path()};
};

TEST_F(AutotradeHistoryPanePaper, AReplayedOpenAndCloseIsListedWithItsCurveAndTradesAndReportedUnderAll) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  ASSERT_TRUE(replay_.ready());

  // A one-minute formula auto-trade of one lot, made as the chart pane makes it, its formula saved.
  auto detail = std::make_unique<AutotradeRow>();
  std::memset(detail.get(), 0, sizeof *detail);
  detail->type = 1;
  detail->periodType = 6;
  detail->longInitPosition = 1;
  detail->shortInitPosition = 1;
  std::snprintf(detail->userId, sizeof detail->userId, "%s", signedInUser().userId.c_str());
  std::strcpy(detail->accountId, kPaperAccountId);
  std::strcpy(detail->contract, "rb2410");
  const auto added = answerOf([&](QKClientProxy::ResultCallback cb) { proxy->addAutotrade(*detail, std::move(cb)); });
  ASSERT_TRUE(added.has_value());
  detail->id = std::atoll(added->body.c_str());
  ASSERT_GT(detail->id, 0) << added->message;
  const int64_t id = detail->id;
  AutoTradeSpecialInput formula;
  formula.indicatorName = "UPDOWN";
  formula.formula = kUpDown;
  const auto saved = answerOf([&](QKClientProxy::ResultCallback cb) {
    proxy->sendAutotradeSpecialOption(*detail, formula, std::move(cb));
  });
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->result, 0) << saved->message;

  // Switched on and allowed to open, as the chart pane's commands send it.
  const auto command = [&](uint16_t code, int32_t value) {
    return answerOf([&](QKClientProxy::ResultCallback cb) {
      StrategyCommandRecord r = makeStrategyCommandRecord(code);
      std::snprintf(r.userId, sizeof r.userId, "%s", detail->userId);
      std::strcpy(r.accountId, kPaperAccountId);
      std::strcpy(r.contract, "rb2410");
      r.idArg1 = id;
      r.intArg1 = value;
      proxy->sendStrategyCommand(r, std::move(cb));
    });
  };
  for (const auto& [code, value] : {std::pair<uint16_t, int32_t>{733, 1}, {734, 1}}) {
    const auto answer = command(code, value);
    ASSERT_TRUE(answer.has_value()) << code;
    ASSERT_EQ(answer->result, 0) << code << ": " << answer->message;
  }
  ASSERT_TRUE(until([&] { return seriesBuilt(id); })) << "the bar series is built for the auto-trade";

  // A flat bar, a rising one, then the next bar's first tick: ENTERLONG holds and the long is filled.
  ASSERT_TRUE(barTaken(id, 9, 3700)) << "the auto-trade's series takes the flat bar";
  ASSERT_TRUE(replay_.playMinute(10, {3700, 3703, 3706}));
  ASSERT_TRUE(replay_.playMinute(11, {3706}));
  ASSERT_TRUE(heldAfterTicks(id, 11, 3706, {1})) << "the one-lot long is held";
  // The bar falls below its open; at the next bar EXITLONG closes the long.
  ASSERT_TRUE(replay_.playMinute(11, {3704, 3700}));
  ASSERT_TRUE(replay_.playMinute(12, {3700}));
  ASSERT_TRUE(heldAfterTicks(id, 12, 3700, {})) << "the long is closed";

  // The history pane of the auto-trade: the closed strategy, once the back end has stored it.
  auto* history = dynamic_cast<ps::CDockingCTPAutotradeHistoryWnd*>(createPaneInCurrentWorkspace(
      ps::kAutotradeHistoryPaneType, u"算法交易历史成交", platform::ui::RECT{100, 100, 740, 420}));
  ASSERT_NE(history, nullptr);
  tillerbay::ZRContract contract("rb2410", tillerbay::kContractFuture);
  contract.exchange_type = 4;
  contract.minTick = 1;
  // The account asks its counter's rates of the contract as it first trades there (1.0 a lot each
  // way); a fill that comes before they do has its fee booked, and the closed round's result mended
  // and stored, once they come. The history is asked again until the round is listed with it.
  const auto listedWithEveryFee = [&] {
    return history->strategies().size() == 1 && history->strategies()[0]->final_gain_loss == -82;
  };
  for (int attempt = 0; attempt < 100 && !listedWithEveryFee(); ++attempt) {
    const int taken = history->answersTaken();
    history->showAutotrade(&contract, detail.get());
    ASSERT_TRUE(until([&] { return history->answersTaken() > taken; }));
  }
  ASSERT_EQ(history->strategies().size(), 1u) << "the round is listed";
  const FutureStrategy& round = *history->strategies()[0];
  EXPECT_EQ(round.autotrade_id, id);
  EXPECT_EQ(round.final_gain_loss, -82)
      << "one lot of rb (10 a point) bought at 3707 and sold at 3699, with 1.0 of fees each way";
  ASSERT_EQ(history->curve().size(), 2u);
  EXPECT_EQ(history->curve()[0].value, 0);
  EXPECT_EQ(history->curve()[1].value, -82);

  // Its row clicked: its open and its close come back as the trade marks.
  platform::ui::InvalidateRect(history->hwnd(), nullptr, false);
  platform::ui::UpdateWindow(history->hwnd());
  const int y = history->painted().list.top + 10 + 16;
  platform::ui::SendMessage(history->hwnd(), platform::ui::WM_MOUSEMOVE, 0, platform::ui::MAKELPARAM(20, y));
  platform::ui::SendMessage(history->hwnd(), platform::ui::WM_LBUTTONDOWN, 0x0001, platform::ui::MAKELPARAM(20, y));
  ASSERT_EQ(history->selected(), 0);
  ASSERT_TRUE(until([&] { return !history->loadingTrades(); }));
  ASSERT_EQ(history->trades().size(), 2u);
  const ps::StrategyTradeMark& open = history->trades()[0].direction == 1 ? history->trades()[0] : history->trades()[1];
  const ps::StrategyTradeMark& close = &open == &history->trades()[0] ? history->trades()[1] : history->trades()[0];
  EXPECT_EQ(open.direction, 1);
  EXPECT_EQ(open.offsetFlag, "OPEN");
  EXPECT_EQ(open.volume, 1);
  EXPECT_EQ(open.price, 3707) << "the ask of the ticks at 3706";
  EXPECT_EQ(close.direction, -1);
  EXPECT_NE(close.offsetFlag, "OPEN");
  EXPECT_EQ(close.volume, 1);
  EXPECT_EQ(close.price, 3699) << "the bid of the ticks at 3700";

  // The account report lists it under "全部".
  auto* report = dynamic_cast<ps::CDockingCTPAccountPerformanceReportWnd*>(createPaneInCurrentWorkspace(
      ps::kPerformanceReportPaneType, u"账户绩效", platform::ui::RECT{100, 100, 1000, 460}));
  ASSERT_NE(report, nullptr);
  ASSERT_TRUE(until([&] { return report->listsTaken() == 1; }));
  const int taken = report->listsTaken();
  report->selectRange(2);
  ASSERT_TRUE(until([&] { return report->listsTaken() > taken; }));
  EXPECT_EQ(report->rangeStart(), 0);
  // The replay stamps its rows onto today's date in China time: before 09:12 there the round closes
  // after now, past the end of every range the report asks for.
  if (ps::strategyShownTime(round) > report->rangeEnd()) {
    EXPECT_TRUE(report->strategies().empty()) << "a close after the range's end";
    return;
  }
  ASSERT_EQ(report->strategies().size(), 1u);
  EXPECT_EQ(report->strategies()[0]->id, round.id);
  EXPECT_EQ(report->strategies()[0]->final_gain_loss, round.final_gain_loss);
}

}  // namespace
}  // namespace program_wiring_test
