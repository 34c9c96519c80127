// The daily settlement run: marking, expiry, the merge of SHFE positions, the roll-over, the
// statements it stores, the roll-back of a failed settlement, and a replayed day end to end.
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "paperctp/local_settlement.h"
#include "paperctp/paper_config.h"
#include "paperctp/paper_dates.h"
#include "paperctp/paper_day_change.h"
#include "paperctp/paper_texts.h"
#include "paperctp/paper_trader_api.h"
#include "paperctp/qk_paper_md_api.h"
#include "paperctp/sample_calendar.h"
#include "paperctp/settlement_run.h"
#include "paperctp/settlement_statement.h"
#include "settlement_test_support.h"
#include "support/poll_for.h"

using namespace paperCTP;
using namespace papertest;
using namespace settletest;

namespace {

CThostFtdcInvestorPositionField positionOf(const std::string& id, char direction) {
  for (const auto& row : rowsOf("CThostFtdcInvestorPositionField")) {
    CThostFtdcInvestorPositionField p{};
    convertInvestorPositionRow(p, row);
    if (textOf(p.InstrumentID) == id && p.PosiDirection == direction) return p;
  }
  ADD_FAILURE() << "no position " << id;
  return {};
}

CThostFtdcInvestorPositionDetailField detailOf(const std::string& tradeId) {
  for (const auto& row : rowsOf("CThostFtdcInvestorPositionDetailField")) {
    CThostFtdcInvestorPositionDetailField d{};
    convertPositionDetailRow(d, row);
    if (textOf(d.TradeID) == tradeId) return d;
  }
  ADD_FAILURE() << "no detail " << tradeId;
  return {};
}

CThostFtdcTradingAccountField storedAccount() {
  const auto rows = rowsOf("CThostFtdcTradingAccountField");
  CThostFtdcTradingAccountField a{};
  EXPECT_EQ(rows.size(), 1u);
  if (!rows.empty()) convertTradingAccountRow(a, rows[0]);
  return a;
}

class SettlementRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPaperProcessState();
    localRunningMode.store(BACKTEST_MODE);
    writeInstrumentCsv();
    CPaperTraderApi::loadInstrumentTables();
  }
  void TearDown() override {
    setSettlementProbe(nullptr);
    resetPaperProcessState();
  }

  // An SHFE long held today and from before, a DCE short, and a combination row.
  void seedDay() {
    put(makeTradingAccountReplace(account(1000000)));
    auto today = position("rb2410", "SHFE", '2', '1', 2, 70000, kDay);
    today.Commission = 9;
    put(makeInvestorPositionReplace(today));
    put(makeInvestorPositionReplace(position("rb2410", "SHFE", '2', '2', 1, 34800, kDay)));
    put(makeInvestorPositionReplace(position("m2409", "DCE", '3', '1', 1, 30000, kDay)));
    put(makeInvestorPositionReplace(position("SP m2409&m2501", "DCE", '2', '1', 1, 10, kDay)));
    put(makePositionDetailReplace(detail("rb2410", "SHFE", '0', kDay, "R-TODAY", 2, 3500, 3480, kDay)));
    put(makePositionDetailReplace(detail("rb2410", "SHFE", '0', "20240607", "R-OLD", 1, 3400, 3480, kDay)));
    put(makePositionDetailReplace(detail("m2409", "DCE", '1', kDay, "M-TODAY", 1, 3000, 2990, kDay)));
    put(makeTradeReplace(trade("rb2410", "SHFE", "0000001", '0', '0', 3500, 2, 9, kDay)));
    // rb2410 has only a last price (as replayed ticks), m2409 a settlement price.
    CPaperTraderApi::intakeTick(makeTick("rb2410", 3510, 3509, 1, 3511, 1, 10));
    auto m = makeTick("m2409", 3030, 3029, 1, 3031, 1, 10);
    m.SettlementPrice = 3020;
    CPaperTraderApi::intakeTick(m);
    setCurrentTradingDay(kDay);
  }

  SettlementOutcome settle() {
    SettlementRun run(paperStore());
    run.setClockText([] { return std::string("2024-06-10 17:00:05"); });
    return run.run();
  }

  WorkingFolder folder;
};

TEST_F(SettlementRunTest, NextTradingDaySkipsTheWeekend) {
  const std::pair<const char*, const char*> cases[] = {
      {"20240610", "20240611"}, {"20240614", "20240617"}, {"20240615", "20240617"}, {"20241231", "20250101"}};
  for (const auto& [day, next] : cases) EXPECT_EQ(nextWeekdayAfter(day), next) << day;
}

