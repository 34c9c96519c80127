// A trader's week on the paper CTP as the program wires it: the replay moves from one trading day
// to the next and the funds pane shows the new day (上次结算准备金 the settled balance, the day's fees
// and profit from zero) with one notice of the settlement; a restart of the simulated market starts
// the paper account's strategies afresh (no lots, no trigger lines, no trades or orders of the old
// books in any history) with one notice, the strategies' definitions kept; the reconciliation names
// the strategy of a leg that differs from the broker's lots; and a group of the two simulated
// accounts saves.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_slot_table.h"
#include "backend/worker/ctp_account_worker.h"
#include "broker/md_links.h"
#include "chart/model/zr_contract_statistics.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "db/program_database.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/chart_trading.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/diag/output_pane.h"
#include "panes/settings/replay/local_replay_pane.h"
#include "panes/trading/balance/balance_pane.h"
#include "panes/trading/orders/order_pane.h"
#include "panes/trading/positions/position_pane.h"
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
#include "program_fixture.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "support/on_worker_thread.h"
#include "support/paper_backend_root.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/chunk_assembly.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/sender_records.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;

std::string money(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// The value the funds pane shows under a label (UTF-8), empty when it shows none.
std::string fundsItem(const panes::trading::CDockingCTPAccountBalanceWnd& pane, const char* label) {
  for (const auto& item : pane.currentItems())
    if (std::string(acpToUtf8(item.label.c_str())) == label) return item.value;
  return {};
}

// How many notices of the log output pane hold the text (UTF-8).
int noticesHolding(const std::string& text) {
  auto* log = dynamic_cast<panes::diag::CDockingOutputWnd*>(ui::docking::findPaneByType(panes::diag::kOutputPaneType));
  if (log == nullptr) return -1;
  int n = 0;
  for (const auto& e : log->entries())
    if (std::string(acpToUtf8(e->text)).find(text) != std::string::npos) ++n;
  return n;
}

// The paper CTP's own funds row of the account: one column of it, as stored.
std::string storedFunds(const char* column, const char* accountId = kPaperAccountId) {
  std::vector<paperCTP::SqlRow> rows;
  paperCTP::paperStore().Select("SELECT * FROM 'CThostFtdcTradingAccountField' WHERE AccountID=?;", {accountId}, rows);
  return rows.empty() ? std::string() : rows.front()[column];
}

paperCTP::QKPaperMdApi* paperReplay(std::shared_ptr<QKMdApi>& hold) {
  hold = marketDataLink(4);
  return dynamic_cast<paperCTP::QKPaperMdApi*>(hold.get());
}

// A front-end answer awaited with the UI's messages pumped.
QKResponse awaited(std::future<QKResponse> answer) {
  uit::PumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
  return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? answer.get() : QKResponse{};
}

// The paper account's buy of one lot of rb2410 above the market, awaited.
QKResponse buyOneLotThroughTheMarket(QKClientProxy& proxy) {
  OrderRequest order{};
  std::snprintf(order.contract, sizeof order.contract, "rb2410");
  std::snprintf(order.exchange, sizeof order.exchange, "SHFE");
  std::snprintf(order.accountId, sizeof order.accountId, "%s", kPaperAccountId);
  order.price = 3510;
  order.volume = 1;
  return awaited(proxy.insertOrder(order));
}

panes::trading::CDockingCTPAccountBalanceWnd* openFundsPane() {
  auto* pane = dynamic_cast<panes::trading::CDockingCTPAccountBalanceWnd*>(
      openOrActivatePane(panes::trading::kBalancePaneType, u"实时资金", platform::ui::RECT{100, 100, 500, 500}));
  if (pane == nullptr) return nullptr;
  return uit::PumpUntil([&] { return pane->shownAccount() == kPaperAccountId && !fundsItem(*pane, "手续费").empty() &&
                                     fundsItem(*pane, "手续费") != "-"; },
                        30000)
             ? pane
             : nullptr;
}

// Two replayed days of rb2410: the first paced at the clock for a few minutes (the user trades early
// in it, and later its price is up), the second a few ticks.
class TraderWeekDays : public ProgramWiringTest {
 protected:
  void SetUp() override {
    ProgramWiringTest::SetUp();
    const fs::path folder = root_.path() / "data" / "paperctp";
    std::string first, second;
    for (int i = 0; i < 300; ++i) {
      char time[16];
      std::snprintf(time, sizeof time, "09:%02d:%02d", 1 + i / 60, i % 60);
      const double last = i < 150 ? 3500 : 3530;  // the price moves up once the user has bought
      first += paper_backend::tickRow(i, "rb2410", time, last, last - 1, last);
    }
    for (int i = 0; i < 5; ++i) {
      char time[16];
      std::snprintf(time, sizeof time, "09:10:%02d", i);
      std::string row = paper_backend::tickRow(i, "rb2410", time, 3520, 3519, 3520);
      row.replace(row.find("20240610"), 8, "20240611");  // the sample's next day
      second += row;
    }
    std::ofstream(folder / "day1.csv", std::ios::binary) << first;
    std::ofstream(folder / "day2.csv", std::ios::binary) << second;
    root_.write("conf/backend.json",
                R"({"node_id": "wiring-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/day1.csv",
                    "tick_days": ["data/paperctp/day1.csv", "data/paperctp/day2.csv"], "speed_x100": 100,
                    "reset_on_login": true, "initial_balance": 1000000}})");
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

// The account's history rows copied under a real broker's account (under ids the program never gives).
void copyHistoryTo(const char* realAccountId) {
  ProgramDatabase& db = programDatabase();
  std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
  for (const char* table : kHistoryTables) {
    const std::string t(table);
    db.db.execDML(("CREATE TEMP TABLE copied AS SELECT * FROM " + t + " WHERE account_id = '" + kPaperAccountId + "'").c_str());
    db.db.execDML(("UPDATE copied SET id = -id, account_id = '" + std::string(realAccountId) + "'").c_str());
    db.db.execDML(("INSERT INTO " + t + " SELECT * FROM copied").c_str());
    db.db.execDML("DROP TABLE copied");
  }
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

  auto* pane = replayPaneShowingTheReplay();
  ASSERT_NE(pane, nullptr);
  const uint64_t fresh = paperCTP::booksStartedAfresh();
  pane->restart();  // as the user's 重新开始, agreed
  ASSERT_TRUE(uit::PumpUntil([&] {
    pane->poll();
    return !pane->restarting() && paperCTP::booksStartedAfresh() > fresh &&
           getAccountRunState(kPaperAccountId) == 2;
  }, 60000)) << pane->statusLine();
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
  auto* pane = dynamic_cast<panes::settings::CDockingPaperCtpReplayWnd*>(
      openOrActivatePane(panes::settings::kLocalReplayPaneType, u"模拟回测", platform::ui::RECT{200, 200, 760, 480}));
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] {
    pane->poll();
    platform::ui::InvalidateRect(pane->hwnd(), nullptr, false);
    platform::ui::UpdateWindow(pane->hwnd());
    return pane->progressAvailable() && !platform::ui::IsRectEmpty(pane->layout().rectOf(panes::settings::kReplayRestart));
  }, 30000)) << pane->statusLine();
  platform::os::DebugCapture trace;
  const uint64_t fresh = paperCTP::booksStartedAfresh();
  clickCentre(pane->hwnd(), pane->layout().rectOf(panes::settings::kReplayRestart));
  ui::controls::CPopupConfirmWnd* question = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] { return (question = shownTopWindow<ui::controls::CPopupConfirmWnd>()) != nullptr; }, 10000))
      << "重新开始 asks first";
  platform::ui::UpdateWindow(question->hwnd());
  platform::ui::RECT yes{};
  platform::ui::GetClientRect(question->roundButtons[0].hwnd(), &yes);
  clickCentre(question->roundButtons[0].hwnd(), yes);
  ASSERT_TRUE(uit::PumpUntil([&] { return pane->restarting(); }, 10000)) << "the restart runs";
  ASSERT_TRUE(uit::PumpUntil([&] {
    pane->poll();
    return !pane->restarting() && paperCTP::booksStartedAfresh() > fresh && getAccountRunState(kPaperAccountId) == 2;
  }, 60000)) << pane->statusLine();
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
  {
    chart::model::ZRContractStatistics* model = chart->chartModel();
    std::lock_guard lock(model->seriesMutex);
    for (const auto* results : {&model->primaryResults, &model->secondaryResults})
      for (const auto& result : *results)
        for (const auto& output : result->outputs)
          if (output && output->mainSeries && result->period == 0) {
            EXPECT_EQ(output->mainSeries->count(), bars) << result->name << ": an indicator over bars no longer shown";
          }
  }
  ASSERT_TRUE(uit::PumpUntil([&] { return lastBarTime(*chart) > shownLast; }, 60000)) << "the ticks go on";
  EXPECT_LE(lastBarTime(*chart), position());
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
