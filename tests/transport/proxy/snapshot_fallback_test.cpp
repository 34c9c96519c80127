// The snapshot fallback: batched fetches per exchange kind, no repeat within 30 s of an answer or a
// failure, a stale snapshot served and refetched, expiry, records not asked for ignored, conversion.

#include <gtest/gtest.h>

#include <atomic>

#include "proxy_test_support.h"
#include "transport/proxy/snapshot_fallback.h"
#include "transport/proxy/tick_subscriptions.h"

namespace {

using proxy_test::waitUntil;

MarketSnapshotRecord record(const char* code, double last) {
  MarketSnapshotRecord r;
  std::snprintf(r.code, sizeof r.code, "%s", code);
  r.lastPrice = last;
  return r;
}

struct Service {
  std::mutex mutex;
  std::vector<std::pair<int32_t, std::vector<std::string>>> calls;
  std::set<std::string> known = {"rb2510", "rb2601"};
  bool extra = false;  // answers a code nobody asked for too
  bool fetch(int32_t kind, const std::vector<std::string>& codes, std::vector<MarketSnapshotRecord>& out) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.emplace_back(kind, codes);
    for (const auto& c : codes)
      if (known.count(c)) out.push_back(record(c.c_str(), 3500));
    if (extra) out.push_back(record("zz9999", 1));
    return !out.empty();
  }
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls.size();
  }
};

struct Delivered {
  std::mutex mutex;
  std::vector<std::string> keys;
  void add(int32_t kind, const char* code) {
    std::lock_guard<std::mutex> lock(mutex);
    keys.push_back(makeTickKey(kind, code));
  }
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return keys.size();
  }
};

TEST(SnapshotFallback, BatchesPerKindAndDoesNotAskAgainWithin30Seconds) {
  Service service;
  Delivered delivered;
  std::atomic<int64_t> clock{1000};
  SnapshotFallback fallback([&](int32_t kind, const char* code, const QKTick&) { delivered.add(kind, code); });
  fallback.setClockForTest([&] { return clock.load(); });
  fallback.setFetcher([&](int32_t k, const auto& codes, auto& out) { return service.fetch(k, codes, out); });
  service.extra = true;

  for (const char* code : {"rb2510", "rb2601", "xx0001"}) fallback.requestSnapshot(0, code);
  fallback.requestSnapshot(0, "rb2510");  // already pending: once
  fallback.requestSnapshot(3, "IF2512");
  ASSERT_TRUE(waitUntil([&] { return !fallback.workerRunning(); }));
  ASSERT_EQ(service.calls.size(), 2u) << "one call per exchange kind";
  EXPECT_EQ(service.calls[0].first, 0);
  EXPECT_EQ(service.calls[0].second, (std::vector<std::string>{"rb2510", "rb2601", "xx0001"}));
  EXPECT_EQ(service.calls[1].first, 3);
  EXPECT_EQ(delivered.keys, (std::vector<std::string>{"0|rb2510", "0|rb2601"})) << "zz9999 was not asked for";
  QKTick t;
  EXPECT_FALSE(fallback.cachedTick(0, "zz9999", t));
  ASSERT_TRUE(fallback.cachedTick(0, "rb2510", t));
  EXPECT_EQ(t.receiveTimeSec, 0) << "a snapshot tick has no receive time: a chart never takes it for a tick at the fetch time";

  // Failed and fresh keys are not asked again within 30 s; a fresh one is served from the cache.
  clock = 1020;
  fallback.requestSnapshot(0, "xx0001");
  fallback.requestSnapshot(0, "rb2510");
  EXPECT_FALSE(fallback.workerRunning());
  EXPECT_EQ(delivered.count(), 3u);

  // A 40 s old snapshot is served at once and fetched again, then delivered fresh.
  clock = 1040;
  fallback.requestSnapshot(0, "rb2510");
  EXPECT_EQ(delivered.count(), 4u);
  ASSERT_TRUE(waitUntil([&] { return !fallback.workerRunning() && delivered.count() == 5; }));
  EXPECT_EQ(service.count(), 3u);

  // Past the cache's bound an entry is no longer served.
  clock = 1040 + SnapshotFallback::kMaxAgeSeconds;
  EXPECT_FALSE(fallback.cachedTick(0, "rb2510", t));
}

TEST(SnapshotFallback, ConvertsTheRecordAndStopsCleanlyDuringAFetch) {
  MarketSnapshotRecord r = record("rb2510", 3510);
  r.preClosePrice = 0;
  r.preSettlementPrice = 3500;
  r.openInterest = 12345.9;
  r.bidVolumes[0] = 7;
  r.askPrices2To5[3] = 3515;
  const QKTick t = SnapshotFallback::toTick(r, 4);
  EXPECT_EQ(t.preClosePrice, 3500);
  EXPECT_EQ(t.openInterest, 12345);
  EXPECT_EQ(t.bidVolume1, 7);
  EXPECT_EQ(t.askPrice[3], 3515);
  EXPECT_EQ(t.exchangeType, 4);
  EXPECT_STREQ(t.instrumentId, "rb2510");

  std::atomic<bool> inFetch{false}, release{false};
  auto fallback = std::make_unique<SnapshotFallback>([](int32_t, const char*, const QKTick&) {});
  fallback->setFetcher([&](int32_t, const auto&, auto&) {
    inFetch = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
  });
  fallback->requestSnapshot(0, "rb2510");
  ASSERT_TRUE(waitUntil([&] { return inFetch.load(); }));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    release = true;
  });
  fallback.reset();  // joins the worker
  releaser.join();
}

}  // namespace
