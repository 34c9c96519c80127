// The account query commands of the worker on their own: the joined notice text, the days of a
// settlement download, the contract state of a reconciliation row, and the commands that need a
// query thread answering 1009 without one (nothing queued, no event).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/backend_boot_support.h"
#include "backend/backend_test_dirs.h"
#include "backend/worker/account_query_records.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_account_queries.h"
#include "backend/worker/worker_events.h"
#include "broker/fixed_object_pools.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

// The heading of a notice travels in SendTime; joinNoticeRows puts it in brackets on a line of its
// own.
QKNoticeData notice(const char* title, const char* content) {
  QKNoticeData n;
  std::memset(&n, 0, sizeof n);
  std::snprintf(n.SendTime, sizeof n.SendTime, "%s", title);
  std::snprintf(n.Content, sizeof n.Content, "%s", content);
  return n;
}

TEST(WorkerAccountQueries, NoticeRowsAreJoinedWithTitlesAndEmptyContentSkipped) {
  EXPECT_EQ(joinNoticeRows({}), "");
  EXPECT_EQ(joinNoticeRows({notice("", "only")}), "only");
  // A row with empty content disappears together with its title "x", and a row without a title
  // gets no brackets. Rows are separated by a single line feed, a title from its content by a
  // carriage return and line feed.
  EXPECT_EQ(joinNoticeRows({notice("09:00:01", "a"), notice("x", ""), notice("", "b")}), "[09:00:01]\r\na\nb");
  // A content that fills its whole field is taken without running past it.
  QKNoticeData full = notice("", "");
  std::memset(full.Content, 'c', sizeof full.Content);
  EXPECT_EQ(joinNoticeRows({full}).size(), sizeof full.Content);
}

TEST(WorkerAccountQueries, SettlementDownloadDaysComeFromThePayloadWithinOneToSixty) {
  // A number outside 1 to 60 falls back to 6 and is not clamped, so 100 gives 6 and not 60. A
  // payload shorter than the four bytes of the number also gives 6, while a longer one is read
  // from its first four bytes.
  struct Case {
    int payloadLength;
    int32_t value;
    int days;
  } cases[] = {{4, 100, 6}, {4, 60, 60}, {4, 1, 1}, {4, 0, 6}, {4, -3, 6}, {8, 12, 12}, {3, 12, 6}, {0, 12, 6}};
  for (const Case& k : cases) {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    std::memcpy(c->payload, &k.value, sizeof k.value);
    c->payloadLength = k.payloadLength;
    if (k.payloadLength == 0) std::memset(c->payload, 0, sizeof c->payload);
    // The first three bytes still hold the 12, so only a check of the length can lead to the
    // default of 6 here.
    if (k.payloadLength == 3) c->payload[3] = 0;
    EXPECT_EQ(settlementDownloadDays(*c), k.days) << k.payloadLength << " " << k.value;
  }
}

