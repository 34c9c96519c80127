// The proxy against recording transports where a caller could be misled: a state-changing sender
// that names no account while another one is logged in, and chunked-set queries whose command fails.

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "proxy_test_support.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"

namespace {

using namespace proxy_test;
using Answering = AnsweringCommandTransport;

// Makes the proxy count the account as logged in by handing it an account-list update of kind 1,
// with no login command involved. The update is zeroed first, so its other fields are 0.
void logIn(QKClientProxy& proxy, const char* account) {
  QKAccountListUpdate u;
  std::memset(&u, 0, sizeof u);
  u.kind = 1;
  std::snprintf(u.accountId, sizeof u.accountId, "%s", account);
  proxy.onAccountListUpdate(u);
}

// True as soon as one listed code is among those the transport recorded; order and repeats don't
// matter.
bool sentAny(Answering& t, std::initializer_list<uint16_t> codes) {
  for (uint16_t sent : t.codes())
    for (uint16_t c : codes)
      if (sent == c) return true;
  return false;
}

TEST(TransportMendProxy, StateChangingSendersThatNameNoAccountAreNotSentToAnother) {
  QKClientProxy proxy(std::make_unique<Answering>(), nullptr);
  // The cast holds because the proxy was built with an Answering transport on the line before. The
  // proxy owns it, so t is valid only as long as the proxy.
  auto* t = static_cast<Answering*>(proxy.commandTransport());
  // Another account has to be logged in, or the refusals below would not show that the proxy
  // declines to fall back on it.
  logIn(proxy, "8001");

  std::string text;
  int32_t code = 0;
  // An empty account and a null one both count as naming none: each returns -2, and an explanation
  // is left in text.
  EXPECT_EQ(proxy.changeTradingPassword("", "old", "new", &code, &text), -2);
  EXPECT_EQ(proxy.changeFundsPassword(nullptr, "old", "new", &code, &text), -2);
  EXPECT_FALSE(text.empty());

  OrderRequest order{};
  std::snprintf(order.contract, sizeof order.contract, "rb2510");
  EXPECT_EQ(proxy.insertOrder(order).get().result, kResultNotLoggedIn);
  EXPECT_EQ(proxy.cancelOrder("1", "rb2510", "SHFE", "").get().result, kResultNotLoggedIn);
  for (uint16_t code : {403, 460, 616, 736}) {
    QKCommand c = blankCommand(code);
    EXPECT_EQ(proxy.submit(c).get().result, kResultNotLoggedIn) << code;
  }
  // The results alone would not prove that nothing left the proxy; this checks that no refused
  // code reached the transport.
  EXPECT_FALSE(sentAny(*t, {122, 123, 301, 302, 403, 460, 616, 736}));

  // Named, they go out; a query without an account still travels.
  EXPECT_EQ(proxy.changeTradingPassword("8001", "old", "new", &code, &text), 0);
  EXPECT_TRUE(sentAny(*t, {122}));
  EXPECT_STREQ(t->last().accountId, "8001");
  QKCommand query = blankCommand(326);
  EXPECT_EQ(proxy.submit(query).get().result, 0);
}

TEST(TransportMendProxy, ChunkedSetQueriesTellAFailureFromAnEmptySet) {
  QKClientProxy proxy(std::make_unique<Answering>(), nullptr);
  auto* t = static_cast<Answering*>(proxy.commandTransport());
  // Two different failures are used, so the statuses collected below show that each callback gets
  // the result of its own command: only queryStrategies sends 413.
  t->responder = [](const QKCommand& c) {
    return c.code == 413 ? Answering::response(kResultNotLoggedIn, "refused")
                         : Answering::response(kResultTimedOut, "no answer");
  };
  std::vector<int32_t> statuses;
  // On failure the callback still runs, before the query returns, with no data and a non-zero
  // status. The status is what tells this from an empty set.
  proxy.queryStrategies("u", "Q1", 0, [&](const std::vector<FutureStrategy>& v, int32_t status) {
    EXPECT_TRUE(v.empty());
    statuses.push_back(status);
  });
  proxy.queryStrategy("u", "Q1", 9, [&](const FutureStrategy* s, int32_t status) {
    EXPECT_EQ(s, nullptr);
    statuses.push_back(status);
  });
  proxy.queryAutotrades("u", "Q1", 0, [&](const RecordRows& r, int32_t status) {
    EXPECT_EQ(r.count(), 0u);
    statuses.push_back(status);
  });
  EXPECT_EQ(statuses, (std::vector<int32_t>{kResultNotLoggedIn, kResultTimedOut, kResultTimedOut}));
  // A failed query must not leave its waiter behind, since no set will come for it.
  EXPECT_EQ(proxy.chunkedSets().pendingWaiters(), 0u);

  // Accepted: the waiter stays for its set, which may be empty and then comes with status 0.
  t->responder = {};
  // Starting at -1 and 99 proves that the callback ran, because an empty set gives 0 for both.
  int32_t status = -1;
  std::size_t rows = 99;
  proxy.queryAutotrades("u", "Q1", 0, [&](const RecordRows& r, int32_t s) {
    status = s;
    rows = r.count();
  });
  EXPECT_EQ(proxy.chunkedSets().pendingWaiters(), 1u);
  QKDataChunk empty;
  std::memset(&empty, 0, sizeof empty);
  empty.setId = -2;
  // chunkCount 0: an empty set
  empty.elementSize = 16584;
  proxy.chunkedSets().onAutotradeDataChunk(empty);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rows, 0u);

