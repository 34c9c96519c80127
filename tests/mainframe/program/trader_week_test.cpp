// A trader's week on the paper CTP as the program wires it: the replay moves from one trading day
// to the next and the funds pane shows the new day (上次结算准备金 the settled balance, the day's fees
// and profit from zero) with one notice of the settlement; a restart of the simulated market starts
// the paper account's strategies afresh (no lots, no trigger lines, no trades or orders of the old
// books in any history) with one notice, the strategies' definitions kept; the reconciliation names
// the strategy of a leg that differs from the broker's lots; and a group of the two simulated
// accounts saves.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <shared_mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_slot_table.h"
#include "backend/worker/ctp_account_worker.h"
#include "broker/md_links.h"
#include "chart/model/strategy/strategy_card_text.h"
#include "chart/model/zr_contract_statistics.h"
#include "chart/engine/plot/dom_tick_queue.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "db/program_database.h"
#include "db/strategy_data.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_toolbar.h"
#include "panes/chart/chart_trading.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/diag/output_pane.h"
#include "panes/settings/replay/local_replay_pane.h"
#include "panes/settings/reports/performance_report_pane.h"
#include "panes/trading/balance/balance_pane.h"
#include "panes/trading/orders/order_pane.h"
#include "panes/trading/positions/position_pane.h"
#include "panes/trading/strategies/strategy_cells.h"
#include "panes/trading/strategies/strategy_list_pane.h"
#include "panes/trading/reconcile/reconcile_pane.h"
#include "panes/trading/reconcile/reconcile_rows.h"
#include "paper_replay_rows.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_sqlite_handler.h"
#include "paperctp/qk_paper_md_api.h"
#include "platform/os/debug_output.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "paper_autotrades.h"
#include "paper_day_views.h"
#include "program_fixture.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "support/on_worker_thread.h"
#include "support/paper_backend_root.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/chunk_assembly.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/sender_records.h"
#include "transport/proxy/strategy_overlay_state.h"
#include "ui/controls/popups/account_select_wnd.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;

// Two replayed days of rb2410: the first paced at the clock for a few minutes (the user trades early
// in it, and later its price is up), the second a few ticks.
class TraderWeekDays : public ProgramWiringTest {
 protected:
  void SetUp() override {
    ProgramWiringTest::SetUp();
    playTwoDaysOfRb(root_, 0);
  }
};

TEST_F(TraderWeekDays, TraderWeekTheFundsPaneShowsTheNewTradingDayAfterTheSettlement) {
  ASSERT_TRUE(start());
  std::shared_ptr<QKMdApi> hold;
  paperCTP::QKPaperMdApi* replay = paperReplay(hold);
  ASSERT_NE(replay, nullptr);
  // The first day plays at the clock; the user buys one lot through the market and lets the replay
  // run on at full speed into the next day.
  ASSERT_TRUE(uit::PumpUntil([&] { return replay->linesPlayed.load() >= 3 && replay->dayIndex.load() == 0; }, 30000));
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  std::string error;
  const uint64_t settlements = paperCTP::settlementsCommitted();
  auto* funds = openFundsPane();
  ASSERT_NE(funds, nullptr);
  EXPECT_EQ(fundsItem(*funds, "上次结算准备金"), "1000000.00");

  const QKResponse placed = buyOneLotThroughTheMarket(*proxy);
  ASSERT_EQ(placed.result, 0) << placed.message;
  ASSERT_TRUE(uit::PumpUntil([&] { return fundsItem(*funds, "保证金") != "0.00"; }, 30000)) << "the buy filled";

  ASSERT_EQ(replay->dayIndex.load(), 0) << "bought on the first day";
  ASSERT_TRUE(proxy->controlReplay(3, 0, nullptr, nullptr, &error)) << error;
  ASSERT_TRUE(uit::PumpUntil([&] { return paperCTP::settlementsCommitted() > settlements; }, 60000))
      << "the replay moved into its second day";
  const std::string settled = storedFunds("PreBalance");
  ASSERT_FALSE(settled.empty());
  const double balance = std::stod(settled);
  EXPECT_NE(money(balance), "1000000.00") << "the day's profit and fee are in the settled balance";
  EXPECT_TRUE(uit::PumpUntil([&] {
    return fundsItem(*funds, "上次结算准备金") == money(balance) && fundsItem(*funds, "手续费") == "0.00" &&
           fundsItem(*funds, "期货平仓盈亏") == "0.00";
  }, 30000)) << "上次结算准备金 " << fundsItem(*funds, "上次结算准备金") << " for " << money(balance) << ", 手续费 "
             << fundsItem(*funds, "手续费");
  EXPECT_TRUE(uit::PumpUntil([] { return noticesHolding("已结算") >= 1; }, 30000));
  EXPECT_EQ(noticesHolding("已结算"), 1) << "one notice of the settled day";
}

// The same two days with the working folder's second simulated account logged in beside the first.
class TraderWeekDaysTwoAccounts : public TraderWeekDays {
 protected:
  void SetUp() override {
    TraderWeekDays::SetUp();
    root_.write("conf/backend.json",
                R"({"node_id": "wiring-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/day1.csv",
                    "tick_days": ["data/paperctp/day1.csv", "data/paperctp/day2.csv"], "speed_x100": 100,
                    "reset_on_login": true, "initial_balance": 1000000, "more_accounts": ["PAPERCTP2"]}})");
  }
};

// Both simulated accounts settle the day: each notice names its account beside its own settled
// balance, so that the trader never reads two balances for one day without knowing whose they are.
TEST_F(TraderWeekDaysTwoAccounts, TraderWeekEachSimulatedAccountsSettlementNoticeNamesTheAccount) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount("PAPERCTP2", &text, &code)) << text;
  ASSERT_TRUE(uit::PumpUntil([&] { return proxy->isAccountLoggedIn("PAPERCTP2"); }, 30000));
  std::shared_ptr<QKMdApi> hold;
  paperCTP::QKPaperMdApi* replay = paperReplay(hold);
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return replay->linesPlayed.load() >= 3 && replay->dayIndex.load() == 0; }, 30000));
  const uint64_t settlements = paperCTP::settlementsCommitted();
  // Only the first account trades: its settled balance differs from the second one's.
  const QKResponse placed = buyOneLotThroughTheMarket(*proxy);
  ASSERT_EQ(placed.result, 0) << placed.message;
  ASSERT_TRUE(uit::PumpUntil([&] {
    const std::string fee = storedFunds("Commission");
    return !fee.empty() && std::stod(fee) > 0;
  }, 30000)) << "the buy filled";
  ASSERT_EQ(replay->dayIndex.load(), 0) << "bought on the first day";
  std::string error;
  ASSERT_TRUE(proxy->controlReplay(3, 0, nullptr, nullptr, &error)) << error;
  ASSERT_TRUE(uit::PumpUntil([&] { return paperCTP::settlementsCommitted() > settlements; }, 60000))
      << "the replay moved into its second day";
  const std::string first = money(std::stod(storedFunds("PreBalance"))),
                    second = money(std::stod(storedFunds("PreBalance", "PAPERCTP2")));
  ASSERT_NE(first, second);
  const std::string ofFirst = "账户[模拟回测] 上次结算准备金 " + first, ofSecond = "账户[模拟回测2] 上次结算准备金 " + second;
  EXPECT_TRUE(uit::PumpUntil([&] { return noticesHolding("已结算") >= 2; }, 30000)) << noticesHolding("已结算");
  EXPECT_TRUE(uit::PumpUntil([&] { return noticesHolding(ofFirst) == 1 && noticesHolding(ofSecond) == 1; }, 30000))
      << "notices of " << ofFirst << ": " << noticesHolding(ofFirst) << ", of " << ofSecond << ": "
      << noticesHolding(ofSecond);
  EXPECT_EQ(noticesHolding("已结算"), 2) << "one notice for each account";
}

// A chart opened on rb2410 with a strategy made from it, null when either fails.
panes::chart::CDockingContractChartWnd* chartWithStrategy() {
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  if (chart == nullptr) return nullptr;
  chart->setContract(paperContract("rb2410").get(), 0, -1);
  if (!panes::chart::createStrategyFromChart(*chart) || chart->chartModel()->strategyId <= 0) return nullptr;
  return chart;
}

// A resting line of one lot on rb2410 in a strategy's account, naming the strategy by an id.
StrategyTriggerLine restingLine(const FutureStrategy& s, int64_t strategyId, int action, double price) {
  StrategyTriggerLine line;
  std::memcpy(line.user_id, s.user_id, sizeof line.user_id);
  std::memcpy(line.account_id, s.account_id, sizeof line.account_id);
  line.strategy_id = strategyId;
  std::strcpy(line.contract, "rb2410");
  line.horizon_type = 1;
  line.status = kTriggerStatusActive;
  line.y1 = line.y2 = price;
  line.trigged_action = action;
  line.trigged_position = 1;
  return line;
}

// The strategies' order history tables, where the chart's marks and the history panes read.
constexpr const char* kHistoryTables[] = {"future_strategy_ctp_trade", "future_strategy_ctp_order",
                                          "future_strategy_leg_order", "future_strategy_batch_order"};

// Rows of one history table stored for an account.
int historyRows(const char* table, const char* accountId) {
  ProgramDatabase& db = programDatabase();
  const std::string sql = std::string("SELECT COUNT(*) FROM ") + table + " WHERE account_id = '" + accountId + "'";
  std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
  return db.db.execScalar(sql.c_str());
}

// The rows of a table that meet the condition copied under a real broker's account (under ids the
// program never gives).
void copyRowsTo(const std::string& table, const std::string& condition, const char* realAccountId) {
  ProgramDatabase& db = programDatabase();
  std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
  db.db.execDML(("CREATE TEMP TABLE copied AS SELECT * FROM " + table + " WHERE " + condition).c_str());
  db.db.execDML(("UPDATE copied SET id = -id, account_id = '" + std::string(realAccountId) + "'").c_str());
  db.db.execDML(("INSERT INTO " + table + " SELECT * FROM copied").c_str());
  db.db.execDML("DROP TABLE copied");
}

