#pragma once
// SnapshotTickCache: last-price snapshots of contracts that have no live tick, by contract code, for
// the tables to paint when the tick map comes up empty ("快照兜底").
//
// request() (owner's thread, normally the UI thread) drops empty, duplicate and recently cached codes,
// numbers what is left and hands it to the cache's one worker thread, started by the first request
// that fetches anything. A request not yet begun by the worker is replaced by a newer one; a reply is
// stored only while its request is still the newest, and only snapshots with a last price above 0.
// When a reply stored ticks, message 3139 goes to the request's window. A code cached more than 30 s
// ago is fetched again by the next request naming it; lookup still answers with the older tick.
//
// The destructor never waits: it sets the shared state's closed flag and lets the worker go; a fetch
// still under way then finishes without storing, logging or posting, and the worker ends. Nothing is
// thrown into a caller. lookup() may run on any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/types.h"
#include "ui/controls/tables/option_t_view.h"

namespace tillerbay {
struct MarketSnapshotRecord;
}

namespace panes::contracts {

inline constexpr uint32_t kSnapshotsArrivedMessage = 0x0C43;  // 3139
inline constexpr int64_t kSnapshotRefetchAfterMs = 30'000;

class SnapshotTickCache final : public ui::controls::SnapshotTickCache {
 public:
  // What the cache calls: the download (true and records, or false), a steady clock in milliseconds
  // and the notification of a window (called on the worker with a non-null handle). Empty members
  // take the program's own: the data service's snapshots, the steady clock, and a post of 3139 to a
  // window that still exists.
  struct Services {
    std::function<bool(const std::vector<std::string>& codes, std::vector<tillerbay::MarketSnapshotRecord>& out)> fetch;
    std::function<int64_t()> nowMs;
    std::function<void(platform::ui::HWND window)> notify;
  };

  SnapshotTickCache();
  explicit SnapshotTickCache(Services services);
  ~SnapshotTickCache() override;
  SnapshotTickCache(const SnapshotTickCache&) = delete;
  SnapshotTickCache& operator=(const SnapshotTickCache&) = delete;

  // Fetches the codes that need it in the background; `tag` (UTF-8) labels the log lines, null meaning
  // "快照兜底".
  void request(std::vector<std::string> codes, platform::ui::HWND window, const char* tag);
  // The cached tick of a code; false, out untouched, for a null or empty code or one never stored.
  bool lookup(const char* code, QKTick* out) const override;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace panes::contracts
