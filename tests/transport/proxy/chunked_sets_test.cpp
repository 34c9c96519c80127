// Chunked sets of events 410, 411 and 710: good, torn, oversized, out-of-order and expired sets, the
// waiters they answer and the client strategy map the broadcasts fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/worker/front_end_records.h"
#include "proxy_test_support.h"
#include "transport/event_catalogue.h"
#include "transport/proxy/chunked_sets.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/typed_sub.h"

namespace {

using namespace proxy_test;

// The worker's chunk writer and the proxy agree on the record.
static_assert(sizeof(ChunkRecord) == sizeof(QKDataChunk));
static_assert(offsetof(ChunkRecord, chunkIndex) == offsetof(QKDataChunk, chunkIndex));
static_assert(offsetof(ChunkRecord, totalBytes) == offsetof(QKDataChunk, totalBytes));
static_assert(offsetof(ChunkRecord, last) == offsetof(QKDataChunk, isLast));
static_assert(offsetof(ChunkRecord, broadcast) == offsetof(QKDataChunk, isBroadcast));
static_assert(offsetof(ChunkRecord, recordSize) == offsetof(QKDataChunk, elementSize));
static_assert(offsetof(ChunkRecord, data) == offsetof(QKDataChunk, data));
static_assert(kStrategyChunkCount * kChunkSliceBytes >= kStrategyRecordBytes);

// The chunks a sender cuts from a byte string, in index order, the last one flagged.
std::vector<QKDataChunk> chunksOf(int64_t setId, const std::vector<unsigned char>& bytes, bool broadcast = false,
                                  int32_t elementSize = 0) {
  std::vector<QKDataChunk> out;
  const int32_t total = static_cast<int32_t>(bytes.size());
  const int32_t count = (total + kChunkSliceBytes - 1) / kChunkSliceBytes;
  if (count == 0) {
    QKDataChunk c{};
    c.setId = setId;
    c.isLast = 1;
    out.push_back(c);
    return out;
  }
  for (int32_t i = 0; i < count; ++i) {
    QKDataChunk c{};
    c.setId = setId;
    c.chunkIndex = i;
    c.chunkCount = count;
    c.totalBytes = total;
    c.isLast = i == count - 1 ? 1 : 0;
    c.isBroadcast = broadcast ? 1 : 0;
    c.elementSize = elementSize;
    const std::size_t offset = static_cast<std::size_t>(i) * kChunkSliceBytes;
    std::memcpy(c.data, bytes.data() + offset, std::min<std::size_t>(kChunkSliceBytes, bytes.size() - offset));
    out.push_back(c);
  }
  return out;
}

std::vector<unsigned char> strategyBytes(int64_t id, const char* account = "acct-1", int32_t revision = 0) {
  FutureStrategy s;
  s.id = id;
  std::strncpy(s.account_id, account, sizeof s.account_id - 1);
  s.revision = revision;
  s.trail_stop_tick = 4;
  s.actual_trail_stop_price = 101.5;
  std::vector<unsigned char> bytes(sizeof s);
  std::memcpy(bytes.data(), &s, sizeof s);
  return bytes;
}

struct Fixture {
  FakeStreamTransport stream;
  TypedSub listeners{&stream};
  int64_t now = 1'000'000;
  ChunkedSets sets{listeners, [this] { return now; }};
  void feed410(const std::vector<QKDataChunk>& chunks) {
    for (const auto& c : chunks) sets.onStrategyChunk(c);
  }
};

TEST(ChunkedSets, FullBroadcastTable) {
  struct Case {
    const char* name;
    int64_t setId;
    int64_t payloadId;
    std::function<void(std::vector<QKDataChunk>&, Fixture&)> mangle;  // may also feed and move the clock
    bool stored;
  };
  const std::vector<Case> cases = {
      {"good", 9101, 9101, [](auto&, auto&) {}, true},
      {"torn: chunk 17 lost", 9102, 9102, [](auto& c, auto&) { c.erase(c.begin() + 17); }, false},
      {"payload id differs", 9103, 9104, [](auto&, auto&) {}, false},
      {"out of order, last flagged chunk last", 9105, 9105,
       [](auto& c, auto&) { std::reverse(c.begin(), c.end() - 1); }, true},
      {"duplicated chunk does not count twice", 9106, 9106,
       [](auto& c, auto&) { c[20] = c[3]; }, false},
      {"oversized total", 9107, 9107,
       [](auto& c, auto&) {
         for (auto& k : c) k.totalBytes = kStrategyRecordBytes + 1;
       },
       false},
      {"expired halfway", 9108, 9108,
       [](auto& c, Fixture& f) {
         f.feed410({c.begin(), c.begin() + 10});
         c.erase(c.begin(), c.begin() + 10);
         f.now += kAssemblyMaxAgeMs + 1;
         f.sets.expire();
       },
       false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Fixture f;
    auto bytes = strategyBytes(tc.payloadId);
    auto chunks = chunksOf(tc.setId, bytes, true);
    ASSERT_EQ(chunks.size(), 33u);
    EXPECT_EQ(chunks.back().totalBytes - 32 * kChunkSliceBytes, 40);
    tc.mangle(chunks, f);
    f.feed410(chunks);
    auto stored = getClientFutureStrategy(tc.setId);
    EXPECT_EQ(stored != nullptr, tc.stored);
    if (stored) {
      EXPECT_EQ(stored->id, tc.setId);
      EXPECT_STREQ(stored->account_id, "acct-1");
    }
    EXPECT_EQ(f.sets.pendingAssemblies(), 0u);
  }
}

TEST(ChunkedSets, BroadcastOverwritesTheMirrorButNotATrailingStopBeingEdited) {
  purgeClientStrategiesOfAccount("acct-1");  // strategies other tests of this process left
  Fixture f;
  f.feed410(chunksOf(9201, strategyBytes(9201, "acct-1", 3), true));
  ASSERT_TRUE(setClientStrategyTrailStopEditing(9201, true));
  auto next = strategyBytes(9201, "acct-1", 7);
  FutureStrategy changed;
  std::memcpy(&changed, next.data(), sizeof changed);
  changed.trail_stop_tick = 9;
  changed.actual_trail_stop_price = 99.0;
  std::memcpy(next.data(), &changed, sizeof changed);
  f.feed410(chunksOf(9201, next, true));
  auto s = getClientFutureStrategy(9201);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->revision, 7);
  EXPECT_EQ(s->trail_stop_tick, 4);
  EXPECT_DOUBLE_EQ(s->actual_trail_stop_price, 101.5);

  EXPECT_TRUE(bumpClientStrategyRevision(9201, 7));
  EXPECT_TRUE(bumpClientStrategyRevision(9201, 5));  // exists, not bumped
  EXPECT_EQ(getClientFutureStrategy(9201)->revision, 8);
  EXPECT_FALSE(bumpClientStrategyRevision(9299, 0));
  EXPECT_EQ(purgeClientStrategiesOfAccount("acct-1"), std::vector<int64_t>{9201});
  EXPECT_FALSE(getClientFutureStrategy(9201));
}

// The broadcast of a strategy and a command's answer travel apart: a broadcast the back end sent before
// it checked and raised the revision can arrive after the answer raised the local copy. It brings its
// fields but never takes the revision back, or the next command would be refused as stale for good.
TEST(ChunkedSets, ALateBroadcastNeverTakesTheRevisionBack) {
  purgeClientStrategiesOfAccount("acct-1");
  Fixture f;
  f.feed410(chunksOf(9301, strategyBytes(9301, "acct-1", 0), true));
  ASSERT_TRUE(bumpClientStrategyRevision(9301, 0));  // a command sent with 0 was answered
  ASSERT_EQ(getClientFutureStrategy(9301)->revision, 1);
  auto late = strategyBytes(9301, "acct-1", 0);
  FutureStrategy sent;
  std::memcpy(&sent, late.data(), sizeof sent);
  sent.accumulate_quantity = 2;
  std::memcpy(late.data(), &sent, sizeof sent);
  f.feed410(chunksOf(9301, late, true));
  auto s = getClientFutureStrategy(9301);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->accumulate_quantity, 2) << "the broadcast's fields are taken";
  EXPECT_EQ(s->revision, 1) << "the raised revision stays";
  f.feed410(chunksOf(9301, strategyBytes(9301, "acct-1", 4), true));
  EXPECT_EQ(getClientFutureStrategy(9301)->revision, 4) << "a newer one is taken";
  EXPECT_EQ(purgeClientStrategiesOfAccount("acct-1"), std::vector<int64_t>{9301});
}

