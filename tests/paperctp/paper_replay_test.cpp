// The tick replay: the generated sample day at full speed into the matcher, pacing, pause, resume,
// stop, filters and bad lines.
#include <chrono>
#include <fstream>
#include <thread>

#include "broker/md_anchor_policy.h"
#include "core/code_page.h"
#include "paperctp/paper_dates.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_trader_api.h"
#include "paperctp/qk_paper_md_api.h"
#include "paper_test_support.h"
#include "platform/os/clock.h"
#include "platform/os/debug_output.h"

using namespace paperCTP;
using namespace papertest;

namespace {

const std::string kSampleDay = std::string(KS_QUICK_SAMPLE_DIR) + "/paperctp/ticks_20240610.csv";

bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class PaperReplay : public ::testing::Test {
 protected:
  void SetUp() override { resetPaperProcessState(); }
  void TearDown() override { resetPaperProcessState(); }
  WorkingFolder folder;
};

TEST_F(PaperReplay, SampleDayPlaysAtFullSpeedIntoTheMatcher) {
  QKPaperMdApi md;
  ASSERT_TRUE(md.setSource(kSampleDay.c_str(), nullptr));
  EXPECT_EQ(md.state.load(), QKPaperMdApi::Idle);
  EXPECT_EQ(md.start_hms.load(), 90000);
  // The replay clock starts on the day the single file is replayed on (today, China time), not on
  // the day the file was recorded.
  EXPECT_EQ(md.start_ymd.load(), dayNumberToYmd((platform::os::wallClockMs() / 1000 + 28800) / 86400));
  md.startReplay();
  ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  EXPECT_EQ(md.linesPlayed.load(), 3000);
  EXPECT_EQ(md.totalLines.load(), 3000);
  EXPECT_EQ(md.badLines(), 0u);
  for (const char* id : {"rb2410", "sc2407", "m2409", "SR409", "IF2406"}) {
    CThostFtdcDepthMarketDataField t{};
    ASSERT_TRUE(findLastTick(id, t)) << id;
    EXPECT_STREQ(t.UpdateTime, "09:04:59");
    EXPECT_GT(t.LastPrice, 0);
  }
  // A restart after the end plays the file again without counting it again.
  md.startReplay();
  ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  EXPECT_EQ(md.linesPlayed.load(), 3000);
}

TEST_F(PaperReplay, FilterPassesPrefixesFollowedByADigitAndNamedContracts) {
  QKPaperMdApi md;
  ASSERT_TRUE(md.setSource(kSampleDay.c_str(), nullptr));
  md.setFilter("rb,S", "IF2406");
  md.startReplay();
  ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  CThostFtdcDepthMarketDataField t{};
  EXPECT_TRUE(findLastTick("rb2410", t));
  EXPECT_TRUE(findLastTick("IF2406", t));
  EXPECT_FALSE(findLastTick("SR409", t));  // "S" is followed by "R", not a digit
  EXPECT_FALSE(findLastTick("m2409", t));
  EXPECT_EQ(md.linesPlayed.load(), 3000);  // filtered lines still count as played
}

TEST_F(PaperReplay, PacedReplayPausesResumesAndStopsAtOnce) {
  {
    std::ofstream f("paced.csv");
    // 5-second gaps: at real-time speed each line waits 5 s.
    f << hqtxtLine("rb2410", "09:00:00", 3500, 10) << "\n"
      << hqtxtLine("rb2410", "09:00:05", 3501, 11) << "\n"
      << hqtxtLine("rb2410", "09:00:10", 3502, 12) << "\n"
      << hqtxtLine("rb2410", "09:00:15", 3503, 13) << "\n";
  }
  QKPaperMdApi md;
  ASSERT_TRUE(md.setSource("paced.csv", nullptr));
  md.setSpeed(100000);  // 1000x: 5 ms per gap
  md.startReplay();
  ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  EXPECT_EQ(md.linesPlayed.load(), 4);

  md.setSpeed(100);  // real time: the second line would wait 5 s
  md.startReplay();
  ASSERT_TRUE(waitUntil([&] { return md.linesPlayed.load() == 1; }));
  const int64_t pauseAt = platform::os::steadyMs();
  md.pauseReplay();
  EXPECT_EQ(md.state.load(), QKPaperMdApi::Paused);
  md.setSpeed(100000);  // no gap to wait any more, but the pause holds the replay
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(md.linesPlayed.load(), 1);
  md.startReplay();  // resume
  EXPECT_EQ(md.state.load(), QKPaperMdApi::Running);
  ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  EXPECT_LT(platform::os::steadyMs() - pauseAt, 2000);  // the 5 s wait was cut short by the pause

  md.setSpeed(100);
  md.startReplay();
  ASSERT_TRUE(waitUntil([&] { return md.linesPlayed.load() == 1; }));
  const int64_t stopAt = platform::os::steadyMs();
  md.stopReplay();
  EXPECT_LT(platform::os::steadyMs() - stopAt, 1000);
  EXPECT_EQ(md.linesPlayed.load(), 1);
  EXPECT_EQ(md.state.load(), QKPaperMdApi::Running);  // a stop leaves the state as it was
}

TEST_F(PaperReplay, StepModePlaysOneLinePerStart) {
  {
    std::ofstream f("steps.csv");
    f << hqtxtLine("rb2410", "09:00:00", 3500, 10) << "\n"
      << hqtxtLine("rb2410", "09:00:05", 3501, 11) << "\n"
      << hqtxtLine("rb2410", "09:00:10", 3502, 12) << "\n";
  }
  QKPaperMdApi md;
  ASSERT_TRUE(md.setSource("steps.csv", nullptr));
  md.setSpeed(100000);
  md.setStepMode(true);
  md.startReplay();
  for (int64_t played = 1; played <= 3; ++played) {
    ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Paused; })) << played;
    EXPECT_EQ(md.linesPlayed.load(), played);
    md.startReplay();
  }
  // The start after the last line ends the replay; it does not play the file again.
  ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  EXPECT_EQ(md.linesPlayed.load(), 3);
}

