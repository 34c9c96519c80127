// Ticks from the market-data adapter's callback through the kind's ring and dispatcher to the
// subscribed workers, against a bare single-producer ring of 320-byte ticks in the same run:
// - capacity at full speed (ticks per second through the adapter with 1 and 32 subscribers);
// - latency from the callback to each worker's tick handler (p50, p99) at 20,000 ticks per second
//   with 1, 8 and 32 subscribers, the bare ring's figures measured just before on the same
//   processors and their ratio;
// - the processor time of the dispatcher and the workers per second of the run (spin_cores: the
//   process less the pacing producer, which spins on a core of its own as the bare ring's does) and
//   of the bare ring's consumer (bare_spin_cores), the wake-up calls the posts made, the share of
//   them idle loops made for the dispatcher, and every drop (queue full, worker ring full).
// Each latency run also prints a histogram per stage of the hand-off (stamped by a probe on the
// dispatcher and by the handler): queued in the dispatcher (callback to taken off the queue),
// posting to the subscribers' rings, the dispatcher's wake-up round (posted to every wake-up owed
// made), and posted to handler, apart for loops that were awake (spinning), loops that had yielded
// their processor and loops that had slept since their previous tick; then where the slowest 1 % of
// the ticks spent their time.
//
// What the stages showed, and what was done:
// - The dispatcher made every wake-up call itself, one system call of 3-7 us per sleeping worker
//   (about 28 with 32 subscribers and half the processors spinning): its round took 150-880 us at
//   p50, longer than the 50 us between ticks, so ticks queued behind it for milliseconds (queued
//   p99 3-7 ms) and reached even the spinning workers late. Now the dispatcher makes at most one
//   such call while a tick waits, and every idle loop of the kind makes one of the calls still owed
//   on each idle pass (relayed_wake_share). With 32 subscribers and no spin on the same busy
//   machine, queued p50 was 19-211 us against 107-1,943 us before.
// - Only half the processors could spin, so with 8 subscribers four of them slept between ticks
//   whenever they kept up and waited for a wake-up (p50 5-15 us, p99 30 us to 1.1 ms here, against
//   0.3-0.5 us for a spinning loop); spinning is now capped at the free processors (those the
//   process may run on less one for the dispatcher, one for the broker's thread, here the pacing
//   producer, and one for the sleeping loops to wake on), and a loop keeps its place while ticks
//   flow, so the same loops spin.
// - The wake-ups batched every 64 ticks are not the tail at this rate: the queue is empty after
//   nearly every tick, so the round follows each tick. These workers do no slow-path work, and the
//   worker's other duties keep their order and bounds.
// - At this rate a spinning loop's own spin does not put it to sleep between ticks: with the budget
//   fixed, 99-100 % of the ticks that found their loop asleep came more than the spin (200 us) after
//   the loop's previous tick, after its feed had stalled (the producer or the dispatcher off its
//   processor), and they are at most 1 % of the slowest 1 % ("slept: previous tick to post").
// - What is left on a busy machine: the slowest 1 % are loops that were awake and spinning yet got
//   the tick milliseconds late, preempted by other processes; the bare ring's p99 shows the same.
//   The process gets 0.3-3.3 processors beside the producer there, fewer than it has spinning
//   threads, so spinning loops take processors from those with work. A spinning loop that finds it
//   was off its processor (one pause that lasted over 50 us) now sleeps, and the limit falls to the
//   loops still spinning; one more may spin after each 10 ms without such a finding. The rows with
//   the budget fixed at the free processors run the former rule beside it (spin_cuts counts the
//   findings).
// - On an idle machine (load 0.35) the tail stayed in milliseconds (1 subscriber p99 3.9 ms against
//   the bare ring's 1.7 us), in loops that had not slept, while the queue and the posting stayed
//   under 30 us. Timing every turn of each awake loop and of the producer (how long it took, how much
//   of it the thread ran, whether another thread of the road was seen on its processor: the rows with
//   a fifth argument of 1, bench/broker/loop_pauses) showed that nothing on the tick's path holds it
//   for milliseconds: the threads wait for processors. On the idle machine the dispatcher kept its
//   processor while the 1-subscriber loop and the producer each lost theirs for milliseconds at a
//   time, as two spinning threads sharing one processor do (this guest's kernel packs threads onto
//   few processors); with 8 and 32 subscribers the loops woken for every tick landed on the spinners'
//   and the producer's processors.
// - Binding the producer, the dispatcher and the first loops to spin to processors of their own, in
//   the bench, took the idle machine's 1-subscriber p99 from 4.4 ms to 9.3 us (bare ring 0.24 us),
//   and 2.9 us in the same run's paused-timing row; with 8 and 32 subscribers it stayed in
//   milliseconds (loops past the processors, and their wake-ups, still shared). Letting only the
//   dispatcher spin gave 8 subscribers p99 97 us.
// - So the product binds now (TickRoadPlacement): where the process has the processors, each
//   dispatcher carrying ticks runs on a processor of its own, one more is left beside it for the
//   broker's callback thread (here the pacing producer, which the bench puts there), each spinning
//   place has a processor of its own, and every other run loop runs on the shared processors left.
//   The places are as many as leave a shared processor for every 6 sleeping loops: on 8 processors
//   1 subscriber spins, 8 subscribers 5, 32 none (only the dispatcher): in three quiet runs 32
//   subscribers placed so gave p99 3.6 ms, 140 and 113 us, placed for 8 sleepers a processor (2
//   spinning) 194 us, 13 and 1.7 ms. A place bound to its own processor holds when its loop is
//   preempted for less than 1 ms: the preemptions cut 31-130 times a second with 8 subscribers on
//   the first quiet run, and the loops that left crowded the one shared processor (awake loops' p99
//   21-39 ms); a longer loss (another busy thread on that processor) still makes it give way.
// - A sleeping loop cost as much as a spinning one at this rate: its 128 idle passes after each tick
//   took 21-25 us here (two clock reads and a pause each), 25-28 us of processor per tick with the
//   wake-up, 0.5 of a processor per loop at 20,000 ticks per second, so 27 sleeping loops wanted
//   more processors than the machine has. A loop that finds no spinning place free now sleeps at
//   once, after making the wake-up calls still owed (15 us of processor per tick on the busy
//   machine, against 25-28 us).
// - With 8 subscribers the tail was then the three loops on the one shared processor, woken for
//   every tick one after another on a processor that had halted (p50 14.5-25 us, p99 29-93 us in
//   the runs at 90-100 % idle). Where no more than 3 loops without a spinning place share each
//   shared processor, they now yield on each idle pass of their spin instead of sleeping
//   (kYieldingLoopsPerSharedProcessor), so the processor never halts and a fed loop gets it within a
//   context switch: those loops got their ticks at p50 4.3-5.8 us, p99 7.6-39 us (one busy row 122
//   us), and where the spinners kept their processors the 8-subscriber p99 was 10.4-37.6 us (median
//   25) against 30.6-233 us (median 61) asleep, for half a processor more (spin_cores 6.9-7.0
//   against 6.2-6.5). They sleep past their spin, and at once while the spinners' limit is lowered
//   (a spinner lost its processor: other work holds them). Every loop of 32 subscribers yielding
//   (five or six to a shared processor) lowered the capacity in 24 of 30 runs (140,000-346,000
//   ticks per worker and second against 214,000-536,000), so there they sleep.
// - The rows with a sixth argument of 1 run the former rule (nothing bound) beside the default,
//   those with an eighth argument place the loops for another number of sleepers per shared
//   processor (more or fewer spinning places), and those with a ninth the other rule for the loops
//   on the shared processors (-1: they sleep; 6: every loop of 32 subscribers yields).
//
// Figures (20,000 ticks per second, p99; see README.md, "Speed"):
//   six runs started on a machine 80-93 % idle (load 5.5-9.0, the other sessions' builds still
//   running): 1 subscriber 1.1-9.7 us in the four runs that stayed quiet (1.3-7.9 times the bare
//   ring's; 52 us and 3.0 ms in two that turned busy), against 2.2-6.8 ms unbound (11.7 us once);
//   8 subscribers 57 us in one row (2.4 times the bare ring's 23 us) and 520 us in the quietest
//   run, 3.4-36 ms in the others; 32 subscribers 113-194 us in three rows, 1.7-13 ms in others. The slow rows' tails were in
//   awake loops on their own processors and in the dispatcher's queue on its own: other processes'
//   threads on the bound processors. Loops that slept got their ticks at p99 50-90 us (8
//   subscribers) and 115-240 us (32). Capacity with 32 subscribers 375,000-525,000 per worker.
//   On the busy machine (load 16-36) every row was in milliseconds, bound or not; 1 subscriber did
//   worse bound (35 and 78 ms against 3.9 and 4.4 ms at load 16-20: the producer, which the bench
//   binds, and the spinner wait for their turns on processors other work holds). The dispatcher
//   now leaves its own processor for a second when it loses it for 1 ms inside its spin.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "shared/runtime/account_worker.h"
#include "shared/runtime/cpu_pause.h"
#include "shared/runtime/spin_admission.h"
#include "shared/runtime/tick_road_placement.h"
#include "broker/md_dispatcher.h"
#include "broker/qk_ctp_md_api.h"
#include "broker/tick_map.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "loop_pauses.h"

