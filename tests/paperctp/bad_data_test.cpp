// Bad data never trades: a replayed line or a tick with a price that cannot trade (not finite, not
// positive, outside its limit prices or its contract's) is counted and skipped, the matcher fills
// nothing at such a price, and contract-list rows whose numbers cannot be used are refused and
// counted, as are duplicates and rows that cannot be read.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

#include "core/startup_problems.h"
#include "paperctp/paper_config.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_texts.h"
#include "paperctp/paper_trader_api.h"
#include "paperctp/qk_paper_md_api.h"
#include "paper_test_support.h"
#include "support/poll_for.h"

using namespace paperCTP;
using namespace papertest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A logged-in paper account with rb2410 ticked at 3500 (limits 3150..3850), a buy resting at 3490
// and a sell resting at 3510.
class BadData : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPaperProcessState();
    std::filesystem::create_directories("data");
    std::filesystem::copy_file(std::string(KS_QUICK_SAMPLE_DIR) + "/instrument_list_0.csv",
                               "data/instrument_list_0.csv");
    setInjectionTimings({0, 0, 1});
    ASSERT_EQ(QKPaperMdApi::injectInstruments(), 5);
    localRunningMode.store(BACKTEST_MODE);
    setInitialBalance(1000000.0);
    api = loginPaper01(spi);
    paper()->handleTick(tick(3500, 3499, 3501, 10));
    for (const auto& [direction, price] : {std::pair{'0', 3490.0}, std::pair{'1', 3510.0}}) {
      CThostFtdcInputOrderField o = limitOrder("rb2410", "SHFE", direction, '0', price, 1);
      ASSERT_EQ(api->ReqOrderInsert(&o, 2), 0);
    }
    spi.drain();
    spi.take();
  }
  void TearDown() override {
    api->RegisterSpi(nullptr);
    api->Release();
    resetPaperProcessState();
  }

  CPaperTraderApi* paper() { return static_cast<CPaperTraderApi*>(api); }
  static CThostFtdcDepthMarketDataField tick(double last, double bid, double ask, int volume, bool limits = true) {
    CThostFtdcDepthMarketDataField t = onDay(makeTick("rb2410", last, bid, 10, ask, 10, volume), replayStampDay());
    if (limits) {
      t.UpperLimitPrice = 3850;
      t.LowerLimitPrice = 3150;
    }
    return t;
  }
  double balance() {
    CThostFtdcQryTradingAccountField q{};
    std::strcpy(q.BrokerID, "9999");
    std::strcpy(q.InvestorID, "PAPER01");
    api->ReqQryTradingAccount(&q, 9);
    spi.drain();
    const auto rows = spi.of(spi.take(), "QryAccount");
    return rows.empty() ? kNaN : rows.back().account.Balance;
  }

  WorkingFolder folder;
  RecordingSpi spi;
  CThostFtdcTraderApi* api = nullptr;
};

struct BadTick {
  const char* name;
  CThostFtdcDepthMarketDataField tick;
};

std::vector<BadTick> badTicks() {
  auto t = [](double last, double bid, double ask, bool limits = true) {
    CThostFtdcDepthMarketDataField k = onDay(makeTick("rb2410", last, bid, 10, ask, 10, 50), replayStampDay());
    if (limits) k.UpperLimitPrice = 3850, k.LowerLimitPrice = 3150;
    return k;
  };
  std::vector<BadTick> cases = {
      {"1e300 everywhere", t(1e300, 1e300, 1e300)},
      {"1e300 without limits of its own (the contract's hold)", t(1e300, 1e300, 1e300, false)},
      {"a negative last", t(-5, 3499, 3501)},
      {"a NaN bid", t(3500, kNaN, 3501)},
      {"an infinite ask", t(3500, 3499, kInf)},
      {"a negative infinite bid", t(3500, -kInf, 3501)},
      {"above the upper limit", t(3900, 3899, 3901)},
      {"below the lower limit", t(3100, 3099, 3101)},
  };
  BadTick settlement{"a settlement price of 1e300", t(3500, 3499, 3501)};
  settlement.tick.SettlementPrice = 1e300;
  cases.push_back(settlement);
  return cases;
}

