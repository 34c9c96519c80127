/*
 * Checks how CommissionRefreshThread turns requested contract codes into commission and margin
 * queries, puts the answers into the contract's record in memory and into the database, and
 * retries refused queries. The fixture joins the parts: the refresher asks through the
 * AccountQueryThread, which calls the fake trader, whose reply function sends figures back through
 * the trader's callbacks. Tests either start the refresher and poll its pending state and
 * counters, or call refreshOne() for one pass on the calling thread.
 */
#include "backend/commission_refresh_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "backend/account_ledger.h"
#include "backend/account_query_thread.h"
#include "core/async_log_file.h"
#include "shared/records/qk_trade_records.h"
#include "shared/runtime/backend_flags.h"
#include "shared/records/commission_ratios.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "backend_test_dirs.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "db/database_open.h"
#include "db/program_database.h"
#include "db/rate_and_maker_data.h"
#include "query_thread_fake_trader.h"

namespace {

// Members are destroyed in reverse order, so the query thread goes before the trader it was
// attached to, and the database before the folder that holds its file. Keep that order when adding
// members.
class CommissionRefreshTest : public ::testing::Test {
 protected:
  CommissionRefreshTest() : queryThread(fastQueryTiming()) {
    // A back-end shut-down test earlier in this program leaves the closing flag set.
    closingBefore = backendClosing.exchange(0);
    openBackendDatabase(pdb, (dir.path() / "tamsilk.db").string(), "Test1234");
    static std::atomic<int> serial{0};
    // A new id for each fixture keeps a contract table stored under one test's id from being found
    // by another test.
    accountId = "CR" + std::to_string(serial++) + "_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
    copyFixedText(account.id, accountId.c_str());
    copyFixedText(account.user_id, "u1");
    auto* table = new FIX_STRING_OBJECT_POOL_MAP(16);
    rb = table->acquire("rb2410");
    copyFixedText(rb->contract, "rb2410");
    rb->multiplier = 10;
    // Differs from the 0.15 that the fake trader answers, so a test can tell a refreshed ratio
    // from one that was kept.
    rb->longMarginRatio = 0.12;
    storeAccountContractTable(accountId.c_str(), table);
    queryThread.start();
    queryThread.attachTrader(&trader);
    // Each answer repeats the code and request id of its query. A method not named here gets no
    // answer from this function, so a test using other queries must install its own reply.
    trader.reply = [this](const std::string& method, const std::string& code, int id) {
      if (method == "commission") {
        QKCommissionData c{};
        copyFixedText(c.InstrumentID, code.c_str());
        c.OpenRatioByMoney = 0.0001;
        trader.onQueryCommissionRate(&c, id, true);
      } else if (method == "margin") {
        QKMarginRateData m{};
        copyFixedText(m.InstrumentID, code.c_str());
        // Read when the query is answered, so a test may change longMargin after the fixture is
        // built.
        m.LongMarginRatioByMoney = longMargin;
        m.ShortMarginRatioByMoney = 0.2;
        trader.onQueryMarginRate(&m, id, true);
      }
    };
  }
  ~CommissionRefreshTest() override {
    // Stopped before any member is destroyed, because the reply function captures this and uses
    // the trader.
    queryThread.stop();
    backendClosing.store(closingBefore);
  }
  // Gives up after 10 seconds without reporting a failure, so the caller has to check the outcome
  // itself.
  void waitUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  TestDir dir;
  ProgramDatabase pdb;
  std::string accountId;
  CTPAccount account;
  ContractTradeInfo* rb = nullptr;
  QueryFakeTrader trader;
  AccountQueryThread queryThread;
  double longMargin = 0.15;
  uint8_t closingBefore = 0;
};

}  // namespace

// The delay is 2 to the power of the failure count: 1 gives 2, 3 gives 8, 9 gives 512. The tenth
// would be 1024 and is cut to 600. A count of 40 is far past what a 32-bit shift could hold and
// must still give 600.
TEST(CommissionRetry, DelayDoublesUpTo600) {
  EXPECT_EQ(commissionRetryDelaySeconds(1), 2);
  EXPECT_EQ(commissionRetryDelaySeconds(3), 8);
  EXPECT_EQ(commissionRetryDelaySeconds(9), 512);
  EXPECT_EQ(commissionRetryDelaySeconds(10), 600);
  EXPECT_EQ(commissionRetryDelaySeconds(40), 600);
}