  // No transport: called at once with 2003.
  QKClientProxy bare(nullptr, nullptr);
  int32_t bareStatus = 0;
  bare.queryStrategies("u", "Q1", 0, [&](const std::vector<FutureStrategy>&, int32_t s) { bareStatus = s; });
  EXPECT_EQ(bareStatus, kResultNotConnected);
}

TEST(TransportMendProxy, TheStrategyMapNeverRewritesAStrategyItHandedOut) {
  auto first = std::make_shared<FutureStrategy>();
  first->id = 97001;
  first->revision = 3;
  std::snprintf(first->account_id, sizeof first->account_id, "8001");
  storeClientStrategy(first->id, first);
  first->revision = 99;  // the caller's object is not the map's
  std::shared_ptr<FutureStrategy> held = getClientFutureStrategy(97001);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->revision, 3);

  // The edit is made on a copy, as held is shared with whoever else was handed the same object.
  FutureStrategy next = *held;
  next.revision = 4;
  ASSERT_TRUE(replaceClientStrategy(97001, next));
  // The revision stored just above is 4, and the bump makes it 5. Like the replacement and the
  // edit below, it puts a new object in the map, so held keeps revision 3 and stays unlocked.
  ASSERT_TRUE(bumpClientStrategyRevision(97001, 4));
  ASSERT_TRUE(withClientStrategy(97001, [](FutureStrategy& s, ClientStrategyAnnex&) { s.is_trade_locked = 1; }));
  EXPECT_EQ(held->revision, 3) << "a reader's copy stays as it was handed out";
  EXPECT_EQ(held->is_trade_locked, 0);
  const auto now = getClientFutureStrategy(97001);
  EXPECT_EQ(now->revision, 5);
  EXPECT_EQ(now->is_trade_locked, 1);
  // The map outlives the test, so the entry is removed by the account id that was set on it above.
  purgeClientStrategiesOfAccount("8001");
}

TEST(TransportMendProxy, AStrategyReadInPlaceIsTheMapsOwnUnderTheSameGuard) {
  auto stored = std::make_shared<FutureStrategy>();
  stored->id = 97002;
  std::snprintf(stored->account_id, sizeof stored->account_id, "8002");
  storeClientStrategy(stored->id, stored);
  const std::shared_ptr<FutureStrategy> held = getClientFutureStrategy(97002);
  ASSERT_TRUE(held);

  int calls = 0;
  EXPECT_TRUE(readClientStrategy(97002, [&](const FutureStrategy& s, ClientStrategyAnnex& a) {
    ++calls;
    // The addresses are compared because equal contents would also pass for a copy. The strategy
    // is const here, while the annex may be written.
    EXPECT_EQ(&s, held.get()) << "no copy";
    a.floatProfitShown = -12.5;
    // Any access of the map from inside throws before it waits on the mutex this thread holds.
    EXPECT_THROW(readClientStrategy(97002, [](const FutureStrategy&, ClientStrategyAnnex&) {}), std::logic_error);
    EXPECT_THROW(withClientStrategy(97002, [](FutureStrategy&, ClientStrategyAnnex&) {}), std::logic_error);
    EXPECT_THROW(getClientFutureStrategy(97002), std::logic_error);
  }));
  EXPECT_EQ(calls, 1);
  // Compares the pointers: reading leaves the same object in the map, whereas withClientStrategy
  // puts a changed one in its place.
  EXPECT_EQ(getClientFutureStrategy(97002), held) << "nothing took its place";
  ClientStrategyAnnex annex;
  ASSERT_TRUE(clientStrategyAnnex(97002, &annex));
  EXPECT_EQ(annex.floatProfitShown, -12.5) << "the annex is written in place";

  // For an unknown id the work isn't run and the result is false, so calls stays at 1 and reaches
  // 2 only with the last read.
  EXPECT_FALSE(readClientStrategy(97003, [&](const FutureStrategy&, ClientStrategyAnnex&) { ++calls; }));
  // The exception reaches the caller. If the guard stayed set after it, the next read on this
  // thread would throw std::logic_error.
  EXPECT_THROW(readClientStrategy(97002, [](const FutureStrategy&, ClientStrategyAnnex&) { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_TRUE(readClientStrategy(97002, [&](const FutureStrategy&, ClientStrategyAnnex&) { ++calls; }))
      << "a failed work released the mutex and the thread's flag";
  EXPECT_EQ(calls, 2);
  purgeClientStrategiesOfAccount("8002");
}

}  // namespace
