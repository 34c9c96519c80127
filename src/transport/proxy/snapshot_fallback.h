#pragma once
// Fills the gap before a contract's first live tick: a key without a tick is queued, and a worker
// thread fetches market snapshots in batches (every key that arrives within 250 ms, one call per
// exchange kind) through the fetcher the application installs (its data-service client), converts each
// into a QKTick stamped with its fetch time, caches it and hands it to the key's subscribers. A key a
// fetch answered or failed is not asked again for 30 s; a cached snapshot is served at once and
// refetched once it is 30 s old. Cached snapshots older than the cache's bound are neither served nor
// kept. Records of codes the batch did not ask for are ignored.
//
// requestSnapshot runs on the subscribing thread; the worker on its own thread while keys wait; no
// lock is held during a fetch or a delivery.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "contract/frontend_services.h"
#include "shared/records/qk_tick.h"

using tillerbay::MarketSnapshotRecord;

class SnapshotFallback {
 public:
  using Fetcher = std::function<bool(int32_t kind, const std::vector<std::string>& codes,
                                     std::vector<MarketSnapshotRecord>& out)>;
  using Deliver = std::function<void(int32_t kind, const char* code, const QKTick& tick)>;
  using Clock = std::function<int64_t()>;  // seconds

  static constexpr int kRetrySeconds = 30;
  static constexpr int kMaxAgeSeconds = 600;
  static constexpr int kBatchWindowMs = 250;

  explicit SnapshotFallback(Deliver deliver);
  ~SnapshotFallback();  // stops and joins the worker
  SnapshotFallback(const SnapshotFallback&) = delete;
  SnapshotFallback& operator=(const SnapshotFallback&) = delete;

  // Without a fetcher, requests are ignored.
  void setFetcher(Fetcher fetcher);
  void setClockForTest(Clock clock);

  void requestSnapshot(int32_t kind, const char* code);
  // The cached tick of a key while it is younger than the bound; its receiveTimeSec is the fetch time.
  bool cachedTick(int32_t kind, const char* code, QKTick& out);
  bool workerRunning() const noexcept { return running_.load(); }
  std::size_t cacheSize() const noexcept { return static_cast<std::size_t>(cacheSize_.load()); }

  static QKTick toTick(const MarketSnapshotRecord& record, int32_t kind);

 private:
  struct Entry {
    int64_t fetchedAt;
    QKTick tick;
  };
  void worker();
  int64_t now() const;

  Deliver deliver_;
  Fetcher fetcher_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::condition_variable stopSignal_;
  std::map<std::string, Entry> cache_;
  std::map<std::string, int64_t> failed_;
  std::vector<std::string> pending_;  // in arrival order, each key once
  std::set<std::string> pendingSet_;
  std::atomic<bool> running_{false};
  std::atomic<int64_t> cacheSize_{0};
  bool stopping_ = false;
  std::thread thread_;
};