TEST_F(SettlementRunTest, MarksMergesRollsAndStoresTheStatement) {
  seedDay();
  const SettlementOutcome out = settle();
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.tradingDay, kDay);
  EXPECT_EQ(out.nextTradingDay, "20240611");
  EXPECT_EQ(out.accounts, 1);
  EXPECT_EQ(currentTradingDay(), "20240611");

  // Details: marked at the last price (the tick has no settlement price), by date against the open
  // price for today's lot and against the last settlement for the older one; then rolled.
  const auto rToday = detailOf("R-TODAY");
  EXPECT_DOUBLE_EQ(rToday.SettlementPrice, 3510);
  EXPECT_DOUBLE_EQ(rToday.LastSettlementPrice, 3510);
  EXPECT_DOUBLE_EQ(rToday.PositionProfitByTrade, 200);
  EXPECT_DOUBLE_EQ(rToday.PositionProfitByDate, 0);  // cleared by the roll-over
  EXPECT_STREQ(rToday.TradingDay, "20240611");
  EXPECT_DOUBLE_EQ(rToday.Margin, 3510 * 2 * 10 * 0.1);
  EXPECT_DOUBLE_EQ(detailOf("R-OLD").PositionProfitByTrade, 1100);
  const auto mToday = detailOf("M-TODAY");
  EXPECT_DOUBLE_EQ(mToday.PositionProfitByTrade, -200);  // a short loses as the price rises
  EXPECT_DOUBLE_EQ(mToday.SettlementPrice, 3020);

  // Positions: the SHFE today and history rows became one history row; the DCE row stays '1';
  // the combination is gone.
  const auto rows = rowsOf("CThostFtdcInvestorPositionField");
  ASSERT_EQ(rows.size(), 2u);
  const auto rb = positionOf("rb2410", '2');
  EXPECT_EQ(rb.PositionDate, '2');
  EXPECT_EQ(rb.Position, 3);
  EXPECT_EQ(rb.YdPosition, 3);
  EXPECT_EQ(rb.TodayPosition, 0);
  EXPECT_DOUBLE_EQ(rb.PositionCost, 3510 * 3 * 10);
  EXPECT_DOUBLE_EQ(rb.PreSettlementPrice, 3510);
  EXPECT_DOUBLE_EQ(rb.UseMargin, 0.1 * 3510 * 3 * 10);
  EXPECT_DOUBLE_EQ(rb.PreMargin, rb.UseMargin);
  EXPECT_DOUBLE_EQ(rb.PositionProfit, 0);
  EXPECT_DOUBLE_EQ(rb.Commission, 0);
  EXPECT_STREQ(rb.TradingDay, "20240611");
  const auto m = positionOf("m2409", '3');
  EXPECT_EQ(m.PositionDate, '1');
  EXPECT_DOUBLE_EQ(m.PreSettlementPrice, 3020);

  // Funds: profit 200 + 300 - 200, commission 9, rolled into the new day's opening balance.
  const auto a = storedAccount();
  const double balance = 1000000 + 300 - 9;
  EXPECT_DOUBLE_EQ(a.PreBalance, balance);
  EXPECT_DOUBLE_EQ(a.Balance, balance);
  EXPECT_DOUBLE_EQ(a.CurrMargin, 10530 + 3020);
  EXPECT_DOUBLE_EQ(a.Available, balance - 10530 - 3020);
  EXPECT_STREQ(a.TradingDay, "20240611");

  // The statement: stored in Base64, built from the state after the day's marking.
  const auto statements = rowsOf("SettlementData");
  ASSERT_EQ(statements.size(), 1u);
  auto row = statements[0];
  EXPECT_EQ(row["TradingDay"], kDay);
  EXPECT_EQ(row["ConfirmDay"], "");
  const std::string text = base64Decode(row["SettlementContent"]);
  EXPECT_TRUE(hasLine(text, "|rb                |rb2410          |            3|     3510.000|             0|"
                            "         0.000|     0.000|  3510.000|      500.00|       10530.00|\xCD\xB6          |"
                            "              0.00|               0.00|"))
      << gbkToUtf8OrSame(text);
  EXPECT_NE(text.find("MTM P/L\xA3\xBA                      300.00"), std::string::npos);
  EXPECT_EQ(text.find("SP m2409"), std::string::npos);

  // A second settlement of the same day replaces the statement (and clears a confirmation).
  ASSERT_TRUE(paperStore().Update("UPDATE SettlementData SET ConfirmDay='20240610';"));
  setCurrentTradingDay(kDay);
  ASSERT_TRUE(settle().ok);
  const auto again = rowsOf("SettlementData", " WHERE TradingDay='20240610'");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].at("ConfirmDay"), "");
}

TEST_F(SettlementRunTest, ExpiredContractsCloseOutAndOptionsPayTheirValue) {
  CThostFtdcInstrumentField option{};
  copyText(option.InstrumentID, "m2406-C-3000");
  copyText(option.ExchangeID, "DCE");
  copyText(option.InstrumentName, "m2406-C-3000");
  copyText(option.ProductID, "m_o");
  copyText(option.ExpireDate, "20240610");
  option.ProductClass = '2';
  option.VolumeMultiple = 10;
  storeInstrument(option);
  deriveExchangesAndProducts();
  put(makeTradingAccountReplace(account(1000000)));
  auto opt = position("m2406-C-3000", "DCE", '2', '1', 2, 1000, kDay);
  opt.PositionProfit = 77;  // an option keeps its profit through the marking
  put(makeInvestorPositionReplace(opt));
  put(makePositionDetailReplace(detail("m2406-C-3000", "DCE", '0', kDay, "OPT", 2, 50, 50, kDay)));
  CPaperTraderApi::intakeTick(makeTick("m2406-C-3000", 60, 59, 1, 61, 1, 1));
  setCurrentTradingDay(kDay);

  const SettlementOutcome out = settle();
  ASSERT_TRUE(out.ok) << out.error;
  // The expired lot and position are gone; the long option's value 60 x 2 x 10 reached the funds.
  EXPECT_TRUE(rowsOf("CThostFtdcInvestorPositionField").empty());
  EXPECT_TRUE(rowsOf("CThostFtdcInvestorPositionDetailField").empty());
  const auto a = storedAccount();
  EXPECT_DOUBLE_EQ(a.PreBalance, 1000000 + 77 + 1200);
  EXPECT_DOUBLE_EQ(a.CurrMargin, 0);
}

