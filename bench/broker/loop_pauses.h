#pragma once
// Where a measured loop's time goes when one of its turns takes long, for the benchmarks.
//
// A group of up to kSeenThreads threads notes, at each turn, the processor it runs on and when
// (seenOn). A loop that times its turns (LoopPauses::pass) sorts every turn over kOverNs: off the
// processor (its thread ran for less than half of the turn) beside one of the group's threads (one
// was seen on the loop's processor during the turn) or beside other work; or running, while it
// handled ticks (a backlog) or not (its own code, an interrupt, or the host holding the virtual
// processor, which the system charges to the thread too).

#include <atomic>
#include <cstdint>
#include <vector>

inline constexpr int kSeenThreads = 2 + 32;

// The calling thread, place `thread` in the group, runs now. Any thread.
void seenOn(int thread) noexcept;
// Forgets every place (a new group starts).
void forgetSeen() noexcept;
// True when a thread of the group other than `self` was seen on `processor` at or after `sinceNs`.
bool anotherSeenOn(int self, int processor, int64_t sinceNs) noexcept;

// Written by the loop's thread, read by any once the loop has stopped or from counters that may
// still move.
struct LoopPauses {
  static constexpr int64_t kOverNs = 50'000;
  struct Kind {
    std::atomic<uint64_t> count{0};
    std::atomic<int64_t> totalNs{0}, maxNs{0};
    void add(int64_t ns) noexcept;
  } offBesideOwn, offBesideOther, working, onProcessor;
  std::atomic<uint64_t> migrations{0};  // long turns that ended on another processor
  int64_t lastNs = 0, lastCpuNs = 0;
  uint64_t lastSleeps = ~uint64_t{0};  // ~0: the next turn starts afresh
  uint64_t lastTicks = 0;
  int lastProcessor = -1;

  // One turn of the loop: `self` is its place in the group, `sleeps` the times it slept so far (a
  // turn that slept is not timed), `ticks` the ticks it has handled so far.
  void pass(int self, uint64_t sleeps, uint64_t ticks) noexcept;
};

// Prints the long turns of `threads`, summed, under `title`.
void printPauses(const char* title, const std::vector<const LoopPauses*>& threads);