TEST_F(CommissionRefreshTest, RepeatedRequestsQueryOnceAndStoreRates) {
  // The last argument is the length of one back-off unit, set to milliseconds so that retries do
  // not slow the tests.
  CommissionRefreshThread refresh(&account, &queryThread, &pdb, nullptr, std::chrono::milliseconds(5));
  // All requests are made before start(), so the eleven for rb2410 are waiting together and must
  // merge into one query. The empty code must add nothing, since refreshed() ends at 2.
  for (int i = 0; i < 10; ++i) refresh.request("rb2410");
  refresh.requestMany({"rb2410", "", "zz9999"});
  refresh.start();
  waitUntil([&] { return !refresh.isPending("rb2410") && !refresh.isPending("zz9999"); });
  refresh.stop();
  EXPECT_EQ(trader.sentOf("commission").size(), 1u);  // the unknown contract is never queried
  EXPECT_EQ(refresh.refreshed(), 2u);  // the unknown contract counts as done
  EXPECT_DOUBLE_EQ(rb->openRatioByMoney, 0.0001);
  EXPECT_DOUBLE_EQ(rb->longMarginRatio, 0.15);
  EXPECT_DOUBLE_EQ(rb->shortMarginRatio, 0.2);
  // A blank record filled from the database shows that the rates were stored and not just set in
  // memory.
  ContractTradeInfo stored{};
  copyFixedText(stored.contract, "rb2410");
  loadCommissionRate(pdb, "u1", accountId.c_str(), stored);
  EXPECT_DOUBLE_EQ(stored.openRatioByMoney, 0.0001);
  // Returns 1 when a margin row was loaded; the next test expects 0 because none was written.
  EXPECT_EQ(loadMarginRate(pdb, "u1", accountId.c_str(), &stored), 1);
  EXPECT_DOUBLE_EQ(stored.longMarginRatio, 0.15);
}

TEST_F(CommissionRefreshTest, ZeroLongMarginKeepsOldRatiosAndWritesNoMarginRow) {
  longMargin = 0;
  CommissionRefreshThread refresh(&account, &queryThread, &pdb, nullptr, std::chrono::milliseconds(5));
  // A zero long margin does not fail the pass: the commission part is still applied and the result
  // is true.
  EXPECT_TRUE(refresh.refreshOne("rb2410"));
  EXPECT_DOUBLE_EQ(rb->longMarginRatio, 0.12);
  EXPECT_DOUBLE_EQ(rb->openRatioByMoney, 0.0001);
  ContractTradeInfo stored{};
  copyFixedText(stored.contract, "rb2410");
  EXPECT_EQ(loadMarginRate(pdb, "u1", accountId.c_str(), &stored), 0);
}

TEST_F(CommissionRefreshTest, FailuresBackOffAndAreRetriedUntilTheyPass) {
  // Three refusals are scripted, so the fourth attempt reaches the reply function and succeeds.
  // sentOf() counts refused attempts too, hence 4 sent, 3 failed and 1 refreshed.
  trader.answers["commission"] = {QueryFakeTrader::Answer::Error, QueryFakeTrader::Answer::Error,
                                  QueryFakeTrader::Answer::Error};
  trader.errorIds["commission"] = 31;
  CommissionRefreshThread refresh(&account, &queryThread, &pdb, nullptr, std::chrono::milliseconds(10));
  refresh.request("rb2410");
  refresh.start();
  waitUntil([&] { return refresh.failuresOf("rb2410") >= 1; });
  EXPECT_TRUE(refresh.isPending("rb2410"));  // a failure never drops the contract
  waitUntil([&] { return !refresh.isPending("rb2410"); });
  refresh.stop();
  const auto sent = trader.sentOf("commission");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(refresh.failed(), 3u);
  EXPECT_EQ(refresh.refreshed(), 1u);
  // 2, 4 and 8 units of back-off between the attempts.
  EXPECT_GE(sent[1].at - sent[0].at, std::chrono::milliseconds(20));
  // With a 10 ms unit the second wait is 4 x 10 = 40 ms and the third 8 x 10 = 80 ms. Only lower
  // bounds are checked, as a busy machine may take longer.
  EXPECT_GE(sent[2].at - sent[1].at, std::chrono::milliseconds(40));
  EXPECT_GE(sent[3].at - sent[2].at, std::chrono::milliseconds(80));
}