TEST_F(SettlementRunTest, AccountWithoutPositionsKeepsItsCashAndGetsItsOwnStatement) {
  seedDay();
  auto other = account(500);
  copyText(other.AccountID, "PAPER02");
  other.Deposit = 100;
  other.Withdraw = 30;
  other.PositionProfit = 999;  // a stale figure: nothing of it is held any more
  put(makeTradingAccountReplace(other));
  const SettlementOutcome out = settle();
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.accounts, 2);
  const auto rows = rowsOf("CThostFtdcTradingAccountField", " WHERE AccountID='PAPER02'");
  ASSERT_EQ(rows.size(), 1u);
  CThostFtdcTradingAccountField a{};
  convertTradingAccountRow(a, rows[0]);
  EXPECT_DOUBLE_EQ(a.PreBalance, 570);
  EXPECT_DOUBLE_EQ(a.Balance, 570);
  EXPECT_DOUBLE_EQ(a.Deposit, 0);
  EXPECT_DOUBLE_EQ(a.PositionProfit, 0);
  const auto statements = rowsOf("SettlementData", " WHERE InvestorID='PAPER02'");
  ASSERT_EQ(statements.size(), 1u);
  const std::string text = base64Decode(statements[0].at("SettlementContent"));
  EXPECT_EQ(linesOf(text).size(), 27u);  // header and summary only
  EXPECT_NE(text.find("Deposit/Withdrawal\xA3\xBA                70.00"), std::string::npos);
}

TEST_F(SettlementRunTest, UnknownInstrumentRowsAreCarriedOver) {
  put(makeTradingAccountReplace(account(1000000)));
  put(makeInvestorPositionReplace(position("zz999", "DCE", '2', '1', 4, 400, kDay)));
  put(makePositionDetailReplace(detail("zz999", "DCE", '0', kDay, "Z1", 4, 10, 10, kDay)));
  setCurrentTradingDay(kDay);
  ASSERT_TRUE(settle().ok);
  const auto p = positionOf("zz999", '2');
  EXPECT_EQ(p.Position, 4);
  EXPECT_STREQ(p.TradingDay, "20240611");
  EXPECT_EQ(detailOf("Z1").Volume, 4);
}

TEST_F(SettlementRunTest, FailedStatementRollsEverythingBack) {
  seedDay();
  std::vector<std::string> stages;
  setSettlementProbe([&](std::string_view s) { stages.emplace_back(s); });
  // The statements cannot be stored: the whole settlement must come undone.
  ASSERT_TRUE(paperStore().Update(
      "CREATE TRIGGER refuseStatements BEFORE INSERT ON SettlementData BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  const SettlementOutcome out = settle();
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.error.find("not stored"), std::string::npos) << out.error;
  EXPECT_EQ(currentTradingDay(), kDay);
  EXPECT_EQ(stages, std::vector<std::string>{"positions settled"});
  EXPECT_EQ(rowsOf("CThostFtdcInvestorPositionField").size(), 4u);
  EXPECT_EQ(positionOf("rb2410", '2').PositionDate, '1');  // the first of the two rows: today's
  EXPECT_DOUBLE_EQ(detailOf("R-TODAY").LastSettlementPrice, 3480);
  const auto a = storedAccount();
  EXPECT_DOUBLE_EQ(a.PreBalance, 1000000);
  EXPECT_STREQ(a.TradingDay, "");
  EXPECT_TRUE(rowsOf("SettlementData").empty());
  ASSERT_TRUE(paperStore().Update("DROP TRIGGER refuseStatements;"));
}

// A day of replayed trading through the CTP interface, settled, queried, and found again after a
// restart.
class SettlementDay : public ::testing::Test {
 protected:
  class Spi : public RecordingSpi {
   public:
    void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* info, CThostFtdcRspInfoField*, int,
                                bool last) override {
      {
        std::lock_guard<std::mutex> g(mutex);
        if (info) statement.append(info->Content, strnlen(info->Content, sizeof info->Content));
        if (last) ++statements;
      }
      cv.notify_all();
    }
    std::string statement;
    int statements = 0;
  };

  void SetUp() override {
    resetPaperProcessState();
    writeInstrumentCsv("20371231");  // replayed days are dated today
    localRunningMode.store(BACKTEST_MODE);
    setPaperBackendSettingsProvider([] {
      PaperBackendSettings s;
      s.reset_on_login = false;
      return s;
    });
    setInitialBalance(1000000.0);
  }
  void TearDown() override {
    release();
    resetPaperProcessState();
    setPaperBackendSettingsProvider(nullptr);
  }

  void login() {
    spi = std::make_unique<Spi>();
    api = createPaperTraderApi("");
    spi->api = api;
    api->RegisterSpi(spi.get());
    api->Init();
    CThostFtdcReqAuthenticateField auth{};
    std::strcpy(auth.BrokerID, "9999");
    std::strcpy(auth.UserID, "PAPER01");
    ASSERT_EQ(api->ReqAuthenticate(&auth, 1), 0);
    spi->waitFor([&] { return spi->count("UserLogin") == 1; });
    spi->take();
  }
  void release() {
    if (!api) return;
    api->RegisterSpi(nullptr);
    api->Release();
    api = nullptr;
  }
  void order(const char* id, const char* exchange, char direction, char offset, double price, int volume) {
    CThostFtdcInputOrderField o = limitOrder(id, exchange, direction, offset, price, volume);
    const size_t trades = spi->count("RtnTrade");
    ASSERT_EQ(api->ReqOrderInsert(&o, ++requestId), 0);
    spi->waitFor([&] { return spi->count("RtnTrade") > trades; });
  }
  // An order that rests (or a stop order, with a condition and stop price): waits for its acceptance.
  CThostFtdcInputOrderField place(const char* id, const char* exchange, char direction, char offset, double price,
                                  int volume, char condition = '1', double stop = 0) {
    CThostFtdcInputOrderField o = limitOrder(id, exchange, direction, offset, price, volume);
    o.ContingentCondition = condition;
    o.StopPrice = stop;
    const size_t reports = spi->count("RtnOrder");
    EXPECT_EQ(api->ReqOrderInsert(&o, ++requestId), 0);
    spi->waitFor([&] { return spi->count("RtnOrder") >= reports + 2; });
    return o;
  }
  // The newest report of each order, by its exchange number.
  std::map<std::string, CThostFtdcOrderField> latestOrders() {
    std::map<std::string, CThostFtdcOrderField> out;
    std::lock_guard<std::mutex> g(spi->mutex);
    for (const auto& e : spi->events)
      if (e.kind == "RtnOrder" && e.order.OrderSysID[0]) out[e.order.OrderSysID] = e.order;
    return out;
  }
  std::string storedStatement(const std::string& day) {
    CThostFtdcQrySettlementInfoField q{};
    std::strcpy(q.BrokerID, "9999");
    std::strcpy(q.InvestorID, "PAPER01");
    std::snprintf(q.TradingDay, sizeof q.TradingDay, "%s", day.c_str());
    const int before = spi->statements;
    spi->statement.clear();
    EXPECT_EQ(api->ReqQrySettlementInfo(&q, ++requestId), 0);
    spi->waitFor([&] { return spi->statements > before; });
    return spi->statement;
  }
  std::vector<CThostFtdcInvestorPositionField> positions() {
    CThostFtdcQryInvestorPositionField q{};
    std::strcpy(q.BrokerID, "9999");
    std::strcpy(q.InvestorID, "PAPER01");
    EXPECT_EQ(api->ReqQryInvestorPosition(&q, ++requestId), 0);
    spi->drain();
    std::vector<CThostFtdcInvestorPositionField> out;
    for (const auto& e : spi->of(spi->take(), "QryPosition"))
      if (e.hasRecord) out.push_back(e.position);
    return out;
  }
  CThostFtdcTradingAccountField funds() {
    CThostFtdcQryTradingAccountField q{};
    std::strcpy(q.BrokerID, "9999");
    std::strcpy(q.InvestorID, "PAPER01");
    EXPECT_EQ(api->ReqQryTradingAccount(&q, ++requestId), 0);
    spi->drain();
    const auto a = spi->of(spi->take(), "QryAccount");
    return a.empty() ? CThostFtdcTradingAccountField{} : a[0].account;
  }
  static const CThostFtdcInvestorPositionField* find(const std::vector<CThostFtdcInvestorPositionField>& all,
                                                     const char* id) {
    for (const auto& p : all)
      if (textOf(p.InstrumentID) == id) return &p;
    return nullptr;
  }

  WorkingFolder folder;
  CThostFtdcTraderApi* api = nullptr;
  std::unique_ptr<Spi> spi;
  int requestId = 10;
};