TEST(WorkerAccountQueries, ReconciliationContractStateFollowsBlockedLegsAndExpiry) {
  auto s = std::make_unique<FutureStrategy>();
  s->leg_count = 2;
  std::snprintf(s->legs[0].contract, sizeof s->legs[0].contract, "rb2410");
  std::snprintf(s->legs[1].contract, sizeof s->legs[1].contract, "rb2501");
  ContractTradeInfo info{};
  const int64_t now = 1'718'000'000 + 1800;  // half past an hour
  // The two ends of the expiry window are measured from different points. The far end counts two
  // days (172800 seconds) from the start of the hour, so one second past that gives 0; the near
  // end counts one day (86400 seconds) back from now itself.
  const int64_t hour = now - now % 3600;
  struct Case {
    // The value 2 blocks legs[1], which is rb2501, while 1 does not touch that leg. A blocked leg
    // gives state 2 and needs no contract information; state 1 is a near or recent expiry and 0 is
    // neither.
    int blocked;
    const char* contract;
    int64_t expiry;  // 0: none
    bool withInfo;
    int state;
  } cases[] = {
      {2, "rb2501", 0, false, 2},                  // blocked leg, no contract information needed
      {1, "rb2501", 0, true, 0},                   // another leg is blocked
      {0, "rb2410", hour + 172800, true, 1},       // expiry at the edge of the two days
      {0, "rb2410", hour + 172801, true, 0},       // past it
      {0, "rb2410", now - 86400 + 1, true, 1},     // expired less than a day ago
      {0, "rb2410", now - 86400, true, 0},         // a full day ago
      {0, "rb2410", hour + 3600, false, 0},        // no contract information
  };
  for (const Case& k : cases) {
    s->blockedLegs = k.blocked;
    info.expireDate = static_cast<int32_t>(k.expiry);
    EXPECT_EQ(reconcileContractState(s.get(), k.contract, k.withInfo ? &info : nullptr, now), k.state)
        << k.contract << " " << k.expiry - hour;
  }
  info.expireDate = static_cast<int32_t>(hour);
  // Without a strategy there are no legs to be blocked, so the null pointer is accepted and the
  // expiry alone decides.
  EXPECT_EQ(reconcileContractState(nullptr, "rb2410", &info, now), 1) << "unclaimed lots: expiry only";
}

TEST(WorkerAccountQueries, QueryCommandsWithoutQueryThreadAnswer1009AndPositionsPublishOneEmptyBatch) {
  ASSERT_TRUE(createFixedObjectPools());
  TestDir root;
  WorkingDirectory cwd(root.path());
  auto account = std::make_unique<CTPAccount>();
  std::snprintf(account->id, sizeof account->id, "ACC1");
  auto w = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
  w->setEventSinkAttached(true);
  FixedObjectPool none(1, 8);
  auto c = std::make_unique<QKCommand>();
  // These commands can only be answered by a query to the broker. The worker was built without a
  // query thread, so each one gets its refusal as a response at once, read here before the next
  // command is given.
  for (uint16_t code : {324, 326, 327}) {
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = code;
    c->requestId = code;
    w->onCommand(*c, none);
    auto r = std::make_unique<QKResponse>();
    ASSERT_TRUE(w->readResponse(*r)) << code;
    EXPECT_EQ(r->result, 1009) << code;
    EXPECT_STREQ(r->message, "查询线程未就绪");
  }
  EXPECT_EQ(w->outboundUnread(), 0u) << "no query, no event";
  // Republishing positions with none stored: one record with both flags, then no requery.
  std::memset(c.get(), 0, sizeof(QKCommand));
  // Unlike the codes above, this one sends out what the worker has already stored, so it succeeds
  // without a query thread.
  c->code = 330;
  c->requestId = 330;
  w->onCommand(*c, none);
  auto r = std::make_unique<QKResponse>();
  ASSERT_TRUE(w->readResponse(*r));
  EXPECT_EQ(r->result, 0);
  EXPECT_STREQ(r->message, "position snapshot republished");
  ASSERT_EQ(w->outboundUnread(), 1u);
  const StreamEvent* ev = w->peekOutboundEvent();
  EXPECT_EQ(ev->code, 310);
  // The size is written out instead of taken from sizeof, so a change to the record's layout fails
  // here before the bytes are copied.
  ASSERT_EQ(ev->payloadLength, 192);
  QKPositionSnapshotRecord rec;
  std::memcpy(&rec, ev->payload, sizeof rec);
  EXPECT_STREQ(rec.accountId, "ACC1");
  // An empty contract with both flags set is a batch without rows. The account id is still filled
  // in, so a receiver can tell whose positions are gone.
  EXPECT_EQ(rec.contract[0], '\0');
  EXPECT_EQ(rec.firstOfBatch, 1);
  EXPECT_EQ(rec.lastOfBatch, 1);
  w->popOutboundEvent();
  // Stored rows go out in order with the first and last flags.
  std::vector<QKPositionData> rows(3);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::memset(&rows[i], 0, sizeof rows[i]);
    std::snprintf(rows[i].InstrumentID, sizeof rows[i].InstrumentID, "c%zu", i);
    rows[i].position = 5;
    rows[i].TodayPosition = 2;
    rows[i].direction = i == 1 ? 1 : 0;
  }
  rows[1].frozen = 2;  // two of its lots held by a working close order
  rows[2].frozen = 9;  // more than it holds: none closable
  // Storing alone sends nothing; the rows go out with the publish call that follows, one event for
  // each row.
  w->storeBrokerPositions(rows);
  w->publishPositionSnapshot(w->brokerPositions());
  std::vector<QKPositionSnapshotRecord> seen;
  while (const StreamEvent* e = w->peekOutboundEvent()) {
    // The event is copied before it is popped, because the pointer leads into the worker's queue.
    // The loop ends when peeking returns null.
    std::memcpy(&rec, e->payload, sizeof rec);
    seen.push_back(rec);
    w->popOutboundEvent();
  }
  ASSERT_EQ(seen.size(), 3u);
  // The sum shows that exactly one of the two flags is set on the first row; the middle row has
  // neither.
  EXPECT_EQ(seen[0].firstOfBatch + seen[0].lastOfBatch, 1);
  EXPECT_EQ(seen[1].firstOfBatch + seen[1].lastOfBatch, 0);
  EXPECT_EQ(seen[2].lastOfBatch, 1);
  EXPECT_STREQ(seen[1].contract, "c1");
  EXPECT_EQ(seen[1].direction, 1);
  // Yesterday's lots are not stored on their own but derived: 5 held minus 2 from today gives 3.
  EXPECT_EQ(seen[1].yesterdayPosition, 3);
  EXPECT_EQ(seen[1].todayPosition, 2);
  // Closable is the position minus the frozen lots and never below 0: 5 - 0 = 5, 5 - 2 = 3, and 5
  // - 9 gives 0 instead of -4.
  EXPECT_EQ(seen[0].closable, 5);
  EXPECT_EQ(seen[1].closable, 3);
  EXPECT_EQ(seen[2].closable, 0);
  EXPECT_EQ(seen[0].pushTimeMs, seen[2].pushTimeMs) << "one time for the batch";
  w->clearAll();
}

}  // namespace