TEST_F(CommissionRefreshTest, DuringShutDownQueuedContractsLeaveWithoutQueries) {
  // Set before start(), so the thread already finds the flag when it takes up the queued contract.
  // Leaving the queue this way is not counted as refreshed.
  backendClosing.store(1);
  CommissionRefreshThread refresh(&account, &queryThread, &pdb, nullptr, std::chrono::milliseconds(5));
  refresh.requestMany({"rb2410"});
  refresh.start();
  waitUntil([&] { return !refresh.isPending("rb2410"); });
  refresh.stop();
  EXPECT_TRUE(trader.sentOf("commission").empty());
  EXPECT_EQ(refresh.refreshed(), 0u);
}

// The refresher writes a contract's rates while the worker reads them on its tick path without a
// lock: every read gets the six figures of one answer, never some of one and some of the next.
TEST_F(CommissionRefreshTest, PaperMendRatesReadWhileRefreshedAreNeverAMix) {
  std::atomic<int> answers{0};
  // A copy of the fixture's reply, taken before it is replaced below, keeps margin queries
  // answered.
  const auto margins = trader.reply;
  trader.reply = [this, &answers, margins](const std::string& method, const std::string& code, int id) {
    if (method != "commission") return margins(method, code, id);
    // Gives 1, 2, 1, 2 and so on. Every figure is a fixed multiple of k, so k = 2 means
    // closeByVolume 4 and closeTodayByVolume 6, and a reader can work out the whole set from
    // openByVolume.
    const double k = 1 + answers.fetch_add(1) % 2;  // answers alternate between two sets of rates
    QKCommissionData c{};
    copyFixedText(c.InstrumentID, code.c_str());
    c.OpenRatioByMoney = k * 1e-4;
    c.OpenRatioByVolume = k;
    c.CloseRatioByMoney = k * 2e-4;
    c.CloseRatioByVolume = 2 * k;
    c.CloseTodayRatioByMoney = k * 3e-4;
    c.CloseTodayRatioByVolume = 3 * k;
    trader.onQueryCommissionRate(&c, id, true);
  };
  CommissionRefreshThread refresh(&account, &queryThread, &pdb, nullptr, std::chrono::milliseconds(5));
  // One refresh before the reader starts, so that it never meets the rates from before the first
  // answer, which belong to neither set.
  ASSERT_TRUE(refresh.refreshOne("rb2410"));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 30; ++i) refresh.refreshOne("rb2410");
    done.store(true);
  });
  uint64_t reads = 0, mixed = 0;
  // The second condition forces at least one read even if the writer finishes before the loop is
  // entered.
  while (!done.load() || reads == 0) {
    const CommissionRatios r = commissionRatiosOf(*rb);
    const double k = r.openByVolume;
    ++reads;
    // Exact comparison is intended: each side is the same product of k and the same constant.
    if ((k != 1 && k != 2) || r.openByMoney != k * 1e-4 || r.closeByMoney != k * 2e-4 || r.closeByVolume != 2 * k ||
        r.closeTodayByMoney != k * 3e-4 || r.closeTodayByVolume != 3 * k)
      ++mixed;
  }
  writer.join();
  EXPECT_EQ(mixed, 0u) << "of " << reads << " reads";
  // One refresh before the writer starts and 30 inside it make 31.
  EXPECT_GE(answers.load(), 31);
}