// The account's history rows copied under a real broker's account.
void copyHistoryTo(const char* realAccountId) {
  for (const char* table : kHistoryTables)
    copyRowsTo(table, std::string("account_id = '") + kPaperAccountId + "'", realAccountId);
}

// The rows of the back end's strategy trades answer (command 416), -1 without an answer.
int strategyTradeRows(QKClientProxy& proxy, const FutureStrategy& s) {
  auto rows = std::make_shared<std::atomic<int>>(-1);
  proxy.queryContractStrategyTrades(s.user_id, s.account_id, s.id, [rows](const RecordRows& answer, int32_t code) {
    rows->store(code == 0 ? static_cast<int>(answer.count()) : -1);
  });
  uit::PumpUntil([&] { return rows->load() >= 0; }, 30000);
  return rows->load();
}

// The strategy's trades as a chart's model draws them: those it holds, or asked for as its paint asks
// when it holds none; false when no answer came.
bool chartTrades(panes::chart::CDockingContractChartWnd& chart, const FutureStrategy& s,
                 std::vector<chart::model::ContractStrategyTrade>& out) {
  return uit::PumpUntil([&] {
    chart.chartModel()->requestStrategyTrades(s);
    return chart.chartModel()->strategyTradesFor(s.id, out);
  }, 30000);
}

// Its contract's ticks reach the chart's strategy, which then buys one lot; the chart marks the buy.
::testing::AssertionResult buysOneLotMarkedOnTheChart(PaperReplayRows& replay, panes::chart::CDockingContractChartWnd& chart) {
  const int64_t id = chart.chartModel()->strategyId;
  if (!replay.playMinute(30, {3500, 3500, 3500})) return ::testing::AssertionFailure() << "the minute did not play";
  if (!uit::PumpUntil([&] {
        const auto s = getClientFutureStrategy(id);
        return s != nullptr && s->internalPrice > 0;
      }, 30000))
    return ::testing::AssertionFailure() << "the strategy is not valued";
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(id);
  clientProxy()->sendStrategyIncreasePosition(chart.contract(), strategy.get(), 1, [](int32_t, const char*, const char*) {});
  if (!uit::PumpUntil([&] {
        const auto s = getClientFutureStrategy(id);
        return s != nullptr && s->accumulate_quantity == 1;
      }, 30000))
    return ::testing::AssertionFailure() << "the strategy does not hold one lot";
  std::vector<chart::model::ContractStrategyTrade> marks;
  if (!uit::PumpUntil([&] {
        chart.chartModel()->dropStrategyTrades(id);  // an answer from before the buy
        return chartTrades(chart, *strategy, marks) && !marks.empty();
      }, 30000))
    return ::testing::AssertionFailure() << "the chart does not mark the buy";
  return ::testing::AssertionSuccess();
}

// The replay pane's 重新开始, agreed, as the user gives it: the paper CTP begins its books again and the
// paper account is logged in on them.
::testing::AssertionResult beginBooksAgainFromTheReplayPane() {
  auto* pane = dynamic_cast<panes::settings::CDockingPaperCtpReplayWnd*>(
      openOrActivatePane(panes::settings::kLocalReplayPaneType, u"模拟回测", platform::ui::RECT{200, 200, 760, 480}));
  if (pane == nullptr) return ::testing::AssertionFailure() << "no replay pane";
  if (!uit::PumpUntil([&] {
        pane->poll();
        return pane->progressAvailable();
      }, 30000))
    return ::testing::AssertionFailure() << pane->statusLine();
  const uint64_t fresh = paperCTP::booksStartedAfresh();
  pane->restart();
  if (!uit::PumpUntil([&] {
        pane->poll();
        return !pane->restarting() && paperCTP::booksStartedAfresh() > fresh &&
               getAccountRunState(kPaperAccountId) == 2;
      }, 60000))
    return ::testing::AssertionFailure() << pane->statusLine();
  return ::testing::AssertionSuccess();
}

// The chart's strategy, holding a lot, sells it and is closed (its 关闭).
::testing::AssertionResult sellsAndCloses(panes::chart::CDockingContractChartWnd& chart) {
  const int64_t id = chart.chartModel()->strategyId;
  QKClientProxy* proxy = clientProxy();
  proxy->sendStrategyDecreasePosition(chart.contract(), getClientFutureStrategy(id).get(), 1,
                                      [](int32_t, const char*, const char*) {});
  if (!uit::PumpUntil([&] {
        const auto s = getClientFutureStrategy(id);
        return s != nullptr && s->accumulate_quantity == 0;
      }, 30000))
    return ::testing::AssertionFailure() << "the lot is not sold";
  // The close may meet the strategy closing or closed already (it closes itself once flat): it is
  // answered either way, on the UI thread, and the answer says the strategy is closed.
  struct Answer {
    bool given = false;
    int32_t result = -1;
    std::string said;
  };
  auto answer = std::make_shared<Answer>();  // outlives a wait that gives up
  proxy->sendStrategyNormalClose(chart.contract(), getClientFutureStrategy(id).get(),
                                 [answer](int32_t result, const char* message, const char*) {
                                   answer->given = true;
                                   answer->result = result;
                                   answer->said = message != nullptr ? acpToUtf8(message) : "";
                                 });
  if (!uit::PumpUntil([&] { return answer->given; }, 30000))
    return ::testing::AssertionFailure() << "the close has no answer";
  if (answer->result != 0)
    return ::testing::AssertionFailure() << "the strategy does not close: " << answer->result << " " << answer->said;
  return ::testing::AssertionSuccess();
}

// The replay pane of the 系统 menu's 模拟回测, once it shows the replay; null when it does not.
panes::settings::CDockingPaperCtpReplayWnd* replayPaneShowingTheReplay() {
  auto* pane = dynamic_cast<panes::settings::CDockingPaperCtpReplayWnd*>(
      openOrActivatePane(panes::settings::kLocalReplayPaneType, u"模拟回测", platform::ui::RECT{200, 200, 760, 480}));
  if (pane == nullptr) return nullptr;
  const bool shown = uit::PumpUntil([&] {
    pane->poll();
    return pane->progressAvailable();
  }, 30000);
  if (!shown) ADD_FAILURE() << pane->statusLine();
  return shown ? pane : nullptr;
}

// The quick sample day, restarted: what a restart keeps and what starts afresh.
class TraderWeekRestart : public ProgramWiringTest {
 protected:
  void TearDown() override {
    replay_.reset();
    ProgramWiringTest::TearDown();
  }
  // The program started, its sample day played, and a chart on rb2410 with a strategy made from it;
  // null when any of it fails.
  panes::chart::CDockingContractChartWnd* startedWithAStrategyOnTheChart() {
    if (!start()) return nullptr;
    replay_.emplace(root_.path());
    return replay_->ready() ? chartWithStrategy() : nullptr;
  }
  std::optional<PaperReplayRows> replay_;
};

TEST_F(TraderWeekRestart, TraderWeekARestartOfTheSimulatedMarketStartsTheStrategiesAfresh) {
  auto* chart = startedWithAStrategyOnTheChart();
  ASSERT_NE(chart, nullptr);
  const int64_t id = chart->chartModel()->strategyId;
  std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(id);
  ASSERT_NE(strategy, nullptr);
  const std::string name(strategy->strategy_name);
  QKClientProxy* proxy = clientProxy();
  // It buys one lot, and a trigger line far below rests on it.
  ASSERT_TRUE(buysOneLotMarkedOnTheChart(*replay_, *chart));
  StrategyTriggerLine line = restingLine(*strategy, id, kTriggerActionRestBuy, 3000);
  const auto added = proxy->sendTriggerLineAdd(chart->contract(), strategy.get(), &line);
  ASSERT_EQ(added.code, 0) << added.message;
  ASSERT_GT(line.id, 0);
  // The buy is in the strategy's history: stored, and in the back end's answer.
  ASSERT_TRUE(uit::PumpUntil([] {
    for (const char* table : kHistoryTables)
      if (historyRows(table, kPaperAccountId) == 0) return false;
    return true;
  }, 30000)) << "the trade, its order, leg order and batch are stored";
  EXPECT_EQ(strategyTradeRows(*proxy, *strategy), 1);
  // A real broker's account with the same history: no restart of the simulated market touches it.
  constexpr const char* kRealAccount = "8800123";
  copyHistoryTo(kRealAccount);
  std::vector<int> realRows;
  for (const char* table : kHistoryTables) realRows.push_back(historyRows(table, kRealAccount));
  stop();

  // The simulated market starts afresh: the strategy is there by its definition, with nothing of the
  // old books.
  ASSERT_TRUE(start());
  ASSERT_TRUE(uit::PumpUntil([&] { return getClientFutureStrategy(id) != nullptr; }, 30000)) << "the strategy is kept";
  strategy = getClientFutureStrategy(id);
  EXPECT_EQ(strategy->accumulate_quantity, 0) << "no lot of the old books";
  EXPECT_EQ(strategy->legs[0].accumulate_quantity, 0);
  EXPECT_EQ(strategy->accumulate_amount, 0);
  EXPECT_EQ(std::string(strategy->strategy_name), name);
  EXPECT_STREQ(strategy->legs[0].contract, "rb2410");
  EXPECT_TRUE(uit::PumpUntil([] { return noticesHolding("模拟回测账簿已重新开始") == 1; }, 30000));
  EXPECT_EQ(noticesHolding("策略持仓对账不一致"), 0) << "no phantom position";
  AccountSlotTable& slots = accountSlotTable();
  auto* worker = dynamic_cast<CTPAccountWorker*>(slots.worker(slots.findAccountSlot(kPaperAccountId)));
  ASSERT_NE(worker, nullptr);
  EXPECT_FALSE(onWorkerThread(*worker, [&] { return worker->triggerLinePool().find(line.id) != nullptr; }))
      << "the trigger line of the old books is gone";

  // The old books' trade is in no history: not in the back end's answer, not on the chart.
  for (const char* table : kHistoryTables) EXPECT_EQ(historyRows(table, kPaperAccountId), 0) << table;
  EXPECT_EQ(strategyTradeRows(*clientProxy(), *strategy), 0);
  auto* again = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(again, nullptr);
  std::vector<chart::model::ContractStrategyTrade> marks(1);
  ASSERT_TRUE(chartTrades(*again, *strategy, marks));
  EXPECT_TRUE(marks.empty()) << marks.size() << " trade marks of the old books";
  for (std::size_t i = 0; i < std::size(kHistoryTables); ++i)
    EXPECT_EQ(historyRows(kHistoryTables[i], kRealAccount), realRows[i]) << kHistoryTables[i];
}

