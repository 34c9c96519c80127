/*
 * Keeps snapshot ticks in a map that callers read while one background thread fills it. A request
 * filters its codes against the map, takes a sequence number and puts the job in a single pending
 * slot; the worker takes it out, downloads with no lock held, and stores the reply if the number
 * is still current. One mutex guards the map and another the slot, and the two are never held
 * together. The state is shared with the worker, so it outlives the cache object while a download
 * is running.
 */
#include "panes/contracts/snapshot_tick_cache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "app/md_http_client.h"
#include "contract/frontend_services.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "panes/contracts/snapshot_record_tick.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"

namespace panes::contracts {

namespace {

// FNV-1a over the code's bytes, taken unsigned so that bytes from 0x80 up are not sign-extended
// before the xor.
struct Fnv1a {
  std::size_t operator()(std::string_view s) const noexcept {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
    return static_cast<std::size_t>(h);
  }
};

struct Entry {
  QKTick tick;
  // Measured on the clock of services.nowMs, so it compares only with other values of that clock.
  int64_t storedAtMs;
};

struct FetchJob {
  std::vector<std::string> codes;  // ascending, unique, none empty, none freshly cached
  platform::ui::HWND window = nullptr;
  uint64_t sequence = 0;
  std::string tag;
  // Used for the log line only.
  std::size_t skipped = 0;
};

const char* const kDefaultTag = "快照兜底";

}  // namespace

struct SnapshotTickCache::State {
  explicit State(Services s) : services(std::move(s)) {
    ticks.max_load_factor(1.0f);
    ticks.rehash(8);
  }

  // The caller holds lock. An age of exactly 30000 ms is still fresh; 30001 is not.
  bool fresh(const std::string& code, int64_t now) const {
    auto it = ticks.find(code);
    return it != ticks.end() && now - it->second.storedAtMs <= kSnapshotRefetchAfterMs;
  }

  void run();
  void fetch(const FetchJob& job);

  const Services services;
  mutable std::mutex lock;
  std::unordered_map<std::string, Entry, Fnv1a> ticks;  // guarded by lock
  // Atomic because the worker also reads it during a fetch, without jobLock.
  std::atomic<bool> closed{false};
  std::atomic<uint64_t> sequence{0};

  std::mutex jobLock;
  std::condition_variable jobReady;
  std::optional<FetchJob> pending;  // guarded by jobLock
};

void SnapshotTickCache::State::run() {
  for (;;) {
    FetchJob job;
    {
      std::unique_lock<std::mutex> guard(jobLock);
      // The predicate lets a job posted before the thread began waiting be picked up at once, and
      // ignores spurious wake-ups.
      jobReady.wait(guard, [&] { return pending.has_value() || closed.load(); });
      // Checked before the job is taken, so shutting down wins over pending work.
      if (closed.load()) return;
      job = std::move(*pending);
      pending.reset();
    }
    // Runs with jobLock released, so a new request can be queued during a long download.
    fetch(job);
  }
}

void SnapshotTickCache::State::fetch(const FetchJob& job) {
  std::vector<tillerbay::MarketSnapshotRecord> records;
  try {
    // A failed download may have left partial records, which are dropped.
    if (!services.fetch(job.codes, records)) records.clear();
  } catch (...) {
    records.clear();  // a download that failed in any way is an empty reply
  }
  // If request 8 was numbered while request 7 was downloading, the reply to 7 ends here, unstored
  // and unlogged.
  if (closed.load() || sequence.load() != job.sequence) return;
  if (records.empty()) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "[%s] [!!] hqmarket 快照空回包: 请求 %zu 个(另跳过已有价 %zu 个, 首个 %s) —— 收盘兜底缺失\n",
                  job.tag.c_str(), job.codes.size(), job.skipped, job.codes.front().c_str());
    TracePrint("%s", utf8ToAcpString(line).c_str());
    return;
  }
  std::size_t stored = 0;
  {
    const int64_t now = services.nowMs();
    std::lock_guard<std::mutex> guard(lock);
    for (const tillerbay::MarketSnapshotRecord& r : records) {
      // Written as a negation so that a NaN price is skipped too.
      if (r.code[0] == 0 || !(r.lastPrice > 0.0)) continue;
      const QKTick tick = snapshotRecordTick(r);
      // The key is the tick's own terminated copy of the code, not the record's raw field.
      ticks.insert_or_assign(std::string(tick.instrumentId), Entry{tick, now});
      ++stored;
    }
  }
  // Called after the map lock is released, so a receiver that looks up ticks straight away does
  // not block on this thread.
  if (stored > 0 && !closed.load() && job.window != nullptr) services.notify(job.window);
}