// Three days of the sample replayed one after another at full speed, one line at a time: every line
// in the order of the days, each day on the trading day after the one before, a night on the evening
// before its trading day (past midnight on the calendar day after), the days settled in between, and
// the end told once.
TEST_F(SettlementDay, ADayListIsReplayedInOrderWithTheSettlementBetweenDays) {
  setTradingHolidays({});  // weekdays alone, as the paper CTP's own day rule counts them
  struct Line {
    int file;
    const char* time;
  };
  const Line lines[] = {{0, "21:00:00"}, {0, "23:59:59"}, {0, "00:30:00"}, {0, "09:00:00"}, {0, "14:59:00"},
                        {1, "21:00:00"}, {1, "09:00:00"}, {2, "09:30:00"}, {2, "14:59:59"}};
  const int sampleDays[] = {20250610, 20250611, 20250612};
  std::vector<std::string> files;
  for (int k = 0; k < 3; ++k) {
    files.push_back((std::filesystem::current_path() / ("ticks_" + std::to_string(sampleDays[k]) + ".csv")).string());
    std::ofstream f(files.back());
    double price = 3500 + 10 * k;
    for (const Line& l : lines)
      if (l.file == k) f << hqtxtLine("rb2410", l.time, price++, 10, sampleDays[k]) << "\n";
  }
  setPaperBackendSettingsProvider([files] {
    PaperBackendSettings s;
    s.reset_on_login = false;
    s.tick_days = files;
    return s;
  });
  std::mutex endMutex;
  std::vector<ReplayPosition> ends;
  QKPaperMdApi::setEndListener([&](const ReplayPosition& p) {
    std::lock_guard<std::mutex> g(endMutex);
    ends.push_back(p);
  });
  login();

  QKPaperMdApi md;
  md.Init("");
  md.setStepMode(true);
  struct Seen {
    std::string tradingDay, actionDay, time;
    int64_t seconds;
    int dayIndex;
  };
  std::vector<Seen> seen;
  md.startReplay();
  for (;;) {
    for (int i = 0; i < 2000 && md.state.load() == QKPaperMdApi::Running; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(md.state.load(), QKPaperMdApi::Running);
    CThostFtdcDepthMarketDataField t{};
    ASSERT_TRUE(findLastTick("rb2410", t));
    const ReplayPosition p = replayPosition();
    if (seen.empty() || seen.back().seconds != p.lastTickSecondsUtc)
      seen.push_back({t.TradingDay, t.ActionDay, t.UpdateTime, p.lastTickSecondsUtc, p.sampleDayIndex});
    // One lot bought on the first day, so that each settlement has a position to carry.
    if (seen.size() == 4 && spi->count("RtnTrade") == 0) order("rb2410", "SHFE", '0', '0', t.AskPrice1 + 5, 1);
    if (md.state.load() == QKPaperMdApi::Finished) break;
    md.startReplay();
  }
  QKPaperMdApi::setEndListener(nullptr);

  ASSERT_EQ(seen.size(), std::size(lines));
  const int first = std::atoi(seen[0].tradingDay.c_str());
  EXPECT_TRUE(isTradingDay(first));
  const int days[] = {first, nextTradingDay(first), nextTradingDay(nextTradingDay(first))};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    const Line& l = lines[i];
    const int day = days[l.file];
    EXPECT_EQ(seen[i].dayIndex, l.file);
    EXPECT_EQ(seen[i].time, l.time);
    EXPECT_EQ(seen[i].tradingDay, std::to_string(day));
    const int hms = std::atoi(l.time) * 10000 + std::atoi(l.time + 3) * 100 + std::atoi(l.time + 6);
    int action = day;
    if (hms >= 200000) action = previousTradingDay(day);
    if (hms < 40000) action = dayNumberToYmd(ymdToDayNumber(previousTradingDay(day)) + 1);
    EXPECT_EQ(seen[i].actionDay, std::to_string(action));
    if (i > 0) {
      EXPECT_GT(seen[i].seconds, seen[i - 1].seconds) << "the time axis runs in play order";
    }
  }
  // The first two days were settled as the next began; the third is the day the books are on.
  const auto statements = rowsOf("SettlementData", " ORDER BY TradingDay");
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0].at("TradingDay"), std::to_string(days[0]));
  EXPECT_EQ(statements[1].at("TradingDay"), std::to_string(days[1]));
  EXPECT_EQ(currentTradingDay(), std::to_string(days[2]));
  const auto pos = positions();
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].YdPosition, 1);
  // The end: once, with the last day. It is told after the state turns Finished, on the replay's thread.
  ASSERT_TRUE(pollFor([&] {
    std::lock_guard<std::mutex> g(endMutex);
    return !ends.empty();
  })) << "the replay's end was never told";
  std::lock_guard<std::mutex> g(endMutex);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].finished);
  EXPECT_EQ(ends[0].sampleDayCount, 3);
  EXPECT_EQ(ends[0].sampleDayIndex, 2);
  EXPECT_EQ(ends[0].replayDay, days[2]);
  EXPECT_EQ(ends[0].sampleDay, 20250612);
  EXPECT_EQ(md.dayIndex.load(), 2);
  EXPECT_EQ(md.dayCount.load(), 3);
}

