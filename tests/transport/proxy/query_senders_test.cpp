// Strategy snapshot subscriptions and the query senders: reference counts that tell the back end only
// at 0->1 and 1->0, set ids numbered per family, paged queries (account lists, limits, message
// volumes) fetched page by page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "backend/account_commands.h"
#include "db/message_volume_data.h"
#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"

namespace {

using namespace proxy_test;
using Answering = AnsweringCommandTransport;

// Drives the senders against the same scripted transport: fake->sent holds the commands that went
// out, and a test sets fake->responder when it needs particular answers. Strategy mirrors outlive
// the proxy, so those of Q1 are purged after each test.
struct Queries : ::testing::Test {
  void SetUp() override {
    auto t = std::make_unique<Answering>();
    fake = t.get();
    proxy = std::make_unique<QKClientProxy>(std::move(t), nullptr);
  }
  void TearDown() override { purgeClientStrategiesOfAccount("Q1"); }
  // Reports an account as logged in by calling the handler directly. That is also the moment when
  // subscriptions counted earlier are sent.
  void login(const char* account) {
    QKAccountListUpdate u{};
    u.kind = 1;
    std::snprintf(u.accountId, sizeof u.accountId, "%s", account);
    proxy->onAccountListUpdate(u);
  }
  QueuePoster ui;
  Answering* fake = nullptr;
  std::unique_ptr<QKClientProxy> proxy;
};

TEST_F(Queries, SnapshotSubscriptionsAreCountedAndReplayedWhenTheAccountComesOnline) {
  EXPECT_EQ(proxy->subscribeStrategySnapshot(0), kResultInvalidArgument);
  // The result is an error, yet the subscription is counted, so the caller still owes an
  // unsubscribe. The count for 7 goes to 1 here and to 2 with the next call; the two unsubscribes
  // below take it to 1, silently, and to 0, which sends 471.
  EXPECT_EQ(proxy->subscribeStrategySnapshot(7), kResultStrategyNotFound);  // no mirror yet: kept, not sent
  EXPECT_TRUE(fake->sent.empty());
  auto s = std::make_shared<FutureStrategy>();
  s->id = 7;
  std::snprintf(s->account_id, sizeof s->account_id, "Q1");
  proxy->upsertClientStrategy(7, s);  // the local mirror a sender keeps
  EXPECT_EQ(proxy->subscribeStrategySnapshot(7), 0);  // second subscriber: nothing sent
  EXPECT_TRUE(fake->sent.empty());
  EXPECT_EQ(proxy->subscribeStrategyLite(), 0);  // no account yet
  EXPECT_TRUE(fake->sent.empty());
  login("Q1");
  // The login sends the lite subscription first and then one snapshot request for strategy 7,
  // although it has two subscribers.
  EXPECT_EQ(fake->codes(), (std::vector<uint16_t>{472, 470}));
  EXPECT_STREQ(fake->sent[1].idText, "7");
  EXPECT_STREQ(fake->sent[1].accountId, "Q1");
  proxy->unsubscribeStrategySnapshot(7);
  EXPECT_EQ(fake->sent.size(), 2u);
  proxy->unsubscribeStrategySnapshot(7);
  EXPECT_EQ(fake->last().code, 471);
  proxy->unsubscribeStrategySnapshot(7);  // unknown now: nothing
  EXPECT_EQ(proxy->unsubscribeStrategyLite(), 0);
  EXPECT_EQ(fake->last().code, 473);
  const std::size_t before = fake->sent.size();
  EXPECT_EQ(proxy->unsubscribeStrategyLite(), 0);  // at 0: nothing changes
  EXPECT_EQ(fake->sent.size(), before);
}

TEST_F(Queries, SetIdsAreNumberedPerFamily) {
  // Numbering starts at -1 in each proxy, so a new one gives known ids. The three strategy queries
  // share one series, -1 to -3, while autotrades and contract trades each count from -1. The id
  // also travels in a different field for autotrades, idText2 instead of idText.
  QKClientProxy fresh(std::make_unique<Answering>(), nullptr);
  auto* t = static_cast<Answering*>(fresh.commandTransport());
  fresh.queryAutotrades("u", "Q1", 0, [](const RecordRows&, int32_t) {});
  fresh.queryAutotrades("u", "Q1", 0, [](const RecordRows&, int32_t) {});
  fresh.queryStrategies("u", "Q1", 0, [](const std::vector<FutureStrategy>&, int32_t) {});
  fresh.queryAutotradeClosedStrategies("u", "Q1", 12, [](const std::vector<FutureStrategy>&, int32_t) {});
  fresh.queryClosedStrategies("u", "Q1", 100, 200, [](const std::vector<FutureStrategy>&, int32_t) {});
  fresh.queryContractStrategyTrades("u", "Q1", 55, [](const RecordRows&, int32_t) {});
  ASSERT_EQ(t->sent.size(), 6u);
  EXPECT_STREQ(t->sent[0].idText2, "-1");
  EXPECT_STREQ(t->sent[1].idText2, "-2");
  EXPECT_STREQ(t->sent[2].idText, "-1");
  EXPECT_STREQ(t->sent[3].idText, "-2");
  EXPECT_STREQ(t->sent[3].idText2, "12");
  EXPECT_STREQ(t->sent[4].idText, "-3");
  EXPECT_STREQ(reinterpret_cast<const char*>(t->sent[4].payload), "100 200");
  EXPECT_STREQ(t->sent[5].idText, "-1");
  EXPECT_STREQ(reinterpret_cast<const char*>(t->sent[5].payload), "55");
  EXPECT_STREQ(t->sent[5].name, "u");
  // No rows ever come back for these sets, so all six callbacks are still waiting.
  EXPECT_EQ(fresh.chunkedSets().pendingWaiters(), 6u);

  // Without a transport the callback runs before the query returns, with an empty list or a null
  // strategy, so a caller is not left waiting but must accept null.
  QKClientProxy bare(nullptr, nullptr);
  bool emptyList = false, nullStrategy = false;
  bare.queryStrategies("u", "Q1", 0, [&](const std::vector<FutureStrategy>& v, int32_t) { emptyList = v.empty(); });
  bare.queryStrategy("u", "Q1", 1, [&](const FutureStrategy* s, int32_t) { nullStrategy = s == nullptr; });
  EXPECT_TRUE(emptyList);
  EXPECT_TRUE(nullStrategy);
}

TEST_F(Queries, PagedQueriesFetchEveryPage) {
  std::vector<int32_t> starts;
  // Nine rows in pages of 4, 4 and 1. Each request asks from the number of rows received so far,
  // hence the starts 0, 4 and 8, and fetching stops once the total of 9 is reached.
  fake->responder = [&](const QKCommand& c) {
    starts.push_back(c.volume);
    const int32_t count = c.volume < 8 ? 4 : 1;
    return Answering::rowsResponse(1840, count, 9, c.volume);
  };
  std::vector<QKAccountConfig> accounts;
  EXPECT_EQ(proxy->queryAccountList("user", accounts), 0);
  EXPECT_EQ(starts, (std::vector<int32_t>{0, 4, 8}));
  ASSERT_EQ(accounts.size(), 9u);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&accounts[8])[0], 9);
  EXPECT_STREQ(fake->last().accountId, "user");

  // A page of the wrong record size ends with 1009; the earlier pages stay.
  fake->responder = [&](const QKCommand& c) {
    return Answering::rowsResponse(c.volume == 0 ? 1840 : 1836, 4, 9, c.volume);
  };
  EXPECT_EQ(proxy->queryAccountList("user", accounts), kResultInvalidArgument);
  // The list held nine rows from the previous call and now holds four, so a query replaces the
  // caller's rows instead of adding to them.
  EXPECT_EQ(accounts.size(), 4u);
  fake->responder = [](const QKCommand&) { return Answering::rowsResponse(1840, 0, 0); };
  EXPECT_EQ(proxy->queryAccountList("user", accounts), 0);
  EXPECT_TRUE(accounts.empty());
  fake->responder = [](const QKCommand&) { return Answering::response(kResultNotLoggedIn, "no"); };
  RowBytes states;
  EXPECT_EQ(proxy->queryUserAccountStates("user", states), kResultNotLoggedIn);
  QKClientProxy bare(nullptr, nullptr);
  EXPECT_EQ(bare.queryUserAccountStates("user", states), kResultNotConnected);
}