TEST_F(BadData, ATickWithAPriceThatCannotTradeIsRefusedAndTheMatcherFillsNothingAtIt) {
  const double before = balance();
  ASSERT_TRUE(std::isfinite(before));
  for (const BadTick& c : badTicks()) {
    SCOPED_TRACE(c.name);
    const uint64_t refused = refusedTicks();
    paper()->handleTick(c.tick);
    EXPECT_EQ(refusedTicks(), refused + 1);
    CThostFtdcDepthMarketDataField last{};
    ASSERT_TRUE(findLastTick("rb2410", last));
    EXPECT_EQ(last.LastPrice, 3500) << "the refused tick is not the last tick";
    // Even handed to the matcher directly it fills and marks nothing.
    paper()->matchTick(c.tick, 50);
    spi.drain();
    EXPECT_EQ(spi.count("RtnTrade"), 0u);
    EXPECT_EQ(balance(), before);
  }
  // A sound tick still trades: its bid meets the resting sell.
  paper()->handleTick(tick(3511, 3510, 3512, 80));
  spi.waitFor([&] { return spi.count("RtnTrade") == 1; });
}

// A line of the replayed file: rb2410 with its last, best bid and ask and the day's limit prices.
std::string replayLine(const char* time, double last, double bid, double ask, double upper, double lower, int volume) {
  char buf[700];
  std::snprintf(buf, sizeof buf,
                "0,rb2410,0,20240610,%s,0,%.17g,%d,3500,3500,3500,-1,3500.00,%.17g,0,0,0,0,10,0,0,0,0,%.17g,0,0,0,0,10,0,"
                "0,0,0,%.17g,%.17g,1000,1000.0,3500,1000,3500",
                time, last, volume, ask, bid, upper, lower);
  return buf;
}

// The lines written to `path`, replayed at full speed to the end: {lines played, bad lines, bad for a price}.
struct ReplayCounts {
  int64_t played = -1;
  uint64_t bad = 0, badPrice = 0;
};
ReplayCounts replayToTheEnd(const std::string& path, const std::vector<std::string>& lines) {
  {
    std::ofstream f(path);
    for (const auto& l : lines) f << l << "\n";
  }
  QKPaperMdApi md;
  if (!md.setSource(path.c_str(), nullptr)) return {};
  md.startReplay();
  if (!pollFor([&] { return md.state.load() == QKPaperMdApi::Finished; })) return {};
  return {md.linesPlayed.load(), md.badLines(), md.badPriceLines()};
}