// The books begun again from the running program (the replay pane's 重新开始): the chart, back on its
// strategy, draws no trade of the old books, and the card, the back end's answer and the position
// pane hold none of them either.
TEST_F(TraderWeekRestart, TraderWeekBooksBegunAgainFromTheReplayPaneLeaveNoOldTradeOnTheChart) {
  ASSERT_TRUE(start());
  PaperReplayRows replay(root_.path());
  ASSERT_TRUE(replay.ready()) << "the sample day has played";
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(chart, nullptr);
  // The contract as the account's own (its user too), so that the chart takes its strategy up again.
  auto rb = paperContract("rb2410");
  const CTPAccount* account = tillerbay::findAccountById(kPaperAccountId);
  ASSERT_NE(account, nullptr);
  std::memcpy(rb->userId, account->user_id, sizeof rb->userId);
  chart->setContract(rb.get(), 0, -1);
  ASSERT_TRUE(panes::chart::createStrategyFromChart(*chart));
  const int64_t id = chart->chartModel()->strategyId;
  ASSERT_TRUE(buysOneLotMarkedOnTheChart(replay, *chart));
  auto* positions = dynamic_cast<panes::trading::CDockingCTPPositionWnd*>(
      openOrActivatePane(panes::trading::kPositionPaneType, u"实时持仓", platform::ui::RECT{100, 400, 700, 700}));
  ASSERT_NE(positions, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return !positions->displayRows().empty(); }, 30000));

  ASSERT_TRUE(beginBooksAgainFromTheReplayPane());
  ASSERT_TRUE(uit::PumpUntil([&] { return chart->contract() != nullptr && chart->chartModel()->strategyId == id; },
                             30000)) << "the chart is back on its strategy";
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto s = getClientFutureStrategy(id);
    return s != nullptr && s->accumulate_quantity == 0;
  }, 30000)) << "no lot of the old books";
  EXPECT_TRUE(uit::PumpUntil([] { return noticesHolding("模拟回测账簿已重新开始") == 1; }, 30000));

  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(id);
  std::vector<chart::model::ContractStrategyTrade> marks(1);
  ASSERT_TRUE(chartTrades(*chart, *strategy, marks));
  EXPECT_TRUE(marks.empty()) << marks.size() << " trade marks of the old books";
  EXPECT_EQ(strategyTradeRows(*clientProxy(), *strategy), 0);
  ClientStrategyAnnex card;
  ASSERT_TRUE(clientStrategyAnnex(id, &card));
  EXPECT_EQ(card.holdCostShown, 0) << "the card's cost of the old lot";
  EXPECT_TRUE(uit::PumpUntil([&] { return positions->displayRows().empty(); }, 30000))
      << positions->displayRows().size() << " position rows of the old books";
}

// The closed strategies the performance report lists for the paper account over its whole range
// ("全部"), by id with their final results, as the pane took them from the back end's answer.
std::map<int64_t, double> reportedResults(panes::settings::CDockingCTPAccountPerformanceReportWnd& report) {
  report.selectRange(2);
  uit::PumpUntil([&] { return report.listsTaken() == report.queriesSent(); }, 30000);
  std::map<int64_t, double> out;
  for (const auto& s : report.strategies()) out[s->id] = s->final_gain_loss;
  return out;
}

// The report, asked again until it lists the closed strategy with a result (the close is stored on
// its way to the database).
::testing::AssertionResult reportsResult(panes::settings::CDockingCTPAccountPerformanceReportWnd& report, int64_t id,
                                         double* result) {
  uit::PumpUntil([&] { return report.listsTaken() == report.queriesSent(); }, 30000);
  if (!uit::PumpUntil([&] {
        const auto listed = reportedResults(report);
        const auto it = listed.find(id);
        if (it == listed.end()) return false;
        *result = it->second;
        return true;
      }, 30000))
    return ::testing::AssertionFailure() << "the report does not list the closed strategy";
  if (*result == 0) return ::testing::AssertionFailure() << "a closed round trip without a result";
  return ::testing::AssertionSuccess();
}

panes::settings::CDockingCTPAccountPerformanceReportWnd* openReport() {
  return dynamic_cast<panes::settings::CDockingCTPAccountPerformanceReportWnd*>(openOrActivatePane(
      panes::settings::kPerformanceReportPaneType, u"策略绩效报告", platform::ui::RECT{100, 100, 1000, 460}));
}

// On the played sample day a strategy made on a chart of rb2410 buys a lot, sells it and is closed,
// and the performance report (opened) lists it with its result (the fee at least).
::testing::AssertionResult closesARoundTripInTheReport(const fs::path& root, int64_t* id, double* result) {
  PaperReplayRows replay(root);
  if (!replay.ready()) return ::testing::AssertionFailure() << "the sample day has not played";
  auto* chart = chartWithStrategy();
  if (chart == nullptr) return ::testing::AssertionFailure() << "no chart with a strategy";
  *id = chart->chartModel()->strategyId;
  if (auto bought = buysOneLotMarkedOnTheChart(replay, *chart); !bought) return bought;
  if (auto closed = sellsAndCloses(*chart); !closed) return closed;
  auto* report = openReport();
  if (report == nullptr) return ::testing::AssertionFailure() << "no performance report";
  return reportsResult(*report, *id, result);
}

// The strategy list's row of a strategy in its 关闭 class, once the list shows it; null when it does not.
// The row of the strategy in the strategy list's 关闭 class, once it is shown as `shown` tells (any
// row of it when none is given); the last row of it seen when it is not so shown in time.
panes::trading::StrategyRef closedListRow(int64_t id, const std::function<bool(const FutureStrategy&)>& shown = {}) {
  auto* list = dynamic_cast<panes::trading::CDockingCTPStrategyWnd*>(openOrActivatePane(
      panes::trading::kStrategyListPaneType, u"策略列表", platform::ui::RECT{100, 100, 900, 500}));
  if (list == nullptr) return {};
  list->selectStrategyClass(1);
  panes::trading::StrategyRef found;
  uit::PumpUntil([&] {
    // The visible rows hold the accounts' header rows as well as the strategies'.
    const std::size_t rows = list->visibleIds().size() * 2 + 8;
    for (std::size_t row = 0; row < rows; ++row)
      if (auto s = list->visibleRowStrategy(static_cast<int32_t>(row)); s != nullptr && s->id == id) {
        found = s;
        return !shown || shown(*s);
      }
    return false;
  }, 30000);
  return found;
}

// A strategy that bought a lot, sold it and was closed on the old books: after the simulated market
// began its books again it has no result left in the performance report (which leaves it out: it
// closed on books that are gone), in the strategy list's 关闭 class or on its card, while it is still
// there by its definition; a real broker's account's closed strategy keeps its result.
TEST_F(TraderWeekRestart, TraderWeekBooksBegunAgainLeaveNoResultOfTheOldBooksInTheReport) {
  ASSERT_TRUE(start());
  int64_t id = 0;
  double result = 0;
  ASSERT_TRUE(closesARoundTripInTheReport(root_.path(), &id, &result));
  panes::trading::StrategyRef row = closedListRow(id);
  ASSERT_NE(row, nullptr) << "the strategy list's 关闭 class shows it";
  ASSERT_NE(row->accumulate_commission, 0);
  ASSERT_DOUBLE_EQ(row->final_gain_loss, result);
  const std::string name(row->strategy_name);
  const std::string user(row->user_id);

  // The same closed strategy under a real broker's account (an id the program never gives).
  constexpr const char* kRealAccount = "8800123";
  copyRowsTo("future_strategy", "id = " + std::to_string(id), kRealAccount);
  stop();

  ASSERT_TRUE(start());
  auto* report = openReport();
  ASSERT_NE(report, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return report->listsTaken() == report->queriesSent(); }, 30000));
  const auto listed = reportedResults(*report);
  EXPECT_EQ(listed.count(id), 0u) << "the report lists the old books' strategy with " << listed.count(id) << " result "
                                  << (listed.count(id) != 0 ? listed.at(id) : 0.0);
  for (const auto& [other, value] : listed) EXPECT_EQ(value, 0) << "an old result of strategy " << other;
  row = closedListRow(id);
  ASSERT_NE(row, nullptr) << "the strategy is kept by its definition";
  EXPECT_EQ(std::string(row->strategy_name), name);
  EXPECT_EQ(row->status, kStrategyClosed);
  EXPECT_EQ(row->final_gain_loss, 0);
  EXPECT_EQ(row->offset_gain_loss, 0);
  EXPECT_EQ(row->accumulate_amount, 0);
  const std::string fee(
      acpToUtf8(panes::trading::strategyCell(panes::trading::readDisplayValues(*row), panes::trading::kStratCommission, "")
                    .text.c_str()));
  const std::string noFee(
      acpToUtf8(panes::trading::strategyCell(panes::trading::StrategyDisplay{}, panes::trading::kStratCommission, "")
                    .text.c_str()));
  EXPECT_EQ(fee, noFee) << "the list's 手续费 of the old books";
  const std::string card = chart::model::strategyCardText(*row, nullptr, StrategyOverlayState{});  // UTF-8
  EXPECT_NE(card.find("平仓盈亏: 0"), std::string::npos) << card;

  std::vector<std::shared_ptr<FutureStrategy>> real;
  loadClosedStrategiesInRange(programDatabase(), user.c_str(), kRealAccount, 0, INT32_MAX, real);
  ASSERT_EQ(real.size(), 1u) << "the real account's closed strategy is in its report";
  EXPECT_EQ(real[0]->id, -id);
  EXPECT_DOUBLE_EQ(real[0]->final_gain_loss, result);
  real.clear();
  loadStrategiesByStatus(programDatabase(), user.c_str(), kRealAccount, 1, real);
  ASSERT_EQ(real.size(), 1u) << "the real account's closed strategy is in its list";
  EXPECT_DOUBLE_EQ(real[0]->final_gain_loss, result);
  EXPECT_NE(real[0]->accumulate_commission, 0);
}