namespace {

constexpr uint8_t kKind = 5;

int64_t wallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Percentiles {
  double p50Us = 0;
  double p99Us = 0;
};

Percentiles percentiles(std::vector<int64_t>& samples) {
  Percentiles p;
  if (samples.empty()) return p;
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return static_cast<double>(samples[static_cast<std::size_t>(q * (samples.size() - 1))]); };
  p.p50Us = at(0.50) / 1000.0;
  p.p99Us = at(0.99) / 1000.0;
  return p;
}

// Paces `ticks` calls of send() at `rate` per second on the calling thread, calling waiting() on
// each turn of the wait between two.
template <typename Send, typename Waiting>
void paced(int rate, int ticks, Send send, Waiting waiting) {
  const auto period = std::chrono::nanoseconds(1000000000LL / rate);
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < ticks; ++i) {
    next += period;
    while (std::chrono::steady_clock::now() < next) waiting();
    send(i);
  }
}
template <typename Send>
void paced(int rate, int ticks, Send send) {
  paced(rate, ticks, send, [] {});
}

struct BareResult {
  Percentiles p;
  double consumerCores = 0;  // the consumer's processor time per second of the run
};

// Runs `f` on a thread of its own on `processor` (-1: wherever the process runs), so that the
// bench's own thread, and every thread it starts later, stays free to run anywhere.
template <typename F>
void onProcessor(int processor, F f) {
  std::thread t([&] {
    if (processor >= 0) platform::os::setCurrentThreadAffinity(processor);
    f();
  });
  t.join();
}

// The processors the placement leaves to the broker's callback thread (the pacing producer stands
// for it) and gives the first hop of the road (the dispatcher); -1 where it binds nothing.
int brokerProcessor() { return processTickRoads().brokerProcessor(0); }
int firstHopProcessor() { return processTickRoads().dispatcherProcessor(0); }

