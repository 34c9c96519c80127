// The account's books follow the counter's frozen funds: the worker, on a counter whose funds the
// test moves, takes the frozen margin of its answers into the ledger. The test thread stands in for
// the run loop: it hands the worker its reports and runs its periodic passes.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "backend/account_ledger.h"
#include "backend/account_query_thread.h"
#include "backend/query_thread_fake_trader.h"
#include "backend/worker/ctp_account_worker.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "broker/fixed_object_pools.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "support/poll_for.h"

namespace {

using namespace std::chrono_literals;

// A counter whose funds the test sets; every other query of the log-in answers empty.
struct FundsCounter : QueryFakeTrader {
  std::mutex fundsMutex;
  QKAccountData funds{};
  FundsCounter() {
    std::strcpy(funds.AccountID, "FROZEN");
    funds.PreBalance = funds.Balance = 1'000'000;
    reply = [this](const std::string& method, const std::string&, int id) {
      if (method == "funds") {
        QKAccountData now;
        {
          std::lock_guard<std::mutex> lock(fundsMutex);
          now = funds;
        }
        onQueryTradingAccount(now, id);
      }
      if (method == "positions") onQueryPosition(nullptr, id, true);
      if (method == "trades") onQueryTrade(nullptr, id, true);
      if (method == "orders") onQueryOrder(nullptr, id, true);
      if (method == "settlement") onQuerySettlementInfo(nullptr, id, true);
    };
  }
  void freeze(double margin) {
    std::lock_guard<std::mutex> lock(fundsMutex);
    funds.FrozenMargin = margin;
    funds.Available = funds.Balance - margin;
  }
};

// The order's names, on its report and its trade's.
template <class Report>
Report ofTheBuy() {
  Report r;
  std::memset(&r, 0, sizeof r);
  copyFixedText(r.OrderRef, "FOREIGN7");
  copyFixedText(r.OrderSysID, "SYS7");
  copyFixedText(r.InstrumentID, "ff_rb");
  copyFixedText(r.ExchangeID, "SHFE");
  return r;
}

// The report of a two-lot buy to open at 3500.
QKOrderData openBuy(int status, int traded) {
  QKOrderData o = ofTheBuy<QKOrderData>();
  o.FrontID = 3;
  o.SessionID = 4;
  o.status = status;
  o.VolumeTotalOriginal = 2;
  o.VolumeTraded = traded;
  o.VolumeTotal = 2 - traded;
  o.LimitPrice = 3500;
  return o;
}

struct FrozenFunds : ::testing::Test {
  FrozenFunds() {
    EXPECT_TRUE(createFixedObjectPools());
    installAccountLedger();
    auto* table = new FIX_STRING_OBJECT_POOL_MAP(8);
    ContractTradeInfo* c = table->findOrAcquire("ff_rb");
    copyFixedText(c->contract, "ff_rb");
    copyFixedText(c->exchange, "SHFE");
    c->multiplier = 10;
    storeAccountContractTable("FROZEN", table);
    account = std::make_unique<CTPAccount>();
    copyFixedText(account->id, "FROZEN");
    worker = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
    worker->attachTrader(counter);
    worker->setQueryThreadForTest(std::make_unique<AccountQueryThread>(fastQueryTiming()));
  }
  ~FrozenFunds() override { worker->clearAll(); }

  double booksFrozen() {
    std::lock_guard<std::recursive_mutex> lock(account->ledger()->mutex());
    return account->ledger()->m_frozenMargin;
  }
  // Periodic passes until the books freeze `margin`; false when they do not within the bound.
  bool passUntilTheBooksFreeze(double margin) {
    return pollFor([&] {
      worker->runPeriodicWork(runLoopMs += 10);
      return std::fabs(booksFrozen() - margin) < 0.005;
    }, 10s);
  }
  // The counter's answer to the worker's question, once it has come, taken by one periodic pass.
  void takeTheAnswer() {
    ASSERT_TRUE(pollFor([&] { return worker->frozenFundsAnswerWaitingForTest(); }));
    worker->runPeriodicWork(runLoopMs += 10);
  }

  FundsCounter* counter = new FundsCounter();  // owned by the worker
  std::unique_ptr<CTPAccount> account;
  std::unique_ptr<CTPAccountWorker> worker;
  int64_t runLoopMs = 1'000'000;
};

// A two-lot buy to open of which one lot trades: the order's report comes before the counter books
// the trade (its answer still freezes both lots); the trade's report asks again, and the books give
// the traded lot's freeze back as the counter did.
TEST_F(FrozenFunds, AnOpeningTradeGivesBackTheFreezeTheCounterGaveBack) {
  counter->freeze(7000);
  ASSERT_TRUE(worker->runLoginBaseline(1'797'300'000));
  QKOrderData partTraded = openBuy(order_status::PartTraded, 1);
  worker->onOrder(partTraded, *g_order_pool);
  takeTheAnswer();
  ASSERT_EQ(booksFrozen(), 7000) << "the counter has not booked the trade yet";

  counter->freeze(3500);
  QKTradeData trade = ofTheBuy<QKTradeData>();
  copyFixedText(trade.TradeID, "T7");
  trade.Price = 3500;
  trade.Volume = 1;
  worker->onTrade(trade, *g_trade_pool);
  EXPECT_TRUE(passUntilTheBooksFreeze(3500)) << "the books still freeze " << booksFrozen();
}

// The counter's answer is taken on the pass after it came, not at the next funds refresh, and the
// funds it moved are sent to the front end with it.
TEST_F(FrozenFunds, TheAnswerIsTakenAndSentOnThePassAfterItCame) {
  ASSERT_TRUE(worker->runLoginBaseline(1'797'300'000));
  worker->setEventSinkAttached(true);
  counter->freeze(3500);
  QKOrderData accepted = openBuy(order_status::Accepted, 0);
  worker->onOrder(accepted, *g_order_pool);
  ASSERT_TRUE(pollFor([&] { return worker->frozenFundsAnswerWaitingForTest(); }));
  while (worker->peekOutboundEvent() != nullptr) worker->popOutboundEvent();
  worker->runPeriodicWork(runLoopMs += 10);
  EXPECT_EQ(booksFrozen(), 3500);
  bool sent = false;
  for (const StreamEvent* ev = nullptr; (ev = worker->peekOutboundEvent()) != nullptr; worker->popOutboundEvent()) {
    if (ev->type != 4 || ev->code != 320) continue;
    QKBalanceUpdate funds;
    std::memcpy(&funds, ev->payload, sizeof funds);
    sent = sent || (funds.frozenMargin == 3500 && funds.available == 1'000'000 - 3500);
  }
  EXPECT_TRUE(sent) << "the funds event of the pass freezes what the counter freezes";
}

// The books taken over at the log-in from funds the counter has moved on from since (an order that
// ended while the books were asked, whose report nobody is left to tell): they are asked again.
TEST_F(FrozenFunds, TheBooksTakenAfreshAskTheCounterAgain) {
  counter->freeze(3500);
  ASSERT_TRUE(worker->runLoginBaseline(1'797'300'000));
  ASSERT_EQ(booksFrozen(), 3500) << "the books start from the counter's funds";
  counter->freeze(0);
  EXPECT_TRUE(passUntilTheBooksFreeze(0)) << "the books still freeze " << booksFrozen();
  std::lock_guard<std::recursive_mutex> lock(account->ledger()->mutex());
  EXPECT_NEAR(account->ledger()->m_available, 1'000'000, 0.005);
}

}  // namespace