// The books begun again from the running program (the replay pane's 重新开始) while the performance
// report is open: the report, asked nothing by the user, drops the strategy closed on the old books
// once its account is on the new ones, and the strategy list's 关闭 class shows it with no result.
TEST_F(TraderWeekRestart, TraderWeekBooksBegunAgainFromTheReplayPaneLeaveNoOldResultInTheOpenReport) {
  ASSERT_TRUE(start());
  int64_t id = 0;
  double result = 0;
  ASSERT_TRUE(closesARoundTripInTheReport(root_.path(), &id, &result));
  auto* report = openReport();
  ASSERT_NE(report, nullptr);
  const int asked = report->queriesSent();

  ASSERT_TRUE(beginBooksAgainFromTheReplayPane());
  const auto listsIt = [&] {
    for (const auto& s : report->strategies())
      if (s->id == id) return true;
    return false;
  };
  EXPECT_TRUE(uit::PumpUntil([&] {
    return report->queriesSent() > asked && report->listsTaken() == report->queriesSent() && !listsIt();
  }, 30000)) << "the open report still lists the old books' strategy (asked " << report->queriesSent() - asked
             << " times again)";
  EXPECT_EQ(report->rangeChoice(), 2) << "the user's range stays";
  // The list takes the new books' rows as its account's push of them comes.
  const panes::trading::StrategyRef row = closedListRow(
      id, [](const FutureStrategy& s) { return s.final_gain_loss == 0 && s.accumulate_commission == 0; });
  ASSERT_NE(row, nullptr) << "the strategy is kept by its definition";
  EXPECT_EQ(row->final_gain_loss, 0);
  EXPECT_EQ(row->accumulate_commission, 0);
}

// An auto-trade of the paper account switched on, shown on a chart with the result its closed rounds
// made, then the books begun again from the replay pane's 重新开始: the account's worker brings the
// auto-trade up switched off and with no result of the old books, and the chart's panel (whose record
// the history pane it opens takes) shows it so, not as it stood before the new log-in.
TEST_F(TraderWeekRestart, TraderDayBegunAgainTheChartShowsItsAutoTradeSwitchedOffWithNoOldResult) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  tillerbay::ZRAutoTradeData detail = paperRbAutoTrade(1);
  ASSERT_TRUE(makeAutoTrade(*proxy, detail));
  ASSERT_TRUE(switchOnToOpen(*proxy, detail));
  // The chart shows it as its last push told it: running, with 63.00 of closed rounds.
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(chart, nullptr);
  chart->setContract(paperContract("rb2410").get(), 0, -1);
  ASSERT_NE(chart->chartModel(), nullptr);
  tillerbay::ZRAutoTradeData shown = detail;
  shown.isEnabled = 1;
  shown.isCanOpen = 1;
  shown.totalFinalGainLoss = 63;
  panes::chart::setAutoTradeRecord(*chart, shown);
  ASSERT_NE(panes::chart::shownAutoTrade(*chart), nullptr);

  ASSERT_TRUE(beginBooksAgainFromTheReplayPane());
  const auto takenAfresh = [&] {
    const tillerbay::ZRAutoTradeData* r = panes::chart::shownAutoTrade(*chart);
    return r != nullptr && r->id == detail.id && r->totalFinalGainLoss == 0 && r->isEnabled == 0 && r->isCanOpen == 0;
  };
  const bool fresh = uit::PumpUntil(takenAfresh, 30000);
  const tillerbay::ZRAutoTradeData* after = panes::chart::shownAutoTrade(*chart);
  ASSERT_NE(after, nullptr) << "the chart no longer shows the auto-trade";
  EXPECT_TRUE(fresh) << "the chart's auto-trade shows " << after->totalFinalGainLoss << " of the old books, switched "
                     << (after->isEnabled != 0 ? "on" : "off");
  const panes::chart::AutoTradeLiveStatus live = panes::chart::autoTradeLiveStatus(*after);
  EXPECT_FALSE(live.running) << "the panel shows the auto-trade running";
  EXPECT_FALSE(live.canOpen) << "the panel shows the auto-trade allowed to open";
}

// A strategy that holds one lot of rb2410 beside a lot bought by hand: the reconciliation pane's row of
// the strategy's leg names the strategy and its leg's lot, though the broker holds one lot more, and
// the hand-bought lot is told as a position without strategy.
TEST_F(TraderWeekRestart, TraderWeekTheReconciliationNamesTheStrategyOfALegThatDiffers) {
  auto* chart = startedWithAStrategyOnTheChart();
  ASSERT_NE(chart, nullptr);
  const int64_t id = chart->chartModel()->strategyId;
  ASSERT_TRUE(buysOneLotMarkedOnTheChart(*replay_, *chart));
  ASSERT_EQ(buyOneLotThroughTheMarket(*clientProxy()).result, 0);
  auto* pane = dynamic_cast<panes::trading::CDockingStrategyPositionReportWnd*>(openOrActivatePane(
      panes::trading::kReconcilePaneType, u"策略持仓对账", platform::ui::RECT{100, 100, 800, 500}));
  ASSERT_NE(pane, nullptr);
  QKStrategyPosReconcileRow leg{};
  ASSERT_TRUE(uit::PumpUntil([&] {
    const uint64_t taken = pane->answersTaken();
    pane->startReconcile(kPaperAccountId);
    uit::PumpUntil([&] { return pane->answersTaken() > taken; }, 5000);
    for (const QKStrategyPosReconcileRow& r : pane->visibleRows())
      if (r.strategyId == id && r.liveRemaining == 2) leg = r;
    return leg.strategyId == id;
  }, 30000)) << "the broker's two lots against the strategy's leg";
  const std::string strategyCell = panes::trading::detailCell(leg, panes::trading::kDetStrategy).text;
  EXPECT_EQ(strategyCell.rfind(std::to_string(id) + " ", 0), 0u) << acpToUtf8(strategyCell.c_str());
  EXPECT_EQ(panes::trading::detailCell(leg, panes::trading::kDetLegPosition).text, "1");
  EXPECT_EQ(panes::trading::detailCell(leg, panes::trading::kDetDifference).text, "-1");
  EXPECT_STREQ(acpToUtf8(panes::trading::detailCell(leg, panes::trading::kDetDescription).text.c_str()),
            "持仓多1手无对应策略");
}

// The two replayed days played on into the second, then begun again from the replay pane's 重新开始:
// a chart of the simulated exchange shows the bars up to where the replay stands again (none of the
// later day the earlier run played), its indicators on those bars, and the ticks go on from there.
class TraderWeekReplay : public TraderWeekDays {};

// The time of the chart's last bar (UTC seconds) and its bar count; 0 without bars.
int64_t lastBarTime(panes::chart::CDockingContractChartWnd& chart, int32_t* count = nullptr) {
  chart::model::ZRContractStatistics* model = chart.chartModel();
  if (count != nullptr) *count = 0;
  if (model == nullptr) return 0;
  std::lock_guard lock(model->seriesMutex);
  if (!model->displaySeries || model->displaySeries->count() == 0) return 0;
  if (count != nullptr) *count = model->displaySeries->count();
  return model->displaySeries->lastTime();
}

// The chart-period indicators whose values are not one per shown bar, by name ("" when none).
std::string indicatorsOverOtherBars(panes::chart::CDockingContractChartWnd& chart, int32_t bars) {
  chart::model::ZRContractStatistics* model = chart.chartModel();
  std::string names;
  std::lock_guard lock(model->seriesMutex);
  for (const auto* results : {&model->primaryResults, &model->secondaryResults})
    for (const auto& result : *results)
      for (const auto& output : result->outputs)
        if (output && output->mainSeries && result->period == 0 && output->mainSeries->count() != bars)
          names += result->name + "(" + std::to_string(output->mainSeries->count()) + ") ";
  return names;
}

// Seconds since midnight of an HHMMSS time.
int64_t secondsOfDay(int hhmmss) { return hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100; }

// The front-most visible top-level window of ours of the class, or null.
template <class W>
W* shownTopWindow() {
  for (platform::ui::HWND h = platform::ui::GetTopWindow(nullptr); h != nullptr;
       h = platform::ui::GetWindow(h, platform::ui::GW_HWNDNEXT))
    if (auto* w = dynamic_cast<W*>(platform::ui::Window::fromHandle(h)))
      if (platform::ui::IsWindowVisible(h)) return w;
  return nullptr;
}

// A left click at the centre of a client rectangle of the window, as the trader's pointer gives it.
void clickCentre(platform::ui::HWND window, const platform::ui::RECT& r) {
  platform::ui::POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  platform::ui::ClientToScreen(window, &at);
  uit::Click(1, at, window);
}

