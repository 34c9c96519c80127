/*
 * Answers tick requests from a cache and fills that cache from a worker thread that lives only
 * while keys are queued. requestSnapshot checks the cache, queues the key and starts the worker;
 * the worker swaps the queue out, fetches per kind, stores and delivers each record, and loops
 * until a window ends with nothing pending. mutex_ guards the maps, the queue, the fetcher and the
 * clock, while running_ and cacheSize_ are atomics so that they can be read without it.
 */
#include "transport/proxy/snapshot_fallback.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/code_page.h"
#include "core/trace_print.h"
#include "transport/proxy/tick_subscriptions.h"

SnapshotFallback::SnapshotFallback(Deliver deliver) : deliver_(std::move(deliver)) {}

SnapshotFallback::~SnapshotFallback() {
  {
    // Set under the mutex so the worker cannot check stopping_, miss the change and then sleep
    // through the notification. The lock is released before the join because the worker needs it
    // to leave its loop.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SnapshotFallback::setFetcher(Fetcher fetcher) {
  std::lock_guard<std::mutex> lock(mutex_);
  fetcher_ = std::move(fetcher);
}

void SnapshotFallback::setClockForTest(Clock clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

// Call with mutex_ held, as each caller here does: clock_ can be replaced by setClockForTest.
int64_t SnapshotFallback::now() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void SnapshotFallback::requestSnapshot(int32_t kind, const char* code) {
  if (!code || !*code) return;
  const std::string key = makeTickKey(kind, code);
  bool haveCached = false;
  QKTick cached;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fetcher_ || stopping_) return;
    const int64_t t = now();
    auto hit = cache_.find(key);
    // The two age tests overlap. At age 10 s the cached tick is served and nothing is queued, at
    // 200 s it is served and a refetch is queued, and at 700 s the key is only queued.
    if (hit != cache_.end() && t - hit->second.fetchedAt < kMaxAgeSeconds) {
      cached = hit->second.tick;
      haveCached = true;
    }
    if (hit == cache_.end() || t - hit->second.fetchedAt >= kRetrySeconds) {
      auto failed = failed_.find(key);
      if (failed == failed_.end() || t - failed->second >= kRetrySeconds) {
        if (pendingSet_.insert(key).second) pending_.push_back(key);
        // running_ is raised here and cleared by the worker with mutex_ held both times, so a key
        // just queued is either seen by the live worker or starts a new one.
        if (!running_.exchange(true)) {
          if (thread_.joinable()) thread_.join();  // the previous worker has ended its loop
          thread_ = std::thread([this] { worker(); });
        }
      }
    }
  }
  if (haveCached && deliver_) deliver_(kind, code, cached);
}

bool SnapshotFallback::cachedTick(int32_t kind, const char* code, QKTick& out) {
  // The atomic size lets callers skip the lock and the key building while nothing is cached.
  if (cacheSize_.load() == 0 || !code || !*code) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cache_.find(makeTickKey(kind, code));
  if (it == cache_.end()) return false;
  if (now() - it->second.fetchedAt >= kMaxAgeSeconds) {
    cache_.erase(it);  // expired
    cacheSize_.store(static_cast<int64_t>(cache_.size()));
    return false;
  }
  out = it->second.tick;
  return true;
}

QKTick SnapshotFallback::toTick(const MarketSnapshotRecord& r, int32_t kind) {
  QKTick t;
  std::memset(&t, 0, sizeof t);
  // The last byte stays zero from the memset, so the id is terminated even when the code fills the
  // field.
  std::memcpy(t.instrumentId, r.code, sizeof t.instrumentId - 1);
  t.exchangeType = static_cast<uint8_t>(kind);
  t.lastPrice = r.lastPrice;
  t.bidPrice1 = r.bidPrice;
  t.askPrice1 = r.askPrice;
  for (int i = 0; i < 4; ++i) {
    t.bidPrice[i] = r.bidPrices2To5[i];
    t.askPrice[i] = r.askPrices2To5[i];
    // Record volumes hold level 1 at index 0, while the tick's arrays start at level 2: i = 0
    // takes bidVolumes[1].
    t.bidVolume[i] = r.bidVolumes[i + 1];
    t.askVolume[i] = r.askVolumes[i + 1];
  }
  t.bidVolume1 = r.bidVolumes[0];
  t.askVolume1 = r.askVolumes[0];
  t.upperLimitPrice = r.upperLimitPrice;
  t.lowerLimitPrice = r.lowerLimitPrice;
  t.volume = r.volume;
  t.turnover = r.turnover;
  t.openInterest = static_cast<int32_t>(r.openInterest);
  // Falls back to the previous settlement price when there is no positive previous close.
  t.preClosePrice = r.preClosePrice > 0.0 ? r.preClosePrice : r.preSettlementPrice;
  return t;
}

void SnapshotFallback::worker() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const auto wake = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBatchWindowMs);
    // Only stopping_ ends the wait early; new keys do not, so they gather for the whole window.
    stopSignal_.wait_until(lock, wake, [this] { return stopping_; });
    if (stopping_ || pending_.empty()) {
      running_.store(false);  // cleared on every way out, shut-down included
      return;
    }
    std::vector<std::string> keys;
    keys.swap(pending_);
    pendingSet_.clear();
    Fetcher fetch = fetcher_;
    // Taken before the fetch, so a slow fetch counts towards the entry's age.
    const int64_t batchTime = now();
    lock.unlock();

    std::map<int32_t, std::vector<std::string>> byKind;
    for (const auto& key : keys) {
      int32_t kind;
      std::string code;
      if (parseTickKey(key, kind, code)) byKind[kind].push_back(code);
    }
    for (const auto& [kind, codes] : byKind) {
      std::vector<MarketSnapshotRecord> records;
      if (fetch) fetch(kind, codes, records);
      {
        std::lock_guard<std::mutex> check(mutex_);
        if (stopping_) {
          running_.store(false);  // the rest of the batch is dropped
          return;
        }
      }
      std::set<std::string> asked(codes.begin(), codes.end()), returned;
      for (const auto& r : records) {
        // One byte longer than the record's field, so a code that fills it is still terminated.
        char code[sizeof r.code + 1] = {};
        std::memcpy(code, r.code, sizeof r.code);
        if (!asked.count(code)) continue;  // not asked for in this batch
        // No receive time: a snapshot is not a tick of the fetch's moment, and a chart or a ladder that
        // took it for one would put a bar at the wall clock (during a session a paper replay then never
        // gets past it); the fetch time is the cache entry's.
        QKTick tick = toTick(r, kind);
        const std::string key = makeTickKey(kind, code);
        {
          std::lock_guard<std::mutex> store(mutex_);
          cache_[key] = Entry{batchTime, tick};
          failed_.erase(key);
          cacheSize_.store(static_cast<int64_t>(cache_.size()));
        }
        returned.insert(code);
        if (deliver_) deliver_(kind, code, tick);
      }
      {
        // Failure is judged by the codes that came back, not by the fetcher's return value.
        std::lock_guard<std::mutex> store(mutex_);
        for (const auto& code : codes)
          if (!returned.count(code)) failed_[makeTickKey(kind, code.c_str())] = batchTime;
      }
      char line[96];
      std::snprintf(line, sizeof line, "[快照兜底] ex=%d 请求=%zu 取回=%zu\n", kind, codes.size(), returned.size());
      TracePrint("%s", utf8ToAcp(line));
    }
    lock.lock();
  }
}