TEST_F(BadData, ReplayedLinesWithPricesThatCannotTradeAreCountedSkippedAndNeverMatched) {
  {
    std::ofstream f("day.csv");
    f << replayLine("09:00:00", 3500, 3499, 3501, 3850, 3150, 100) << "\n";
    f << replayLine("09:00:01", 1e300, 1e300, 1e300, 3850, 3150, 110) << "\n";
    f << replayLine("09:00:02", 1e300, 1e300, 1e300, 0, 0, 120) << "\n";  // the contract's limits hold
    f << replayLine("09:00:03", -5, 3499, 3501, 3850, 3150, 130) << "\n";
    f << replayLine("09:00:04", 3500, kNaN, 3501, 3850, 3150, 140) << "\n";
    f << replayLine("09:00:05", 3500, 3499, kInf, 3850, 3150, 150) << "\n";
    f << replayLine("09:00:06", 3900, 3899, 3901, 3850, 3150, 160) << "\n";
    f << replayLine("09:00:07", 3100, 3099, 3101, 3850, 3150, 170) << "\n";
    f << replayLine("09:00:08", 3502, 3501, 3503, 3850, 3150, 180) << "\n";
  }
  const double before = balance();
  QKPaperMdApi md;
  ASSERT_TRUE(md.setSource("day.csv", nullptr));
  md.startReplay();
  ASSERT_TRUE(pollFor([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  EXPECT_EQ(md.linesPlayed.load(), 2);
  EXPECT_EQ(md.badLines(), 7u);
  EXPECT_EQ(md.badPriceLines(), 7u);
  spi.drain();
  EXPECT_EQ(spi.count("RtnTrade"), 0u);
  EXPECT_EQ(balance(), before);
  CThostFtdcDepthMarketDataField last{};
  ASSERT_TRUE(findLastTick("rb2410", last));
  EXPECT_EQ(last.LastPrice, 3502);
}

// A book level, a last price beyond the day's bounds: bid, ask and last each at 1e300, at 1 and just
// beyond each limit, with the limit prices on the tick and with only the contract's known ones.
struct BeyondTheDay {
  std::string name;
  CThostFtdcDepthMarketDataField tick;
};

std::vector<BeyondTheDay> beyondTheDay() {
  std::vector<BeyondTheDay> cases;
  for (const bool limits : {true, false})
    for (const char* field : {"bid", "ask", "last"})
      for (const double price : {1e300, 1.0, 3851.0, 3149.0}) {
        CThostFtdcDepthMarketDataField t = onDay(makeTick("rb2410", 3500, 3499, 10, 3501, 10, 50), replayStampDay());
        t.PreSettlementPrice = 3500;
        if (limits) t.UpperLimitPrice = 3850, t.LowerLimitPrice = 3150;
        (field[0] == 'b' ? t.BidPrice1 : field[0] == 'a' ? t.AskPrice1 : t.LastPrice) = price;
        char name[96];
        std::snprintf(name, sizeof name, "%s at %g, limits %s", field, price, limits ? "on the tick" : "known before");
        cases.push_back({name, t});
      }
  return cases;
}

using BadPrice = BadData;

// None of these ticks enters: the resting buy (3490) and sell (3510) do not fill, nothing is marked,
// and an order placed at either limit afterwards trades at the last sound book (3501 / 3499).
TEST_F(BadPrice, NoFillAndNoMarkAtAPriceBeyondTheDaysLimits) {
  for (const BeyondTheDay& c : beyondTheDay()) {
    SCOPED_TRACE(c.name);
    const double before = balance();
    const uint64_t refused = refusedTicks();
    paper()->handleTick(c.tick);
    EXPECT_EQ(refusedTicks(), refused + 1);
    spi.drain();
    EXPECT_TRUE(spi.of(spi.take(), "RtnTrade").empty()) << "a resting order filled";
    EXPECT_EQ(balance(), before);
    for (const auto& [direction, price, expected] : {std::tuple{'0', 3850.0, 3501.0}, std::tuple{'1', 3150.0, 3499.0}}) {
      CThostFtdcInputOrderField o = limitOrder("rb2410", "SHFE", direction, '0', price, 1);
      ASSERT_EQ(api->ReqOrderInsert(&o, 3), 0);
      spi.drain();
      const auto trades = spi.of(spi.take(), "RtnTrade");
      ASSERT_EQ(trades.size(), 1u) << direction;
      EXPECT_EQ(trades[0].trade.Price, expected) << direction;
    }
  }
  // At a limit-up the bid stands at the upper limit with no ask: the resting sell trades there.
  CThostFtdcDepthMarketDataField up = tick(3850, 3850, 0, 90);
  paper()->handleTick(up);
  spi.drain();
  const auto trades = spi.of(spi.take(), "RtnTrade");
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].trade.Price, 3850);
}

// With no limit prices known at all, a futures price more than half the pre-settlement price away
// from it neither trades nor marks; one within that band does.
TEST_F(BadPrice, WithNoLimitsKnownTheBandAroundThePreSettlementHolds) {
  auto bare = [](double last, double bid, double ask, double pre) {
    CThostFtdcDepthMarketDataField t = onDay(makeTick("m2409", last, bid, 10, ask, 10, 50), replayStampDay());
    t.PreSettlementPrice = pre;
    return t;
  };
  paper()->handleTick(bare(3000, 2999, 3001, 3000));
  CThostFtdcInputOrderField o = limitOrder("m2409", "DCE", '0', '0', 3001, 1);
  ASSERT_EQ(api->ReqOrderInsert(&o, 3), 0);
  o = limitOrder("m2409", "DCE", '1', '0', 3100, 1);  // rests
  ASSERT_EQ(api->ReqOrderInsert(&o, 4), 0);
  spi.drain();
  ASSERT_EQ(spi.of(spi.take(), "RtnTrade").size(), 1u);
  const double before = balance();
  const struct {
    const char* name;
    CThostFtdcDepthMarketDataField tick;
  } cases[] = {
      {"last 1e300", bare(1e300, 2999, 3001, 3000)},
      {"last and pre-settlement 1e300", bare(1e300, 1e300, 1e300, 1e300)},
      {"bid 1e300", bare(3000, 1e300, 3001, 3000)},
      {"last above the band", bare(4501, 2999, 3001, 3000)},
      {"bid above the band", bare(3000, 4501, 4502, 3000)},
      {"last below the band", bare(1499, 1498, 1500, 3000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t refused = refusedTicks();
    paper()->handleTick(c.tick);
    EXPECT_EQ(refusedTicks(), refused + 1);
    spi.drain();
    EXPECT_TRUE(spi.of(spi.take(), "RtnTrade").empty());
    EXPECT_EQ(balance(), before);
  }
  // Within the band the tick marks and trades.
  paper()->handleTick(bare(4400, 4400, 4401, 3000));
  spi.drain();
  const auto trades = spi.of(spi.take(), "RtnTrade");
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].trade.Price, 4400);
}

// A replayed line whose last is sound but whose book lies beyond the day's limits is a bad line, counted
// with the others; so is one beyond the pre-settlement band of a file with no limit prices at all.
TEST_F(BadPrice, AReplayedLineWithABookBeyondTheLimitsIsCountedWithTheBadLines) {
  const double before = balance();
  const ReplayCounts limited = replayToTheEnd("day.csv", {
      replayLine("09:00:00", 3500, 3499, 3501, 3842, 3272, 100),
      replayLine("09:00:01", 3500, 1e300, 3501, 3842, 3272, 110),
      replayLine("09:00:02", 3500, 3499, 1, 3842, 3272, 120),
      replayLine("09:00:03", 3500, 3843, 3844, 0, 0, 130),  // the day's limits hold
      replayLine("09:00:04", 3500, 3270, 3271, 0, 0, 140),
      replayLine("09:00:05", 3502, 3501, 3503, 3842, 3272, 150),
  });
  EXPECT_EQ(limited.played, 2);
  EXPECT_EQ(limited.bad, 4u);
  EXPECT_EQ(limited.badPrice, 4u);
  spi.drain();
  EXPECT_TRUE(spi.of(spi.take(), "RtnTrade").empty());
  EXPECT_EQ(balance(), before);

  // No limit prices at all: the band around the pre-settlement price (3500) bounds the lines.
  const ReplayCounts bare = replayToTheEnd("bare.csv", {
      replayLine("09:01:00", 3500, 3499, 3501, 0, 0, 200),
      replayLine("09:01:01", 1e300, 3499, 3501, 0, 0, 210),
      replayLine("09:01:02", 3500, 6000, 6001, 0, 0, 220),
      replayLine("09:01:03", 3501, 3500, 3502, 0, 0, 230),
  });
  EXPECT_EQ(bare.played, 2);
  EXPECT_EQ(bare.badPrice, 2u);
}

// A replay with no file to play is said once, naming the settings file as the back end names it; when
// that file itself could not be used (said already, with all its defaults) nothing more is said.
TEST(SaidProblemsOfThePaperReplay, NoTickFileIsSaidOnceNamingTheSettingsFileOneWay) {
  WorkingFolder folder;
  resetPaperProcessState();
  for (const bool spoiled : {false, true}) {
    SCOPED_TRACE(spoiled ? "the settings file could not be used" : "no tick_csv in it");
    resetStartupProblemsForTest();
    setPaperBackendSettingsProvider([spoiled] {
      PaperBackendSettings s;
      s.config_file = "/home/trader/kestrune/conf/backend.json";
      s.config_problem_said = spoiled;
      return s;
    });
    QKPaperMdApi md;
    md.Init(nullptr);
    md.startReplay();
    ASSERT_TRUE(pollFor([&] { return md.state.load() == QKPaperMdApi::Finished; }));
    const std::vector<std::string> notices = heldStartupProblemNotices();
    if (spoiled) {
      EXPECT_TRUE(notices.empty()) << notices.front();
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].rfind("文件问题 /home/trader/kestrune/conf/backend.json: ", 0), 0u) << notices[0];
    }
  }
  setPaperBackendSettingsProvider(nullptr);
  resetStartupProblemsForTest();
  resetPaperProcessState();
}