// 重新开始 in the replay pane, agreed in its question, as the trader does; true once the account is
// logged in again on the replay's first day.
// `watch` is called at every turn of the wait.
bool beginAgainFromTheReplayPane(const std::function<void()>& watch = {}) {
  auto* pane = dynamic_cast<panes::settings::CDockingPaperCtpReplayWnd*>(openOrActivatePane(
      panes::settings::kLocalReplayPaneType, u"模拟回测", platform::ui::RECT{200, 200, 760, 480}));
  if (pane == nullptr || !uit::PumpUntil([&] {
        pane->poll();
        platform::ui::InvalidateRect(pane->hwnd(), nullptr, false);
        platform::ui::UpdateWindow(pane->hwnd());
        return pane->progressAvailable() &&
               !platform::ui::IsRectEmpty(pane->layout().rectOf(panes::settings::kReplayRestart));
      }, 30000))
    return false;
  const uint64_t fresh = paperCTP::booksStartedAfresh();
  clickCentre(pane->hwnd(), pane->layout().rectOf(panes::settings::kReplayRestart));
  ui::controls::CPopupConfirmWnd* question = nullptr;
  if (!uit::PumpUntil([&] { return (question = shownTopWindow<ui::controls::CPopupConfirmWnd>()) != nullptr; }, 10000))
    return false;
  platform::ui::UpdateWindow(question->hwnd());
  platform::ui::RECT yes{};
  platform::ui::GetClientRect(question->roundButtons[0].hwnd(), &yes);
  clickCentre(question->roundButtons[0].hwnd(), yes);
  if (!uit::PumpUntil([&] { return pane->restarting(); }, 10000)) return false;
  return uit::PumpUntil([&] {
    if (watch) watch();
    pane->poll();
    return !pane->restarting() && paperCTP::booksStartedAfresh() > fresh && getAccountRunState(kPaperAccountId) == 2;
  }, 60000);
}

TEST_F(TraderWeekReplay, TraderWeekAChartAfterTheReplayBeganAgainShowsTheBarsUpToItsNewPosition) {
  ASSERT_TRUE(start());
  std::shared_ptr<QKMdApi> hold;
  paperCTP::QKPaperMdApi* replay = paperReplay(hold);
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return replay->linesPlayed.load() >= 3 && replay->dayIndex.load() == 0; }, 30000));
  // At full speed the replay plays the first day out and the second.
  QKClientProxy* proxy = clientProxy();
  std::string error;
  const uint64_t settlements = paperCTP::settlementsCommitted();
  ASSERT_TRUE(proxy->controlReplay(3, 0, nullptr, nullptr, &error)) << error;
  ASSERT_TRUE(uit::PumpUntil([&] {
    return paperCTP::settlementsCommitted() > settlements && replay->state.load() == paperCTP::QKPaperMdApi::Finished;
  }, 60000)) << "the replay played into its second day";
  const int64_t firstDayStart = proxy->getReplayClockTime();
  ASSERT_GT(firstDayStart, 0);

  // A chart opened then shows both days (its bar files hold them). The contract is the account's own
  // (its user too), so that the chart takes it up again after the account's new log-in.
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(chart, nullptr);
  auto rb = paperContract("rb2410");
  const CTPAccount* account = tillerbay::findAccountById(kPaperAccountId);
  ASSERT_NE(account, nullptr);
  std::memcpy(rb->userId, account->user_id, sizeof rb->userId);
  chart->setContract(rb.get(), 0, -1);
  // The second day's ticks lie a trading day after the first day's last (09:05:59).
  const int64_t secondDay = firstDayStart + 3600;
  ASSERT_TRUE(uit::PumpUntil([&] { return lastBarTime(*chart) > secondDay; }, 30000))
      << "the chart shows the second day; last bar " << lastBarTime(*chart);
  // Played again at three times the clock: a minute in twenty seconds, the day in a hundred.
  ASSERT_TRUE(proxy->controlReplay(3, 300, nullptr, nullptr, &error)) << error;

  // 重新开始 in the replay pane, agreed in its question, as the trader does.
  platform::os::DebugCapture trace;
  ASSERT_TRUE(beginAgainFromTheReplayPane()) << "the replay began again";
  const std::string broadcast = utf8ToAcp("[回放窗] restart 图表重载广播: ");
  ASSERT_TRUE(uit::PumpUntil([&] { return trace.contains(broadcast); }, 30000)) << "the charts were reloaded";
  EXPECT_TRUE(trace.contains(broadcast + utf8ToAcp("1 个 PAPERCTP 图表窗已重载")))
      << acpToUtf8(trace.joined().c_str());

  // Back on the first day: the chart ends where the replay stands, and grows with its ticks.
  ASSERT_TRUE(uit::PumpUntil([&] { return chart->contract() != nullptr && lastBarTime(*chart) > 0; }, 30000));
  // The end of the minute the replay stands in (a minute bar is stamped with its minute's end).
  const auto position = [&] {
    return proxy->getReplayClockTime() + secondsOfDay(replay->currentHms.load()) - secondsOfDay(replay->start_hms.load()) + 60;
  };
  int32_t bars = 0;
  const int64_t shownLast = lastBarTime(*chart, &bars);
  EXPECT_EQ(replay->dayIndex.load(), 0) << "the replay stands on its first day again";
  EXPECT_LE(shownLast, position()) << "a bar the replay has not played again is shown";
  EXPECT_LT(shownLast, secondDay) << "the second day's bars of the earlier run are shown";
  EXPECT_EQ(indicatorsOverOtherBars(*chart, bars), "") << "indicators over bars no longer shown";
  ASSERT_TRUE(uit::PumpUntil([&] { return lastBarTime(*chart) > shownLast; }, 60000)) << "the ticks go on";
  EXPECT_LE(lastBarTime(*chart), position());
}

// Two replayed days of rb2410, m2409 and SR409 (which trades from 09:04 on), played out at full speed,
// then begun again from the replay pane's 重新开始: whatever their bar files hold of the earlier run,
// a chart opened since shows no bar the replay has not played again, and the ladder no tick of the
// earlier run.
class TraderWeekReplayFiles : public ProgramWiringTest {
 protected:
  void SetUp() override {
    ProgramWiringTest::SetUp();
    std::string first, second;
    int row = 0;
    for (int i = 0; i < 300; ++i) {
      char time[16];
      std::snprintf(time, sizeof time, "09:%02d:%02d", 1 + i / 60, i % 60);
      first += paper_backend::tickRow(row++, "rb2410", time, 3500, 3499, 3500);
      first += paper_backend::tickRow(row++, "m2409", time, 3000, 2999, 3000);
      if (i >= 180) first += paper_backend::tickRow(row++, "SR409", time, 5000, 4999, 5000);  // from 09:04 on
    }
    for (int i = 0; i < 5; ++i) {
      char time[16];
      std::snprintf(time, sizeof time, "09:10:%02d", i);
      for (const auto& [code, last] :
           {std::pair{"rb2410", 3520.0}, std::pair{"m2409", 3090.0}, std::pair{"SR409", 5100.0}}) {
        second += onTheNextDay(paper_backend::tickRow(row++, code, time, last, last - 1, last));
      }
    }
    playTwoDays(root_, first, second);
  }

  // The account's own contract (its user too), so that a chart takes it up again after the account's
  // new log-in.
  static std::unique_ptr<tillerbay::ZRContract> contractOf(const char* code) {
    auto c = paperContract(code);
    if (const CTPAccount* account = tillerbay::findAccountById(kPaperAccountId))
      std::memcpy(c->userId, account->user_id, sizeof c->userId);
    return c;
  }

  // The replay played out at full speed over both days; its first day's start (UTC seconds), 0 when
  // it did not.
  int64_t playBothDays() {
    std::shared_ptr<QKMdApi> hold;
    paperCTP::QKPaperMdApi* replay = paperReplay(hold);
    if (replay == nullptr ||
        !uit::PumpUntil([&] { return replay->linesPlayed.load() >= 3 && replay->dayIndex.load() == 0; }, 30000))
      return 0;
    const uint64_t settlements = paperCTP::settlementsCommitted();
    std::string error;
    if (!clientProxy()->controlReplay(3, 0, nullptr, nullptr, &error)) return 0;
    if (!uit::PumpUntil([&] {
          return paperCTP::settlementsCommitted() > settlements &&
                 replay->state.load() == paperCTP::QKPaperMdApi::Finished;
        }, 60000))
      return 0;
    return clientProxy()->getReplayClockTime();
  }