namespace {
// Fills the gaps before the services become const in the state; the worker can then read them
// without a lock.
SnapshotTickCache::Services withDefaults(SnapshotTickCache::Services s) {
  if (!s.fetch) s.fetch = [](const std::vector<std::string>& codes, std::vector<tillerbay::MarketSnapshotRecord>& out) {
    return fetchMarketSnapshots(codes, out);
  };
  if (!s.nowMs) s.nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  if (!s.notify) s.notify = [](platform::ui::HWND window) {
    // The window may have been destroyed during the download. Posting does not make the worker
    // wait for the window's thread.
    if (platform::ui::IsWindow(window)) platform::ui::PostMessage(window, kSnapshotsArrivedMessage, 0, 0);
  };
  return s;
}
}  // namespace

SnapshotTickCache::SnapshotTickCache() : SnapshotTickCache(Services{}) {}

SnapshotTickCache::SnapshotTickCache(Services services)
    : state_(std::make_shared<State>(withDefaults(std::move(services)))) {}

SnapshotTickCache::~SnapshotTickCache() {
  {
    // Setting closed under jobLock keeps the worker from testing its predicate just before the
    // change and then sleeping through the notification.
    std::lock_guard<std::mutex> guard(state_->jobLock);
    state_->closed.store(true);
    state_->pending.reset();
  }
  state_->jobReady.notify_all();
  // A fetch under way may take the download's time-out: the worker keeps the state and ends alone.
  if (worker_.joinable()) worker_.detach();
}

void SnapshotTickCache::request(std::vector<std::string> codes, platform::ui::HWND window, const char* tag) {
  if (!state_ || codes.empty()) return;
  std::vector<std::string> wanted;
  wanted.reserve(codes.size());
  {
    const int64_t now = state_->services.nowMs();
    std::lock_guard<std::mutex> guard(state_->lock);
    for (std::string& code : codes)
      if (!code.empty() && !state_->fresh(code, now)) wanted.push_back(std::move(code));
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  if (wanted.empty()) return;

  FetchJob job;
  // Numbering the job makes any reply still under way stale from here on, even before the worker
  // sees the new job.
  job.sequence = state_->sequence.fetch_add(1) + 1;
  // Moving strings out leaves codes.size() unchanged. Of 10 codes with one empty, two fresh and
  // one duplicate, 6 are wanted and 4 skipped.
  job.skipped = codes.size() - wanted.size();
  job.codes = std::move(wanted);
  job.window = window;
  job.tag = tag != nullptr ? tag : kDefaultTag;
  {
    std::lock_guard<std::mutex> guard(state_->jobLock);
    state_->pending = std::move(job);
  }
  state_->jobReady.notify_one();
  // The job is already in its slot at this point, so a worker started below finds it without a
  // notification.
  if (worker_.joinable()) return;
  try {
    // The thread holds its own reference to the state, which is what allows the destructor to
    // detach it.
    worker_ = std::thread([state = state_] { state->run(); });
  } catch (const std::system_error& e) {
    std::lock_guard<std::mutex> guard(state_->jobLock);
    // No thread exists to take the job. worker_ stays unjoinable, so the next request tries to
    // start one again.
    state_->pending.reset();
    TracePrint("[%s] snapshot worker not started: %s\n", utf8ToAcpString(kDefaultTag).c_str(), e.what());
  }
}

bool SnapshotTickCache::lookup(const char* code, QKTick* out) const {
  if (!state_ || code == nullptr || *code == 0 || out == nullptr) return false;
  // The tick is copied out under the lock, so the caller's copy is unaffected by later stores.
  std::lock_guard<std::mutex> guard(state_->lock);
  auto it = state_->ticks.find(std::string(code));
  if (it == state_->ticks.end()) return false;
  *out = it->second.tick;
  return true;
}

}  // namespace panes::contracts
