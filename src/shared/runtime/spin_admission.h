#pragma once
// Which run loops may spin past their idle passes, process-wide.
//
// At most `cap` loops hold a place at once (the budget someone set, or the free processors). While
// the cap is not a set budget it is also lowered by what the spinning loops find: a loop that was
// taken off its processor in the middle of its spin (one pause took longer than kPreemptedNs) had no
// processor to spin on, because other processes or the process's own woken loops wanted it. That
// loop gives up its place and the limit falls to the loops still spinning, so the processors go to
// the loops that have work and to the sleeping loops being woken; each kRegrowNs without such a
// finding the limit rises by one again, up to the cap.
//
// Places are numbered from 0 (the lowest free one is given), so that place k can have a processor of
// its own (TickRoadPlacement). At most 64 places.
//
// Any thread; every count is a relaxed atomic (a place more or less for a moment is harmless).

#include <atomic>
#include <cstdint>

inline constexpr int kSpinAdmissionPlaces = 64;

class SpinAdmission {
 public:
  // A pause inside a spin that took longer than this was spent off the processor.
  static constexpr int64_t kPreemptedNs = 50'000;
  // A loop spinning on a processor of its own gives way only after an interruption this long (the
  // processor is another busy thread's too); shorter ones are the system's own work.
  static constexpr int64_t kBoundPreemptedNs = 1'000'000;
  // A lowered limit rises by one after this long without a spinning loop taken off its processor.
  static constexpr int64_t kRegrowNs = 10'000'000;

  // Whether a spinning loop whose one pause took `pauseNs` leaves its place: under the cap that
  // adapts (`adaptive`), after a pause over kPreemptedNs, or over kBoundPreemptedNs when the place has
  // a processor of its own.
  static bool leaves(bool adaptive, bool ownProcessor, int64_t pauseNs) noexcept {
    return adaptive && pauseNs > kPreemptedNs && (!ownProcessor || pauseNs >= kBoundPreemptedNs);
  }
  // One more spinning loop, when fewer than the limit spin: the number of its place, the lowest free
  // one; -1 when refused. `adaptive` false: the cap holds as it stands (a set budget) and no finding
  // lowers it.
  int take(int cap, bool adaptive, int64_t nowNs) noexcept;
  void release(int place) noexcept;
  // A loop that held a place was off its processor: it has left (release() was called for it) and
  // the limit falls to the loops that still spin.
  void preempted(int64_t nowNs) noexcept;
  // Back to the cap (a new budget was set).
  void reset() noexcept;

  int spinning() const noexcept;
  bool held(int place) const noexcept;
  // The limit under `cap` now (the cap itself while nothing lowered it).
  int limit(int cap) const noexcept;
  // A finding lowered the limit and it has not risen back to the cap yet: the process has fewer
  // processors than it has busy threads.
  bool lowered() const noexcept { return lowered_.load(std::memory_order_relaxed) >= 0; }
  // Times the limit was lowered since the process started.
  uint64_t cuts() const noexcept { return cuts_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> places_{0};  // bit k: place k is held
  std::atomic<int> lowered_{-1};  // -1: not lowered
  std::atomic<int64_t> changedNs_{0};
  std::atomic<uint64_t> cuts_{0};
};

// The admission every run loop of the process goes through.
SpinAdmission& processSpinAdmission() noexcept;