// Rows of data/instrument_list_0.csv, the contract list a cold start reads.
TEST(BadDataContracts, RowsThatCannotBeUsedAreRefusedAndCountedAndADuplicateKeepsTheFirstRow) {
  WorkingFolder folder;
  resetPaperProcessState();
  std::filesystem::create_directories("data");
  {
    std::ofstream f("data/instrument_list_0.csv");
    f << "contract,product,underlying,callOrPut,strike,expireDate,multiplier,exchange,minTick,longMarginRatio,"
         "shortMarginRatio\n"
         "rb2410,rb,rb2410,0,0,2145801600,10,SHFE,1,0.1,0.1\n"
         "rb2410,rb,rb2410,0,0,2145801600,99,SHFE,1,0.1,0.1\n"
         "m2409,m,m2409,0,0,2145801600,1e30,DCE,1,0.1,0.1\n"
         "m2501,m,m2501,0,0,2145801600,nan,DCE,1,0.1,0.1\n"
         "m2505,m,m2505,0,0,2145801600,-10,DCE,1,0.1,0.1\n"
         "SR409,SR,SR409,0,0,2145801600,10,CZCE,0,0.1,0.1\n"
         "SR501,SR,SR501,0,0,2145801600,10,CZCE,inf,0.1,0.1\n"
         "IF2406,IF,IF2406,0,0,2145801600,300,CFFEX,0.2,nan,0.1\n"
         "ag2412,ag,ag2412,0,0,2145801600,15,SHFE,1,0.1,-1\n"
         "not a row\n"
         "x,y\n"
         "cu2410,cu,cu2410,0,0,2145801600,5\n";  // the old seven columns: defaults for the rest
  }
  setInjectionTimings({0, 0, 1});
  EXPECT_EQ(QKPaperMdApi::injectInstruments(), 2);
  const ContractListCounts counts = QKPaperMdApi::contractListCounts();
  EXPECT_EQ(counts.outOfRange, 7);
  EXPECT_EQ(counts.duplicates, 1);
  EXPECT_EQ(counts.unreadable, 2);
  CThostFtdcInstrumentField r{};
  ASSERT_TRUE(findInstrument("rb2410", r));
  EXPECT_EQ(r.VolumeMultiple, 10) << "the first row of a contract is kept";
  EXPECT_TRUE(findInstrument("cu2410", r));
  for (const char* id : {"m2409", "m2501", "m2505", "SR409", "SR501", "IF2406", "ag2412"})
    EXPECT_FALSE(findInstrument(id, r)) << id;
  resetPaperProcessState();
}

