// The snapshot tick cache against a fake download: what a request fetches (empty, duplicate, cached,
// stale and unpriced codes), the log line of an empty reply, the newest-reply rule, the owner
// destroyed during a download, one worker for many requests, and the tick a snapshot becomes.

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "contract/frontend_services.h"
#include "core/code_page.h"
#include "panes/contracts/snapshot_record_tick.h"
#include "panes/contracts/snapshot_tick_cache.h"
#include "platform/os/debug_output.h"
#include "shared/records/qk_tick.h"
#include "support/poll_for.h"

namespace {

using panes::contracts::SnapshotTickCache;
using tillerbay::MarketSnapshotRecord;
using Codes = std::vector<std::string>;

// The value needs more than 32 bits. A handle cut to 32 bits on its way through the cache would no
// longer compare equal, and the notification would not be counted.
const auto kWindow = reinterpret_cast<platform::ui::HWND>(uintptr_t{0x100000001});

MarketSnapshotRecord record(const std::string& code, double last) {
  MarketSnapshotRecord r{};
  std::snprintf(r.code, sizeof r.code, "%s", code.c_str());
  r.lastPrice = last;
  return r;
}

// The download: records every call and its thread, answers each code with a price (a code priced 0
// answers 0; `failing` answers nothing) and can hold a call until released.
struct FakeService {
  // Guards the call log, the thread set and the hold flags, which the worker and the test both
  // touch. The counters and flags read without it are atomic.
  std::mutex m;
  std::condition_variable cv;
  std::vector<Codes> calls;
  std::set<std::thread::id> threads;
  std::set<std::string> unpriced;
  std::atomic<bool> failing{false};
  bool hold = false, held = false;
  std::atomic<int> notified{0};
  std::atomic<int64_t> now{0};

