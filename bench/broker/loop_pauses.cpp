/*
 * Sorts the long turns of a loop by comparing, between two calls of pass, the elapsed time with
 * the processor time its thread got, then looking up who else was seen on that processor. The
 * table of sightings is shared by the whole process and keeps just the latest one per place, so
 * forgetSeen has to clear it between groups. The previous turn's values are plain fields, so one
 * thread must make all calls of pass on an object.
 */
#include "loop_pauses.h"

#include <algorithm>
#include <cstdio>

#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace {

// Each place: the steady clock in its high bits and the processor in its low 12, 0 while not seen.
std::atomic<uint64_t> g_seen[kSeenThreads];

}  // namespace

void seenOn(int thread) noexcept {
  const int processor = platform::os::currentProcessor();
  // The processor must fit 12 bits, or it would spill into the time; 1000 ns on processor 3 is
  // stored as 1000 * 4096 + 3 = 4096003. One word keeps both from the same sighting.
  if (thread >= 0 && thread < kSeenThreads && processor >= 0 && processor < 4096)
    g_seen[thread].store(static_cast<uint64_t>(platform::os::steadyNs()) << 12 | static_cast<uint64_t>(processor),
                         std::memory_order_relaxed);
}

void forgetSeen() noexcept {
  for (auto& s : g_seen) s.store(0, std::memory_order_relaxed);
}

bool anotherSeenOn(int self, int processor, int64_t sinceNs) noexcept {
  for (int t = 0; t < kSeenThreads; ++t) {
    const uint64_t seen = g_seen[t].load(std::memory_order_relaxed);
    // A thread that has since been seen elsewhere no longer matches, as its newer sighting
    // replaced the old one.
    if (t != self && seen != 0 && static_cast<int>(seen & 4095) == processor &&
        static_cast<int64_t>(seen >> 12) >= sinceNs)
      return true;
  }
  return false;
}

void LoopPauses::Kind::add(int64_t ns) noexcept {
  count.fetch_add(1, std::memory_order_relaxed);
  totalNs.fetch_add(ns, std::memory_order_relaxed);
  // A separate load and store are enough with a single writing thread.
  if (ns > maxNs.load(std::memory_order_relaxed)) maxNs.store(ns, std::memory_order_relaxed);
}

void LoopPauses::pass(int self, uint64_t sleeps, uint64_t ticks) noexcept {
  const int64_t now = platform::os::steadyNs(), cpu = platform::os::threadCpuNs();
  const int processor = platform::os::currentProcessor();
  // The initial lastSleeps of ~0 matches no real count, so a first call just records its values.
  if (sleeps == lastSleeps && now - lastNs > kOverNs) {
    const int64_t ns = now - lastNs;
    // An 80,000 ns turn with 30,000 ns of processor time is off (below 40,000); with 45,000 it was
    // running. The lookup uses the processor noted when the turn began.
    if (cpu - lastCpuNs < ns / 2)
      (anotherSeenOn(self, lastProcessor, lastNs) ? offBesideOwn : offBesideOther).add(ns);
    else
      (ticks != lastTicks ? working : onProcessor).add(ns);
    if (processor != lastProcessor) migrations.fetch_add(1, std::memory_order_relaxed);
  }
  seenOn(self);
  // The clock was read on entry, so time spent sorting counts toward the next turn.
  lastNs = now;
  lastCpuNs = cpu;
  lastSleeps = sleeps;
  lastTicks = ticks;
  lastProcessor = processor;
}

void printPauses(const char* title, const std::vector<const LoopPauses*>& threads) {
  // The member pointer lets one lambda total any kind; counts and times add up, while the longest
  // is a maximum over the threads.
  auto line = [&](const char* name, LoopPauses::Kind LoopPauses::*kind) {
    uint64_t n = 0;
    int64_t total = 0, longest = 0;
    for (const LoopPauses* t : threads) {
      const LoopPauses::Kind& k = t->*kind;
      n += k.count.load();
      total += k.totalNs.load();
      longest = std::max(longest, k.maxNs.load());
    }
    std::printf("    %-24s %6llu pauses, %9.1f ms in all, longest %8.1f us\n", name,
                static_cast<unsigned long long>(n), static_cast<double>(total) / 1e6,
                static_cast<double>(longest) / 1e3);
  };
  uint64_t migrations = 0;
  for (const LoopPauses* t : threads) migrations += t->migrations.load();
  std::printf("  %s, pauses over %lld us (%llu of them ended on another processor):\n", title,
              static_cast<long long>(LoopPauses::kOverNs / 1000), static_cast<unsigned long long>(migrations));
  line("off, beside own thread", &LoopPauses::offBesideOwn);
  line("off, beside other work", &LoopPauses::offBesideOther);
  line("running, handling ticks", &LoopPauses::working);
  line("running, no tick", &LoopPauses::onProcessor);
  std::fflush(stdout);
}
