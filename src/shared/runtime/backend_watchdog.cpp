/*
 * A background thread wakes every 200 ms and, through the shared WorkerWatchList, either scans the
 * account workers for stalled run loops or traces their statistics. The atomic watchdogRunning
 * flag controls its life: start claims the flag and then creates the thread, stop clears it, wakes
 * the sleeper and joins. Both passes hold list.mutex from beginning to end, so entries cannot
 * change under them by code that takes the same mutex. For that reason the hooks they call on a
 * worker must not lock list.mutex, and stopping must not happen while holding it, because the join
 * could then wait forever.
 */
#include "shared/runtime/backend_watchdog.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "shared/runtime/account_worker.h"
#include "shared/runtime/worker_trace.h"

namespace {

// Guards no data; it only orders the sleeper's flag test against the notification in
// stopWatchdogOf.
std::mutex g_sleepMutex;
std::condition_variable g_sleepCv;

// Makes the argument match %llu on platforms where uint64_t is a different type, such as unsigned
// long.
unsigned long long u(uint64_t v) { return static_cast<unsigned long long>(v); }

void watchdogBody() {
  WorkerWatchList& list = WorkerWatchList::instance();
  int ticks = 0;
  int checks = 0;
  while (list.watchdogRunning.load(std::memory_order_acquire)) {
    {
      std::unique_lock<std::mutex> lk(g_sleepMutex);
      // The predicate absorbs spurious wake-ups, so a tick is counted only after the full 200 ms,
      // and a stop request ends the sleep early.
      g_sleepCv.wait_for(lk, std::chrono::milliseconds(200),
                         [&] { return !list.watchdogRunning.load(std::memory_order_acquire); });
    }
    if (!list.watchdogRunning.load(std::memory_order_acquire)) break;
    // Five ticks of 200 ms make one check per second; checks 1 to 59 scan for stalls and the 60th
    // writes the report instead, so the cycle takes about 300 ticks or 60 s, plus the time the
    // passes themselves need.
    if (++ticks < 5) continue;
    ticks = 0;
    if (++checks < 60) {
      watchdogStallScan(workerSteadyNowNs());
    } else {
      checks = 0;
      watchdogMinuteReport(workerSteadyNowNs());
    }
  }
}

}  // namespace