  bool fetch(const Codes& codes, std::vector<MarketSnapshotRecord>& out) {
    std::unique_lock<std::mutex> g(m);
    calls.push_back(codes);
    threads.insert(std::this_thread::get_id());
    if (hold) {
      held = true;
      cv.notify_all();
      // Waiting gives up the mutex, so the test can still call waitHeld, takeCalls and release
      // while the download is held.
      cv.wait(g, [&] { return !hold; });
    }
    // Read after the hold, so the value set just before release decides how a held call answers.
    if (failing) return false;
    for (const std::string& c : codes) out.push_back(record(c, unpriced.count(c) ? 0.0 : 10.0));
    return true;
  }
  void release() {
    std::lock_guard<std::mutex> g(m);
    hold = false;
    cv.notify_all();
  }
  // Returns false if no download is held within 30 seconds. held is not reset afterwards, so one
  // fake supports waiting for one hold only.
  bool waitHeld() {
    std::unique_lock<std::mutex> g(m);
    return cv.wait_for(g, std::chrono::seconds(30), [&] { return held; });
  }
  // Hands over the recorded calls and empties the list, so the next check sees only later
  // downloads.
  std::vector<Codes> takeCalls() {
    std::lock_guard<std::mutex> g(m);
    return std::exchange(calls, {});
  }
};

SnapshotTickCache::Services servicesOf(const std::shared_ptr<FakeService>& f) {
  // Each lambda owns a share of the fake, which keeps it alive for a worker that is still
  // downloading after the cache is gone. The share count also shows when that worker has let go.
  return {[f](const Codes& c, std::vector<MarketSnapshotRecord>& out) { return f->fetch(c, out); },
          [f] { return f->now.load(); }, [f](platform::ui::HWND w) {
            if (w == kWindow) ++f->notified;
          }};
}

struct Fixture {
  std::shared_ptr<FakeService> fake = std::make_shared<FakeService>();
  std::unique_ptr<SnapshotTickCache> cache = std::make_unique<SnapshotTickCache>(servicesOf(fake));
  // Requests codes that all get a price and waits until they are stored.
  void fill(const Codes& codes) {
    // Taken before the request, because the worker may notify before polling starts and that
    // notification would then be missed.
    const int before = fake->notified.load();
    cache->request(codes, kWindow, nullptr);
    ASSERT_TRUE(pollFor([&] { return fake->notified.load() > before; }));
  }
  bool cached(const char* code) const {
    QKTick t{};
    return cache->lookup(code, &t);
  }
};

// The log text is in the system's ANSI code page while the literals here are UTF-8, so expected
// text is converted before the comparison.
std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

TEST(SnapshotTickCacheTest, RequestFetchesOnlyWhatIsMissing) {
  enum Outcome { kStored, kEmptyReply, kNothingFetched };
  struct Case {
    const char* name;
    Codes cachedBefore;
    int64_t ageMs;  // how long ago cachedBefore was stored
    Codes unpriced;
    bool failing;
    Codes requested;
    Outcome outcome;
    Codes fetched;
    const char* logged;  // UTF-8, for an empty reply
  };
  // In the first row four codes are requested and one is fetched, hence 1 requested and 3 skipped
  // in the log line. The last two rows sit on either side of the age limit: 30'000 ms still counts
  // as fresh, 30'001 ms does not.
  const Case cases[] = {
      {"empty, twice and cached codes are skipped and counted", {"cu2601"}, 0, {}, true, {"a1", "a1", "", "cu2601"},
       kEmptyReply, {"a1"}, "[快照兜底] [!!] hqmarket 快照空回包: 请求 1 个(另跳过已有价 3 个, 首个 a1) —— 收盘兜底缺失\n"},
      {"every code cached starts nothing", {"f1", "g1"}, 0, {}, false, {"g1", "f1", "g1"}, kNothingFetched, {}, nullptr},
      {"codes go sorted and once", {}, 0, {}, false, {"z9", "b2", "z9", "a0"}, kStored, {"a0", "b2", "z9"}, nullptr},
      {"a snapshot 30 s old still counts", {"d1"}, 30'000, {}, false, {"d1", "e1"}, kStored, {"e1"}, nullptr},
      {"an older one is fetched again", {"d1"}, 30'001, {}, false, {"d1", "e1"}, kStored, {"d1", "e1"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    if (!c.cachedBefore.empty()) f.fill(c.cachedBefore);
    // Drops the download made by the preparing fill, so only the tested request is compared below.
    f.fake->takeCalls();
    // The fake clock stood at 0 when the codes were stored, so setting it to ageMs gives them
    // exactly that age.
    f.fake->now = c.ageMs;
    f.fake->failing = c.failing;
    platform::os::DebugCapture log;
    const int notifiedBefore = f.fake->notified.load();
    f.cache->request(c.requested, kWindow, nullptr);
    if (c.outcome == kStored) {
      ASSERT_TRUE(pollFor([&] { return f.fake->notified.load() > notifiedBefore; }));
    }
    if (c.outcome == kEmptyReply) {
      // An empty reply stores nothing, so the log line is the event to wait for here.
      ASSERT_TRUE(pollFor([&] { return log.contains(gbk(c.logged)); }));
    }
    if (c.outcome == kNothingFetched) {
      EXPECT_TRUE(f.fake->takeCalls().empty());
      f.fake->failing = false;
      // A request that starts nothing gives no event to wait for. A second request with a new code
      // does, and once it is stored the call list shows whether it was the only download.
      f.fill({"sentinel"});
      EXPECT_EQ(f.fake->takeCalls(), std::vector<Codes>{{"sentinel"}});
      EXPECT_FALSE(log.contains("hqmarket"));
      continue;
    }
    EXPECT_EQ(f.fake->takeCalls(), std::vector<Codes>{c.fetched});
    // After an empty reply the requested codes must stay uncached, so a later request can ask for
    // them again.
    for (const std::string& code : c.fetched) EXPECT_EQ(f.cached(code.c_str()), c.outcome == kStored) << code;
  }
}

TEST(SnapshotTickCacheTest, UnpricedSnapshotIsNotKeptAndIsAskedForAgain) {
  Fixture f;
  f.fake->unpriced = {"m1"};
  // m2 travels in the same reply to show that one unpriced record does not keep the others from
  // being stored.
  f.fill({"m1", "m2"});
  EXPECT_FALSE(f.cached("m1"));
  EXPECT_TRUE(f.cached("m2"));
  f.fake->takeCalls();
  f.fake->unpriced.clear();
  f.fill({"m2", "m1"});
  EXPECT_EQ(f.fake->takeCalls(), std::vector<Codes>{{"m1"}});
  EXPECT_TRUE(f.cached("m1"));
}

TEST(SnapshotTickCacheTest, ReplyOvertakenByANewerRequestIsDropped) {
  Fixture f;
  platform::os::DebugCapture log;
  f.fake->hold = true;
  f.cache->request({"old1"}, kWindow, nullptr);
  // The first download must be under way before the second request is made; otherwise the worker
  // might see only the newer one, and the call list below would lack old1.
  ASSERT_TRUE(f.fake->waitHeld());
  f.cache->request({"new1"}, kWindow, nullptr);
  f.fake->release();
  ASSERT_TRUE(pollFor([&] { return f.fake->notified.load() == 1; }));
  EXPECT_EQ(f.fake->takeCalls(), (std::vector<Codes>{{"old1"}, {"new1"}}));
  EXPECT_FALSE(f.cached("old1"));
  // old1 is downloaded first, so one notification together with a cached new1 shows that the
  // dropped reply notified nobody.
  EXPECT_TRUE(f.cached("new1"));
  EXPECT_EQ(f.fake->notified.load(), 1);
}

TEST(SnapshotTickCacheTest, OwnerDestroyedDuringADownloadGetsNothing) {
  Fixture f;
  platform::os::DebugCapture log;
  f.fake->hold = true;
  f.fake->failing = true;  // an empty reply would be logged if it were still handled
  f.cache->request({"x1"}, kWindow, nullptr);
  ASSERT_TRUE(f.fake->waitHeld());
  f.cache.reset();  // returns at once although the download is under way
  f.fake->failing = false;
  f.fake->release();
  // The worker's share of the download is the last one besides ours once it has ended.
  ASSERT_TRUE(pollFor([&] { return f.fake.use_count() == 1; }));
  // Checked only after the worker has released the fake, so no late notification can follow.
  EXPECT_EQ(f.fake->notified.load(), 0);
  EXPECT_FALSE(log.contains("hqmarket"));
}

TEST(SnapshotTickCacheTest, ManyLargeRequestsShareOneWorker) {
  Fixture f;
  f.fake->failing = true;  // nothing gets cached, so every request is numbered and queued
  Codes pages[2];
  for (int i = 0; i < 2000; ++i) {
    pages[0].push_back("p" + std::to_string(i));
    pages[1].push_back("q" + std::to_string(i));
  }
  // Alternating two pages makes each request differ from the one before it, while the uncached
  // codes keep every request worth downloading.
  for (int i = 0; i < 20; ++i) f.cache->request(pages[i % 2], kWindow, "选择合约窗-期货页");
  f.fake->failing = false;
  f.fill({"sentinel"});
  EXPECT_EQ(f.fake->threads.size(), 1u);
  const std::vector<Codes> calls = f.fake->takeCalls();
  ASSERT_FALSE(calls.empty());
  // Twenty pages and the sentinel allow at most 21 downloads. Fewer are accepted, since the number
  // depends on how the worker keeps pace with the requests.
  EXPECT_LE(calls.size(), 21u);
  EXPECT_EQ(calls.back(), Codes{"sentinel"});
  // Every call before the sentinel must carry one whole page, neither split nor merged with the
  // other. Writing i + 1 < size leaves out the last call.
  for (std::size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].size(), 2000u);
}

TEST(SnapshotTickCacheTest, LookupRefusesNullEmptyAndUnknownCodes) {
  Fixture f;
  f.fill({"k1"});
  QKTick t{};
  // A marker price: it must still be 7 after the refused lookups, which shows that they leave the
  // caller's tick untouched.
  t.lastPrice = 7.0;
  EXPECT_FALSE(f.cache->lookup(nullptr, &t));
  EXPECT_FALSE(f.cache->lookup("", &t));
  EXPECT_FALSE(f.cache->lookup("k2", &t));
  EXPECT_EQ(t.lastPrice, 7.0);
  EXPECT_TRUE(ui::controls::SnapshotTickCache::find(f.cache.get(), "k1", &t));
  EXPECT_EQ(t.lastPrice, 10.0);
}

// Reads a value at a byte offset in the tick. memcpy avoids alignment and aliasing trouble; T must
// be trivially copyable and the offset plus its size must stay within QKTick.
template <class T>
T at(const QKTick& t, std::size_t offset) {
  T v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&t) + offset, sizeof v);
  return v;
}