// A pane stores a copy of a strategy it fetched or made (the strategy list, positions, reconciliation,
// multi-leg and chart panes): like a broadcast, the copy brings its fields but never takes back a
// revision a command's answer raised meanwhile.
TEST(ChunkedSets, AStoredCopyNeverTakesTheRevisionBack) {
  purgeClientStrategiesOfAccount("acct-1");
  const struct {
    int32_t held;  // the revision the map holds, -1: none
    int32_t stored, revision;
  } cases[] = {{1, 0, 1}, {1, 4, 4}, {3, 3, 3}, {-1, 0, 0}};
  int64_t id = 9401;
  for (const auto& k : cases) {
    SCOPED_TRACE(id);
    auto make = [&](int32_t revision, int32_t quantity) {
      auto s = std::make_shared<FutureStrategy>();
      s->id = id;
      std::strcpy(s->account_id, "acct-1");
      s->revision = revision;
      s->accumulate_quantity = quantity;
      return s;
    };
    if (k.held >= 0) storeClientStrategy(id, make(k.held, 1));
    storeClientStrategy(id, make(k.stored, 2));
    const auto s = getClientFutureStrategy(id);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->accumulate_quantity, 2) << "the copy's fields are taken";
    EXPECT_EQ(s->revision, k.revision);
    ++id;
  }
  EXPECT_EQ(purgeClientStrategiesOfAccount("acct-1").size(), 4u);
}