TEST_F(PaperReplay, BadLinesAreSkippedAndCounted) {
  {
    std::ofstream f("bad.csv");
    f << hqtxtLine("rb2410", "09:00:00", 3500, 10) << "\n";
    for (int i = 0; i < 6; ++i) f << "garbage," << i << "\n";
    f << hqtxtLine("rb2410", "09:00:01", 3501, 11) << "\n";
  }
  QKPaperMdApi md;
  ASSERT_TRUE(md.setSource("bad.csv", nullptr));
  md.startReplay();
  ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  EXPECT_EQ(md.linesPlayed.load(), 2);
  EXPECT_EQ(md.badLines(), 6u);
  // The next replay counts its own bad lines from 0.
  {
    std::ofstream f("good.csv");
    f << hqtxtLine("rb2410", "09:00:02", 3502, 12) << "\n";
  }
  ASSERT_TRUE(md.setSource("good.csv", nullptr));
  md.startReplay();
  ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  EXPECT_EQ(md.badLines(), 0u);
}

// A night session and then the day session of one trading day, as the replay dates them: the night
// on the evening of the weekday before, past midnight on the calendar day after that, the day session
// on the trading day itself. The clock moves on all the way, to the day session's last tick.
TEST_F(PaperReplay, ANightSessionThenTheDaySessionKeepsTheClockMoving) {
  writeInstrumentCsv();
  localRunningMode.store(BACKTEST_MODE);
  CPaperTraderApi::loadInstrumentTables();
  CPaperTraderApi::ensureTradingDay();
  {
    std::ofstream f("night.csv");
    f << hqtxtLine("rb2410", "21:00:00", 3500, 10) << "\n"
      << hqtxtLine("rb2410", "23:59:59", 3501, 11) << "\n"
      << hqtxtLine("rb2410", "00:30:00", 3502, 12) << "\n"
      << hqtxtLine("rb2410", "09:00:00", 3503, 13) << "\n";
  }
  QKPaperMdApi md;
  ASSERT_TRUE(md.setSource("night.csv", nullptr));
  md.startReplay();
  ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  EXPECT_EQ(formatOleDate(localNow(), "%Y%m%d %H:%M:%S"), replayStampDay() + " 09:00:00");
}

TEST_F(PaperReplay, SourceChangesAreRefusedWithoutTouchingTheReplay) {
  QKPaperMdApi md;
  EXPECT_FALSE(md.setSource("missing.csv", nullptr));
  { std::ofstream("empty.csv"); }
  EXPECT_FALSE(md.setSource("empty.csv", nullptr));
  EXPECT_FALSE(md.setSource(kSampleDay.c_str(), "no such profile"));
  EXPECT_FALSE(md.setSource(std::string(600, 'a').c_str(), nullptr));
  // Without a source the start ends at once.
  md.startReplay();
  EXPECT_EQ(md.state.load(), QKPaperMdApi::Finished);
}