TEST(SnapshotTickCacheTest, SnapshotBecomesTheTickTheTablesRead) {
  // A code of 31 characters, all of which must arrive in the tick.
  MarketSnapshotRecord r = record("abcdefghijklmnopqrstuvwxyz01234", 3.5);
  r.timeOfDay = 9 * 3600 + 30 * 60 + 45;
  r.open = 1.25, r.high = 4.5, r.low = 1.0, r.preClosePrice = 3.0, r.preSettlementPrice = 2.75;
  r.furtherPrice = 6.5, r.furtherQuantity = 77.9, r.furtherValue = 8.5, r.openInterest = -12.7;
  r.turnover = 1e9, r.volume = 42, r.upperLimitPrice = 9.0, r.lowerLimitPrice = 0.5;
  r.bidPrice = 3.4, r.askPrice = 3.6, r.bidPrices2To5[3] = 3.0, r.askPrices2To5[3] = 4.0;
  for (int i = 0; i < 5; ++i) r.bidVolumes[i] = 10 + i, r.askVolumes[i] = 20 + i;
  const QKTick t = panes::contracts::snapshotRecordTick(r);
  EXPECT_STREQ(t.instrumentId, "abcdefghijklmnopqrstuvwxyz01234");
  // 9:30:45 becomes the number hour * 100 + minute = 930; the seconds are dropped, not rounded.
  EXPECT_EQ(t.updateTime, 930);
  EXPECT_EQ(t.lastPrice, 3.5);
  EXPECT_EQ(t.bidPrice1, 3.4);
  EXPECT_EQ(t.askPrice1, 3.6);
  EXPECT_EQ(t.bidVolume1, 10);
  // The tick keeps level 1 in its own fields and levels 2 to 5 in arrays, so index 3 is level 5:
  // askVolumes[4] = 20 + 4 = 24.
  EXPECT_EQ(t.askVolume[3], 24);
  EXPECT_EQ(t.bidPrice[3], 3.0);
  EXPECT_EQ(t.askPrice[3], 4.0);
  // Converted by cutting toward zero: -12.7 gives -12, where rounding down would give -13.
  EXPECT_EQ(t.openInterest, -12);
  EXPECT_EQ(t.preClosePrice, 3.0);
  EXPECT_EQ(t.volume, 42);
  EXPECT_EQ(t.receiveTimeNs, 0);
  EXPECT_EQ(t.exchangeType, 0);
  // These day values are checked by byte position, so moving a field in the tick breaks the test
  // even if the code still compiles. In order they are open, high, low, further price, previous
  // settlement and further value, then the further quantity as a 32-bit integer, 77.9 cut to 77.
  EXPECT_EQ(at<double>(t, 256), 1.25);
  EXPECT_EQ(at<double>(t, 264), 4.5);
  EXPECT_EQ(at<double>(t, 272), 1.0);
  EXPECT_EQ(at<double>(t, 280), 6.5);
  EXPECT_EQ(at<double>(t, 288), 2.75);
  EXPECT_EQ(at<double>(t, 296), 8.5);
  EXPECT_EQ(at<int32_t>(t, 304), 77);
  // 53'999 seconds is 14:59:59, the last second before 15:00, and must still give 1459.
  r.timeOfDay = 53'999;
  EXPECT_EQ(panes::contracts::snapshotRecordTick(r).updateTime, 1459);
}