  // A chart of the contract once its download is done and it shows bars; null when it does not.
  static panes::chart::CDockingContractChartWnd* chartOf(panes::chart::CDockingContractChartWnd* chart,
                                                         const char* code, int32_t period = 6) {
    if (chart == nullptr) return nullptr;
    chart->setContract(contractOf(code).get(), 0, -1);
    if (period != chart->chartModel()->periodType) panes::chart::setChartPeriod(*chart, period);
    const bool shown = uit::PumpUntil([&] {
      return chart->contract() != nullptr && !chart->chartModel()->isDownloading && lastBarTime(*chart) > 0;
    }, 30000);
    return shown ? chart : nullptr;
  }
  static panes::chart::CDockingContractChartWnd* newChart() {
    return dynamic_cast<panes::chart::CDockingContractChartWnd*>(
        createPaneInCurrentWorkspace(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  }

  // The latest end a bar of that many seconds holding the replay's position can have (a bar is stamped
  // with its end), UTC.
  static int64_t replayBarEnd(int64_t barSeconds = 60) {
    std::shared_ptr<QKMdApi> hold;
    paperCTP::QKPaperMdApi* replay = paperReplay(hold);
    if (replay == nullptr) return 0;
    return clientProxy()->getReplayClockTime() + secondsOfDay(replay->currentHms.load()) -
           secondsOfDay(replay->start_hms.load()) + barSeconds;
  }
};

TEST_F(TraderWeekReplayFiles, TraderWeekChartsOpenedAfterTheReplayBeganAgainShowNoBarItHasNotPlayedAgain) {
  ASSERT_TRUE(start());
  const int64_t firstDayStart = playBothDays();
  ASSERT_GT(firstDayStart, 0) << "the replay played both days";
  // The second day's ticks lie a trading day after the first day's last (09:05:59).
  const int64_t secondDay = firstDayStart + 3600;
  // One chart shows m2409, then rb2410: the bar files of both hold the second day.
  panes::chart::CDockingContractChartWnd* chart = chartOf(
      dynamic_cast<panes::chart::CDockingContractChartWnd*>(
          openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600})),
      "m2409");
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return lastBarTime(*chart) > secondDay; }, 30000)) << lastBarTime(*chart);
  ASSERT_EQ(chartOf(chart, "rb2410"), chart);
  ASSERT_TRUE(uit::PumpUntil([&] { return lastBarTime(*chart) > secondDay; }, 30000)) << lastBarTime(*chart);

  // Played again at the clock: the first day's five minutes take five minutes.
  std::string error;
  ASSERT_TRUE(clientProxy()->controlReplay(3, 100, nullptr, nullptr, &error)) << error;
  ASSERT_TRUE(beginAgainFromTheReplayPane());
  // Charts opened since: m2409, which no chart showed at the restart, and rb2410 at other periods.
  // A day bar (period 16) only has to lie before the second day.
  const struct {
    const char* code;
    int32_t period;
    int64_t barSeconds;
  } cases[] = {{"m2409", 6, 60}, {"m2409", 16, 0}, {"rb2410", 8, 300}, {"rb2410", 2, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " at period " + std::to_string(c.period));
    panes::chart::CDockingContractChartWnd* opened = chartOf(newChart(), c.code, c.period);
    ASSERT_NE(opened, nullptr) << "the chart shows bars";
    int32_t bars = 0;
    const int64_t shownLast = lastBarTime(*opened, &bars);
    EXPECT_LT(shownLast, secondDay) << "the second day's bars of the earlier run are shown";
    if (c.barSeconds > 0) {
      EXPECT_LE(shownLast, replayBarEnd(c.barSeconds)) << "a bar the replay has not played again is shown";
    }
    EXPECT_EQ(indicatorsOverOtherBars(*opened, bars), "") << "indicators over bars not shown";
  }
}

TEST_F(TraderWeekReplayFiles, TraderWeekAChartAfterTheProgramStartedAgainShowsNoBarOfTheEarlierRun) {
  ASSERT_TRUE(start());
  const int64_t firstDayStart = playBothDays();
  ASSERT_GT(firstDayStart, 0) << "the replay played both days";
  const int64_t secondDay = firstDayStart + 3600;
  // The chart shows m2409, then rb2410, which the layout keeps.
  panes::chart::CDockingContractChartWnd* chart = chartOf(newChart(), "m2409");
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return lastBarTime(*chart) > secondDay; }, 30000)) << lastBarTime(*chart);
  ASSERT_EQ(chartOf(chart, "rb2410"), chart);

  // Closed and started again: the simulated books and the replay begin afresh, the files stay.
  stop();
  ASSERT_TRUE(start());
  panes::chart::CDockingContractChartWnd* opened = chartOf(newChart(), "m2409", 8);
  ASSERT_NE(opened, nullptr) << "the chart shows bars";
  EXPECT_LT(lastBarTime(*opened), secondDay) << "the second day's bars of the earlier run are shown";
  EXPECT_LE(lastBarTime(*opened), replayBarEnd(300)) << "a bar the replay has not played is shown";
}

// The prices of the ticks in the chart's depth column (its contract's intraday tick queue).
std::vector<double> queuedPrices(panes::chart::CDockingContractChartWnd& chart) {
  std::vector<double> prices;
  chart::model::ZRContractStatistics* model = chart.chartModel();
  if (model == nullptr || !model->domQueue) return prices;
  const auto& queue = *model->domQueue;
  std::shared_lock lock(queue.lock);
  for (int32_t i = 0; i < queue.count; ++i) {
    const auto& record = queue.ring[static_cast<std::size_t>((queue.head + i) % queue.capacity())];
    if (record) prices.push_back(record->lastPrice);
  }
  return prices;
}

TEST_F(TraderWeekReplayFiles, TraderWeekTheLadderAfterTheReplayBeganAgainShowsNoTickOfTheEarlierRun) {
  ASSERT_TRUE(start());
  // A chart and a ladder on rb2410 follow the earlier run through both days.
  panes::chart::CDockingContractChartWnd* chart = chartOf(newChart(), "rb2410");
  ASSERT_NE(chart, nullptr);
  auto* ladder = dynamic_cast<panes::chart::dom::CDockingContractDOMWnd*>(
      createPaneInCurrentWorkspace(ui::docking::kDomPaneType, u"盘口", platform::ui::RECT{920, 100, 1300, 800}));
  ASSERT_NE(ladder, nullptr);
  ladder->setContract(contractOf("rb2410").get(), 0, -1);
  auto* quiet = dynamic_cast<panes::chart::dom::CDockingContractDOMWnd*>(
      createPaneInCurrentWorkspace(ui::docking::kDomPaneType, u"盘口", platform::ui::RECT{1300, 100, 1600, 800}));
  ASSERT_NE(quiet, nullptr);
  quiet->setContract(contractOf("SR409").get(), 0, -1);
  ASSERT_GT(playBothDays(), 0) << "the replay played both days";
  ASSERT_TRUE(uit::PumpUntil([&] { return quiet->lastTickTime() != 0 && quiet->book().askTick[0] == 5100; }, 30000))
      << "ask " << quiet->book().askTick[0];
  // The earlier run ended on the second day at 3520 (bid 3519).
  ASSERT_TRUE(uit::PumpUntil([&] { return ladder->lastTickTime() != 0 && ladder->book().askTick[0] == 3520; }, 30000))
      << "ask " << ladder->book().askTick[0] << " last tick time " << ladder->lastTickTime();
  std::string error;
  ASSERT_TRUE(clientProxy()->controlReplay(3, 100, nullptr, nullptr, &error)) << error;

  // The first day plays again at 3500 (bid 3499): from the moment the account is logged in again,
  // what the ladder shows is of this run, or nothing yet.
  std::vector<int32_t> shownAsks;
  bool loggedOut = false;
  const auto sample = [&] {
    loggedOut = loggedOut || getAccountRunState(kPaperAccountId) != 2;
    if (loggedOut && getAccountRunState(kPaperAccountId) == 2 && ladder->contract() != nullptr &&
        ladder->lastTickTime() != 0)
      shownAsks.push_back(ladder->book().askTick[0]);
  };
  ASSERT_TRUE(beginAgainFromTheReplayPane(sample));
  ASSERT_TRUE(uit::PumpUntil([&] {
    sample();
    return !shownAsks.empty() && shownAsks.back() == 3500 && ladder->book().bidTick[0] == 3499;
  }, 30000)) << "the ladder shows the replay's first day again";
  // A ladder on SR409, which the replay has not played again yet, shows nothing of the earlier run.
  EXPECT_TRUE(uit::PumpUntil([&] {
    return quiet->contract() != nullptr && (quiet->lastTickTime() == 0 || quiet->book().askTick[0] == 5000);
  }, 30000)) << "the ladder shows the earlier run's ask " << quiet->book().askTick[0];
  EXPECT_EQ(quiet->lastTickTime(), 0u) << "SR409 trades from 09:04 on";
  for (const int32_t ask : shownAsks) EXPECT_EQ(ask, 3500) << "the ladder showed the earlier run's ask";
  // The chart's depth column holds the ticks of this run only, once one came.
  ASSERT_TRUE(uit::PumpUntil([&] {
    const std::vector<double> prices = queuedPrices(*chart);
    return !prices.empty() && prices.back() == 3500;
  }, 30000));
  const std::vector<double> prices = queuedPrices(*chart);
  EXPECT_EQ(std::count(prices.begin(), prices.end(), 3520.0), 0)
      << prices.size() << " ticks in the depth column, the earlier run's second day among them";
}

// The two days played out at full speed across their settlement, then begun again from the replay
// pane's 重新开始: the replay plays again by itself (nobody presses 播放), and the counter's trading day
// and clock are the replay's first day again, so that an order then is stamped with the time the
// replay stands at, on that day, and the account's day is that day; the same beside the second
// simulated account, whose log-in again goes with the first one's.
template <class Days>
class TraderDayBegunAgain : public Days {
 protected:
  void playsOutThenBeginsAgain(const char* secondAccount) {
    ASSERT_TRUE(this->start());
    QKClientProxy* proxy = clientProxy();
    std::string error;
    int32_t code = 0;
    if (secondAccount != nullptr) {
      ASSERT_TRUE(proxy->StartAccount(secondAccount, &error, &code)) << error;
      ASSERT_TRUE(uit::PumpUntil([&] { return proxy->isAccountLoggedIn(secondAccount); }, 30000));
    }
    std::shared_ptr<QKMdApi> hold;
    paperCTP::QKPaperMdApi* replay = paperReplay(hold);
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(uit::PumpUntil([&] { return replay->linesPlayed.load() >= 3 && replay->dayIndex.load() == 0; }, 30000));
    const std::string firstDay = paperCTP::currentTradingDay();
    ASSERT_EQ(firstDay.size(), 8u);
    const uint64_t settlements = paperCTP::settlementsCommitted();
    ASSERT_TRUE(proxy->controlReplay(3, 0, nullptr, nullptr, &error)) << error;
    ASSERT_TRUE(uit::PumpUntil([&] {
      return paperCTP::settlementsCommitted() > settlements && replay->state.load() == paperCTP::QKPaperMdApi::Finished;
    }, 60000)) << "the replay played out its second day";
    ASSERT_GT(paperCTP::currentTradingDay(), firstDay);
    ASSERT_TRUE(proxy->controlReplay(3, 100, nullptr, nullptr, &error)) << error;

    ASSERT_TRUE(beginAgainFromTheReplayPane()) << "the books began again";
    if (secondAccount != nullptr) {
      ASSERT_TRUE(uit::PumpUntil([&] { return getAccountRunState(secondAccount) == 2; }, 60000)) << "the second account is back";
    }
    EXPECT_TRUE(uit::PumpUntil([&] {
      return replay->state.load() == paperCTP::QKPaperMdApi::Running && replay->dayIndex.load() == 0 &&
             replay->linesPlayed.load() >= 2;
    }, 30000)) << "the replay stays in state " << replay->state.load() << " after " << replay->linesPlayed.load() << " lines";
    EXPECT_TRUE(uit::PumpUntil([&] { return paperCTP::currentTradingDay() == firstDay; }, 30000))
        << "the counter's trading day " << paperCTP::currentTradingDay() << ", the replay's " << firstDay;

    const QKResponse placed = buyOneLotThroughTheMarket(*proxy);
    ASSERT_EQ(placed.result, 0) << placed.message;
    std::vector<paperCTP::SqlRow> orders;
    ASSERT_TRUE(uit::PumpUntil([&] {
      orders.clear();
      return paperCTP::paperStore().Select("SELECT * FROM 'CThostFtdcOrderField';", orders) && !orders.empty();
    }, 30000)) << "the order is stored";
    // The first day's ticks run from 09:01:00 to 09:05:59 on its own calendar day.
    const std::string stamped = orders.front()["InsertDate"] + " " + orders.front()["InsertTime"];
    EXPECT_GE(stamped, firstDay + " 09:01:00");
    EXPECT_LE(stamped, firstDay + " 09:06:00");
    EXPECT_EQ(orders.front()["TradingDay"], firstDay);
    EXPECT_TRUE(uit::PumpUntil([&] { return storedFunds("TradingDay") == firstDay; }, 30000))
        << "the account's trading day " << storedFunds("TradingDay");
  }
};
using TraderDayReplay = TraderDayBegunAgain<TraderWeekDays>;
using TraderDayReplayTwoAccounts = TraderDayBegunAgain<TraderWeekDaysTwoAccounts>;