TEST(ChunkedSets, ListAnswersCallTheirWaiterOnce) {
  Fixture f;
  std::vector<std::vector<int64_t>> got;
  auto waiter = [&](const std::vector<FutureStrategy>& v, int32_t) {
    std::vector<int64_t> ids;
    for (const auto& s : v) ids.push_back(s.id);
    got.push_back(ids);
  };
  // Empty marker.
  f.sets.addListWaiter(-1, waiter);
  f.feed410(chunksOf(-1, {}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].empty());

  // Three strategies: 95,352 bytes, 97 chunks; the waiter is called at chunk 96 only.
  std::vector<unsigned char> three;
  for (int64_t id : {11, 12, 13}) {
    auto b = strategyBytes(id);
    three.insert(three.end(), b.begin(), b.end());
  }
  auto chunks = chunksOf(-2, three, false, kStrategyRecordBytes);
  ASSERT_EQ(chunks.size(), 97u);
  f.sets.addListWaiter(-2, waiter);
  f.feed410({chunks.begin(), chunks.end() - 1});
  EXPECT_EQ(got.size(), 1u);
  f.feed410({chunks.back()});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], (std::vector<int64_t>{11, 12, 13}));
  f.feed410({chunks.back()});  // a late repeat finds no waiter
  EXPECT_EQ(got.size(), 2u);

  // Torn: the waiter is answered with an empty vector. A chunk index past the set changes nothing.
  chunks = chunksOf(-3, three);
  chunks[5].chunkIndex = 50;
  f.sets.addListWaiter(-3, waiter);
  f.feed410(chunks);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[2].empty());

  // A skip flag on a negative set id is processed all the same.
  chunks = chunksOf(-4, strategyBytes(14));
  for (auto& c : chunks) c.skip = 1;
  f.sets.addListWaiter(-4, waiter);
  f.feed410(chunks);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3], std::vector<int64_t>{14});

  // A waiter whose answer never comes is called with an empty vector past its deadline.
  f.sets.addListWaiter(-5, waiter);
  f.now += kWaiterDeadlineMs - 1;
  f.sets.expire();
  EXPECT_EQ(got.size(), 4u);
  f.now += 1;
  f.sets.expire();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_TRUE(got[4].empty());
  EXPECT_EQ(f.sets.pendingWaiters(), 0u);
}

