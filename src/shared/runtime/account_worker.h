#pragma once
// The base of every per-account worker. It owns three bounded rings and the run-loop thread that
// serves them:
//
//  - inbound ring, 4096 cells of one 64-byte InboundEvent: MANY producers (any thread) call
//    postInboundEvent(); ONE consumer, the run loop, drains it. Full means 4096 events posted and not
//    yet drained; a post then fails (once without retry, after 5000 attempts with retry), is counted
//    in inboundDropped(), and the producer keeps (and must release) any pool slot named in the event.
//  - response ring, 256 QKResponse cells: ONE producer, the run-loop thread (pushResponse), ONE
//    consumer, the command router (readResponse). Full means 256 responses unread; the reply is not
//    stored. A reply the worker gives up on is marked in the lost-answer table (16 request ids, the
//    oldest overwritten), which the router polls next to the ring so that it answers 2008 at once.
//    A router waiting for an answer (waitForResponse) is woken by the push or the mark that ends
//    its wait; a push with nobody waiting costs a fence and a load.
//  - event ring, 1024 StreamEvent cells: producers serialised by the event mutex (pushOutboundEvent
//    from any thread), ONE consumer, the event bridge, reading lock-free (peekOutboundEvent /
//    popOutboundEvent). A droppable push fails at once when full; a blocking push waits, with a bound,
//    while an event sink is attached and never holds a lock while it waits.
//
// Indexes are 64-bit counters that only grow; each sits on its own cache line; published with release
// and read with acquire. The cell of index i is i & (cells - 1).
//
// Lifetime: heap only (zero-filled before construction, as fresh pages that cost nothing until the
// worker first writes them). A derived worker whose virtual operations
// may run on the loop thread must call stopRunLoop() in its own destructor, before its members go.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "shared/runtime/cpu_pause.h"
#include "shared/runtime/event_count.h"
#include "core/cache_line.h"
#include "shared/runtime/fixed_object_pool.h"
#include "shared/runtime/inbound_event.h"
#include "shared/records/wire_records.h"

struct QKTick;
struct QKTradeData;
struct QKOrderData;
struct QKCombAction;
class AccountWorker;

// Broker error that accompanies an order-insert or order-action error event.
struct OrderErrorInfo {
  int32_t errorId;
  char errorMsg[81];
};

// Where the producer of an order error stores the broker's 80-character error text inside the
// 656-byte order record (its status-message field).
inline constexpr std::size_t kOrderRecordErrorTextOffset = 175;

// Header of a record list at the start of a QKResponse body; the records follow it directly.
struct ResponseRecordHeader {
  int32_t headerWord;   // 24
  int32_t recordSize;
  int32_t recordCount;
  int32_t kind;
  int64_t value;
};
static_assert(sizeof(ResponseRecordHeader) == 24);

inline constexpr int kResponseRecordBytes = 7912;  // a body of 7936 minus the header
// Records of recordSize that fit into one response body; 0 for a size of 0 or less.
int responseRecordCapacity(int recordSize) noexcept;
// Writes the header and up to the capacity of records (count clamped to [0, capacity]) into the body.
void packResponseRecords(QKResponse& response, const void* records, int recordSize, int count,
                         int32_t kind, int64_t value) noexcept;

// Wake-up of a sleeping run loop: an event count (no lock on either side), the sleeping flag inside
// it, and the seven counters the watchdog prints.
struct RunLoopWake {
  EventCount signal;
  std::atomic<uint64_t> wokenByNotify{0};
  std::atomic<uint64_t> wokenByTimeout{0};
  std::atomic<uint64_t> waitSkipped{0};
  std::atomic<uint64_t> idleSpins{0};
  std::atomic<uint64_t> idleYields{0};  // idle passes that gave the processor to another thread
  std::atomic<uint64_t> notifySent{0};
  std::atomic<uint64_t> notifySkipped{0};
};

// The process-wide list of running workers that the watchdog walks.
struct WorkerWatchList {
  struct Entry {
    AccountWorker* worker;
    int64_t lastReportNs;  // steady clock of its last stall report, 0 = none
  };
  std::mutex mutex;
  std::vector<Entry> entries;  // guarded by mutex
  std::atomic<bool> watchdogRunning{false};
  std::thread watchdogThread;