TEST_F(SettlementDay, ReplayedDaySettlesRollsAndSurvivesARestart) {
  // The replay stamps its lines with today's date: the day is the trading day of its morning.
  const std::string stamp = replayStampDay();
  const int ymd = std::atoi(stamp.c_str());
  const std::string day = tradingDayOfMoment(systemTimeToOleDate(ymd / 10000, ymd / 100 % 100, ymd % 100, 9, 0, 0, 0));
  const std::string next = nextWeekdayAfter(day);
  setCurrentTradingDay(day);
  login();
  auto* paper = static_cast<CPaperTraderApi*>(api);
  paper->handleTick(onDay(makeTick("rb2410", 3500, 3499, 50, 3501, 50, 0, "09:00:00"), stamp));
  paper->handleTick(onDay(makeTick("m2409", 3000, 2999, 50, 3001, 50, 0, "09:00:00"), stamp));
  order("rb2410", "SHFE", '0', '0', 3520, 2);  // buy 2, fills at the ask
  order("m2409", "DCE", '1', '0', 2980, 1);    // sell 1, fills at the bid

  QKPaperMdApi md;
  ASSERT_TRUE(md.setSource((std::string(KS_QUICK_SAMPLE_DIR) + "/paperctp/ticks_20240610.csv").c_str(), nullptr));
  md.startReplay();
  for (int i = 0; i < 1000 && md.state.load() != QKPaperMdApi::Finished; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(md.state.load(), QKPaperMdApi::Finished);
  CThostFtdcDepthMarketDataField last{};
  ASSERT_TRUE(findLastTick("rb2410", last));
  order("rb2410", "SHFE", '1', '3', last.BidPrice1 - 20, 1);  // close one today's lot

  LocalSettlement settlement(LocalSettlement::Options{0, false});
  const SettlementOutcome out = settlement.doSettlement();
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.nextTradingDay, next);
  EXPECT_DOUBLE_EQ(settlement.nextSettlementTime(), LocalSettlement::settlementTimeOn(next));
  EXPECT_STREQ(api->GetTradingDay(), next.c_str());

  // The statement the query serves: every section of the day.
  CThostFtdcQrySettlementInfoField q{};
  std::strcpy(q.BrokerID, "9999");
  std::strcpy(q.InvestorID, "PAPER01");
  ASSERT_EQ(api->ReqQrySettlementInfo(&q, ++requestId), 0);
  spi->waitFor([&] { return spi->statements == 1; });
  const std::string text = spi->statement;
  const auto stored = rowsOf("SettlementData");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(text, base64Decode(stored[0].at("SettlementContent")));
  for (const char* head :
       {"                                                              \xB3\xC9\xBD\xBB\xBC\xC7\xC2\xBC Transaction Record",
        "                                                         \xC6\xBD\xB2\xD6\xC3\xF7\xCF\xB8 Position Closed",
        "                                              \xB3\xD6\xB2\xD6\xC3\xF7\xCF\xB8 Positions Detail",
        "                                                         \xB3\xD6\xB2\xD6\xBB\xE3\xD7\xDC Positions",
        })
    EXPECT_TRUE(hasLine(text, head)) << head;
  EXPECT_TRUE(hasLine(text, "\xC8\xD5\xC6\xDA Date\xA3\xBA" + day));
  EXPECT_NE(text.find("|\xB9\xB2   3\xCC\xF5|"), std::string::npos);  // three trades

  // The live object reloaded the rolled state.
  auto pos = positions();
  ASSERT_EQ(pos.size(), 2u);
  const auto* rb = find(pos, "rb2410");
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->Position, 1);
  EXPECT_EQ(rb->YdPosition, 1);
  EXPECT_EQ(rb->PositionDate, '2');
  EXPECT_STREQ(rb->TradingDay, next.c_str());
  EXPECT_DOUBLE_EQ(rb->PreSettlementPrice, last.LastPrice);
  const auto* m = find(pos, "m2409");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->YdPosition, 1);
  const auto rolled = funds();
  EXPECT_DOUBLE_EQ(rolled.PreBalance, rolled.Balance);
  EXPECT_STREQ(rolled.TradingDay, next.c_str());
  EXPECT_GT(rolled.CurrMargin, 0);

  // A restart: the store writes its file and is closed; the next process finds the rolled books.
  release();
  resetPaperProcessState();
  localRunningMode.store(BACKTEST_MODE);
  setCurrentTradingDay(next);
  login();
  pos = positions();
  ASSERT_EQ(pos.size(), 2u);
  rb = find(pos, "rb2410");
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->YdPosition, 1);
  EXPECT_EQ(rb->PositionDate, '2');
  const auto again = funds();
  EXPECT_DOUBLE_EQ(again.PreBalance, rolled.PreBalance);
  EXPECT_DOUBLE_EQ(again.CurrMargin, rolled.CurrMargin);
}