void startBackendWatchdog() {
  WorkerWatchList& list = WorkerWatchList::instance();
  bool expected = false;
  // The flag goes up before the thread exists because watchdogBody leaves its loop as soon as it
  // reads false.
  if (!list.watchdogRunning.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return;
  try {
    list.watchdogThread = std::thread(&watchdogBody);
  } catch (...) {
    // Without this reset a failed thread creation would leave the flag set, and every later start
    // would return without doing anything.
    list.watchdogRunning.store(false, std::memory_order_release);
    throw;
  }
}

namespace {
void stopWatchdogOf(WorkerWatchList& list) {
  const bool was = list.watchdogRunning.exchange(false, std::memory_order_acq_rel);
  {
    // Taking and dropping the mutex closes a gap: the sleeper has either not tested the flag yet
    // and will see false, or is already waiting and gets the notification. Without it the
    // notification could fall between test and wait, and the stop would take up to 200 ms longer.
    std::lock_guard<std::mutex> lk(g_sleepMutex);
  }
  g_sleepCv.notify_all();
  if (list.watchdogThread.joinable()) {
    // A thread cannot join itself, so a stop issued from within a watchdog pass is reported as an
    // error.
    if (std::this_thread::get_id() == list.watchdogThread.get_id())
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    if (was || list.watchdogThread.joinable()) list.watchdogThread.join();
  }
}
}  // namespace

void stopBackendWatchdog() { stopWatchdogOf(WorkerWatchList::instance()); }

// Joins before the members go away, since the thread uses them and destroying a joinable
// std::thread terminates the process.
WorkerWatchList::~WorkerWatchList() { stopWatchdogOf(*this); }

bool backendWatchdogRunning() noexcept {
  return WorkerWatchList::instance().watchdogRunning.load(std::memory_order_acquire);
}

int watchdogStallScan(int64_t now) {
  WorkerWatchList& list = WorkerWatchList::instance();
  std::lock_guard<std::mutex> lk(list.mutex);
  int reports = 0;
  for (WorkerWatchList::Entry& en : list.entries) {
    AccountWorker* w = en.worker;
    const uint64_t passes = w->passCount();
    const int64_t last = w->lastPassNs();
    // A loop that has not completed its first pass has no time to measure from and is not treated
    // as stalled.
    if (passes == 0 || last == 0) continue;
    const int64_t silent = now - last;
    // The worker may stamp a pass after now was taken, so last can be the later one; that counts
    // as moving. Zeroing lastReportNs lets the next stall be reported at once.
    if (last >= now || silent < kStallThresholdNs) {
      en.lastReportNs = 0;
      continue;
    }
    // With the last pass at 100 s, a scan at 114 s stays quiet, one at 115 s reports 15000 ms of
    // silence, and the next report is due at 130 s with 30000 ms.
    if (en.lastReportNs == 0 || now - en.lastReportNs >= kStallThresholdNs) {
      en.lastReportNs = now;
      const uint8_t stage = w->stage();
      const uint8_t sub = w->substage();
      workerTrace("[STALL] worker slot=%d exchange=%d stage=%u psub=%u iters=%llu silent_ms=%llu", w->slotForLog(),
                  static_cast<int>(w->exchangeType()), static_cast<unsigned>(stage), static_cast<unsigned>(sub), u(passes),
                  u(static_cast<uint64_t>(silent / 1'000'000)));
      w->reportStall(silent / 1'000'000, stage, sub);
      ++reports;
    }
  }
  return reports;
}

void watchdogMinuteReport(int64_t now) {
  WorkerWatchList& list = WorkerWatchList::instance();
  std::lock_guard<std::mutex> lk(list.mutex);
  for (WorkerWatchList::Entry& en : list.entries) {
    AccountWorker* w = en.worker;
    const int slot = w->slotForLog();
    const RunLoopWake& k = w->wake();
    // The counters are loaded one after another while the worker may keep running, so figures in
    // one line need not add up exactly.
    workerTrace("[RUNLOOP-WAKE] slot=%d cv=%llu timeout=%llu dblchk=%llu spin=%llu yield=%llu notify(sent=%llu skip=%llu) enq=%llu drop=%llu",
                slot, u(k.wokenByNotify.load()), u(k.wokenByTimeout.load()), u(k.waitSkipped.load()), u(k.idleSpins.load()),
                u(k.idleYields.load()),
                u(k.notifySent.load()), u(k.notifySkipped.load()), u(w->inboundEnqueued()), u(w->inboundDropped()));
    const uint64_t n = w->periodicCount();
    // Guards the division by n below; a worker without periodic passes gets neither this line nor
    // the substage lines.
    if (n != 0) {
      const int64_t first = w->firstPeriodicNs();
      const double elapsed = (first != 0 && first < now) ? static_cast<double>(now - first) / 1e9 : 0.0;
      const double measured = elapsed > 0 ? static_cast<double>(n) / elapsed : 0.0;
      const int interval = w->periodicIntervalMs();
      const double setHz = interval > 0 ? 1000.0 / interval : 0.0;
      const uint64_t total = w->periodicTotalNs();
      const uint64_t avg = total / n;
      // Busy nanoseconds per second as a percentage of one core, based on the configured rate and
      // not the measured one: a 10 ms interval gives 100 Hz, and with an average of 200,000 ns
      // that is 100 * 200,000 / 10,000,000 = 2%.
      const double share = setHz * static_cast<double>(avg) / 10'000'000.0;
      workerTrace("[A2-PERIODIC] slot=%d n=%llu 历时=%.1fs **实测%.0fHz(设定%.0fHz)** 丢拍=%llu avg=%lluus max=%lluus 占核=%.2f%% buckets(<100us=%llu <500us=%llu <1ms=%llu <5ms=%llu >=5ms=%llu)",
                  slot, u(n), elapsed, measured, setHz, u(w->periodicOverruns()), u(avg / 1000), u(w->periodicMaxNs() / 1000),
                  share, u(w->periodicBucket(0)), u(w->periodicBucket(1)), u(w->periodicBucket(2)), u(w->periodicBucket(3)),
                  u(w->periodicBucket(4)));
      for (int i = 1; i < AccountWorker::kSubstageSlots; ++i) {
        const uint64_t c = w->substageCount(i);
        // Skips unused substages and keeps t / c from dividing by zero. The percentage is the
        // share of all periodic time: 30 ms out of 120 ms prints 25.0%.
        if (c == 0) continue;
        const uint64_t t = w->substageTotalNs(i);
        const char* name = w->substageName(static_cast<uint8_t>(i));
        workerTrace("[A2-SUBSTAGE] slot=%d #%d %-16s n=%llu avg=%lluus max=%lluus 占本拍=%.1f%%", slot, i,
                    name ? name : "", u(c), u(t / c / 1000), u(w->substageMaxNs(i) / 1000),
                    total ? 100.0 * static_cast<double>(t) / static_cast<double>(total) : 0.0);
      }
    }
    if (w->slowEvents() != 0)
      workerTrace("[SLOW-EVENT] slot=%d 累计 %llu 次超 %lldms, 最慢 %llums", slot, u(w->slowEvents()),
                  static_cast<long long>(AccountWorker::kSlowEventNs / 1'000'000), u(w->slowEventMaxNs() / 1'000'000));
    const uint64_t ln = w->latencyCount();
    if (ln != 0)
      workerTrace("[EVT-QUEUE-LAT] slot=%d n=%llu avg=%lluus max=%lluus buckets(<10us=%llu <100us=%llu <1ms=%llu <10ms=%llu >=10ms=%llu)",
                  slot, u(ln), u(w->latencySumNs() / ln / 1000), u(w->latencyMaxNs() / 1000), u(w->latencyBucket(0)),
                  u(w->latencyBucket(1)), u(w->latencyBucket(2)), u(w->latencyBucket(3)), u(w->latencyBucket(4)));
    w->reportExtraStats();
  }
}