  ~WorkerWatchList();  // stops and joins the watchdog at exit
  static WorkerWatchList& instance();
};

// Installed by the market-data layer: composes the tick record of a type 1 event from the contract's
// latest entry in the worker's kind's tick table (index event.argA) with the event's receive time,
// prices, volumes and update time, and hands it to worker.deliverTick(). False when the entry cannot be
// read; the worker then counts a tick miss.
using TickEventComposer = bool (*)(AccountWorker& worker, const InboundEvent& event);
void setTickEventComposer(TickEventComposer composer) noexcept;
TickEventComposer tickEventComposer() noexcept;

// Installed by the market-data layer: called by a run loop on each of its idle passes with its
// exchange kind, so that a loop with nothing to do makes one of the wake-up calls its kind's
// dispatcher owes to sleeping loops (the calls then run in parallel, off the dispatcher's thread).
// True when it made one.
using IdleWakeHelp = bool (*)(uint8_t exchangeType);
void setIdleWakeHelp(IdleWakeHelp help) noexcept;

// Steady-clock and wall-clock nanoseconds as the worker stamps them.
int64_t workerSteadyNowNs() noexcept;
int64_t workerWallNowMs() noexcept;

class alignas(64) AccountWorker {
 public:
  static constexpr uint32_t kInboundCells = 4096;
  static constexpr uint32_t kResponseCells = 256;
  static constexpr uint32_t kLostAnswerCells = 16;
  static constexpr uint32_t kEventCells = 1024;
  static constexpr uint32_t kDrainLimit = 64;
  static constexpr int kRetryAttempts = 5000;
  static constexpr int kIdleSpinPasses = 128;
  // An idle loop spins at least this long before it sleeps, so that a worker fed every few tens of
  // microseconds stays awake between events (the spin's processor time is the price).
  static constexpr int64_t kSpinBeforeSleepNs = 200'000;
  // The spin of every worker's idle loop (process-wide, read at each idle pass); 0 sleeps after the
  // 128 idle passes alone. Benchmarks sweep it.
  static void setSpinBeforeSleepNs(int64_t ns) noexcept;
  static int64_t spinBeforeSleepNs() noexcept;
  // How many run loops of the process may spin past their 128 idle passes at once (0, the default:
  // the spinning places of the tick-road placement, TickRoadPlacement, which binds each place to a
  // processor of its own where the process has them and gives fewer places the more loops sleep);
  // a loop that finds no place free sleeps as soon as it is idle. A loop keeps its place while it
  // has work and gives it up when it sleeps, so the loops that spin stay the same ones while ticks
  // flow. Under the default the limit also falls while spinning loops are taken off their
  // processors and rises again once they are not (SpinAdmission), and where the placement says so
  // (TickRoadPlacement::sharedYield) a loop without a place yields on each idle pass of its spin
  // instead of sleeping; a budget set here holds as it stands, and its other loops sleep.
  static void setSpinBudget(int loops) noexcept;
  static int spinBudget() noexcept;
  static constexpr int64_t kMaxSleepUs = 50'000;
  static constexpr int64_t kSlowEventNs = 5'000'000;
  static constexpr int64_t kSlowPeriodicNs = 5'000'000;
  static constexpr int kSubstageSlots = 16;

  enum Stage : uint8_t {
    kStageIdle = 1, kStageDraining = 2, kStageTick = 3, kStageTrade = 4, kStageOrder = 5,
    kStageCommand = 6, kStagePeriodic = 7,
  };

  explicit AccountWorker(uint8_t exchangeType);
  // Slot 0: stops the run loop.
  virtual ~AccountWorker();
  AccountWorker(const AccountWorker&) = delete;
  AccountWorker& operator=(const AccountWorker&) = delete;