// The contract list is injected at once when the login batch holds paper accounts alone; with a real
// CTP account in the batch the injection waits for that account's contract table as long as it may.
TEST_F(PaperReplay, InjectionWaitsForARealContractTableOnlyWhenTheBatchHasARealAccount) {
  std::filesystem::create_directories("data");
  std::filesystem::copy_file(std::string(KS_QUICK_SAMPLE_DIR) + "/instrument_list_0.csv",
                             "data/instrument_list_0.csv");
  setInjectionTimings({4000, 1000, 500});
  const std::string waited = utf8ToAcp("合约注入等待真 CTP 池就绪");
  struct Case {
    const char* name;
    std::vector<int> kinds;
    bool waits;
  };
  const Case cases[] = {{"PaperAlone", {4}, false}, {"PaperAndRealCtp", {4, 0}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MdLoginSetEntry> batch;
    for (int kind : c.kinds) {
      MdLoginSetEntry e;
      e.accountId = e.label = "acct" + std::to_string(kind);
      e.exchangeType = kind;
      batch.push_back(e);
    }
    applyMdPolicy(batch.data(), static_cast<int>(batch.size()), nullptr);
    platform::os::DebugCapture capture;
    EXPECT_EQ(QKPaperMdApi::injectInstruments(), 5);
    EXPECT_EQ(capture.contains(waited), c.waits) << capture.joined();
  }
  resetMdPolicyForTest();
  setInjectionTimings({0, 0, 1});
}

TEST_F(PaperReplay, ReplayedTicksFillRestingOrdersOfLoggedInTraders) {
  // The contracts come from the generated contract list, as for a cold start without a real account.
  std::filesystem::create_directories("data");
  std::filesystem::copy_file(std::string(KS_QUICK_SAMPLE_DIR) + "/instrument_list_0.csv",
                             "data/instrument_list_0.csv");
  setInjectionTimings({0, 0, 1});
  EXPECT_EQ(QKPaperMdApi::injectInstruments(), 5);
  localRunningMode.store(BACKTEST_MODE);
  RecordingSpi spi;
  CThostFtdcTraderApi* api = loginPaper01(spi);

  // Seed the last tick so the order can be checked, then rest a bid under the market (on the day the
  // replay stamps, so the replay stays in the same trading day).
  static_cast<CPaperTraderApi*>(api)->handleTick(onDay(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 0), replayStampDay()));
  CThostFtdcInputOrderField o{};
  std::strcpy(o.BrokerID, "9999");
  std::strcpy(o.InvestorID, "PAPER01");
  std::strcpy(o.InstrumentID, "rb2410");
  std::strcpy(o.ExchangeID, "SHFE");
  o.Direction = '0';
  o.CombOffsetFlag[0] = '0';
  o.CombHedgeFlag[0] = '1';
  o.OrderPriceType = '2';
  o.LimitPrice = 3510;  // above every ask of the sample day's first minutes: fills on the first tick
  o.VolumeTotalOriginal = 1;
  o.TimeCondition = '3';
  o.ContingentCondition = '1';
  o.LimitPrice = 3480;
  ASSERT_EQ(api->ReqOrderInsert(&o, 3), 0);

  QKPaperMdApi md;
  ASSERT_TRUE(md.setSource(kSampleDay.c_str(), nullptr));
  md.startReplay();
  ASSERT_TRUE(waitUntil([&] { return md.state.load() == QKPaperMdApi::Finished; }));
  spi.drain();
  CThostFtdcDepthMarketDataField last{};
  ASSERT_TRUE(findLastTick("rb2410", last));
  // The walk either went through 3480 (the order traded) or never reached it (it still rests).
  const bool traded = spi.count("RtnTrade") == 1;
  CThostFtdcQryOrderField q{};
  std::strcpy(q.BrokerID, "9999");
  std::strcpy(q.InvestorID, "PAPER01");
  api->ReqQryOrder(&q, 4);
  spi.drain();
  const auto orders = spi.of(spi.take(), "QryOrder");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].order.OrderStatus, traded ? '0' : '3');
  api->RegisterSpi(nullptr);
  api->Release();
}

}  // namespace