// An option whose rates the counter refuses at first: the trader's log says so once (not at every
// retry), the retries keep their back-off, and the fee of a trade booked meanwhile is charged when
// the rates come in instead of staying 0.
TEST_F(CommissionRefreshTest, TraderDayARefusedOptionRateIsSaidOnceAndItsFeeChargedWhenItComes) {
  ContractTradeInfo* option = findAccountContractTable(accountId.c_str())->acquire("rb2702C3600");
  copyFixedText(option->contract, "rb2702C3600");
  option->multiplier = 10;
  option->isOption = true;
  AccountLedger* ledger = account.ledger();
  ASSERT_NE(ledger, nullptr);
  ledger->bindAccount(accountId.c_str());
  const std::string logPath = (dir.path() / "account.log").string();
  std::unique_ptr<AsyncLogFile> log = AsyncLogFile::create();
  ASSERT_TRUE(log->openGbkAsUtf8(logPath));
  // The ledger belongs to the fixture's account and outlives this local log, so the pointer is
  // cleared again before the log goes away.
  ledger->m_log = log.get();

  QKTradeData buy{};
  copyFixedText(buy.InstrumentID, "rb2702C3600");
  buy.direction = 0;
  buy.offsetFlag = 0;
  buy.Price = 84;
  buy.Volume = 5;
  // Booked before any rate is known, so the commission stays 0 and the trade is held as one fee
  // awaiting its rate.
  ledger->bookTrade(buy, option, nullptr, nullptr);
  EXPECT_EQ(ledger->m_commission, 0);
  EXPECT_EQ(ledger->feesAwaitingRates("rb2702C3600"), 1);

  trader.answers["optionCommission"] = {QueryFakeTrader::Answer::Error, QueryFakeTrader::Answer::Error,
                                        QueryFakeTrader::Answer::Error};
  trader.errorIds["optionCommission"] = 31;
  trader.reply = [this](const std::string& method, const std::string& code, int id) {
    // The cost query is answered with a null record, so it completes without carrying figures.
    if (method == "optionCost") trader.onQueryOptionTradeCost(nullptr, id, true);
    if (method != "optionCommission") return;
    QKOptionCommissionData c{};
    copyFixedText(c.InstrumentID, code.c_str());
    c.OpenRatioByVolume = 1.0;
    c.CloseRatioByVolume = 1.0;
    trader.onQueryOptionCommissionRate(&c, id, true);
  };
  CommissionRefreshThread refresh(&account, &queryThread, &pdb, log.get(), std::chrono::milliseconds(10));
  refresh.request("rb2702C3600");
  refresh.start();
  waitUntil([&] { return refresh.refreshed() == 1; });
  refresh.stop();
  EXPECT_EQ(refresh.failed(), 3u);
  const auto sent = trader.sentOf("optionCommission");
  ASSERT_EQ(sent.size(), 4u);
  // The third attempt follows the second failure, so at least 4 units of 10 ms lie between them.
  EXPECT_GE(sent[2].at - sent[1].at, std::chrono::milliseconds(40)) << "the retries keep their back-off";
  EXPECT_DOUBLE_EQ(ledger->m_commission, 5.0) << "5 lots at 1.00 a lot, charged when the rate came";
  EXPECT_EQ(ledger->feesAwaitingRates("rb2702C3600"), 0);
  ledger->m_log = nullptr;
  // Closed before the file is read back, since the counts below need every line to be written out.
  log->close();

  std::ifstream in(logPath);
  std::string line;
  int refusals = 0, pending = 0, charged = 0;
  while (std::getline(in, line)) {
    // The comparison adds 1 for each line containing the text, so these are counts of lines.
    refusals += line.find("合约rb2702C3600的手续费率查询被拒") != std::string::npos;
    pending += line.find("rb2702C3600 手续费率尚未查到") != std::string::npos;
    charged += line.find("补记此前 1 笔成交的手续费 5.00") != std::string::npos;
  }
  EXPECT_EQ(refusals, 1) << "said once, not at every retry";
  EXPECT_EQ(pending, 1) << "the fee booked at 0 is said";
  EXPECT_EQ(charged, 1);
}