// The reference: one producer, one spinning consumer, 320-byte records copied in and out, on the
// processors of the road's producer and its first hop.
BareResult bareRingAtRate(int rate, int ticks) {
  constexpr uint64_t kCells = 1024;
  struct alignas(64) Ring {
    alignas(64) std::atomic<uint64_t> write{0};
    alignas(64) std::atomic<uint64_t> read{0};
    QKTick cells[kCells];
  };
  auto ring = std::make_unique<Ring>();
  std::vector<int64_t> samples;
  samples.reserve(static_cast<std::size_t>(ticks));
  std::atomic<bool> done{false};
  BareResult result;
  const auto t0 = std::chrono::steady_clock::now();
  const int consumerProcessor = firstHopProcessor();
  std::thread consumer([&] {
    if (consumerProcessor >= 0) platform::os::setCurrentThreadAffinity(consumerProcessor);
    const int64_t cpu0 = platform::os::threadCpuNs();
    uint64_t r = 0;
    QKTick copy;
    while (!done.load(std::memory_order_acquire) || r != ring->write.load(std::memory_order_acquire)) {
      if (r == ring->write.load(std::memory_order_acquire)) {
        cpuPause();
        continue;
      }
      std::memcpy(&copy, &ring->cells[r & (kCells - 1)], sizeof copy);
      ring->read.store(++r, std::memory_order_release);
      samples.push_back(wallNs() - copy.receiveTimeNs);
    }
    result.consumerCores = static_cast<double>(platform::os::threadCpuNs() - cpu0) / 1e9 /
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  });
  QKTick tick{};
  uint64_t w = 0;
  onProcessor(brokerProcessor(), [&] {
    paced(rate, ticks, [&](int) {
      tick.receiveTimeNs = wallNs();
      while (w - ring->read.load(std::memory_order_acquire) >= kCells) cpuPause();
      std::memcpy(&ring->cells[w & (kCells - 1)], &tick, sizeof tick);
      ring->write.store(++w, std::memory_order_release);
    });
  });
  done.store(true, std::memory_order_release);
  consumer.join();
  result.p = percentiles(samples);
  return result;
}

// One tick as a worker's handler got it: its number (the volume the producer sent), the wall time
// of the handler and whether the run loop had slept, or yielded its processor, since its previous
// tick.
struct Handled {
  int32_t seq;
  bool slept;
  bool yielded;
  int64_t receivedNs;
  int64_t handledNs;
};

// The road's threads in the table of where threads were last seen: the producer, the dispatcher,
// then the workers.
constexpr int kSeenProducer = 0, kSeenDispatcher = 1, kSeenFirstWorker = 2;

class LatencyWorker : public AccountWorker {
 public:
  LatencyWorker(std::size_t capacity, int seenAs, bool timePauses)
      : AccountWorker(kKind), seenAs_(seenAs), timePauses_(timePauses) {
    samples.reserve(capacity);
  }
  ~LatencyWorker() override { stopRunLoop(); }
  void onIdle(int) override {
    if (timePauses_)
      pauses.pass(seenAs_,
                  wake().wokenByNotify.load(std::memory_order_relaxed) +
                      wake().wokenByTimeout.load(std::memory_order_relaxed),
                  ticksHandled());
  }
  void onTick(const QKTick& tick, int32_t) override {
    const int64_t now = wallNs();
    const uint64_t sleeps = wake().wokenByNotify.load(std::memory_order_relaxed) +
                            wake().wokenByTimeout.load(std::memory_order_relaxed);
    const uint64_t yields = wake().idleYields.load(std::memory_order_relaxed);
    if (samples.size() < samples.capacity())
      samples.push_back({tick.volume, sleeps != sleepsSeen_, yields != yieldsSeen_, tick.receiveTimeNs, now});
    sleepsSeen_ = sleeps;
    yieldsSeen_ = yields;
    received.fetch_add(1, std::memory_order_release);
  }
  std::vector<Handled> samples;
  std::atomic<uint64_t> received{0};
  LoopPauses pauses;

 private:
  const int seenAs_;
  const bool timePauses_;
  uint64_t sleepsSeen_ = 0;
  uint64_t yieldsSeen_ = 0;
};

// The dispatcher's stamps of each tick by its number: taken off the queue, posted to every
// subscriber, the end of the wake-up round that followed.
class StageProbe : public MdDispatchProbe {
 public:
  explicit StageProbe(std::size_t ticks) : picked_(ticks + 2), posted_(ticks + 2), woken_(ticks + 2) {}
  void picked(const QKTick& tick) noexcept override {
    seenOn(kSeenDispatcher);
    last_ = index(tick);
    if (last_ >= 0) picked_[static_cast<std::size_t>(last_)] = wallNs();
  }
  void posted(const QKTick& tick) noexcept override {
    const int32_t i = index(tick);
    if (i >= 0) posted_[static_cast<std::size_t>(i)] = wallNs();
  }
  void wakeRoundDone(unsigned) noexcept override {
    if (last_ < next_) return;
    const int64_t now = wallNs();
    for (int32_t i = next_; i <= last_; ++i) woken_[static_cast<std::size_t>(i)] = now;
    next_ = last_ + 1;
    covered_.store(last_, std::memory_order_release);
  }
  // True once the wake-up round of tick `seq` is over (its stamps may then be read).
  bool covers(int32_t seq) const noexcept { return covered_.load(std::memory_order_acquire) >= seq; }
  int64_t pickedNs(int32_t i) const { return picked_[static_cast<std::size_t>(i)]; }
  int64_t postedNs(int32_t i) const { return posted_[static_cast<std::size_t>(i)]; }
  int64_t wokenNs(int32_t i) const { return woken_[static_cast<std::size_t>(i)]; }
  bool has(int32_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < picked_.size() && picked_[static_cast<std::size_t>(i)] != 0;
  }