TEST_F(TraderDayReplay, TraderDayBegunAgainAfterItsEndTheReplayPlaysAndTheCounterRunsOnItsDayAndClock) {
  playsOutThenBeginsAgain(nullptr);
}

TEST_F(TraderDayReplayTwoAccounts, TraderDayBegunAgainAfterItsEndBesideASecondAccountTheReplayPlays) {
  playsOutThenBeginsAgain("PAPERCTP2");
}

// A first day of a minute of rb2410 at 3500 and a second of ten at 3520, both played at ten times the
// clock, so that the replay is still playing its last day when the trader presses 重新开始.
class TraderDayReplayPlaying : public ProgramWiringTest {
 protected:
  void SetUp() override {
    ProgramWiringTest::SetUp();
    std::string first, second;
    for (int i = 0; i < 60; ++i) {
      char time[16];
      std::snprintf(time, sizeof time, "09:01:%02d", i);
      first += paper_backend::tickRow(i, "rb2410", time, 3500, 3499, 3500);
    }
    for (int i = 0; i < 600; ++i) {
      char time[16];
      std::snprintf(time, sizeof time, "09:%02d:%02d", 10 + i / 60, i % 60);
      second += onTheNextDay(paper_backend::tickRow(i, "rb2410", time, 3520, 3519, 3520));
    }
    playTwoDays(root_, first, second);
    root_.write("conf/backend.json",
                R"({"node_id": "wiring-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/day1.csv",
                    "tick_days": ["data/paperctp/day1.csv", "data/paperctp/day2.csv"], "speed_x100": 1000,
                    "reset_on_login": true, "initial_balance": 1000000}})");
  }
};

// 重新开始 while the replay plays its last day: the replay begins again from its first day with the
// books, the counter is on that day again, and a ladder takes the new run's ticks (it kept playing
// the earlier run to its end, where the ladder took no tick any more).
TEST_F(TraderDayReplayPlaying, TraderDayBegunAgainWhileItPlaysItsLastDayTheReplayPlaysItsFirstDayAgain) {
  ASSERT_TRUE(start());
  std::shared_ptr<QKMdApi> hold;
  paperCTP::QKPaperMdApi* replay = paperReplay(hold);
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return replay->linesPlayed.load() >= 1 && replay->dayIndex.load() == 0; }, 30000));
  const std::string firstDay = paperCTP::currentTradingDay();
  auto rb = paperContract("rb2410");
  if (const CTPAccount* account = tillerbay::findAccountById(kPaperAccountId))
    std::memcpy(rb->userId, account->user_id, sizeof rb->userId);
  auto* ladder = dynamic_cast<panes::chart::dom::CDockingContractDOMWnd*>(
      createPaneInCurrentWorkspace(ui::docking::kDomPaneType, u"盘口", platform::ui::RECT{920, 100, 1300, 800}));
  ASSERT_NE(ladder, nullptr);
  ladder->setContract(rb.get(), 0, -1);
  ASSERT_TRUE(uit::PumpUntil([&] { return replay->dayIndex.load() == 1 && ladder->book().askTick[0] == 3520; }, 60000))
      << "the second day plays; ask " << ladder->book().askTick[0];

  ASSERT_TRUE(beginAgainFromTheReplayPane()) << "the books began again";
  // What the ladder shows as the new run plays, with the counter's trading day then.
  std::set<std::string> seen;
  EXPECT_TRUE(uit::PumpUntil([&] {
    const std::string day = paperCTP::currentTradingDay();
    const int32_t ask = ladder->contract() != nullptr ? ladder->book().askTick[0] : -1;
    seen.insert(std::to_string(ask) + " on " + day);
    return ask == 3500 && day == firstDay;
  }, 30000)) << "the ladder shows the first day again, the counter on it (" << firstDay << "); seen:"
             << ::testing::PrintToString(seen);
}

// A ladder bound to a strategy the account's worker does not run (one kept by the front end from
// books begun again): its resting order is refused, never placed as a line of no strategy whose
// fill would reach the counter's position but no strategy's lots.
class TraderWeekLines : public ProgramWiringTest {};

TEST_F(TraderWeekLines, TraderWeekARestingLineOfAStrategyTheAccountDoesNotRunIsRefusedAndSendsNothing) {
  ASSERT_TRUE(start());
  PaperReplayRows replay(root_.path());
  ASSERT_TRUE(replay.ready()) << "the sample day has played";
  auto* chart = chartWithStrategy();
  ASSERT_NE(chart, nullptr);
  const int64_t id = chart->chartModel()->strategyId;
  std::shared_ptr<FutureStrategy> known = getClientFutureStrategy(id);
  ASSERT_NE(known, nullptr);
  ASSERT_TRUE(replay.playMinute(30, {3500, 3500, 3500}));
  QKClientProxy* proxy = clientProxy();
  const auto ordersAtCounter = [] {
    std::vector<paperCTP::SqlRow> rows;
    paperCTP::paperStore().Select("SELECT * FROM 'CThostFtdcOrderField';", rows);
    return rows.size();
  };
  const std::size_t before = ordersAtCounter();

  // The same strategy under an id the worker never gave: what a front end still holds of old books.
  FutureStrategy ghost = *known;
  ghost.id = id + 1000;
  for (int i = 0; i < ghost.leg_count && i < kStrategyMaxLegs; ++i) ghost.legs[i].strategy_id = ghost.id;
  for (const int action : {kTriggerActionRestBuy, kTriggerActionRestSell}) {
    StrategyTriggerLine line = restingLine(ghost, ghost.id, action, action == kTriggerActionRestBuy ? 3400 : 3600);
    const auto added = proxy->sendTriggerLineAdd(chart->contract(), &ghost, &line);
    EXPECT_NE(added.code, 0) << "a line of an unknown strategy is refused";
    EXPECT_EQ(added.message, "策略不存在");
  }

  // The strategy the worker runs still rests its order: the counter takes exactly that one.
  StrategyTriggerLine own = restingLine(*known, id, kTriggerActionRestBuy, 3400);
  const auto added = proxy->sendTriggerLineAdd(chart->contract(), known.get(), &own);
  ASSERT_EQ(added.code, 0) << added.message;
  EXPECT_TRUE(uit::PumpUntil([&] { return ordersAtCounter() == before + 1; }, 30000))
      << "the counter holds " << ordersAtCounter() - before << " new orders";
}

// The working folder's two simulated accounts as conf/backend.json names them.
class TraderWeekTwoAccounts : public ProgramWiringTest {
 protected:
  void SetUp() override {
    ProgramWiringTest::SetUp();
    root_.write("conf/backend.json",
                R"({"node_id": "wiring-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/ticks_20240610.csv",
                    "speed_x100": 0, "reset_on_login": true, "initial_balance": 1000000, "more_accounts": ["PAPERCTP2"]}})");
  }
};

