#pragma once
// Where the threads of the tick road run: the market-data dispatchers, the run loops that spin
// between ticks, and everything else.
//
// A thread that spins waiting for the next tick must have a processor of its own: two spinning
// threads left to share one get it in turns of milliseconds, and every tick that comes to the one
// off the processor waits that long. So, where the process has the processors, each dispatcher that
// carries ticks is bound to a processor of its own, one more is left free beside it for the broker's
// callback thread that feeds it (it wakes for every tick; it is not ours to bind), and each run loop
// that holds a spinning place is bound to a processor of its own while it holds it. Every other run
// loop is confined to the shared processors that are left. Loops that sleep
// between ticks are woken for every tick and need processor time for each wake-up, so the spinning
// places are as many as leave one shared processor for every kSleepersPerSharedProcessor loops that
// sleep, and at least one: with many subscribers fewer loops spin, or none but the dispatcher.
//
// The loops on the shared processors that are fed may yield between events instead of sleeping
// (sharedYield): a loop that yields keeps its processor out of its idle state and gets it back
// within a context switch of another loop's turn, where a sleeping loop waits for the wake-up call
// and for a halted processor to come back. They yield only while no more of them than
// kYieldingLoopsPerSharedProcessor share one shared processor (each fed loop waits for the turns
// of those before it).
//
// Without the processors for that (fewer than two beyond the dispatchers' and the brokers'), nothing
// is bound and the former cap holds: the processors less three, at least one.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The woken loops one shared processor serves beside the rest of the process.
inline constexpr int kSleepersPerSharedProcessor = 6;
// The loops beyond the spinning places that may yield instead of sleeping, per shared processor (0:
// none yield). Three, as 8 subscribers on 8 processors leave on the one shared processor: there the
// three got their ticks at p50 4.3-5.8 us and p99 7.6-39 us yielding against 14.5-25 us and 29-93 us
// asleep, for half a processor more. With 32 subscribers on the six shared processors (five or six
// each) every loop yielding lowered the capacity in 24 of 30 runs (140,000-346,000 ticks a second
// per worker against 214,000-536,000).
inline constexpr int kYieldingLoopsPerSharedProcessor = 3;
// At most this many spinning places and roads are placed.
inline constexpr int kMaxSpinPlaces = 64;
inline constexpr int kMaxTickRoads = 8;

struct TickRoadPlacement {
  std::vector<int> dispatchers;  // road r's dispatcher runs on dispatchers[r]; empty: nothing bound
  std::vector<int> brokers;      // left free for road r's broker callback thread
  std::vector<int> spinners;     // spinning place k runs on spinners[k]
  std::vector<int> shared;       // the other run loops and the rest of the process (all when unbound)
  int spinCap = 1;               // loops that may spin past their idle passes at once
  bool sharedYield = false;      // the loops without a spinning place yield while fed

  bool binds() const noexcept { return !dispatchers.empty(); }
  bool operator==(const TickRoadPlacement&) const = default;
};

// The placement for `roads` dispatchers carrying ticks (at least one is assumed) and `loops` run
// loops on `processors` (the ones the process may run on, ascending). The own processors are taken
// from the top: for each road its dispatcher's, then its broker's; then the spinners', downwards;
// the shared ones are the lowest (processor 0 takes most interrupts).
// `sleepersPerShared` is the number of sleeping loops one shared processor serves, `yieldingPerShared`
// the most loops without a spinning place per shared processor for which they yield (0: none).
TickRoadPlacement placeTickRoads(const std::vector<int>& processors, int roads, int loops,
                                 int sleepersPerShared = kSleepersPerSharedProcessor,
                                 int yieldingPerShared = kYieldingLoopsPerSharedProcessor);

// The process's placement as roads and run loops come and go. Any thread.
class TickRoadProcessors {
 public:
  explicit TickRoadProcessors(std::vector<int> processors);

  // A dispatcher begins to carry ticks: its road number (the lowest free), -1 when all are taken.
  int claimRoad() noexcept;
  void releaseRoad(int road) noexcept;
  void loopStarted() noexcept;
  void loopStopped() noexcept;
  // Off: nothing is bound (threads already bound go back to every processor when they next look)
  // and the former cap holds. On by default; benchmarks compare the two.
  void setBinding(bool on) noexcept;
  // The sleeping loops one shared processor serves (0: kSleepersPerSharedProcessor); benchmarks
  // sweep it.
  void setSleepersPerSharedProcessor(int loops) noexcept;
  // The loops without a spinning place per shared processor for which they yield (0:
  // kYieldingLoopsPerSharedProcessor, below 0: none yield); benchmarks compare them.
  void setYieldingLoopsPerSharedProcessor(int loops) noexcept;

  // Moves on whenever the placement changes.
  uint32_t generation() const noexcept { return generation_.load(std::memory_order_acquire); }
  int spinCap() const noexcept { return spinCap_.load(std::memory_order_relaxed); }
  bool sharedYield() const noexcept { return sharedYield_.load(std::memory_order_relaxed); }
  // -1: unbound.
  int dispatcherProcessor(int road) const;
  int brokerProcessor(int road) const;
  int spinnerProcessor(int place) const;
  // Where a thread that is not bound runs (empty: every processor).
  std::vector<int> sharedProcessors() const;
  TickRoadPlacement placement() const;

 private:
  void replan();  // under mutex_

  const std::vector<int> processors_;
  mutable std::mutex mutex_;
  TickRoadPlacement placement_;  // under mutex_
  uint32_t roads_ = 0;           // claimed road bits, under mutex_
  int loops_ = 0;                // under mutex_
  bool binding_ = true;          // under mutex_
  int sleepersPerShared_ = kSleepersPerSharedProcessor;  // under mutex_
  int yieldingPerShared_ = kYieldingLoopsPerSharedProcessor;  // under mutex_
  std::atomic<uint32_t> generation_{0};
  std::atomic<int> spinCap_{1};
  std::atomic<bool> sharedYield_{false};
};

// The placement every dispatcher and run loop of the process follows (over the processors the
// process may run on when first used).
TickRoadProcessors& processTickRoads();

// The calling thread runs on `processor` (>= 0), or on `processors` (empty: every processor). Best
// effort: a refusal leaves the thread where it was.
void bindCurrentThread(int processor) noexcept;
void confineCurrentThread(const std::vector<int>& processors) noexcept;