// A user's back-test over two days: the day session of Monday, then the night session that opens
// Tuesday's trading day, after midnight and into Tuesday's day session. The first night tick settles
// Monday at its own closing prices: a statement for Monday, the lots rolled to yesterday's, the
// resting and stop orders ended with their freeze given back; the clock runs on through the night.
// A restart of the program then finds Tuesday's books with yesterday's lots and Monday's statement.
TEST_F(SettlementDay, ReplayIntoTheNextTradingDaySettlesTheDayFirst) {
  login();  // fresh books: the back-test takes its day from its first tick
  auto* paper = static_cast<CPaperTraderApi*>(api);
  paper->handleTick(makeTick("rb2410", 3500, 3499, 50, 3501, 50, 0, "09:00:00"));  // Monday 2024-06-10
  EXPECT_STREQ(api->GetTradingDay(), "20240610");
  order("rb2410", "SHFE", '0', '0', 3520, 2);                      // 2 lots at 3501
  const auto resting = place("rb2410", "SHFE", '0', '0', 3400, 1);  // freezes 3500 x 10 x 0.1
  place("rb2410", "SHFE", '1', '1', 3300, 1, '8', 3300);            // stop: sell when last <= 3300
  EXPECT_NEAR(funds().FrozenMargin, 3500, 1e-6);
  paper->handleTick(makeTick("rb2410", 3505, 3504, 50, 3506, 50, 10, "14:59:59"));
  // The night as the replay dates it: its calendar day Monday, then Tuesday after midnight.
  paper->handleTick(makeTick("rb2410", 3590, 3589, 50, 3591, 50, 20, "21:00:00"));
  EXPECT_STREQ(api->GetTradingDay(), "20240611");
  paper->handleTick(onDay(makeTick("rb2410", 3592, 3591, 50, 3593, 50, 30, "00:00:01"), "20240611"));
  paper->handleTick(onDay(makeTick("rb2410", 3595, 3594, 50, 3596, 50, 40, "09:00:00"), "20240611"));
  EXPECT_EQ(formatOleDate(localNow(), "%Y%m%d %H:%M:%S"), "20240611 09:00:00");

  const auto settled = rowsOf("SettlementData");
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].at("TradingDay"), "20240610");
  spi->drain();
  // Reported since the funds were read: the end of the resting and the stop order.
  const auto orders = latestOrders();
  ASSERT_EQ(orders.size(), 2u);
  for (const auto& [sysId, o] : orders) EXPECT_EQ(o.OrderStatus, '5') << sysId << " ends with the day";
  const auto rolled = funds();
  EXPECT_NEAR(rolled.FrozenMargin, 0, 1e-6);
  EXPECT_STREQ(rolled.TradingDay, "20240611");
  // Monday closed at 3505: 2 x (3505 - 3501) x 10 on the day, no more.
  // Monday's balance: 2 x (3505 - 3501) x 10 less its commission; Tuesday marks from 3505.
  EXPECT_GT(rolled.PreBalance - 1000000, 70);
  EXPECT_LT(rolled.PreBalance - 1000000, 80 + 1e-6);
  EXPECT_NEAR(rolled.Balance - rolled.PreBalance, 2 * (3595 - 3505) * 10, 1e-6);
  auto pos = positions();
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].YdPosition, 2);
  EXPECT_EQ(pos[0].PositionDate, '2');
  EXPECT_DOUBLE_EQ(pos[0].PreSettlementPrice, 3505);
  EXPECT_FALSE(storedStatement("20240610").empty());
  (void)resting;

  // The program starts again: the books go on at Tuesday.
  release();
  resetPaperProcessState();
  localRunningMode.store(BACKTEST_MODE);
  login();
  EXPECT_STREQ(api->GetTradingDay(), "20240611");
  pos = positions();
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].YdPosition, 2);
  EXPECT_EQ(pos[0].PositionDate, '2');
  const std::string statement = storedStatement("20240610");
  EXPECT_TRUE(hasLine(statement, "\xC8\xD5\xC6\xDA Date\xA3\xBA" "20240610"));
  EXPECT_NEAR(funds().FrozenMargin, 0, 1e-6);
}