TEST(ChunkedSets, RefreshServesEveryQueuedWaiterOfTheId) {
  Fixture f;
  std::vector<const FutureStrategy*> seen;
  std::vector<int64_t> ids;
  auto waiter = [&](const FutureStrategy* s, int32_t) {
    seen.push_back(s);
    ids.push_back(s ? s->id : -1);
  };
  f.sets.addRefreshWaiter(5, waiter);
  f.sets.addRefreshWaiter(5, waiter);
  auto chunks = chunksOf(5, strategyBytes(5));
  for (auto c : chunks) {
    c.skip = 1;  // ignored entirely
    f.sets.onStrategyChunk(c);
  }
  EXPECT_TRUE(seen.empty());
  f.feed410(chunks);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(ids, (std::vector<int64_t>{5, 5}));
  f.feed410(chunks);  // the second answer calls nobody
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(getClientFutureStrategy(5));  // a refresh is not stored

  f.sets.addRefreshWaiter(6, waiter);
  f.feed410(chunksOf(6, {}));  // not stored on the back end
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[2], -1);

  chunks = chunksOf(7, strategyBytes(7));
  for (auto& c : chunks) c.totalBytes = 1 << 30;  // beyond one strategy: never allocated
  f.sets.addRefreshWaiter(7, waiter);
  f.feed410(chunks);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[3], -1);
  EXPECT_EQ(f.sets.pendingAssemblies(), 0u);
}

TEST(ChunkedSets, StrategyTradeAnswersAreCheckedForTearsAndStride) {
  Fixture f;
  std::vector<RecordRows> got;
  auto waiter = [&](const RecordRows& r, int32_t) { got.push_back(r); };
  // Two rows written with a stride of 1,300 bytes: each row is the default 1,288 bytes.
  std::vector<unsigned char> bytes(2 * 1300);
  bytes[0] = 0xA1;
  bytes[1300] = 0xB2;
  bytes[1287] = 0xC3;
  bytes[1290] = 0xEE;  // beyond the first row's 1,288 bytes
  f.sets.addStrategyTradeWaiter(-10, waiter);
  for (const auto& c : chunksOf(-10, bytes, false, 1300)) f.sets.onContractStrategyTradeChunk(c);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].count(), 2u);
  EXPECT_EQ(got[0].row(0)[0], 0xA1);
  EXPECT_EQ(got[0].row(0)[1287], 0xC3);
  EXPECT_EQ(got[0].row(1)[0], 0xB2);

  // A missing slice tears the set: the waiter gets no rows.
  auto chunks = chunksOf(-11, bytes);
  chunks.erase(chunks.begin() + 1);
  f.sets.addStrategyTradeWaiter(-11, waiter);
  for (const auto& c : chunks) f.sets.onContractStrategyTradeChunk(c);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].count(), 0u);

  // A stride beyond the body yields no rows rather than reading past it.
  chunks = chunksOf(-12, bytes, false, 0x7fffffff);
  f.sets.addStrategyTradeWaiter(-12, waiter);
  for (const auto& c : chunks) f.sets.onContractStrategyTradeChunk(c);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].count(), 0u);
}

TEST(ChunkedSets, AutotradePushReachesSlot32ThroughTheProxy) {
  QKClientProxy proxy(nullptr, nullptr);
  std::vector<unsigned char> firsts;
  proxy.listeners().setSlot(1, kSlotAutotradeRecords, [&](const void* r) {
    firsts.push_back(static_cast<const unsigned char*>(r)[0]);
  });
  std::vector<unsigned char> two(2 * kAutotradeDataBytes, 0);
  two[0] = 1;
  two[kAutotradeDataBytes] = 2;
  auto chunks = chunksOf(77, two);
  for (const auto& c : chunks)
    proxy.onEventRecord(kEventCoded, 710, reinterpret_cast<const unsigned char*>(&c), sizeof c);
  EXPECT_EQ(firsts, std::vector<unsigned char>{1});  // only the first record of a push

  chunks.erase(chunks.begin() + 4);  // torn: nothing delivered
  for (const auto& c : chunks)
    proxy.onEventRecord(kEventCoded, 710, reinterpret_cast<const unsigned char*>(&c), sizeof c);
  EXPECT_EQ(firsts.size(), 1u);

  std::size_t rows = 99;
  proxy.chunkedSets().addAutotradeWaiter(-20, [&](const RecordRows& r, int32_t) { rows = r.count(); });
  for (const auto& c : chunksOf(-20, two))
    proxy.onEventRecord(kEventCoded, 710, reinterpret_cast<const unsigned char*>(&c), sizeof c);
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(proxy.chunkedSets().pendingAssemblies(), 0u);
  proxy.listeners().unsubscribeAll(1);
}

}  // namespace