 private:
  int32_t index(const QKTick& tick) const noexcept {
    return tick.volume >= 0 && static_cast<std::size_t>(tick.volume) < picked_.size() ? tick.volume : -1;
  }
  std::vector<int64_t> picked_, posted_, woken_;
  int32_t last_ = -1, next_ = 0;
  std::atomic<int32_t> covered_{-1};
};

// Log-2 histogram of microseconds: bucket b holds [2^(b-1), 2^b) us, bucket 0 below 1 us.
struct Histogram {
  static constexpr int kBuckets = 18;
  uint64_t counts[kBuckets] = {};
  std::vector<int64_t> values;
  void add(int64_t ns) {
    values.push_back(ns);
    int b = 0;
    for (int64_t us = ns / 1000; us > 0 && b < kBuckets - 1; us >>= 1) ++b;
    ++counts[b];
  }
  void print(const char* name) {
    const Percentiles p = percentiles(values);
    const double maxUs = values.empty() ? 0 : static_cast<double>(values.back()) / 1000.0;
    std::printf("    %-28s n=%-7zu p50=%9.1fus p99=%9.1fus max=%9.1fus |", name, values.size(), p.p50Us, p.p99Us,
                maxUs);
    for (int b = 0; b < kBuckets; ++b) std::printf(" %llu", static_cast<unsigned long long>(counts[b]));
    std::printf("\n");
  }
};

// The back end installs the real composer (tick map entry overlaid with the descriptor); here the
// worker only needs the receive time and the volume (the tick's number) the descriptor carries.
bool composeForBench(AccountWorker& worker, const InboundEvent& event) {
  QKTick tick{};
  tick.receiveTimeNs = event.time;
  tick.volume = event.tickVolume;
  worker.deliverTick(tick, event.argA);
  return true;
}

void setSpin(int64_t microseconds) {
  AccountWorker::setSpinBeforeSleepNs(microseconds * 1000);
  mdDispatcher(kKind).setSpinBeforeSleepNs(microseconds * 1000);
}

struct Road {
  MdDispatcher& hub = mdDispatcher(kKind);
  std::unique_ptr<QKCtpMdApi> adapter = std::make_unique<QKCtpMdApi>();
  std::vector<std::unique_ptr<LatencyWorker>> workers;
  CThostFtdcDepthMarketDataField depth{};
  uint64_t queuedAtStart = hub.ticksQueued();  // the hub is process-wide and counts across roads
  uint64_t queueDropsAtStart = hub.queueFullDrops();
  uint64_t sleepsAtStart = hub.sleeps();

