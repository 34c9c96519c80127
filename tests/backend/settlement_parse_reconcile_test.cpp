/*
 * Checks the calculations behind an account's daily figures on hand-made input: reading a
 * settlement statement, comparing positions with trades and with strategy legs, and computing the
 * rows of the funds table. The remaining tests cover the fault injection switches, which are
 * shared by the whole process and filled from a reader standing in for the environment. Those
 * tests therefore load the switches after each change of the values and reset them before they
 * end, so that nothing carries over into the next test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/fault_injection.h"
#include "backend/funds_summary.h"
#include "backend/position_reconcile.h"
#include "backend/settlement_summary_parser.h"
#include "shared/records/qk_trade_records.h"
#include "core/code_page.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

// The parser reads statements and gives its reasons in the code page, while the literals here are
// UTF-8. Both input and expected text have to pass through this conversion or equal texts would
// compare as different.
std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

// The text holds decoys on both sides of the funds section: a creation date and a commission of
// 999 before it, a premium after it. Inside it are thousands separators, a minus sign and a
// percent sign that the number reader has to cope with.
const char* kStatement =
    "Creation Date: 20240903\n"
    "Commission 999\n"
    "Date: 20240902\n"
    "Account Summary\n"
    "Balance B/F: 1,234,567.89  Deposit/Withdrawal: -1,000.00\n"
    "Balance C/F: 1,240,000.00  Commission: 12.5  Risk Degree: 33.2%\n"
    "Realized P/L: 100 MTM P/L: -50\n"
    "Transaction Record\n"
    "Premium Paid 77\n";

// The struct starts zeroed and the copy stops one byte short, so the contract stays terminated
// even when the code is too long. Direction 0 is the long side and 1 the short side, as the report
// texts below show.
QKPositionUpdate position(const char* code, int direction, int pos, int dayStart) {
  QKPositionUpdate p{};
  std::strncpy(p.contract, code, sizeof p.contract - 1);
  p.direction = direction;
  p.position = pos;
  p.dayStartYdPosition = dayStart;
  return p;
}

// Offset 0 opens lots and 1 closes them. A sell that closes (direction 1, offset 1) therefore
// takes lots off the long side, not the short one.
QKTradeData trade(const char* code, int direction, int offset, int volume) {
  QKTradeData t{};
  std::strncpy(t.InstrumentID, code, sizeof t.InstrumentID - 1);
  t.direction = direction;
  t.offsetFlag = offset;
  t.Volume = volume;
  return t;
}

}  // namespace

TEST(SettlementSummary, ParsesTheFundsSectionOnly) {
  DailyEquityRecord r;
  std::string reason;
  ASSERT_TRUE(parseSettlementSummary(kStatement, &r, &reason)) << reason;
  EXPECT_STREQ(r.trading_day, "20240902");  // the creation date is skipped
  EXPECT_DOUBLE_EQ(r.begin_equity, 1234567.89);
  EXPECT_DOUBLE_EQ(r.deposit_withdraw, -1000.0);
  EXPECT_DOUBLE_EQ(r.end_equity, 1240000.0);
  EXPECT_DOUBLE_EQ(r.commission, 12.5);  // the one before the section is not read
  EXPECT_DOUBLE_EQ(r.risk_degree, 33.2);
  EXPECT_DOUBLE_EQ(r.close_profit, 100);
  EXPECT_DOUBLE_EQ(r.position_profit, -50);
  EXPECT_DOUBLE_EQ(r.premium_paid, 0);  // after "Transaction Record"
  // The day's result is the change in equity without money moved in or out. The withdrawal of 1000
  // is added back: 1240000 - 1234567.89 + 1000 = 6432.11.
  EXPECT_DOUBLE_EQ(r.day_pnl, 1240000.0 - 1234567.89 + 1000.0);
  EXPECT_EQ(r.filled, 1);
}

TEST(SettlementSummary, ChineseLabelsAndRefusals) {
  const std::string chinese = "Date 20240101\n" + gbk("资金状况\n期初结存: 100\n期末结存 120\n出入金 5\n");
  DailyEquityRecord r;
  std::string reason;
  ASSERT_TRUE(parseSettlementSummary(chinese, &r, &reason));
  // 120 - 100 - 5 = 15. The colon after a label is optional, and a missing commission reads as 0
  // instead of refusing the statement; opening balance, closing balance and deposits are the
  // figures that must be there.
  EXPECT_DOUBLE_EQ(r.day_pnl, 15);
  EXPECT_DOUBLE_EQ(r.commission, 0);

  // The first six texts each get one check further than the one before: text, date, section,
  // opening balance, closing balance, deposits. The first failed check gives the reason, even when
  // later figures are missing too. The last three have a complete funds section, so only the date
  // can refuse them.
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "结算单为空"},
      {"Account Summary Balance B/F 1", "未找到交易日(Date)"},
      {"Date 20240101 nothing else here", "未找到资金状况段(Account Summary)"},
      {"Date 20240101 Account Summary\nBalance B/F:\n 100\n", "未找到期初结存(Balance B/F)"},
      {"Date 20240101 Account Summary\nBalance B/F 1\n", "未找到期末结存(Balance C/F)"},
      {"Date 20240101 Account Summary\nBalance B/F 1 Balance C/F 2\n", "未找到出入金(Deposit/Withdrawal)"},
      // A date of ten or more digits is checked before it is converted, never stored wrapped.
      {"Date 2024010112 Account Summary\nBalance B/F 1 Balance C/F 2 Deposit/Withdrawal 0\n", "交易日(Date)不是8位日期"},
      {"Date 99999999999999999999 Account Summary\nBalance B/F 1 Balance C/F 2 Deposit/Withdrawal 0\n",
       "交易日(Date)不是8位日期"},
      {"Date 2024.5 Account Summary\nBalance B/F 1 Balance C/F 2 Deposit/Withdrawal 0\n", "交易日(Date)不是8位日期"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parseSettlementSummary(c.text, &r, &reason)) << c.text;
    EXPECT_EQ(reason, gbk(c.reason)) << c.text;
    // The record still carries the successful parse from above when the loop starts, so a 0 here
    // shows that a refusal clears the flag.
    EXPECT_EQ(r.filled, 0);
  }
}

// The funds lines as the simulated counter's statement prints them: its option figures are spelt in
// lower case ("Premium received", "Market value(equity)") and must be read all the same.
TEST(SettlementSummary, TraderDayReadsTheSimulatedCountersOptionFigures) {
  // The numbers fill the two columns line by line: 998543 is the closing balance, 999298 the
  // market value, 825 the premium received, 1.5 the risk degree and 840 the premium paid. Each
  // label follows its Chinese name and ends in a full-width colon, which is two bytes after the
  // conversion.
  char lines[1024];
  std::snprintf(lines, sizeof lines,
                "日期 Date：20261221\r\n资金状况  币种：人民币  Account Summary  Currency：CNY\r\n"
                "期初结存 Balance b/f：               %13.2f  基础保证金 Initial Margin：        %13.2f\r\n"
                "出 入 金 Deposit/Withdrawal：        %13.2f  期末结存 Balance c/f：             %13.2f\r\n"
                "货币质出 FX Redemption：             %13.2f  市值权益 Market value(equity)：    %13.2f\r\n"
                "权利金收入 Premium received：        %13.2f  风 险 度 Risk Degree：            %13.2f%%\r\n"
                "权利金支出 Premium paid：            %13.2f  应追加资金 Margin Call：           %13.2f\r\n"
                "成交记录 Transaction Record\r\n",
                1000000.0, 0.0, 0.0, 998543.0, 0.0, 999298.0, 825.0, 1.5, 840.0, 0.0);
  DailyEquityRecord r;
  std::string reason;
  ASSERT_TRUE(parseSettlementSummary(gbk(lines), &r, &reason)) << reason;
  EXPECT_STREQ(r.trading_day, "20261221");
  EXPECT_DOUBLE_EQ(r.end_equity, 998543.0);
  EXPECT_DOUBLE_EQ(r.market_value_equity, 999298.0);
  EXPECT_DOUBLE_EQ(r.premium_received, 825.0);
  EXPECT_DOUBLE_EQ(r.premium_paid, 840.0);
  EXPECT_DOUBLE_EQ(r.risk_degree, 1.5);
}

TEST(SettlementSummary, NumberAfterLabel) {
  double v = 0;
  // A unit in brackets and a full-width colon may stand between the label and its number, and the
  // commas are dropped.
  EXPECT_TRUE(findNumberAfterLabel("Balance b/f (Yuan)" + gbk("：") + "1,234,567.89", "Balance b/f", &v));
  EXPECT_DOUBLE_EQ(v, 1234567.89);
  // The search ends with the label's line. Otherwise a label without a value would take the number
  // of the next line.
  EXPECT_FALSE(findNumberAfterLabel("Balance b/f\r\n12", "Balance b/f", &v));
  EXPECT_FALSE(findNumberAfterLabel("Balance b/f   ", "Balance b/f", &v));
  EXPECT_FALSE(findNumberAfterLabel("nothing", "Balance b/f", &v));
}

TEST(PositionReconcile, DayStartPlusTradesAgainstBroker) {
  std::string report;
  std::vector<QKTradeData> trades = {trade("rb2410", 0, 0, 3), trade("rb2410", 1, 1, 1), trade("ag2412", 1, 0, 2),
                                     trade("a&b", 0, 0, 9)};
  // Day start 2, plus 3 bought to open, minus 1 sold to close gives 4, which is what the broker
  // holds, so nothing is reported.
  EXPECT_EQ(reconcilePositionsWithTrades({position("rb2410", 0, 4, 2)}, {trades[0], trades[1]}, &report), 0);
  EXPECT_EQ(report, "");
  // Now the broker says 5, a difference of 5 - 4 = 1. The opened short of 2 in ag2412 has no
  // broker row at all, which counts as 0 and gives 0 - 2 = -2.
  EXPECT_EQ(reconcilePositionsWithTrades({position("rb2410", 0, 5, 2)}, trades, &report), 2);
  EXPECT_NE(report.find("[POS-RECONCILE] rb2410 多 期望=4(日初昨2+2) 查询=5 差=1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("[POS-RECONCILE] ag2412 空 期望=2(日初昨0+2) 查询=0 差=-2\n"), std::string::npos) << report;
  // A trade on a code with "&" is left out of the comparison, although its 9 lots match no broker
  // position.
  EXPECT_EQ(report.find("a&b"), std::string::npos);
}

TEST(PositionReconcile, StrategyLegsAgainstLiveLots) {
  FutureStrategy a, b;
  a.id = 7;
  std::strcpy(a.strategy_name, "spread");
  a.direction = 1;
  a.leg_count = 2;
  std::strcpy(a.legs[0].contract, "rb2410");
  a.legs[0].direction = 1;
  a.legs[0].num = 1;
  a.legs[0].accumulate_quantity = 3;
  std::strcpy(a.legs[1].contract, "rb2501");
  a.legs[1].direction = -1;
  a.legs[1].num = 1;
  // A short leg counts its lots as negative, while the live row gives a direction and a positive
  // number; -2 here agrees with two live lots on side 1.
  a.legs[1].accumulate_quantity = -2;
  b.id = 8;
  b.direction = 1;
  b.leg_count = 1;
  std::strcpy(b.legs[0].contract, "rb2410");
  b.legs[0].direction = 1;
  b.legs[0].accumulate_quantity = 2;
  std::vector<StrategyPosReconcileEntry> rows;
  std::string report;
  // Live lots are handed out in the order of the strategies, and null entries are skipped. Of the
  // 4 long rb2410 the first strategy takes 3, which leaves 1 for the second one's 2. The
  // difference is leg lots minus live lots, the opposite sign to the trade comparison above.
  const int n = reconcileStrategyPositions(
      {position("rb2410", 0, 4, 0), position("rb2501", 1, 2, 0), position("ag2412", 1, 3, 0)}, {&a, nullptr, &b},
      &rows, &report);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].liveRemaining, 3);
  EXPECT_EQ(rows[0].difference, 0);
  // The legs hold 3 and 2 lots at one lot each per set, so two sets are complete and one lot of
  // the first leg has no partner.
  EXPECT_EQ(rows[0].danglingLots, 1);
  EXPECT_EQ(rows[1].difference, 0);
  EXPECT_EQ(rows[2].strategyId, 8);
  EXPECT_EQ(rows[2].liveRemaining, 1);
  EXPECT_EQ(rows[2].difference, 1);
  EXPECT_TRUE(rows[3].unclaimed);
  EXPECT_EQ(rows[3].difference, -3);
  // Three rows count: the first for its dangling lot although its difference is 0, the third for
  // its shortfall, and the unclaimed ag2412 lots.
  EXPECT_EQ(n, 3);
  EXPECT_NE(report.find("  [7 spread] rb2410 多 腿持仓=3 实盘余=3 差额=0 [撇腿]\n    ↑ 策略撇腿 1 手"), std::string::npos)
      << report;
  EXPECT_NE(report.find("  ag2412 空 实盘 3 手无策略认领\n"), std::string::npos);
}

// Several strategies on one contract side: no row differs when their lots add up to the live
// lots, in whatever order the strategies come; a shortfall or an excess shows once, on the side's
// last leg (an excess) or the leg that found nothing left (a shortfall).
TEST(PositionReconcile, TraderRoomsStrategiesWhoseLotsAddUpToTheLivePositionAgree) {
  struct Case {
    const char* name;
    std::vector<int> legLots;  // one single-leg long rb2410 strategy each, in id order
    int live;
    std::vector<int> differences;
  };
  // With legs 2, 0, 3 and 4 live lots, the first takes 2, the second none and the third the
  // remaining 2, so it is 1 over. With legs 0, 1, 0 and 3 live lots, the 2 left over go to the
  // last leg, which shows 0 - 2 = -2.
  const Case cases[] = {
      {"a flat strategy before the one holding the lot", {0, 1}, 1, {0, 0}},
      {"the holder first, then a flat one", {1, 0}, 1, {0, 0}},
      {"three that add up", {2, 0, 3}, 5, {0, 0, 0}},
      {"the legs hold one lot more than the counter", {2, 0, 3}, 4, {0, 0, 1}},
      {"the counter holds two lots more than the legs", {0, 1, 0}, 3, {0, 0, -2}},
      {"one flat strategy against live lots", {0}, 2, {-2}},
  };
  for (const Case& c : cases) {
    // The vector gets its full size up front because pointers to its elements are collected below;
    // growing it later would leave them dangling.
    std::vector<FutureStrategy> strategies(c.legLots.size());
    std::vector<const FutureStrategy*> given;
    for (std::size_t i = 0; i < strategies.size(); ++i) {
      FutureStrategy& s = strategies[i];
      s.id = static_cast<int64_t>(i + 1);
      s.direction = 1;
      s.leg_count = 1;
      std::strcpy(s.legs[0].contract, "rb2410");
      s.legs[0].direction = 1;
      s.legs[0].num = 1;
      s.legs[0].accumulate_quantity = c.legLots[i];
      given.push_back(&s);
    }
    std::vector<StrategyPosReconcileEntry> rows;
    std::string report;
    int reported = 0, liveGiven = 0;
    // Single-leg strategies cannot have a dangling lot, so the return value is just the number of
    // rows with a difference.
    for (int d : c.differences) reported += d != 0;
    EXPECT_EQ(reconcileStrategyPositions({position("rb2410", 0, c.live, 0)}, given, &rows, &report), reported)
        << c.name << "\n" << report;
    ASSERT_EQ(rows.size(), c.differences.size()) << c.name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_FALSE(rows[i].unclaimed) << c.name;
      EXPECT_EQ(rows[i].difference, c.differences[i]) << c.name << " row " << i;
      liveGiven += rows[i].liveRemaining;
    }
    EXPECT_EQ(liveGiven, c.live) << c.name << ": every live lot is given to a leg once";
  }
}

TEST(FundsSummary, TableAndComputedRows) {
  // Rows are picked by position, so inserting or moving a row in the table shifts the indices used
  // here.
  const FundsSummaryRow* rows = fundsSummaryRows();
  EXPECT_EQ(std::string(rows[0].label), gbk("上次质押金额"));
  EXPECT_STREQ(fundsSignText(rows[4].sign), "=");
  EXPECT_TRUE(rows[16].emphasis);
  QKBalanceUpdate r{};
  EXPECT_DOUBLE_EQ(rows[16].value(r), 0);  // E = 0: risk ratio 0
  // The risk ratio is a percentage: 25000 margin on 100000 equity gives 25.
  r.preBalance = 100000;
  r.currMargin = 25000;
  EXPECT_DOUBLE_EQ(rows[16].value(r), 25);
  r = QKBalanceUpdate{};
  // Market value is equity plus the value of long options, 50000 + 3000. The premium row further
  // down is a net figure, 10 - 4 = 6.
  r.preBalance = 50000;
  r.optionLongValue = 3000;
  EXPECT_DOUBLE_EQ(rows[19].value(r), 53000);
  r.premiumIn = 10;
  r.premiumOut = 4;
  EXPECT_DOUBLE_EQ(rows[8].value(r), 6);
}

namespace {
// Stands in for the process environment; an unknown name gives null, as getenv does. The reader
// keeps a pointer to this object and returns pointers into its map, so the object must outlive the
// reader and the map must not change during a load.
struct Env {
  std::map<std::string, std::string> values;
  EnvironmentReader reader() {
    return [this](const char* name) -> const char* {
      auto it = values.find(name);
      return it == values.end() ? nullptr : it->second.c_str();
    };
  }
};
QKOrderData order(const char* ref, int total) {
  QKOrderData o{};
  std::strcpy(o.OrderRef, ref);
  o.VolumeTotalOriginal = total;
  o.status = order_status::AllTraded;
  o.VolumeTraded = total;
  return o;
}
}  // namespace

TEST(FaultInjection, OnlyWithTheGateAndCountsAsBudgets) {
  Env env;
  env.values = {{"QK_INJECT_DROP_TRADE", "2"}};
  EXPECT_EQ(loadFaultInjectionSwitches(env.reader()), 0);  // gate missing: nothing
  EXPECT_FALSE(injectDropTrade(trade("rb2410", 0, 0, 1), nullptr));
  // The count of 2 comes to life once the gate is set. Without a contract filter any trade spends
  // it, so the rb2410 and ag2412 trades use it up and the third one passes.
  env.values["KESTRUNE_FAULT_INJECTION"] = "1";
  EXPECT_EQ(loadFaultInjectionSwitches(env.reader()), 1);
  EXPECT_TRUE(injectDropTrade(trade("rb2410", 0, 0, 1), nullptr));
  EXPECT_TRUE(injectDropTrade(trade("ag2412", 0, 0, 1), nullptr));
  EXPECT_FALSE(injectDropTrade(trade("rb2410", 0, 0, 1), nullptr));
  env.values["QK_INJECT_DROP_TRADE"] = "abc";
  loadFaultInjectionSwitches(env.reader());
  EXPECT_FALSE(injectDropTrade(trade("rb2410", 0, 0, 1), nullptr));
  env.values = {{"KESTRUNE_FAULT_INJECTION", "1"}, {"QK_INJECT_DROP_CONTRACT", "rb2501"}};
  loadFaultInjectionSwitches(env.reader());
  EXPECT_FALSE(injectDropTrade(trade("rb2501", 0, 0, 1), nullptr));  // contract alone drops nothing
  // With the filter on rb2501 an order for another contract passes and leaves the count of 1
  // untouched for the matching one.
  env.values["QK_INJECT_DROP_ORDER"] = "1";
  loadFaultInjectionSwitches(env.reader());
  QKOrderData other = order("1", 1), target = order("2", 1);
  std::strcpy(other.InstrumentID, "ag2412");
  std::strcpy(target.InstrumentID, "rb2501");
  EXPECT_FALSE(injectDropOrder(other, nullptr));
  EXPECT_TRUE(injectDropOrder(target, nullptr));
  EXPECT_FALSE(injectDropOrder(target, nullptr));
  // A negative count never runs out, whereas a text that is not a number, like "abc" above, drops
  // nothing.
  env.values["QK_INJECT_DROP_ORDER"] = "-1";
  loadFaultInjectionSwitches(env.reader());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(injectDropOrder(target, nullptr));
  resetFaultInjectionSwitches();
}

TEST(FaultInjection, ACountIsSpentExactlyOnceAcrossWorkerThreads) {
  Env env;
  env.values = {{"KESTRUNE_FAULT_INJECTION", "1"}, {"QK_INJECT_DROP_TRADE", "1000"}};
  loadFaultInjectionSwitches(env.reader());
  std::atomic<int> dropped{0};
  std::vector<std::thread> workers;
  // Four threads make 1600 attempts on a budget of 1000, so they still compete when it runs out.
  // Testing and lowering the count must be one atomic step: otherwise two threads could both take
  // the last unit, giving more than 1000 drops or a count below 0.
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < 400; ++i)
        if (injectDropTrade(trade("rb2410", 0, 0, 1), nullptr)) dropped.fetch_add(1);
    });
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(dropped.load(), 1000);
  EXPECT_EQ(faultInjection().dropTrade, 0);
  resetFaultInjectionSwitches();
}

TEST(FaultInjection, BrokerTruthRewrites) {
  Env env;
  // A value has the form "reference:value" and "*" stands for every reference. The hide and
  // duplicate switches take a reference alone.
  env.values = {{"KESTRUNE_FAULT_INJECTION", "1"},
                {"QK_INJECT_BROKER_STATUS", "*:5"},
                {"QK_INJECT_BROKER_TRADED", "12:20"},
                {"QK_INJECT_BROKER_HIDE", "007"},
                {"QK_INJECT_TRADE_DUP", "*"}};
  loadFaultInjectionSwitches(env.reader());
  std::vector<QKOrderData> orders = {order("12", 10), order("7", 3), order("13", 4)};
  QKTradeData t1 = trade("rb2410", 0, 0, 1), t2 = trade("rb2410", 0, 0, 1);
  std::strcpy(t1.TradeID, "101");
  std::strcpy(t2.TradeID, "102");
  std::vector<QKTradeData> trades = {t1, t2};
  injectBrokerTruth(orders, trades, nullptr);
  ASSERT_EQ(orders.size(), 2u);  // reference 7 hidden by "007"
  EXPECT_EQ(orders[0].status, 5);
  // The traded volume is set as given, even above the order's total of 10, and the remaining
  // volume stays at 0 instead of going to -10.
  EXPECT_EQ(orders[0].VolumeTraded, 20);
  EXPECT_EQ(orders[0].VolumeTotal, 0);
  EXPECT_EQ(orders[1].status, 5);
  ASSERT_EQ(trades.size(), 4u);
  // Copies are added behind the originals, and the first character of the id becomes X, so "101"
  // is repeated as "X01" and the two can be told apart.
  EXPECT_STREQ(trades[2].TradeID, "X01");
  std::string match;
  int32_t value = 0;
  EXPECT_FALSE(parseRefValue("5", &match, &value));  // without ":" nothing
  resetFaultInjectionSwitches();
}

TEST(FaultInjection, ACommandFailureRefusesOnlyItsCodeAsOftenAsItsCount) {
  struct Case {
    const char* value;
    int32_t code;
    int refusedOfFive;
  };
  // The format is "code:count". A count of 2 refuses the first two of five, -1 refuses all five
  // and 0 none. A value without a count, or with a code that is negative or no number, refuses
  // nothing.
  const Case cases[] = {
      {"451:2", 451, 2}, {"451:2", 452, 0}, {"451:-1", 451, 5}, {"451:0", 451, 0},
      {"451", 451, 0},   {"abc:1", 451, 0}, {"-451:1", 451, 0},
  };
  for (const Case& c : cases) {
    Env env;
    env.values = {{"KESTRUNE_FAULT_INJECTION", "1"}, {"QK_INJECT_COMMAND_FAIL", c.value}};
    loadFaultInjectionSwitches(env.reader());
    int refused = 0;
    for (int i = 0; i < 5; ++i) refused += injectCommandFails(c.code, nullptr) ? 1 : 0;
    EXPECT_EQ(refused, c.refusedOfFive) << c.value << " against " << c.code;
  }
  EXPECT_EQ(injectedCommandRefusal(451), "[注入-拒绝] 命令451被拒绝");
  resetFaultInjectionSwitches();
  EXPECT_FALSE(injectCommandFails(451, nullptr));
}

TEST(FaultInjection, QueryOutcomesAndInstrumentSwitches) {
  Env env;
  env.values = {{"KESTRUNE_FAULT_INJECTION", "1"}, {"QK_INJECT_QUERY_HANG", "1"}, {"QK_INJECT_QUERY_FAIL", "1"},
                {"QK_INJECT_SEND_BLOCK", "*"}, {"QK_INJECT_NOTICK", "rb2410"}, {"QK_INJECT_NAKED_PL", "-123.5"}};
  loadFaultInjectionSwitches(env.reader());
  // The hang is spent before the failure when both are set, and with both counts used up queries
  // run normally again.
  EXPECT_EQ(injectOrderQueryOutcome(), InjectedQueryOutcome::Hang);
  EXPECT_EQ(injectOrderQueryOutcome(), InjectedQueryOutcome::Fail);
  EXPECT_EQ(injectOrderQueryOutcome(), InjectedQueryOutcome::Normal);
  // "*" covers any contract, but blocking sends does not block cancels; those have a switch of
  // their own.
  EXPECT_TRUE(injectSendBlocked("anything"));
  EXPECT_FALSE(injectCancelBlocked("anything"));
  EXPECT_TRUE(injectNoTick("rb2410"));
  EXPECT_FALSE(injectNoTick("rb2501"));
  double pl = 10;
  EXPECT_TRUE(injectNakedProfit(&pl, nullptr));
  EXPECT_DOUBLE_EQ(pl, -123.5);
  resetFaultInjectionSwitches();
  // This reads the real clock, so only the range can be checked.
  const int hhmm = currentHhmmForKind(0);
  EXPECT_GE(hhmm, 0);
  EXPECT_LT(hhmm, 2400);
}
