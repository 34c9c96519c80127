// Stock-option combinations of a strategy against the scripted stock-option front, through the real
// stock-option trader adapter, the worker's inbound ring and periodic work and the strategy engine:
// a pair declared and its answer on the rows and the uncombined lots, a request left unanswered for
// 10 s, and a close of a combined strategy that splits first and closes once the split is answered.

#include <cstring>
#include <string>
#include <vector>

#include "broker/fixed_object_pools.h"
#include "broker/qk_sopt_trader_api.h"
#include "scripted_front.h"
#include "stock_option_fixture.h"

namespace {

using scripted::front;
using scripted::Reply;

struct SoptFront : StockOption {
  SoptFront() {
    EXPECT_TRUE(createFixedObjectPools());  // the broker callbacks' records travel in them
    front().reset();
    auto* api = new QKSoptTraderApi();
    api->setSoptFactory(&ctp_sopt::CThostFtdcTraderApi::CreateFtdcTraderApi);
    worker->attachTrader(api);  // the worker owns it from here on
    EXPECT_TRUE(api->CreateApi("flow/"));
    api->Connect("tcp://127.0.0.1:41205");
    EXPECT_TRUE(api->WaitConnected(5000));
    EXPECT_EQ(api->Authenticate("9999", "00123", "app", "code"), 0);
    EXPECT_TRUE(api->WaitLoggedIn(5000));
    for (const char* code : {"10007001", "10007002", "510050"}) tick(code, 0.05, 0.06, 0.05);
    tools().routes().rebuildRoutes();
    deliver("10007001");
    deliver("10007002");
  }

  // Lets the front deliver what it answered and the worker take it from its inbound ring.
  void settle() {
    front().drainAll();
    while (worker->drainInbound(64) > 0) {
    }
  }
  // One pass of the worker's periodic work, `ms` later on its steady clock.
  void periodic(int64_t ms = 10) {
    g_comboSteadyMs += ms;
    worker->runPeriodicWork(g_comboSteadyMs);
  }
  std::vector<ctp_sopt::CThostFtdcInputCombActionField> combRequests() {
    std::vector<ctp_sopt::CThostFtdcInputCombActionField> out;
    for (const scripted::Request& r : front().requests("ReqCombActionInsert"))
      out.push_back(r.as<ctp_sopt::CThostFtdcInputCombActionField>());
    return out;
  }
  std::vector<ctp_sopt::CThostFtdcInputOrderField> orders() {
    std::vector<ctp_sopt::CThostFtdcInputOrderField> out;
    for (const scripted::Request& r : front().requests("ReqOrderInsert")) out.push_back(r.as<ctp_sopt::CThostFtdcInputOrderField>());
    return out;
  }
  // A spread of `lots` whose declaration the periodic work sends and the front answers.
  FutureStrategy* combined(int lots) {
    FutureStrategy* s = spread(lots);
    front().script().combAction.reply = Reply::Answer;
    tools().queueCombinationTask(s->id, 1, 0);
    periodic();
    settle();
    return s;
  }
};

TEST_F(SoptFront, ADeclaredPairsAnswerBecomesARowAndBindsTheLots) {
  FutureStrategy* s = combined(10);
  const auto sent = combRequests();
  ASSERT_EQ(sent.size(), 1u) << tools().lastError();
  EXPECT_STREQ(sent[0].InstrumentID, "10007001&10007002");
  EXPECT_STREQ(sent[0].ExchangeID, "SSE");
  EXPECT_EQ(sent[0].Direction, '0') << "a bull call spread is declared as a buy";
  EXPECT_EQ(sent[0].CombDirection, '0');
  EXPECT_EQ(sent[0].Volume, 10);

  ASSERT_EQ(s->combCount, 1);
  const StrategyCombRecord& row = s->combs[0];
  EXPECT_EQ(std::string(row.comb_trade_id), std::string("CT") + sent[0].CombActionRef);
  EXPECT_STREQ(row.comb_action_ref, sent[0].CombActionRef);
  EXPECT_STREQ(row.comb_strategy_type, "CNSJC");
  EXPECT_EQ(row.comb_volume, 10);
  EXPECT_EQ(s->comb_volume, 10);
  EXPECT_EQ(s->combTaskKind, 0) << "the task is done";
  EXPECT_EQ(uncombinedLots(*info("10007001"), true), 0);
  EXPECT_EQ(uncombinedLots(*info("10007002"), false), 0);

  // Everything is combined: another request sends nothing.
  tools().queueCombinationTask(s->id, 1, 0);
  periodic();
  settle();
  EXPECT_EQ(combRequests().size(), 1u);
}

TEST_F(SoptFront, AnUnansweredDeclarationIsGivenUpAfterTenSeconds) {
  FutureStrategy* s = spread(4);
  tools().queueCombinationTask(s->id, 1, 0);
  periodic();
  settle();
  ASSERT_EQ(combRequests().size(), 1u);
  ASSERT_EQ(s->combTaskKind, 1);
  periodic(9990);
  EXPECT_EQ(s->combTaskKind, 1) << "still within the time limit";
  periodic(10);
  EXPECT_EQ(s->combTaskKind, 0);
  EXPECT_EQ(s->combCount, 0);
  EXPECT_EQ(uncombinedLots(*info("10007001"), true), 4) << "nothing was bound";

  // The next request starts afresh.
  front().script().combAction.reply = Reply::Answer;
  tools().queueCombinationTask(s->id, 1, 0);
  periodic();
  settle();
  EXPECT_EQ(combRequests().size(), 2u);
  EXPECT_EQ(s->comb_volume, 4);
}

TEST_F(SoptFront, ACloseOfACombinedStrategySplitsFirstAndClosesOnceTheSplitIsAnswered) {
  FutureStrategy* s = combined(5);
  ASSERT_EQ(s->comb_volume, 5);
  s->legs[0].accumulate_quantity = 5;
  s->legs[1].accumulate_quantity = -5;

  EXPECT_EQ(tools().placeStrategyOrder(s, nullptr, -1, 5), "");
  EXPECT_EQ(tools().lastError(), "组合拆分中，完成后自动继续平仓");
  const auto sent = combRequests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].CombDirection, '1');
  EXPECT_EQ(sent[1].Direction, '0');
  EXPECT_STREQ(sent[1].ComTradeID, s->combs[0].comb_trade_id);
  EXPECT_EQ(sent[1].Volume, 5);
  worker->dispatchSendQueues();
  front().drainAll();
  EXPECT_TRUE(orders().empty()) << "nothing is closed while combined";

  // The worker takes the front's answer of the split: the lots are free and the close goes out.
  settle();
  EXPECT_EQ(s->combCount, 0);
  EXPECT_EQ(s->comb_volume, 0);
  EXPECT_EQ(uncombinedLots(*info("10007001"), true), 5);
  EXPECT_EQ(uncombinedLots(*info("10007002"), false), 5);
  worker->dispatchSendQueues();
  settle();
  const auto closes = orders();
  ASSERT_FALSE(closes.empty()) << "the close followed the split";
  EXPECT_STREQ(closes[0].InstrumentID, "10007001");
  EXPECT_EQ(closes[0].Direction, '1') << "the long call is sold";
  EXPECT_NE(closes[0].CombOffsetFlag[0], '0') << "a close, not an open";
  EXPECT_EQ(closes[0].VolumeTotalOriginal, 5);
}

}  // namespace