TEST(WorkerAccountQueries, OrderRepublishOfAnEmptyBookNamesTheAccountSoItsRowsClear) {
  ASSERT_TRUE(createFixedObjectPools());
  TestDir root;
  WorkingDirectory cwd(root.path());
  auto account = std::make_unique<CTPAccount>();
  std::snprintf(account->id, sizeof account->id, "ACC1");
  auto w = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
  w->setEventSinkAttached(true);
  FixedObjectPool none(1, 8);
  auto c = std::make_unique<QKCommand>();
  std::memset(c.get(), 0, sizeof(QKCommand));
  // This is the order counterpart of the position republish: it too works from what the worker
  // holds, so no query thread is needed for result 0.
  c->code = 331;
  c->requestId = 331;
  w->onCommand(*c, none);
  auto r = std::make_unique<QKResponse>();
  ASSERT_TRUE(w->readResponse(*r));
  EXPECT_EQ(r->result, 0);
  // An empty book still produces one event. Without it a receiver would hear nothing and keep
  // showing the old orders of this account.
  ASSERT_EQ(w->outboundUnread(), 1u);
  const StreamEvent* ev = w->peekOutboundEvent();
  EXPECT_EQ(ev->type, 2);
  ASSERT_EQ(ev->payloadLength, static_cast<int32_t>(sizeof(QKOrderUpdate)));
  QKOrderUpdate u;
  std::memcpy(&u, ev->payload, sizeof u);
  EXPECT_EQ(u.marker, 0x0101);
  // With no order to describe, the reference stays empty and the account id travels in reserved0.
  EXPECT_STREQ(u.order.reserved0, "ACC1");
  EXPECT_EQ(u.order.OrderRef[0], '\0');
  w->popOutboundEvent();
}