// Books left at an earlier trading day (the program was not running at that day's settlement time)
// are settled at start, before the investor trades on them.
TEST_F(SettlementDay, StaleBooksAreSettledAtStart) {
  localRunningMode.store(REALTIME_MODE);
  CPaperTraderApi::loadInstrumentTables();
  put(makeTradingAccountReplace(account(1000000)));
  put(makeInvestorPositionReplace(position("rb2410", "SHFE", '2', '1', 2, 70000, "20240610")));
  put(makePositionDetailReplace(detail("rb2410", "SHFE", '0', "20240610", "T1", 2, 3500, 3480, "20240610")));
  login();
  const std::string today = api->GetTradingDay();
  EXPECT_GT(today, std::string("20240610"));
  const auto settled = rowsOf("SettlementData");
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].at("TradingDay"), "20240610");
  auto pos = positions();
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].YdPosition, 2);
  EXPECT_EQ(pos[0].PositionDate, '2');
  EXPECT_STREQ(pos[0].TradingDay, today.c_str());
}

// The timer's settlement (real-time mode, at the settlement time) ends the day's orders too.
TEST_F(SettlementDay, TheTimersSettlementEndsTheDaysOrders) {
  localRunningMode.store(REALTIME_MODE);
  setCurrentTradingDay(kDay);
  login();
  static_cast<CPaperTraderApi*>(api)->handleTick(makeTick("rb2410", 3500, 3499, 50, 3501, 50, 0, "09:00:00"));
  place("rb2410", "SHFE", '0', '0', 3400, 2);  // freezes 2 x 3500
  EXPECT_NEAR(funds().FrozenMargin, 7000, 1e-6);
  LocalSettlement settlement(LocalSettlement::Options{0, false});
  ASSERT_TRUE(settlement.doSettlement().ok);
  spi->drain();
  const auto orders = latestOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders.begin()->second.OrderStatus, '5');
  EXPECT_NEAR(funds().FrozenMargin, 0, 1e-6);
  const auto stored = rowsOf("CThostFtdcOrderField", " WHERE OrderStatus IN ('1', '3', 'a', 'b')");
  EXPECT_TRUE(stored.empty()) << "no order of the settled day stays live in the store";
}

// A replayed night of an exchange that stamps its night session with the trading day it opens, in
// both dates, then that day's morning: the night runs on the evening of the weekday before (a Monday's
// on the Friday), the clock moves on into the morning and a fill there is stamped with the morning's
// time, all in one trading day with nothing settled.
TEST_F(SettlementDay, PaperMendNightTicksCarryingTheirTradingDayRunIntoItsMorning) {
  struct Case {
    const char* tradingDay;
    const char* evening;
  };
  for (const Case c : {Case{"20240611", "20240610"}, Case{"20240610", "20240607"}}) {
    SCOPED_TRACE(c.tradingDay);
    login();  // fresh books: the back-test takes its day from its first tick
    auto* paper = static_cast<CPaperTraderApi*>(api);
    const std::string evening = c.evening;
    paper->handleTick(onDay(makeTick("rb2410", 3500, 3499, 50, 3501, 50, 0, "21:00:00"), c.tradingDay));
    EXPECT_STREQ(api->GetTradingDay(), c.tradingDay);
    EXPECT_EQ(formatOleDate(localNow(), "%Y%m%d %H:%M:%S"), evening + " 21:00:00");
    place("rb2410", "SHFE", '0', '0', 3490, 1);
    paper->handleTick(onDay(makeTick("rb2410", 3495, 3494, 50, 3496, 50, 0, "23:30:00"), c.tradingDay));
    EXPECT_EQ(formatOleDate(localNow(), "%Y%m%d %H:%M:%S"), evening + " 23:30:00");
    EXPECT_STREQ(api->GetTradingDay(), c.tradingDay);
    const size_t trades = spi->count("RtnTrade");
    paper->handleTick(onDay(makeTick("rb2410", 3490, 3489, 50, 3490, 50, 0, "09:30:00"), c.tradingDay));
    spi->waitFor([&] { return spi->count("RtnTrade") > trades; });
    EXPECT_EQ(formatOleDate(localNow(), "%Y%m%d %H:%M:%S"), std::string(c.tradingDay) + " 09:30:00");
    const auto filled = spi->of(spi->take(), "RtnTrade");
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_STREQ(filled[0].trade.TradeTime, "09:30:00");
    EXPECT_STREQ(filled[0].trade.TradeDate, c.tradingDay);
    EXPECT_STREQ(filled[0].trade.TradingDay, c.tradingDay);
    EXPECT_STREQ(api->GetTradingDay(), c.tradingDay);
    EXPECT_TRUE(rowsOf("SettlementData").empty());
    release();
    resetPaperProcessState();
    localRunningMode.store(BACKTEST_MODE);
    std::filesystem::remove("PaperCTP.db");
  }
}

// A back-test writes its marks on every 100th tick; a mark made since is written when the trader
// object ends, so a restart finds the position's profit as the last tick left it.
TEST_F(SettlementDay, PaperMendABackTestsUnwrittenMarksSurviveARestart) {
  login();
  auto* paper = static_cast<CPaperTraderApi*>(api);
  paper->handleTick(makeTick("rb2410", 3500, 3499, 50, 3501, 50, 0, "09:00:00"));
  order("rb2410", "SHFE", '0', '0', 3520, 2);  // 2 lots at 3501
  paper->handleTick(makeTick("rb2410", 3510, 3509, 50, 3511, 50, 10, "09:01:00"));
  const double profit = 2 * (3510 - 3501) * 10;
  ASSERT_NEAR(positions().at(0).PositionProfit, profit, 1e-6);  // in memory at once

  release();
  resetPaperProcessState();
  localRunningMode.store(BACKTEST_MODE);
  login();
  const auto stored = positionOf("rb2410", '2');
  EXPECT_NEAR(stored.PositionProfit, profit, 1e-6);
  EXPECT_DOUBLE_EQ(stored.SettlementPrice, 3510);
  const auto details = rowsOf("CThostFtdcInvestorPositionDetailField");
  ASSERT_EQ(details.size(), 1u);
  CThostFtdcInvestorPositionDetailField lot{};
  convertPositionDetailRow(lot, details[0]);
  EXPECT_NEAR(lot.PositionProfitByTrade, profit, 1e-6);
  EXPECT_NEAR(storedAccount().PositionProfit, profit, 1e-6);
  const auto pos = positions();
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_NEAR(pos[0].PositionProfit, profit, 1e-6);
  EXPECT_NEAR(funds().PositionProfit, profit, 1e-6);
}