TEST_F(Queries, LimitAndMessageVolumeRowsPageUpToTheWorkersTotal) {
  // 250 rows stored: the worker sends them a page at a time from the offset in the volume.
  const auto pages = [](int32_t recordSize, int32_t perPage) {
    return [recordSize, perPage](const QKCommand& c) {
      // The last page is whatever remains: 152 + 98 rows for the limits and 141 + 109 for the
      // message volumes, so both tables take exactly two requests.
      return Answering::rowsResponse(recordSize, std::min(perPage, 250 - c.volume), 250, c.volume);
    };
  };
  const struct {
    uint16_t code;
    int32_t recordSize, perPage;
  } tables[] = {{820, static_cast<int32_t>(sizeof(ContractLimitSetting)), 152}, {902, 56, 141}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.code);
    fake->sent.clear();
    fake->responder = pages(t.recordSize, t.perPage);
    std::size_t rows = 0;
    bool cut = true;
    if (t.code == 820) {
      std::vector<ContractLimitSetting> limits;
      EXPECT_EQ(proxy->queryContractLimitSettings("8001", limits, &cut), 0);
      rows = limits.size();
    } else {
      RowBytes volumes;
      EXPECT_EQ(proxy->queryMessageVolumes("8001", volumes), 0);
      rows = volumes.size();
      // The synchronous volume query has no cut flag to report through, so it is set by hand to
      // suit the shared check below.
      cut = false;
    }
    EXPECT_EQ(rows, 250u);
    EXPECT_FALSE(cut);
    ASSERT_EQ(fake->sent.size(), 2u);
    EXPECT_EQ(fake->sent[1].volume, t.perPage) << "the second page starts after the rows received";
  }
  std::size_t asyncRows = 0;
  bool asyncCut = true;
  fake->responder = pages(56, 141);
  proxy->queryMessageVolumesAsync("8001", [&](int32_t, const RowBytes& rows, bool cut) {
    asyncRows = rows.size();
    asyncCut = cut;
  });
  // The rows reach the callback by way of the UI queue, so it is drained before the checks. Both
  // variables start with values that fail them, which catches a callback that never ran.
  ui.drain();
  EXPECT_EQ(asyncRows, 250u);
  EXPECT_FALSE(asyncCut);

  // A malformed second page of limits keeps the first page and says it is cut short.
  fake->responder = [](const QKCommand& c) {
    return Answering::rowsResponse(c.volume == 0 ? static_cast<int32_t>(sizeof(ContractLimitSetting)) : 48, 152, 250,
                                   c.volume);
  };
  std::vector<ContractLimitSetting> limits;
  bool cut = false;
  // Unlike the account list, which returns an error for a bad page, this query still returns 0. A
  // caller has to look at cut to know that 152 rows are not the whole table.
  EXPECT_EQ(proxy->queryContractLimitSettings("8001", limits, &cut), 0);
  EXPECT_EQ(limits.size(), 152u);
  EXPECT_TRUE(cut);
}

}  // namespace