// An order on a contract the paper account does not know says why: the list's row was refused (and
// for what), the list does not hold it, or the list itself is missing, which is said at once as well.
TEST(BadDataContracts, AnOrderOnAContractTheListRefusedOrLacksSaysWhy) {
  const struct {
    const char* name;
    const char* list;  // nullptr: no list at all
    const char* contract;
    const char* refusal;
    const char* notice;  // of data/instrument_list_0.csv, "" for none
  } cases[] = {
      {"a refused row", "rb2410,rb,rb2410,0,0,2145801600,1e30,SHFE,1,0.1,0.1\nm2409,m,m2409,0,0,2145801600,10,DCE,1,0.1,0.1\n",
       "rb2410", "CTP:找不到合约(合约表第2行被拒:乘数1e+30不合理)", "合约表有 1 行被拒"},
      {"a contract the list lacks", "m2409,m,m2409,0,0,2145801600,10,DCE,1,0.1,0.1\n", "rb2410",
       "CTP:找不到合约(合约表中没有 rb2410)", ""},
      {"no list", nullptr, "rb2410", "CTP:找不到合约(合约表data/instrument_list_0.csv不存在)",
       "合约表不存在, 模拟账户不认识任何合约"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingFolder folder;
    resetPaperProcessState();
    resetStartupProblemsForTest();
    if (c.list) {
      std::filesystem::create_directories("data");
      std::ofstream f("data/instrument_list_0.csv");
      f << "contract,product,underlying,callOrPut,strike,expireDate,multiplier,exchange,minTick,longMarginRatio,"
           "shortMarginRatio\n"
        << c.list;
    }
    setInjectionTimings({0, 0, 1});
    QKPaperMdApi::injectInstruments();
    const std::vector<std::string> notices = heldStartupProblemNotices();
    if (*c.notice) {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].rfind("文件问题 data/instrument_list_0.csv: ", 0), 0u) << notices[0];
      EXPECT_NE(notices[0].find(c.notice), std::string::npos) << notices[0];
    } else {
      EXPECT_TRUE(notices.empty());
    }
    localRunningMode.store(BACKTEST_MODE);
    setInitialBalance(1000000.0);
    RecordingSpi spi;
    CThostFtdcTraderApi* api = loginPaper01(spi);
    CThostFtdcInputOrderField o = limitOrder(c.contract, "SHFE", '0', '0', 3500, 1);
    ASSERT_EQ(api->ReqOrderInsert(&o, 2), 0);
    spi.drain();
    const auto refused = spi.of(spi.take(), "OrderInsert");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(gbkToUtf8(refused[0].errorMsg), c.refusal);
    api->RegisterSpi(nullptr);
    api->Release();
    resetPaperProcessState();
  }
  resetStartupProblemsForTest();
}

}  // namespace