  // Heap only, 64-byte aligned and zero-filled before construction.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::align_val_t align);
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, std::align_val_t align) noexcept;

  // Any thread. Stamps a zero time with the steady clock, pushes the descriptor; retry makes up to
  // 5000 attempts with a processor pause between them. False when the ring stayed full (counted).
  bool postInboundEvent(const InboundEvent& event, bool retry) noexcept;
  // One attempt, as postInboundEvent without retry, but the run loop is not woken: a producer that
  // posts a batch to many workers calls wakeIfSleeping() on each after the batch, so an awake loop
  // gets its events at once and a sleeping one is woken once for the whole batch.
  bool postInboundEventQuiet(const InboundEvent& event) noexcept;
  // Wakes the run loop when it sleeps (the one system call of a batch); counts a notification sent
  // or skipped. True when it made the call.
  bool wakeIfSleeping() noexcept;
  // Any thread. Droppable events fail at once when the ring is full; blocking events wait (bounded)
  // while an event sink is attached and fail at once when none is.
  bool pushOutboundEvent(const StreamEvent& event, bool droppable) noexcept;
  // Run-loop thread only. False, nothing written, when 256 responses are unread.
  bool pushResponse(const QKResponse& response) noexcept;
  // Run-loop thread only: the answer of requestId could not be queued and is given up on. Kept in a
  // fixed table of kLostAnswerCells; a new mark overwrites the oldest.
  void markAnswerLost(int32_t requestId) noexcept;
  // The command router (under responseReaderMutex): true, and the mark cleared, when the answer of
  // requestId was given up on.
  bool takeLostAnswer(int32_t requestId) noexcept;

  // The command router's side of the response ring: copies the oldest unread response; false when
  // none is unread. Routers of one worker hold responseReaderMutex() from the post of a command to
  // the read of its answer, so that each sees its own response and the ring keeps one consumer.
  bool readResponse(QKResponse& out) noexcept;
  std::mutex& responseReaderMutex() noexcept { return m_responseReaderMutex; }
  // The command router (under responseReaderMutex), with nothing unread: sleeps until the worker
  // pushes a response or marks an answer lost, at most timeoutNs. True when something may be unread
  // now; the caller reads the ring and the lost-answer table again either way.
  bool waitForResponse(int64_t timeoutNs) noexcept;
  // A router sleeps in waitForResponse now (for the watchdog's picture and the tests).
  bool responseWaiterSleeping() const noexcept { return m_responsePushed.sleeping(); }
  // The event bridge's side of the event ring. The bridge that drains the ring hands in its wake-up
  // as it attaches the worker (nullptr as it lets it go): each event stored notifies it, so a bridge
  // asleep between its passes wakes at once; no push uses a wake-up after its clear returned.
  void setEventWake(EventCount* wake) noexcept;
  const StreamEvent* peekOutboundEvent() const noexcept;
  void popOutboundEvent() noexcept;
  uint64_t outboundUnread() const noexcept;

  void startRunLoop();
  void stopRunLoop();
  // stopRunLoop with a bound on the join: false when the loop thread did not end within `boundMs`;
  // the thread is then detached and still uses the object, which must never be freed.
  bool stopRunLoopWithin(int64_t boundMs);
  // The loop thread has left its run loop (or never ran).
  bool loopExited() const noexcept { return m_loopExited.load(std::memory_order_acquire); }
  // Wakes a sleeping run loop now (any thread), e.g. after a pause was requested.
  void wakeRunLoop() noexcept { m_wake->signal.notifyAll(); }
  bool running() const noexcept { return m_running.load(std::memory_order_acquire); }
  // Test aid: runs `call` on the run loop's thread between two drains of the inbound ring, so that a
  // test reads (or sets) what the loop owns as the loop's own handlers do, and returns once it ran.
  // False, nothing run, while no run loop takes calls (not started, or ended) or when the loop did not
  // come to it within `boundMs`. One call at a time; `call` must not wait for the calling thread.
  bool callOnRunLoopForTest(const std::function<void()>& call, int64_t boundMs = 30'000);

  // Called by the tick composer with the composed record; runs onTick.
  void deliverTick(const QKTick& tick, int32_t contractIndex) { onTick(tick, contractIndex); }

  // Identity: slot in bits 0..5, registration generation above; 0 until registered.
  uint32_t identity() const noexcept { return m_identity.load(std::memory_order_acquire); }
  void setIdentity(uint32_t identity) noexcept { m_identity.store(identity, std::memory_order_release); }
  int slotForLog() const noexcept;
  uint8_t exchangeType() const noexcept { return m_exchangeType; }

  bool acceptingCommands() const noexcept { return m_acceptingCommands.load(std::memory_order_acquire); }
  void setAcceptingCommands(bool on) noexcept { m_acceptingCommands.store(on, std::memory_order_release); }
  bool eventSinkAttached() const noexcept { return m_eventSinkAttached.load(std::memory_order_acquire) != 0; }
  void setEventSinkAttached(bool on) noexcept { m_eventSinkAttached.store(on ? 1 : 0, std::memory_order_release); }

  // Counters read by the watchdog and the tests.
  uint64_t inboundEnqueued() const noexcept { return m_inboundEnqueued.load(std::memory_order_relaxed); }
  uint64_t inboundDropped() const noexcept { return m_inboundDropped.load(std::memory_order_relaxed); }
  uint64_t passCount() const noexcept { return m_passCount.load(std::memory_order_relaxed); }
  int64_t lastPassNs() const noexcept { return m_lastPassNs.load(std::memory_order_relaxed); }
  uint8_t stage() const noexcept { return m_stage.load(std::memory_order_relaxed); }
  uint8_t substage() const noexcept { return m_substage.load(std::memory_order_relaxed); }
  uint32_t currentCommandCode() const noexcept { return m_currentCommand.load(std::memory_order_relaxed); }
  uint64_t tickMisses() const noexcept { return m_tickMisses.load(std::memory_order_relaxed); }
  uint64_t mismatchedTicks() const noexcept { return m_mismatchTicks.load(std::memory_order_relaxed); }
  uint64_t mismatchedReports() const noexcept { return m_mismatchReports.load(std::memory_order_relaxed); }
  uint64_t mismatchedOther() const noexcept { return m_mismatchOther.load(std::memory_order_relaxed); }
  uint64_t ticksHandled() const noexcept { return m_ticksHandled.load(std::memory_order_relaxed); }
  uint64_t slowEvents() const noexcept { return m_slowEventCount.load(std::memory_order_relaxed); }
  uint64_t slowEventMaxNs() const noexcept { return m_slowEventMaxNs.load(std::memory_order_relaxed); }
  uint64_t droppableDropped() const noexcept { return m_droppableDropped.load(std::memory_order_relaxed); }
  uint64_t noSinkRefused() const noexcept { return m_noSinkRefused.load(std::memory_order_relaxed); }
  uint64_t blockingTimedOut() const noexcept { return m_blockingTimedOut.load(std::memory_order_relaxed); }
  uint64_t latencyCount() const noexcept { return m_latCount.load(std::memory_order_relaxed); }
  uint64_t latencySumNs() const noexcept { return m_latSumNs.load(std::memory_order_relaxed); }
  uint64_t latencyMaxNs() const noexcept { return m_latMaxNs.load(std::memory_order_relaxed); }
  uint64_t latencyBucket(int i) const noexcept { return m_latBuckets[i].load(std::memory_order_relaxed); }
  uint64_t periodicCount() const noexcept { return m_periodicCount.load(std::memory_order_relaxed); }
  uint64_t periodicTotalNs() const noexcept { return m_periodicTotalNs.load(std::memory_order_relaxed); }
  uint64_t periodicMaxNs() const noexcept { return m_periodicMaxNs.load(std::memory_order_relaxed); }
  uint64_t periodicOverruns() const noexcept { return m_periodicOverruns.load(std::memory_order_relaxed); }
  uint64_t periodicBucket(int i) const noexcept { return m_periodicBuckets[i].load(std::memory_order_relaxed); }
  uint64_t slowPeriodicCount() const noexcept { return m_slowPeriodicCount.load(std::memory_order_relaxed); }
  int64_t firstPeriodicNs() const noexcept { return m_firstPeriodicNs.load(std::memory_order_relaxed); }
  uint64_t substageCount(int i) const noexcept { return m_substageCount[i].load(std::memory_order_relaxed); }
  uint64_t substageTotalNs(int i) const noexcept { return m_substageTotalNs[i].load(std::memory_order_relaxed); }
  uint64_t substageMaxNs(int i) const noexcept { return m_substageMaxNs[i].load(std::memory_order_relaxed); }
  bool paused() const noexcept { return m_paused.load(std::memory_order_acquire) != 0; }
  const RunLoopWake& wake() const noexcept { return *m_wake; }
  std::thread::id loopThreadId() const noexcept { return m_threadId; }

  // Virtual slots 1..19 (public so that the watchdog and the tests can call the reporting slots).
  virtual const char* substageName(uint8_t index) const;                                  // 1
  virtual void reportExtraStats();                                                         // 2
  virtual void onTick(const QKTick& tick, int32_t contractIndex);                          // 3
  virtual void onTrade(QKTradeData& trade, FixedObjectPool& pool);                         // 4
  virtual void onOrder(QKOrderData& order, FixedObjectPool& pool);                         // 5
  virtual void onOrderInsertError(const QKOrderData& order, const OrderErrorInfo& error);  // 6
  virtual void onOrderActionError(const QKOrderData& order, const OrderErrorInfo& error);  // 7
  virtual void onCombAction(QKCombAction& action, FixedObjectPool& pool);                  // 8
  virtual void onAutotradeBuilt(int64_t autotradeId, void* payload, bool present);         // 9
  virtual void onStrategyLoaded(int64_t strategyId, void* payload, bool present);          // 10
  virtual void onCommand(QKCommand& command, FixedObjectPool& pool);                       // 11
  virtual void periodicWork(int64_t wallMs);                                               // 12
  virtual int periodicIntervalMs() const;                                                  // 13
  virtual void onPause();                                                                  // 14
  virtual void afterDrain();                                                               // 15
  virtual void onIdle(int idlePasses);                                                     // 16
  virtual void reportStall(int64_t silentMs, uint8_t stage, uint8_t substage);             // 17
  virtual void reportSlowPeriodic(double passMs, uint8_t slowIndex, const char* slowName,
                                  double slowMs);                                          // 18
  virtual void reportSlowEvent(int64_t eventMs, int32_t type, int32_t commandCode);        // 19
  // An event of type 10 or 12 dropped because it names another worker: its built object was never
  // handed to a handler, so the worker that knows its type destroys it here.
  virtual void releaseDroppedPayload(int32_t type, int64_t id, void* payload);             // 20

  // Drains up to limit events on the calling thread (the run loop; tests of a stopped worker).
  uint32_t drainInbound(uint32_t limit);
  // One periodic pass, measured (the run loop calls it; tests may too).
  void runPeriodic(int64_t wallMs);

 protected:
  // For the derived worker.
  void requestPause(bool on) noexcept { m_pauseRequested.store(on ? 1 : 0, std::memory_order_release); }
  void setSubstage(uint8_t s) noexcept { m_substage.store(s, std::memory_order_relaxed); }
  // Records one timed sub-stage of the periodic pass (index below 16).
  void recordSubstage(uint8_t index, uint64_t ns) noexcept;
  void setBurst(bool on, uint32_t limit) noexcept;

 private:
  void runLoop();
  // Takes the worker off the watchdog's list.
  void leaveWatchList();
  bool enqueueInbound(const InboundEvent& event, bool retry) noexcept;
  void dispatch(const InboundEvent& e);
  void noteLatency(int64_t ns) noexcept;
  bool inboundEmpty() const noexcept;
  // callOnRunLoopForTest: taken from the start of the loop to its end; the loop runs the waiting
  // call, if any, after each drain and as it ends (the caller of runWaitingTestCall holds the lock).
  void openTestCalls();
  void closeTestCalls(bool runWaiting);
  void runTestCall();
  void runWaitingTestCall();

  struct alignas(64) Index {
    std::atomic<uint64_t> value{0};
  };
  struct alignas(64) ResponseCell {
    QKResponse response;
  };
  struct alignas(64) EventCell {
    StreamEvent event;
  };
  struct alignas(64) InboundCell {
    alignas(64) std::atomic<uint64_t> sequence;
    alignas(64) InboundEvent event;
  };
  static_assert(sizeof(ResponseCell) == 8128);
  static_assert(sizeof(EventCell) == 8320);
  static_assert(sizeof(InboundCell) == 128);

  std::atomic<uint32_t> m_identity{0};
  uint8_t m_exchangeType;
  std::atomic<uint64_t> m_tickMisses{0}, m_mismatchTicks{0}, m_mismatchReports{0}, m_mismatchOther{0};

  Index m_respWrite, m_respRead;
  ResponseCell m_responses[kResponseCells];
  Index m_eventWrite, m_eventRead;
  EventCell m_events[kEventCells];
  Index m_enqueuePos, m_dequeuePos;
  InboundCell m_inbound[kInboundCells];

  RunLoopWake m_wakeStore;
  RunLoopWake* m_wake;
  std::atomic<uint64_t> m_inboundEnqueued{0}, m_inboundDropped{0};
  std::atomic<uint64_t> m_slowEventCount{0}, m_slowEventMaxNs{0};
  std::atomic<uint64_t> m_latCount{0}, m_latSumNs{0}, m_latMaxNs{0};
  std::atomic<uint64_t> m_latBuckets[5]{};
  std::mutex m_eventMutex;
  EventCount* m_eventWake = nullptr;  // m_eventMutex
  std::atomic<uint64_t> m_droppableDropped{0};
  std::atomic<uint64_t> m_blockingTimedOut{0};

  std::atomic<bool> m_running{false};
  std::atomic<uint8_t> m_pauseRequested{0}, m_paused{0};
  std::atomic<uint32_t> m_stopGuard{0};  // 0 idle, 1 stopping, 2 stopped
  std::atomic<bool> m_loopExited{true};
  std::atomic<bool> m_acceptingCommands{false};
  std::thread m_thread;
  std::thread::id m_threadId;

  std::atomic<uint64_t> m_passCount{0};
  std::atomic<int64_t> m_lastPassNs{0};
  std::atomic<uint8_t> m_stage{0}, m_substage{0};
  std::atomic<uint8_t> m_slowSubIndex{0};
  std::atomic<uint64_t> m_slowSubNs{0};
  std::atomic<uint64_t> m_slowPeriodicCount{0};
  std::atomic<uint8_t> m_eventSinkAttached{0};
  std::atomic<uint64_t> m_noSinkRefused{0};
  std::atomic<uint32_t> m_currentCommand{0};
  std::atomic<uint64_t> m_substageCount[kSubstageSlots]{}, m_substageTotalNs[kSubstageSlots]{},
      m_substageMaxNs[kSubstageSlots]{};
  std::atomic<uint64_t> m_periodicCount{0}, m_periodicTotalNs{0}, m_periodicMaxNs{0};
  std::atomic<int64_t> m_firstPeriodicNs{0};
  std::atomic<uint64_t> m_periodicOverruns{0};
  std::atomic<uint64_t> m_periodicBuckets[5]{};
  std::atomic<bool> m_burstOn{false};
  std::atomic<uint32_t> m_burstLimit{0}, m_burstCounter{0};
  std::atomic<uint64_t> m_ticksHandled{0};
  std::atomic<uint32_t> m_identMismatchLogged{0};
  std::mutex m_responseReaderMutex;
  EventCount m_responsePushed;  // the router sleeps on it between polls of the response ring
  // Lost-answer marks: bit 32 set plus the request id in the low 32 bits; 0 is an empty cell.
  std::atomic<uint64_t> m_lostAnswers[kLostAnswerCells]{};
  uint32_t m_lostAnswerNext{0};  // run-loop thread only
  // callOnRunLoopForTest: callers one at a time; the call waiting for the loop and whether the loop
  // takes calls live under m_testCallMutex; the flag lets the loop pass by without the lock.
  std::mutex m_testCallerMutex, m_testCallMutex;
  std::condition_variable m_testCallDone;
  const std::function<void()>* m_testCall = nullptr;
  bool m_testCallsOpen = false;
  std::atomic<bool> m_testCallPending{false};
};