// A live tick has no day prices: the picker shows the snapshot's, stretched to the live price.
TEST(SnapshotTickCacheTest, LivePriceStretchesTheSnapshotsDayPrices) {
  using panes::contracts::TickDayPrices;
  using panes::contracts::withLivePrice;
  const struct {
    TickDayPrices day;
    double last;
    TickDayPrices expected;
  } cases[] = {
      {{3490, 3532, 3480, 3500}, 3510, {3490, 3532, 3480, 3500}},  // inside the range
      {{3490, 3532, 3480, 3500}, 3540, {3490, 3540, 3480, 3500}},  // a new high
      {{3490, 3532, 3480, 3500}, 3470, {3490, 3532, 3470, 3500}},  // a new low
      {{0, 0, 0, 0}, 3510, {3510, 3510, 3510, 0}},                 // no snapshot prices yet
      {{3490, 3532, 3480, 3500}, 0, {3490, 3532, 3480, 3500}},     // no live price
  };
  for (const auto& c : cases) {
    // Zero means no price on either side. With an empty day a plain minimum would keep the low at
    // 0, yet open, high and low all take 3510; a live price of 0 must not pull the low down. The
    // previous settlement passes through unchanged.
    const TickDayPrices got = withLivePrice(c.day, c.last);
    EXPECT_EQ(got.open, c.expected.open) << c.last;
    EXPECT_EQ(got.high, c.expected.high) << c.last;
    EXPECT_EQ(got.low, c.expected.low) << c.last;
    EXPECT_EQ(got.preSettlement, c.expected.preSettlement) << c.last;
  }
}

}  // namespace