  Road(int subscribers, std::size_t samplesPerWorker, MdDispatchProbe* probe = nullptr, bool timePauses = false) {
    forgetSeen();
    setTickEventComposer(&composeForBench);
    hub.setProbe(probe);
    adapter->setExchangeType(kKind);
    hub.start(kKind, nullptr);
    hub.try_bind_primary(adapter.get(), nullptr, nullptr);
    for (int i = 0; i < subscribers; ++i) {
      workers.push_back(std::make_unique<LatencyWorker>(
          samplesPerWorker, kSeenFirstWorker + std::min(i, kSeenThreads - kSeenFirstWorker - 1), timePauses));
      workers.back()->startRunLoop();
      hub.post(MdControlCommand::addSubscriber(workers.back().get()));
      hub.post(MdControlCommand::subscribe("rb2410", workers.back().get()));
    }
    hub.wake();
    while (hub.pendingCommandCount() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    std::memset(&depth, 0, sizeof depth);
    std::snprintf(depth.InstrumentID, sizeof depth.InstrumentID, "rb2410");
    std::snprintf(depth.UpdateTime, sizeof depth.UpdateTime, "09:30:00");
    depth.LastPrice = 3500;
    depth.BidPrice1 = 3499;
    depth.AskPrice1 = 3501;
  }
  ~Road() {
    // The hub outlives this road: take the workers off it before they go (applied as it stops).
    for (auto& w : workers) hub.post(MdControlCommand::removeSubscriber(w.get()));
    hub.stop();
    hub.setProbe(nullptr);
    hub.clear_primary(adapter.get());
  }
  void send(int volume) {
    seenOn(kSeenProducer);
    depth.Volume = volume;
    adapter->OnRtnDepthMarketData(&depth);
  }
  // Waits (at most 5 s) until every worker has handled, missed or dropped each tick the hub queued.
  void waitAllReceived() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (hub.ticksDispatched() != hub.ticksQueued() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    const uint64_t queued = hub.ticksQueued() - queuedAtStart;
    for (auto& w : workers)
      while (w->received.load(std::memory_order_acquire) + w->inboundDropped() + w->tickMisses() < queued &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
  }
  template <typename F>
  double sum(F f) const {
    double n = 0;
    for (auto& w : workers) n += static_cast<double>(f(*w));
    return n;
  }
  void countDrops(benchmark::State& state) const {
    state.counters["queue_full_drops"] = static_cast<double>(hub.queueFullDrops() - queueDropsAtStart);
    state.counters["worker_ring_drops"] = sum([](const LatencyWorker& w) { return w.inboundDropped(); });
    state.counters["worker_tick_misses"] = sum([](const LatencyWorker& w) { return w.tickMisses(); });
  }
  // Idle passes that yielded the processor, per subscriber and second of the whole run.
  void countYields(benchmark::State& state) const {
    state.counters["idle_yields"] = benchmark::Counter(
        sum([](const LatencyWorker& w) { return w.wake().idleYields.load(); }) / static_cast<double>(workers.size()),
        benchmark::Counter::kIsRate);
  }
  void countWakes(benchmark::State& state, double ticks, uint64_t relayed0) const {
    const double calls = sum([](const LatencyWorker& w) { return w.wake().notifySent.load(); });
    state.counters["relayed_wake_share"] =
        calls > 0 ? static_cast<double>(hub.relayedWakeCalls() - relayed0) / calls : 0;
    state.counters["dispatcher_sleeps"] = static_cast<double>(hub.sleeps() - sleepsAtStart);
    const double posts = ticks * static_cast<double>(workers.size());
    state.counters["wake_calls_per_post"] =
        posts > 0 ? sum([](const LatencyWorker& w) { return w.wake().notifySent.load(); }) / posts : 0;
    state.counters["worker_sleeps_per_post"] =
        posts > 0 ? sum([](const LatencyWorker& w) {
                      return w.wake().wokenByNotify.load() + w.wake().wokenByTimeout.load();
                    }) / posts
                  : 0;
  }
};

// The rows that compare the shared processors' loops yielding with sleeping give the other rule than
// the default: yielding for up to kOtherYieldRule loops per shared processor, or sleeping; the rows
// with kAllYield let every loop of 32 subscribers yield on the six shared processors of 8.
constexpr int64_t kOtherYieldRule = kYieldingLoopsPerSharedProcessor == 0 ? 3 : -1;
constexpr int64_t kAllYield = 6;

// The figures the goals are judged by (default spin, budget and placement), printed once at the end
// of the run: p99 within 10 times the bare ring's with 1 subscriber and 20 times with 8, under 200 us
// with 32, at least 200,000 ticks per second with 32 subscribers.
struct GoalSummary {
  // The goal's rows, then the same roads with nothing bound (the former rule), with only the
  // dispatcher spinning, and with the loops on the shared processors yielding or sleeping against
  // the default (judged alike, to compare in the same run).
  enum Variant { kDefault, kUnbound, kWorkersSleep, kOtherYield, kVariants };
  struct Latency {
    bool seen = false;
    double p50Us = 0, p99Us = 0, bareP99Us = 0, spinCores = 0;
    int places = 0;
  } latency[kVariants][3];  // 1, 8, 32 subscribers
  bool capacitySeen = false, otherYieldCapacitySeen = false;
  double dispatchedPerS = 0, deliveredPerS = 0, capacityCores = 0;
  double otherYieldDeliveredPerS = 0, otherYieldCapacityCores = 0;

  static int row(int subscribers) { return subscribers == 1 ? 0 : subscribers == 8 ? 1 : subscribers == 32 ? 2 : -1; }
  ~GoalSummary() {
    static const char* kNames[3] = {"1 subscriber  ", "8 subscribers ", "32 subscribers"};
    static const char* kHeadings[kVariants] = {
        "goals at 20,000 ticks/s, default spin, budget and placement:\n",
        "the same, nothing bound (the former rule; not the goal's rows):\n",
        "the same, only the dispatcher spinning (not the goal's rows):\n",
        kYieldingLoopsPerSharedProcessor == 0
            ? "the same, the loops on the shared processors yielding while fed (not the goal's rows):\n"
            : "the same, the loops on the shared processors sleeping (not the goal's rows):\n"};
    bool any = capacitySeen || otherYieldCapacitySeen;
    for (const auto& variant : latency)
      for (const Latency& l : variant) any = any || l.seen;
    if (!any) return;
    for (int v = 0; v < kVariants; ++v) {
      bool seen = false;
      for (const Latency& l : latency[v]) seen = seen || l.seen;
      if (seen) printVariant(kNames, v == kDefault ? "\n" : "", kHeadings[v], latency[v]);
    }
    bool busy = false;
    for (const Latency& l : latency[kDefault]) busy = busy || (l.seen && l.bareP99Us > 50);
    if (busy)
      std::printf("  (the bare ring's own p99 went above 50 us: the machine was busy, and the ratios tell nothing)\n");
    if (capacitySeen)
      std::printf("  capacity, 32 subscribers: %.0f ticks/s dispatched, %.0f handled per worker, %.2f cores  "
                  "%s (>= 200,000)\n",
                  dispatchedPerS, deliveredPerS, capacityCores, deliveredPerS >= 200000 ? "met" : "NOT met");
    if (otherYieldCapacitySeen)
      std::printf("  capacity, 32 subscribers, shared processors' loops %s: %.0f handled per worker, %.2f cores\n",
                  kYieldingLoopsPerSharedProcessor == 0 ? "yielding" : "sleeping", otherYieldDeliveredPerS,
                  otherYieldCapacityCores);
    std::fflush(stdout);
  }
  static void printVariant(const char* const* kNames, const char* before, const char* heading,
                           const Latency (&rows)[3]) {
    std::printf("%s", before);
    std::printf("%s", heading);
    for (int i = 0; i < 3; ++i) {
      const Latency& l = rows[i];
      if (!l.seen) continue;
      const double ratio = l.bareP99Us > 0 ? l.p99Us / l.bareP99Us : 0;
      const bool met = i == 0 ? ratio <= 10 : i == 1 ? ratio <= 20 : l.p99Us < 200;
      // A bare ring slower than this had no processors of its own: the run judges nothing.
      const char* verdict = l.bareP99Us > 50 ? "not judged, busy" : met ? "met" : "NOT met";
      std::printf("  %s p50 %9.1f us  p99 %9.1f us  bare ring p99 %7.2f us  ratio %7.1fx  "
                  "%d spinning places, spinning %.2f cores  %s (%s)\n",
                  kNames[i], l.p50Us, l.p99Us, l.bareP99Us, ratio, l.places, l.spinCores, verdict,
                  i == 0 ? "p99 <= 10x bare" : i == 1 ? "p99 <= 20x bare" : "p99 < 200 us");
    }
  }
};
GoalSummary g_goals;

// Args: subscribers, spin before sleep in microseconds, spin budget (0: the default, which gives way
// while spinning loops are preempted), nothing bound (1: the former rule), the loops without a
// spinning place per shared processor for which they yield while fed (0: the default, -1: none yield,
// they sleep). Capacity: the adapter
// calls as fast as it can, on the processor the placement leaves to the broker's thread; ticks it
// finds the queue full for go to the tick map only. dispatched_per_s counts the ticks the dispatcher
// handed to every subscriber, delivered_per_s the ticks a subscriber's handler got, both over the
// whole run up to the last delivery. The goal with 32 subscribers is 200,000 per second.
void BM_TickPathCapacity(benchmark::State& state) {
  const int subscribers = static_cast<int>(state.range(0));
  setSpin(state.range(1));
  AccountWorker::setSpinBudget(static_cast<int>(state.range(2)));
  processTickRoads().setBinding(state.range(3) == 0);
  processTickRoads().setYieldingLoopsPerSharedProcessor(static_cast<int>(state.range(4)));
  Road road(subscribers, 0);
  const uint64_t dispatched0 = road.hub.ticksDispatched();
  int sent = 0;
  const int64_t cpu0 = platform::os::processCpuNs();
  const auto t0 = std::chrono::steady_clock::now();
  onProcessor(brokerProcessor(), [&] {
    for (auto _ : state) {
      for (int i = 0; i < 1000; ++i) road.send(++sent);
    }
  });
  road.waitAllReceived();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.SetItemsProcessed(sent);
  state.counters["dispatched_per_s"] = static_cast<double>(road.hub.ticksDispatched() - dispatched0) / wall;
  state.counters["delivered_per_s"] =
      road.sum([](const LatencyWorker& w) { return w.received.load(); }) / subscribers / wall;
  state.counters["cpu_cores"] = static_cast<double>(platform::os::processCpuNs() - cpu0) / 1e9 / wall;
  road.countDrops(state);
  road.countYields(state);
  if (subscribers == 32 && state.range(1) == AccountWorker::kSpinBeforeSleepNs / 1000 && state.range(2) == 0 &&
      state.range(3) == 0) {
    if (state.range(4) == 0) {
      g_goals.capacitySeen = true;
      g_goals.dispatchedPerS = state.counters["dispatched_per_s"];
      g_goals.deliveredPerS = state.counters["delivered_per_s"];
      g_goals.capacityCores = state.counters["cpu_cores"];
    } else if (state.range(4) == kOtherYieldRule) {
      g_goals.otherYieldCapacitySeen = true;
      g_goals.otherYieldDeliveredPerS = state.counters["delivered_per_s"];
      g_goals.otherYieldCapacityCores = state.counters["cpu_cores"];
    }
  }
  AccountWorker::setSpinBudget(0);
  processTickRoads().setBinding(true);
  processTickRoads().setYieldingLoopsPerSharedProcessor(0);
}
BENCHMARK(BM_TickPathCapacity)
    ->Args({1, 200, 0, 0, 0})
    ->Args({8, 200, 0, 0, 0})
    ->Args({8, 200, 0, 0, kOtherYieldRule})
    ->Args({32, 200, 0, 0, 0})
    ->Args({32, 200, 0, 0, kOtherYieldRule})
    ->Args({32, 200, 0, 0, kAllYield})
    ->Args({32, 200, 0, 1, 0})
    ->Args({32, 20, 0, 0, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Where the time of the ticks went, stage by stage, and for the slowest 1 % of them.
void printStages(const Road& road, const StageProbe& probe, int32_t ticks, double p99Ns, int64_t spinNs) {
  Histogram queued, fanOut, wakeRound, awake, yielded, asleep, idleBeforeSleep;
  struct Tail {
    double n = 0, queued = 0, fanOut = 0, toHandler = 0, slept = 0;
  } tail;
  uint64_t sleptPastSpin = 0;
  for (auto& w : road.workers)
    for (std::size_t k = 0; k < w->samples.size(); ++k) {
      const Handled& h = w->samples[k];
      if (!probe.has(h.seq)) continue;
      const int64_t picked = probe.pickedNs(h.seq), posted = probe.postedNs(h.seq);
      // A loop that slept before this tick had nothing from its previous tick until this post: past
      // its spin, the feed stalled; within it, the loop slept before its spin was over.
      if (h.slept && k > 0) {
        idleBeforeSleep.add(posted - w->samples[k - 1].handledNs);
        if (posted - w->samples[k - 1].handledNs >= spinNs) ++sleptPastSpin;
      }
      queued.add(picked - h.receivedNs);
      fanOut.add(posted - picked);
      (h.slept ? asleep : h.yielded ? yielded : awake).add(h.handledNs - posted);
      if (static_cast<double>(h.handledNs - h.receivedNs) >= p99Ns) {
        tail.n += 1;
        tail.queued += static_cast<double>(picked - h.receivedNs);
        tail.fanOut += static_cast<double>(posted - picked);
        tail.toHandler += static_cast<double>(h.handledNs - posted);
        tail.slept += h.slept ? 1 : 0;
      }
    }
  for (int32_t seq = 1; seq <= ticks; ++seq)
    if (probe.has(seq)) wakeRound.add(probe.wokenNs(seq) - probe.postedNs(seq));
  std::printf("  stages (log2 us buckets from <1us):\n");
  queued.print("queued in the dispatcher");
  fanOut.print("posting to subscribers");
  wakeRound.print("dispatcher's wake-up round");
  awake.print("to handler, loop awake");
  if (!yielded.values.empty()) yielded.print("to handler, loop yielded");
  asleep.print("to handler, loop had slept");
  idleBeforeSleep.print("slept: previous tick to post");
  if (!idleBeforeSleep.values.empty())
    std::printf("    of the ticks after a sleep, %.0f%% came more than the spin (%lld us) after the loop's previous tick\n",
                100.0 * static_cast<double>(sleptPastSpin) / static_cast<double>(idleBeforeSleep.values.size()),
                static_cast<long long>(spinNs / 1000));
  if (tail.n > 0)
    std::printf("  slowest 1%% (%.0f samples): queued %.1fus, posting %.1fus, to handler %.1fus (mean); "
                "%.0f%% after a sleep\n",
                tail.n, tail.queued / tail.n / 1000, tail.fanOut / tail.n / 1000, tail.toHandler / tail.n / 1000,
                100 * tail.slept / tail.n);
  std::fflush(stdout);
}

// Args: ticks per second paced by the producer, subscribers, spin before sleep in microseconds (the
// workers' and the dispatcher's), the spin budget (0: the default, the placement's spinning places),
// whether the loops time their pauses (a processor-clock read on each idle pass), whether nothing is
// bound (1: the former rule, no placement), the workers' own spin (-1: the same), the sleeping
// loops one shared processor serves (0: the default), and the loops without a spinning place per
// shared processor for which they yield while fed (0: the default, -1: none, they sleep); only the
// rows with neither timing nor the placement off nor a spin or placement of their own are the
// goal's.
// Half a second per iteration; the bare ring runs first, in the same process, on the processors of
// the road's producer and first hop. The pacing producer stands for the broker's callback thread and
// runs on the processor the placement leaves to it.
void BM_TickPathLatencyAtSteadyRate(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const int subscribers = static_cast<int>(state.range(1));
  setSpin(state.range(2));
  const bool ownWorkerSpin = state.range(6) >= 0;
  if (ownWorkerSpin) AccountWorker::setSpinBeforeSleepNs(state.range(6) * 1000);
  AccountWorker::setSpinBudget(static_cast<int>(state.range(3)));
  const bool timePauses = state.range(4) != 0, unbound = state.range(5) != 0;
  processTickRoads().setBinding(!unbound);
  processTickRoads().setSleepersPerSharedProcessor(static_cast<int>(state.range(7)));
  processTickRoads().setYieldingLoopsPerSharedProcessor(static_cast<int>(state.range(8)));
  const int ticks = rate / 2;
  const BareResult bare = bareRingAtRate(rate, ticks);
  StageProbe probe(static_cast<std::size_t>(ticks) * 2);
  Road road(subscribers, static_cast<std::size_t>(ticks) * 2, &probe, timePauses);
  const int places = AccountWorker::spinBudget();
  const bool sharedYield = processTickRoads().sharedYield();
  int sent = 0;
  LoopPauses producerPauses;  // the pacing loop's, timed with the run loops'
  double cpuNs = 0, producerCpuNs = 0, wallS = 0;
  const uint64_t relayed0 = road.hub.relayedWakeCalls();
  const uint64_t cuts0 = processSpinAdmission().cuts();
  for (auto _ : state) {
    const int64_t cpu0 = platform::os::processCpuNs();
    const auto t0 = std::chrono::steady_clock::now();
    onProcessor(brokerProcessor(), [&] {
      const int64_t producer0 = platform::os::threadCpuNs();
      producerPauses.lastSleeps = ~uint64_t{0};  // the wait between two iterations is no pause
      if (timePauses)
        paced(rate, ticks, [&](int) { road.send(++sent); },
              [&] { producerPauses.pass(kSeenProducer, 0, static_cast<uint64_t>(sent)); });
      else
        paced(rate, ticks, [&](int) { road.send(++sent); });
      producerCpuNs += static_cast<double>(platform::os::threadCpuNs() - producer0);
    });
    cpuNs += static_cast<double>(platform::os::processCpuNs() - cpu0);
    wallS += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    road.waitAllReceived();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!probe.covers(sent) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  std::vector<int64_t> all;
  for (auto& w : road.workers)
    for (const Handled& h : w->samples) all.push_back(h.handledNs - h.receivedNs);
  const Percentiles p = percentiles(all);
  state.SetItemsProcessed(sent);
  state.counters["p50_us"] = p.p50Us;
  state.counters["p99_us"] = p.p99Us;
  state.counters["bare_p50_us"] = bare.p.p50Us;
  state.counters["bare_p99_us"] = bare.p.p99Us;
  state.counters["p99_vs_bare"] = bare.p.p99Us > 0 ? p.p99Us / bare.p.p99Us : 0;
  // The pacing producer spins on a core of its own in both; spin_cores is the processor time of the
  // dispatcher and the workers (the whole process less the producer), bare_spin_cores the bare
  // ring's consumer's, both per second of the run.
  state.counters["cpu_cores"] = wallS > 0 ? cpuNs / 1e9 / wallS : 0;
  state.counters["spin_cores"] = wallS > 0 ? (cpuNs - producerCpuNs) / 1e9 / wallS : 0;
  state.counters["bare_spin_cores"] = bare.consumerCores;
  state.counters["spin_places"] = places;
  road.countDrops(state);
  road.countWakes(state, sent, relayed0);
  road.countYields(state);
  // Times a spinning loop found it had been off its processor and the spinning loops' limit fell.
  state.counters["spin_cuts"] = static_cast<double>(processSpinAdmission().cuts() - cuts0);
  char sharedNote[96] = "";
  if (state.range(7) != 0)
    std::snprintf(sharedNote, sizeof sharedNote, ", a shared processor per %lld sleepers",
                  static_cast<long long>(state.range(7)));
  if (state.range(8) != 0)
    std::snprintf(sharedNote + std::strlen(sharedNote), sizeof sharedNote - std::strlen(sharedNote),
                  state.range(8) > 0 ? ", yielding up to %lld a shared processor" : ", none yielding",
                  static_cast<long long>(state.range(8)));
  std::printf("latency at %d ticks/s: %d subscribers, spin %lld us%s, %d spinning places%s%s%s%s: p50 %.1fus "
              "p99 %.1fus (bare ring p50 %.2fus p99 %.2fus, p99 %.1fx), %.2f cores beside the producer, "
              "spinning limit lowered %.0f times\n",
              rate, subscribers, static_cast<long long>(state.range(2)),
              ownWorkerSpin ? (state.range(6) == 0 ? " (the dispatcher's; the workers' none)" : " (the dispatcher's)") : "",
              places, state.range(3) == 0 ? " (fewer while preempted)" : ", fixed",
              unbound ? ", nothing bound" : "", sharedNote, sharedYield ? " (the others yield)" : "",
              p.p50Us, p.p99Us, bare.p.p50Us, bare.p.p99Us,
              bare.p.p99Us > 0 ? p.p99Us / bare.p.p99Us : 0,
              wallS > 0 ? (cpuNs - producerCpuNs) / 1e9 / wallS : 0, state.counters["spin_cuts"].value);
  printStages(road, probe, sent, p.p99Us * 1000, state.range(2) * 1000);
  if (timePauses) {
    std::vector<const LoopPauses*> loops;
    for (auto& w : road.workers) loops.push_back(&w->pauses);
    printPauses("awake run loops between idle passes", loops);
    printPauses("the producer between two looks at the clock", {&producerPauses});
  }
  const int variant = state.range(7) != 0 ? -1
                    : state.range(8) != 0
                        ? (unbound || ownWorkerSpin || state.range(8) != kOtherYieldRule ? -1 : GoalSummary::kOtherYield)
                    : unbound ? GoalSummary::kUnbound
                    : ownWorkerSpin ? (state.range(6) == 0 ? GoalSummary::kWorkersSleep : -1)
                                    : GoalSummary::kDefault;
  if (const int row = GoalSummary::row(subscribers); row >= 0 && variant >= 0 && !timePauses &&
                                                     state.range(2) == AccountWorker::kSpinBeforeSleepNs / 1000 &&
                                                     state.range(3) == 0) {
    g_goals.latency[variant][row] = {true, p.p50Us, p.p99Us, bare.p.p99Us, state.counters["spin_cores"], places};
  }
  AccountWorker::setSpinBudget(0);
  processTickRoads().setBinding(true);
  processTickRoads().setSleepersPerSharedProcessor(0);
  processTickRoads().setYieldingLoopsPerSharedProcessor(0);
}
BENCHMARK(BM_TickPathLatencyAtSteadyRate)
    ->Args({20000, 1, 200, 0, 0, 0, -1, 0, 0})
    ->Args({20000, 8, 200, 0, 0, 0, -1, 0, 0})
    ->Args({20000, 32, 200, 0, 0, 0, -1, 0, 0})
    ->Args({20000, 1, 200, 0, 0, 0, -1, 0, kOtherYieldRule})  // the other rule for the shared processors' loops
    ->Args({20000, 8, 200, 0, 0, 0, -1, 0, kOtherYieldRule})
    ->Args({20000, 32, 200, 0, 0, 0, -1, 0, kOtherYieldRule})
    ->Args({20000, 32, 200, 0, 0, 0, -1, 0, kAllYield})
    ->Args({20000, 1, 200, 0, 0, 1, -1, 0, 0})  // nothing bound: the former rule
    ->Args({20000, 8, 200, 0, 0, 1, -1, 0, 0})
    ->Args({20000, 32, 200, 0, 0, 1, -1, 0, 0})
    ->Args({20000, 8, 200, 0, 0, 0, -1, 2, 0})  // more shared processors, fewer spinning places
    ->Args({20000, 8, 200, 0, 0, 0, -1, 3, 0})
    ->Args({20000, 8, 200, 0, 0, 0, -1, 2, kOtherYieldRule})
    ->Args({20000, 32, 200, 0, 0, 0, -1, 8, 0})  // fewer shared processors, more spinning places
    ->Args({20000, 32, 200, 0, 0, 0, -1, 16, 0})
    ->Args({20000, 1, 200, 0, 0, 0, 0, 0, 0})  // the dispatcher spins, the workers sleep after their idle passes
    ->Args({20000, 8, 200, 0, 0, 0, 0, 0, 0})
    ->Args({20000, 32, 200, 0, 0, 0, 0, 0, 0})
    ->Args({20000, 1, 0, 0, 0, 0, -1, 0, 0})
    ->Args({20000, 32, 0, 0, 0, 0, -1, 0, 0})
    ->Args({20000, 1, 200, 0, 1, 0, -1, 0, 0})
    ->Args({20000, 8, 200, 0, 1, 0, -1, 0, 0})
    ->Args({20000, 32, 200, 0, 1, 0, -1, 0, 0})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