// The settlement changes the trading day with the store's books under the day's lock, taken before
// the store's as the first computation of the day takes them: a thread that reads the day while the
// books are being rolled waits, and then sees the new day, never the old one beside the rolled books.
TEST_F(SettlementDay, PaperMendTheDayChangesUnderTheDayLockTakenBeforeTheStores) {
  login();
  auto* paper = static_cast<CPaperTraderApi*>(api);
  paper->handleTick(makeTick("rb2410", 3500, 3499, 50, 3501, 50, 0, "09:00:00"));
  ASSERT_STREQ(api->GetTradingDay(), kDay);
  std::mutex m;
  std::condition_variable cv;
  std::string seen;
  bool read = false;
  std::thread reader;
  setSettlementProbe([&](std::string_view at) {
    if (at != "rolled over") return;
    reader = std::thread([&] {
      const std::string day = currentTradingDay();
      std::lock_guard<std::mutex> g(m);
      seen = day;
      read = true;
      cv.notify_all();
    });
    // Today's day would be read at once; the held day makes the reader wait for the commit.
    std::unique_lock<std::mutex> g(m);
    cv.wait_for(g, std::chrono::milliseconds(300), [&] { return read; });
  });
  paper->handleTick(makeTick("rb2410", 3505, 3504, 50, 3506, 50, 10, "21:00:00"));  // opens Tuesday
  setSettlementProbe(nullptr);
  ASSERT_TRUE(reader.joinable());
  reader.join();
  EXPECT_EQ(seen, "20240611");
  EXPECT_STREQ(api->GetTradingDay(), "20240611");
}

// A figure of a statement: the number after its label ("Balance b/f", "Balance c/f").
double statementFigure(const std::string& text, const char* label) {
  std::size_t at = text.find(label);
  if (at == std::string::npos) return std::nan("");
  at += std::strlen(label);
  while (at < text.size() && !(text[at] == '-' || (text[at] >= '0' && text[at] <= '9'))) ++at;
  return std::strtod(text.c_str() + at, nullptr);
}

// An order that comes while the day is settled is held back, and matched only once the trader
// object holds the rolled books: its trade books into the new day, the statements chain (each day's
// b/f the day before's c/f) and the funds stand on the day after the last statement with its c/f.
TEST_F(SettlementDay, SettlementHoldAnOrderHeldByTheSettlementTradesOnTheRolledBooks) {
  login();
  auto* paper = static_cast<CPaperTraderApi*>(api);
  paper->handleTick(makeTick("rb2410", 3500, 3499, 50, 3501, 50, 0, "09:00:00"));
  order("rb2410", "SHFE", '0', '0', 3520, 2);
  std::thread held;
  setSettlementProbe([&](std::string_view at) {
    if (at == "before commit") {
      // Placed now, the order waits for the settlement.
      held = std::thread([&] {
        CThostFtdcInputOrderField o = limitOrder("rb2410", "SHFE", '0', '0', 3520, 1);
        EXPECT_EQ(api->ReqOrderInsert(&o, 99), 0);
      });
    } else if (at == "committed" && held.joinable()) {
      held.join();  // matched as soon as the settlement lets it
    }
  });
  paper->handleTick(makeTick("rb2410", 3505, 3504, 50, 3506, 50, 10, "21:00:00"));  // opens Tuesday
  setSettlementProbe(nullptr);
  if (held.joinable()) held.join();
  spi->waitFor([&] { return spi->count("RtnTrade") == 2; });
  const auto trades = spi->of(spi->take(), "RtnTrade");
  ASSERT_FALSE(trades.empty());
  EXPECT_STREQ(trades.back().trade.TradingDay, "20240611");
  const CThostFtdcTradingAccountField tuesday = funds();
  EXPECT_STREQ(tuesday.TradingDay, "20240611");
  EXPECT_GT(tuesday.Commission, 0) << "the held order's fee is Tuesday's";

  // Tuesday settles in turn.
  CThostFtdcDepthMarketDataField night = onDay(makeTick("rb2410", 3510, 3509, 50, 3511, 50, 20, "21:00:00"), "20240611");
  std::strcpy(night.TradingDay, "20240612");
  paper->handleTick(night);
  const std::string monday = storedStatement(kDay), second = storedStatement("20240611");
  const double mondayCf = statementFigure(monday, "Balance c/f");
  ASSERT_TRUE(std::isfinite(mondayCf)) << monday;
  EXPECT_NEAR(statementFigure(second, "Balance b/f"), mondayCf, 0.005) << second;
  const double tuesdayCf = statementFigure(second, "Balance c/f");
  const CThostFtdcTradingAccountField wednesday = funds();
  EXPECT_STREQ(wednesday.TradingDay, "20240612");
  EXPECT_NEAR(wednesday.PreBalance, tuesdayCf, 0.005);
  EXPECT_NEAR(storedAccount().PreBalance, tuesdayCf, 0.005);
}

}  // namespace