TEST_F(TraderWeekTwoAccounts, TraderWeekAGroupOfTheTwoSimulatedAccountsSaves) {
  ASSERT_TRUE(start());
  AccountGroupRecord group{};
  std::strcpy(group.name, "模拟两户");
  group.memberCount = 2;
  std::strcpy(group.members[0].accountId, kPaperAccountId);
  group.members[0].ratio = 1;
  std::strcpy(group.members[1].accountId, "PAPERCTP2");
  group.members[1].ratio = 2;
  int64_t groupId = 0;
  std::string text;
  ASSERT_EQ(clientProxy()->saveAccountGroup(group, &groupId, &text), 0) << text;
  EXPECT_GT(groupId, 0);
  std::vector<AccountGroupRecord> groups;
  ASSERT_EQ(clientProxy()->queryAccountGroups(groups), 0);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].memberCount, 2);
  // An account the back end does not know is still refused.
  AccountGroupRecord unknown = group;
  std::strcpy(unknown.members[1].accountId, "NOSUCH");
  int64_t unknownId = 0;
  EXPECT_NE(clientProxy()->saveAccountGroup(unknown, &unknownId, &text), 0);
  EXPECT_EQ(text, "组成员账号不存在: NOSUCH");

  // The second account logs in; a strategy of the first follows the group: its buy is followed by
  // twice as much on the second, seen in the order and position panes.
  QKClientProxy* proxy = clientProxy();
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount("PAPERCTP2", &text, &code)) << text;
  ASSERT_TRUE(uit::PumpUntil([&] { return proxy->isAccountLoggedIn("PAPERCTP2"); }, 30000));
  PaperReplayRows replay(root_.path());
  ASSERT_TRUE(replay.ready()) << "the sample day has played";
  auto* chart = chartWithStrategy();
  ASSERT_NE(chart, nullptr);
  const int64_t id = chart->chartModel()->strategyId;
  panes::chart::enableFollowOrder(*chart, groupId);
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto s = getClientFutureStrategy(id);
    return s != nullptr && s->follow_group_id == groupId;
  }, 30000)) << "following is switched on";
  auto* orders = dynamic_cast<panes::trading::CDockingCTPOrderWnd*>(
      openOrActivatePane(panes::trading::kOrderPaneType, u"实时回报", platform::ui::RECT{100, 100, 700, 400}));
  auto* positions = dynamic_cast<panes::trading::CDockingCTPPositionWnd*>(
      openOrActivatePane(panes::trading::kPositionPaneType, u"实时持仓", platform::ui::RECT{100, 400, 700, 700}));
  ASSERT_NE(orders, nullptr);
  ASSERT_NE(positions, nullptr);
  ASSERT_TRUE(replay.playMinute(30, {3500, 3500, 3500}));
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto s = getClientFutureStrategy(id);
    return s != nullptr && s->internalPrice > 0;
  }, 30000)) << "the strategy is valued";
  const std::shared_ptr<FutureStrategy> master = getClientFutureStrategy(id);
  proxy->sendStrategyIncreasePosition(chart->contract(), master.get(), 1, [](int32_t, const char*, const char*) {});
  EXPECT_TRUE(uit::PumpUntil([&] {
    for (const auto& row : positions->displayRows())
      if (row.accountId == "PAPERCTP2" && row.contract == "rb2410" && row.totalPosition == 2) return true;
    return false;
  }, 30000)) << "the member holds two lots";
  EXPECT_TRUE(uit::PumpUntil([&] {
    for (const auto& row : orders->displayRows())
      if (row.accountId == "PAPERCTP2" && std::string(row.order.InstrumentID) == "rb2410") return true;
    return false;
  }, 30000)) << "the member's order is shown";
  // Each pane's header pressed with the mouse: the account field's list narrows the rows to the picked
  // account's as the back end booked them, "全部账户" widens them again; the order pane's tabs part the
  // member's filled order from the unfilled ones.
  const auto clickHeader = [](ui::docking::CDockingWndZRBase& pane, size_t button) {
    const platform::ui::RECT r = pane.headerBar()->buttons().at(button)->rect;
    const platform::ui::LPARAM at = platform::ui::MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    platform::ui::SendMessage(pane.hwnd(), platform::ui::WM_MOUSEMOVE, 0, at);
    platform::ui::SendMessage(pane.hwnd(), platform::ui::WM_LBUTTONDOWN, 0x0001, at);
    platform::ui::SendMessage(pane.hwnd(), platform::ui::WM_LBUTTONUP, 0, at);
  };
  // The row of an account id in the open account list, "" the row of all accounts.
  const auto pickAccount = [](const std::string& accountId) {
    ui::controls::CPopupAccountSelectWnd* list = nullptr;
    if (!uit::PumpUntil([&] {
          return (list = dynamic_cast<ui::controls::CPopupAccountSelectWnd*>(
                      platform::ui::Window::fromHandle(platform::ui::GetCapture()))) != nullptr;
        }, 30000))
      return false;
    for (size_t i = 0; i < list->items.size(); ++i)
      if (list->items[i].accountId == accountId) {
        const int y = static_cast<int>(i - static_cast<size_t>(list->scroll)) * list->rowHeight + list->rowHeight / 2;
        platform::ui::SendMessage(list->hwnd(), platform::ui::WM_LBUTTONDOWN, 0x0001,
                                  platform::ui::MAKELPARAM(20, y));
        return true;
      }
    return false;
  };
  const auto orderAccounts = [&] {
    std::set<std::string> out;
    for (const auto& row : orders->displayRows()) out.insert(row.accountId);
    return out;
  };
  const auto positionAccounts = [&] {
    std::set<std::string> out;
    for (const auto& row : positions->displayRows()) out.insert(row.accountId);
    return out;
  };
  const std::set<std::string> both{kPaperAccountId, "PAPERCTP2"}, member{"PAPERCTP2"};
  ASSERT_TRUE(orders->accountFieldShown());
  ASSERT_TRUE(positions->accountFieldShown());
  ASSERT_TRUE(uit::PumpUntil([&] { return orderAccounts() == both && positionAccounts() == both; }, 30000));
  for (ui::docking::CDockingWndZRBase* pane : {static_cast<ui::docking::CDockingWndZRBase*>(orders),
                                                static_cast<ui::docking::CDockingWndZRBase*>(positions)}) {
    clickHeader(*pane, 0);
    ASSERT_TRUE(pickAccount("PAPERCTP2"));
    EXPECT_EQ(pane->accountFilter(), "PAPERCTP2");
    EXPECT_EQ(pane->headerBar()->buttons().at(0)->text, pane->accountFilterLabel()) << "the field names the account";
    EXPECT_NE(pane->accountFilterLabel(), "全部账户");
  }
  EXPECT_EQ(orderAccounts(), member);
  EXPECT_EQ(positionAccounts(), member);
  ASSERT_EQ(positions->displayRows().size(), 1u);
  EXPECT_EQ(positions->displayRows()[0].totalPosition, 2);
  clickHeader(*orders, 2);  // 已成交
  ASSERT_FALSE(orders->displayRows().empty());
  for (const auto& row : orders->displayRows()) EXPECT_EQ(row.order.VolumeTraded, 2) << "the member's order filled whole";
  clickHeader(*orders, 3);  // 未成交
  EXPECT_TRUE(orders->displayRows().empty()) << "the member has no unfilled order";
  clickHeader(*orders, 1);  // 全部
  EXPECT_EQ(orderAccounts(), member);
  for (ui::docking::CDockingWndZRBase* pane : {static_cast<ui::docking::CDockingWndZRBase*>(orders),
                                                static_cast<ui::docking::CDockingWndZRBase*>(positions)}) {
    clickHeader(*pane, 0);
    ASSERT_TRUE(pickAccount(""));
    EXPECT_EQ(pane->accountFilter(), "");
  }
  EXPECT_EQ(orderAccounts(), both);
  EXPECT_EQ(positionAccounts(), both);
  // The member never opened a chart of the contract: its books still charge what its counter charges.
  auto* funds = dynamic_cast<panes::trading::CDockingCTPAccountBalanceWnd*>(
      openOrActivatePane(panes::trading::kBalancePaneType, u"实时资金", platform::ui::RECT{100, 100, 500, 500}));
  ASSERT_NE(funds, nullptr);
  funds->choose("PAPERCTP2");
  std::string counterFee;
  EXPECT_TRUE(uit::PumpUntil([&] {
    counterFee = storedFunds("Commission", "PAPERCTP2");
    return !counterFee.empty() && std::stod(counterFee) > 0 && funds->shownAccount() == "PAPERCTP2" &&
           fundsItem(*funds, "手续费") == money(std::stod(counterFee));
  }, 30000)) << "the member's fees: counter " << counterFee << ", funds pane " << fundsItem(*funds, "手续费");
  // Following stops before the window closes (running copy trading is asked about at the exit).
  panes::chart::disableFollowOrder(*chart, 2);
  EXPECT_TRUE(uit::PumpUntil([&] { return getClientFutureStrategy(id)->follow_group_id == 0; }, 30000));
}

// 重新开始 in the replay pane with both simulated accounts logged in: the paper CTP begins its books
// afresh (it does only when no simulated account stays on it), both accounts come back, and the
// strategy that held a lot holds none, with one notice that the books began again.
TEST_F(TraderWeekTwoAccounts, TraderWeekTheReplayPanesRestartBeginsTheBooksAfreshBesideTheSecondAccount) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount("PAPERCTP2", &text, &code)) << text;
  ASSERT_TRUE(uit::PumpUntil([&] { return proxy->isAccountLoggedIn("PAPERCTP2"); }, 30000));
  PaperReplayRows replay(root_.path());
  ASSERT_TRUE(replay.ready()) << "the sample day has played";
  auto* chart = chartWithStrategy();
  ASSERT_NE(chart, nullptr);
  const int64_t id = chart->chartModel()->strategyId;
  ASSERT_TRUE(buysOneLotMarkedOnTheChart(replay, *chart));

  auto* pane = replayPaneShowingTheReplay();
  ASSERT_NE(pane, nullptr);
  const uint64_t fresh = paperCTP::booksStartedAfresh();
  pane->restart();  // as the user's 重新开始, agreed
  EXPECT_TRUE(uit::PumpUntil([&] {
    pane->poll();
    return !pane->restarting() && getAccountRunState(kPaperAccountId) == 2 && getAccountRunState("PAPERCTP2") == 2;
  }, 60000)) << pane->statusLine() << " " << pane->notice();
  EXPECT_GT(paperCTP::booksStartedAfresh(), fresh) << "the paper CTP's books began again";
  const std::string fee = storedFunds("Commission");
  EXPECT_TRUE(!fee.empty() && money(std::stod(fee)) == "0.00") << "the first account's fees of the old books: " << fee;
  EXPECT_TRUE(uit::PumpUntil([&] {
    const auto s = getClientFutureStrategy(id);
    return s != nullptr && s->accumulate_quantity == 0;
  }, 30000)) << "no lot of the old books";
  EXPECT_TRUE(uit::PumpUntil([] { return noticesHolding("模拟回测账簿已重新开始") == 1; }, 30000));
  EXPECT_EQ(noticesHolding("策略持仓对账不一致"), 0) << "no phantom position";
}

}  // namespace
}  // namespace program_wiring_test
