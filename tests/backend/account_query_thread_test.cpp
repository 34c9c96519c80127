/*
 * Drives a real query thread against a scripted fake trader and checks how a query ends: by a
 * matching reply, a refused send, a broker error, silence or a stop. A test scripts the trader
 * through reply, answers, results and errorIds, submits by a blocking or an asynchronous call,
 * then reads back what was sent with sentOf. The script has to be in place before the submission,
 * because the send happens on the query thread. The two fixtures differ in their timing alone;
 * tests that stop the thread themselves build their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <vector>

#include "backend/account_query_thread.h"
#include "backend/query_thread_fake_trader.h"

namespace {

class QueryThreadFixture : public ::testing::Test {
 protected:
  explicit QueryThreadFixture(const AccountQueryTiming& timing) : thread(timing) {
    thread.setAccountId("ACC1");
    thread.start();
    thread.attachTrader(&trader);
  }
  // Declared before thread, so it is destroyed after it: the thread holds a pointer to this
  // trader.
  QueryFakeTrader trader;
  AccountQueryThread thread;
};

// Answered queries: their waits are long.
class QueryThreadTest : public QueryThreadFixture {
 protected:
  QueryThreadTest() : QueryThreadFixture(fastQueryTiming()) {}
};

// Queries that are never answered: they expire after short waits.
class QueryThreadExpiryTest : public QueryThreadFixture {
 protected:
  QueryThreadExpiryTest() : QueryThreadFixture(expiringQueryTiming()) {}
};

// The record starts zeroed and at most sizeof - 1 characters are copied, so InstrumentID stays
// terminated however long the code is.
QKCommissionData commission(const char* code, double open) {
  QKCommissionData c{};
  std::strncpy(c.InstrumentID, code, sizeof c.InstrumentID - 1);
  c.OpenRatioByMoney = open;
  return c;
}

}  // namespace

// The window is measured on the times the thread itself took when each send passed it: a send's own
// time stamp comes later by however long the machine kept the thread from sending.
TEST_F(QueryThreadTest, SendsAtMostOnePerWindowAndMatchesRepliesByRequestId) {
  std::vector<AccountQueryThread::Clock::time_point> passed;  // written on the query thread only
  trader.reply = [&](const std::string& method, const std::string& arg, int id) {
    if (method != "commission") return;
    passed.push_back(thread.lastWindowPassForTest());
    // Two records answer one request and only the second carries the last flag, so the query must
    // stay open after the first.
    QKCommissionData first = commission(arg.c_str(), 0.1), second = commission(arg.c_str(), 0.2);
    trader.onQueryCommissionRate(&first, id, false);
    trader.onQueryCommissionRate(&second, id, true);
    trader.onQueryCommissionRate(&first, id + 100, true);  // unknown request id: dropped
  };
  // The blocking calls run as two tasks so that both queries compete for the send window; a single
  // caller would have its first answer before it asked again.
  auto one = std::async(std::launch::async, [&] {
    QKCommissionData out{};
    AccountQueryContext ctx;
    ctx.output = &out;
    ctx.collector = &collectLastRecord<QKCommissionData>;
    // make_pair takes its arguments by reference, so the ratio is read when the pair is built,
    // after retryQuery has returned, whichever argument is evaluated first.
    return std::make_pair(thread.retryQuery(kQueryCommission, "rb2410", &ctx), out.OpenRatioByMoney);
  });
  auto two = std::async(std::launch::async, [&] {
    QKCommissionData out{};
    AccountQueryContext ctx;
    ctx.output = &out;
    ctx.collector = &collectLastRecord<QKCommissionData>;
    return thread.retryQuery(kQueryCommission, "ag2412", &ctx);
  });
  const auto r1 = one.get();
  EXPECT_TRUE(r1.first);
  EXPECT_DOUBLE_EQ(r1.second, 0.2);  // single-record kinds keep the last record
  EXPECT_TRUE(two.get());
  const auto sent = trader.sentOf("commission");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].requestId, sent[1].requestId);
  // Each push_back came before the replies that let the two get() calls return, so the vector can
  // be read here without a lock.
  ASSERT_EQ(passed.size(), 2u);
  EXPECT_GE(passed[1] - passed[0], thread.timing().sendWindow);
  EXPECT_LE(passed[1], sent[1].at) << "sent after it passed the window";
}

// One -3 is scripted for each attempt, so the attempts run out and the call fails. This retry
// repeats the send under the same id, unlike the one after broker error 90, which takes a new id
// each time.
TEST_F(QueryThreadTest, RefusedSendIsTriedThreeTimesUnderOneRequestId) {
  trader.results["positions"] = {-3, -3, -3};
  std::vector<QKPositionData> out;
  AccountQueryContext ctx;
  ctx.output = &out;
  ctx.collector = &appendRecord<QKPositionData>;
  EXPECT_FALSE(thread.retryQuery(kQueryPositions, "", &ctx));
  const auto sent = trader.sentOf("positions");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].requestId, sent[2].requestId);
  // Three sends have two pauses between them, hence twice the backoff from first to last.
  EXPECT_GE(sent[2].at - sent[0].at, 2 * thread.timing().backoff);
  EXPECT_TRUE(ctx.done);  // completed by the send task: reason "柜台回调报错"
}

TEST_F(QueryThreadExpiryTest, SilenceTimesOutAndALateReplyIsDropped) {
  trader.answers["funds"] = {QueryFakeTrader::Answer::Silence};
  EXPECT_FALSE(thread.queryTradingAccount().has_value());
  const auto sent = trader.sentOf("funds");
  ASSERT_EQ(sent.size(), 1u);
  QKAccountData late{};
  // The reply carries the id that was really sent, so it is dropped because its query has ended
  // and not because the id is unknown.
  trader.onQueryTradingAccount(late, sent[0].requestId);  // nobody waits: no crash, nothing happens
}

// Both halves end in failure and differ in the sends: error 90 uses up three, each with its own
// id, while error 31 ends the query after one.
TEST_F(QueryThreadTest, BrokerError90IsRetriedUnderNewRequestIdsOtherErrorsAreNot) {
  trader.answers["orders"] = {QueryFakeTrader::Answer::Error, QueryFakeTrader::Answer::Error,
                              QueryFakeTrader::Answer::Error};
  trader.errorIds["orders"] = 90;
  // Starts as true, so the check below passes only if queryOrders writes the failure into it.
  bool ok = true;
  thread.queryOrders("", &ok);
  EXPECT_FALSE(ok);
  auto sent = trader.sentOf("orders");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[0].requestId, sent[1].requestId);
  EXPECT_NE(sent[1].requestId, sent[2].requestId);

  trader.answers["trades"] = {QueryFakeTrader::Answer::Error};
  trader.errorIds["trades"] = 31;
  std::vector<QKTradeData> trades;
  AccountQueryContext ctx;
  ctx.output = &trades;
  ctx.collector = &appendRecord<QKTradeData>;
  EXPECT_FALSE(thread.retryQuery(kQueryTrades, "", &ctx));
  EXPECT_EQ(trader.sentOf("trades").size(), 1u);
  EXPECT_EQ(ctx.errorId, 31);
}

TEST_F(QueryThreadTest, EmptyAnswerCompletesTrueAndSettlementPiecesJoinInOrder) {
  trader.reply = [&](const std::string& method, const std::string& arg, int id) {
    // A null record with the last flag is an answer without rows: it must end as success with zero
    // rows, not as a failure.
    if (method == "positions") trader.onQueryPosition(nullptr, id, true);
    if (method == "settlement") {
      // The empty middle piece must neither end the text nor disturb it: "abc", "" and "def" join
      // to "abcdef", and only the third carries the last flag.
      const char* parts[] = {"abc", "", "def"};
      for (int i = 0; i < 3; ++i) {
        QKSettlementData piece{};
        std::snprintf(piece.TradingDay, sizeof piece.TradingDay, "%s", arg.c_str());
        std::snprintf(piece.Content, sizeof piece.Content, "%s", parts[i]);
        trader.onQuerySettlementInfo(&piece, id, i == 2);
      }
    }
  };
  // The callback refers to this local promise, so the test has to wait on the future before it
  // goes on. set_value throws on a second call, so the callback may run once only.
  std::promise<std::pair<size_t, bool>> positions;
  thread.queryPositionsAsync("", [&](std::vector<QKPositionData>&& rows, bool ok) {
    positions.set_value({rows.size(), ok});
  });
  EXPECT_EQ(positions.get_future().get(), std::make_pair(size_t{0}, true));
  std::promise<std::pair<std::string, bool>> text;
  thread.querySettlementTextAsync("20240902", [&](std::string&& t, bool ok) { text.set_value({t, ok}); });
  EXPECT_EQ(text.get_future().get(), std::make_pair(std::string("abcdef"), true));
  EXPECT_EQ(trader.sentOf("settlement").at(0).argument, "20240902");
}

TEST_F(QueryThreadExpiryTest, AsyncDeadlinesDifferForSettlementAndExpiredQueriesCompleteOnce) {
  trader.answers["comb"] = {QueryFakeTrader::Answer::Silence};
  trader.answers["settlement"] = {QueryFakeTrader::Answer::Silence};
  std::atomic<int> calls{0};
  std::promise<std::chrono::steady_clock::time_point> combEnd, settlementEnd;
  // Taken before both submissions, so the measured spans can only be longer than the real waits
  // and the lower bounds below hold on a slow machine too.
  const auto start = std::chrono::steady_clock::now();
  thread.queryCombPositionsAsync("", [&](std::vector<QKCombPosition>&&, bool ok) {
    EXPECT_FALSE(ok);
    ++calls;
    combEnd.set_value(std::chrono::steady_clock::now());
  });
  thread.querySettlementAsync("", [&](std::vector<QKSettlementData>&&, bool ok) {
    EXPECT_FALSE(ok);
    ++calls;
    settlementEnd.set_value(std::chrono::steady_clock::now());
  });
  EXPECT_GE(combEnd.get_future().get() - start, thread.timing().asyncDeadline);
  EXPECT_GE(settlementEnd.get_future().get() - start, thread.timing().settlementDeadline);
  // Each callback counts before it sets its promise, so both increments are visible once both
  // futures are ready.
  EXPECT_EQ(calls.load(), 2);
}

TEST(QueryThreadStop, HardStopCompletesPendingOperationsOnceAndRefusesLater) {
  QueryFakeTrader trader;
  trader.answers["orders"] = {QueryFakeTrader::Answer::Silence, QueryFakeTrader::Answer::Silence};
  AccountQueryTiming timing = fastQueryTiming();
  // Long enough that no query expires during the test; the failures counted below can then only
  // come from stop().
  timing.asyncDeadline = std::chrono::seconds(30);
  AccountQueryThread thread(timing);
  thread.start();
  thread.attachTrader(&trader);
  std::atomic<int> failed{0};
  for (int i = 0; i < 3; ++i) {
    thread.queryOrdersAsync("", [&](std::vector<QKOrderData>&&, bool ok) {
      if (!ok) ++failed;
    });
  }
  thread.stop();
  // Read straight after stop(), which therefore has to run all outstanding callbacks before it
  // returns.
  EXPECT_EQ(failed.load(), 3);
  EXPECT_EQ(thread.stopState(), 2);
  // A plain bool is enough because the refusal calls back before queryTradesAsync returns. It
  // starts as true so that a callback that never ran would show.
  bool refusedOk = true;
  thread.queryTradesAsync("", [&](std::vector<QKTradeData>&&, bool ok) { refusedOk = ok; });
  EXPECT_FALSE(refusedOk);  // refused submission: completion at once with false
  EXPECT_FALSE(thread.post([] {}));
  thread.stop();  // second stop does nothing
}

// Where stop() cuts queries short, drainStop() lets them finish: one is answered, the other
// expires, and both callbacks have run when it returns.
TEST(QueryThreadStop, DrainStopReturnsAfterEveryQueryEnded) {
  QueryFakeTrader trader;
  trader.reply = [&](const std::string& method, const std::string&, int id) {
    if (method == "trades") trader.onQueryTrade(nullptr, id, true);
  };
  trader.answers["orders"] = {QueryFakeTrader::Answer::Silence};
  AccountQueryThread thread(expiringQueryTiming());  // the unanswered query ends by its deadline
  thread.start();
  thread.attachTrader(&trader);
  std::atomic<int> completions{0};
  thread.queryOrdersAsync("", [&](std::vector<QKOrderData>&&, bool) { ++completions; });
  thread.queryTradesAsync("", [&](std::vector<QKTradeData>&&, bool) { ++completions; });
  thread.drainStop();
  EXPECT_EQ(completions.load(), 2);
  EXPECT_FALSE(thread.running());
  // The trades query was submitted behind one that gets no answer, and it must still be sent.
  EXPECT_EQ(trader.sentOf("trades").size(), 1u);
}

TEST(QueryThreadKinds, NamesAndUnknownKindDispatch) {
  EXPECT_STREQ(queryKindName(8), "结算单");
  // 8 + 256 = 264 has the same low byte as 8 and must give the same name.
  EXPECT_STREQ(queryKindName(8 + 256), "结算单");
  EXPECT_STREQ(queryKindName(14), "未知");
  // This thread is not started: dispatchQuery hands the query to the trader on the caller's own
  // thread and returns its result directly.
  AccountQueryThread thread(fastQueryTiming());
  EXPECT_EQ(thread.dispatchQuery(kQueryFunds, "", 1), -1);  // no adapter
  QueryFakeTrader trader;
  thread.attachTrader(&trader);
  // A trader is attached by now, so this -1 comes from the kind.
  EXPECT_EQ(thread.dispatchQuery(14, "", 1), -1);
  EXPECT_EQ(thread.dispatchQuery(kQueryOptionCost, "m2501-C-3000", 2), 0);
  EXPECT_EQ(trader.sentOf("optionCost").size(), 1u);
}
