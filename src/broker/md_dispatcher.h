#pragma once
// The market-data hub and dispatcher of one exchange kind.
//
// Tick path (single producer, single consumer):
// - Producer: the kind's primary market-data adapter, on its broker callback thread. It calls
//   producerSlot() for the ring slot to convert into (a scratch record when the queue is full),
//   publishes the tick into the kind's tick map, then producerCommit(). Only the adapter named by
//   primary() may produce; it checks isPrimary(this) first.
// - Consumer: the dispatcher thread alone. It reads each queued tick in place and advances the queue
//   tail only after it has finished with the tick, so the producer never overwrites a slot that is
//   still queued or being dispatched: when 8192 ticks are outstanding the producer's next tick goes to
//   the tick map only and is counted as a queue-full drop.
//
// Placement: from its first tick the dispatcher thread runs where the tick-road placement puts its
// road (TickRoadPlacement: a processor of its own where the process has enough), and gives the road
// back when it ends.
//
// Control path: every change of contract slots, subscribers, link functions is posted as an
// MdControlCommand from any thread (postMdControlCommand) and applied on the dispatcher thread, so
// the slot tables have a single writer and no lock.
//
// Link functions: on_first(code) asks the primary link to subscribe a contract when its first
// subscriber arrives, on_last(code) to unsubscribe 30 s after the last one left (the grace period
// spares the broker an unsubscribe/resubscribe). They run on the dispatcher thread and may hold the
// adapter by shared ownership, so an adapter replaced by a switch lives until the dispatcher has
// dropped its functions.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "broker/qk_md_api.h"
#include "shared/records/qk_tick.h"
#include "shared/runtime/event_count.h"

class AccountWorker;
class TickMap;

inline constexpr std::size_t kMdRingSize = 8192;
inline constexpr std::size_t kMdQueueCells = 8192;
inline constexpr uint32_t DISP_MAX_SLOTS = 4096;
inline constexpr std::size_t kMdSlotIndexSize = 8192;
inline constexpr std::size_t kMdMaxSubscribers = 128;
inline constexpr int32_t kMdGraceMs = 30000;
// The dispatcher spins this long on an empty queue before it sleeps (at most 50 ms at a time).
inline constexpr int64_t kMdSpinBeforeSleepNs = 200'000;
// A dispatcher bound to a processor of its own that loses it for this long inside its spin leaves it
// for kMdUnboundNs (the processor is another busy thread's too), then binds again.
inline constexpr int64_t kMdGiveWayNs = 1'000'000;
inline constexpr int64_t kMdUnboundNs = 1'000'000'000;
// The workers a batch of ticks was posted to are owed a wake-up once the queue is empty, or after
// this many ticks at the latest. The dispatcher makes the calls owed between ticks, at most one
// system call while a tick waits, and every idle run loop of the kind makes one on each idle pass,
// so the calls to many sleeping workers run in parallel and never hold the ticks of awake ones.
inline constexpr uint32_t kMdWakeBatch = 64;

enum class MdControlType : uint8_t {
  Subscribe = 0,
  Unsubscribe = 1,
  AddSubscriber = 2,
  RemoveSubscriber = 3,
  SetPrimary = 4,
  ClearLink = 5,
};

using MdLinkFunction = std::function<void(const char* code)>;

// The two link functions of a primary link, carried by SetPrimary and owned by the command.
struct MdLinkFunctions {
  MdLinkFunction on_first;
  MdLinkFunction on_last;
};

struct MdControlCommand {
  MdControlType type = MdControlType::Subscribe;
  // Subscribe/Unsubscribe/AddSubscriber/RemoveSubscriber: the worker, or null for the front end.
  AccountWorker* target = nullptr;
  // SetPrimary: the owned pair of link functions (freed by the dispatcher).
  MdLinkFunctions* link = nullptr;
  char code[32] = {};  // Subscribe/Unsubscribe: the contract code, at most 31 bytes
  // Set to 1 (release) once the dispatcher thread has applied the command; may be null.
  std::shared_ptr<std::atomic<uint8_t>> applied;

  static MdControlCommand subscribe(const char* code, AccountWorker* worker = nullptr);
  static MdControlCommand unsubscribe(const char* code, AccountWorker* worker = nullptr);
  static MdControlCommand addSubscriber(AccountWorker* worker);
  static MdControlCommand removeSubscriber(AccountWorker* worker);
};

struct DispatcherSlot {
  char key[32];
  uint64_t subscriberBits[2];
  uint16_t subscriberCount;
  uint8_t active;
  int32_t tickMapIndex;
};

using MdTickSink = std::function<void(const QKTick&)>;

// Stamps of the hand-off of each tick, for measurement; called on the dispatcher thread.
class MdDispatchProbe {
 public:
  virtual ~MdDispatchProbe() = default;
  // The tick was taken off the queue.
  virtual void picked(const QKTick& tick) noexcept = 0;
  // It is in the ring of every subscriber (not yet woken) and has been given to the tick sink.
  virtual void posted(const QKTick& tick) noexcept = 0;
  // The subscribers posted to since the last round that slept were woken: wakeCalls system calls.
  virtual void wakeRoundDone(unsigned wakeCalls) noexcept = 0;
};

class MdDispatcher {
 public:
  MdDispatcher();
  ~MdDispatcher();
  MdDispatcher(const MdDispatcher&) = delete;
  MdDispatcher& operator=(const MdDispatcher&) = delete;

  // Starts the dispatcher thread with the tick sink once; a running dispatcher keeps its thread,
  // kind and sink (the sink is never replaced under the thread that calls it). Throws
  // std::system_error when the thread cannot be started.
  void start(uint8_t kind, MdTickSink sink);
  // Stops once: the thread still drains the queued ticks and pending commands before it ends.
  void stop();
  bool running() const noexcept { return running_.load(std::memory_order_acquire) != 0; }
  uint8_t kind() const noexcept { return kind_; }

  // Control commands (any thread). post() does not wake the thread; wake() does, when it sleeps,
  // without a lock: the first wake() after it fell asleep makes the one wake-up call.
  void post(const MdControlCommand& cmd);
  void wake() noexcept;
  std::size_t pendingCommandCount() const;
  // Takes the worker off every contract and out of the subscriber table and returns once the
  // dispatcher thread has done so (or is not running, so no tick can reach the worker), at most
  // timeoutMs; afterwards the worker may be destroyed. False on time-out.
  bool removeSubscriberAndWait(AccountWorker* worker, int timeoutMs = 2000);

  // Primary link binding (any thread).
  bool try_bind_primary(QKMdApi* adapter, MdLinkFunction on_first, MdLinkFunction on_last);
  bool try_replace_primary(QKMdApi* oldAdapter, QKMdApi* newAdapter, MdLinkFunction on_first,
                           MdLinkFunction on_last);
  // Changes primary from the adapter to none; true when it was the primary. The caller then posts
  // ClearLink.
  bool clear_primary(QKMdApi* adapter) noexcept;
  QKMdApi* primary() const noexcept { return primary_.load(std::memory_order_acquire); }
  bool isPrimary(const QKMdApi* adapter) const noexcept { return primary() == adapter; }

  // Producer side (the primary adapter's callback thread only).
  QKTick* producerSlot() noexcept;
  void producerCommit(QKTick* tick) noexcept;
  // How long the thread spins on an empty queue before it sleeps (read at each idle pass).
  void setSpinBeforeSleepNs(int64_t ns) noexcept { spinNs_.store(ns < 0 ? 0 : ns, std::memory_order_relaxed); }
  uint64_t queueFullDrops() const noexcept { return queueFullDrops_.load(std::memory_order_relaxed); }
  uint64_t ticksQueued() const noexcept { return head_.value.load(std::memory_order_relaxed); }
  uint64_t ticksDispatched() const noexcept { return tail_.value.load(std::memory_order_relaxed); }
  // Times the thread went to sleep on an empty queue, and the wake-up calls to subscribers that idle
  // run loops made for it.
  uint64_t sleeps() const noexcept { return sleeps_.load(std::memory_order_relaxed); }
  uint64_t relayedWakeCalls() const noexcept { return relayedWakeCalls_.load(std::memory_order_relaxed); }
  // Any thread (an idle run loop of this kind): makes one of the wake-up calls owed to subscribers;
  // false when none was owed.
  bool helpWake() noexcept;
  // Installs the measuring probe (null: none); it must outlive its use by the thread.
  void setProbe(MdDispatchProbe* probe) noexcept { probe_.store(probe, std::memory_order_release); }

  // Read-only views for diagnostics and tests; stable only while the dispatcher thread is idle.
  uint32_t slotCount() const noexcept { return slotCount_; }
  const DispatcherSlot* findSlot(const char* code) const noexcept;
  std::size_t pendingUnsubscribeCount() const noexcept { return pendingUnsubscribes_.size(); }
  unsigned subscriberTableCount() const noexcept { return subscriberTableCount_; }

  // Test hook: the steady clock in milliseconds used by the grace period (null = real clock).
  void setClockForTest(std::function<uint32_t()> clock) { clock_ = std::move(clock); }

 private:
  struct PendingUnsubscribe {
    char key[32];
    int32_t deadline;
  };
  struct SlotIndexEntry {
    uint64_t hash;
    int32_t slot;
  };
  struct alignas(64) QueueCell {
    QKTick* tick;
  };
  struct alignas(64) PaddedCounter {
    std::atomic<uint64_t> value{0};
  };

  void threadMain();
  void graceScan();
  void applyControlCommands();
  void apply(MdControlCommand& cmd);
  void applySetPrimary(MdLinkFunctions* pair);
  void dispatchTick(const QKTick& tick);
  void followPlacement() noexcept;
  void publishOwed() noexcept;
  int claimOwed() noexcept;
  bool owesWakes() const noexcept;
  void wakeOwed(uint64_t tail, MdDispatchProbe* probe) noexcept;
  void settleWakes(MdDispatchProbe* probe) noexcept;
  int32_t findSlotNumber(const char* key, uint64_t hash) const noexcept;
  DispatcherSlot* findOrCreateSlot(const char* code);
  int subscriberPosition(const AccountWorker* w) const noexcept;
  void registerInTickMap(DispatcherSlot& slot);
  void removePending(const char* key);
  uint32_t nowMs() const;

  // control queue
  mutable std::mutex queueMutex_;
  std::deque<MdControlCommand> control_;
  std::atomic<uint8_t> pending_{0};
  std::vector<PendingUnsubscribe> pendingUnsubscribes_;
  uint32_t lastScanMs_ = 0;

  // tick queue and ring
  PaddedCounter head_;  // written by the producer only
  PaddedCounter tail_;  // written by the dispatcher thread only
  QueueCell cells_[kMdQueueCells];
  QKTick ring_[kMdRingSize];
  uint64_t ringWriteCounter_ = 0;
  QKTick scratch_{};

  DispatcherSlot slots_[DISP_MAX_SLOTS];
  SlotIndexEntry slotIndex_[kMdSlotIndexSize];
  uint32_t slotCount_ = 0;

  std::atomic<QKMdApi*> primary_{nullptr};
  MdLinkFunction onFirst_;
  MdLinkFunction onLast_;
  MdTickSink tickSink_;
  std::atomic<uint64_t> queueFullDrops_{0};
  std::atomic<uint64_t> sleeps_{0};
  std::atomic<MdDispatchProbe*> probe_{nullptr};
  std::atomic<uint8_t> running_{0};
  std::atomic<uint8_t> threadActive_{0};  // 1 from the thread's start to its last step
  std::thread thread_;
  std::atomic<int64_t> spinNs_{kMdSpinBeforeSleepNs};
  EventCount wake_;  // the dispatcher thread sleeps on it when its queue is empty
  // Written by the dispatcher thread only, read by the idle loops that make owed wake-up calls: a
  // position changes only while nothing is owed and no loop is making a call (settleWakes).
  std::atomic<AccountWorker*> subscribers_[kMdMaxSubscribers] = {};
  // On lines of their own: every idle loop of the kind reads the owed set on each pass.
  alignas(64) std::atomic<uint64_t> owed_[2] = {};  // subscribers owed a wake-up call, claimed bit by bit
  std::atomic<int> helping_{0};  // idle loops between claiming a bit and finishing its call
  alignas(64) std::atomic<uint64_t> relayedWakeCalls_{0};
  alignas(64) uint64_t toWake_[2] = {};  // subscribers posted to in the current batch (dispatcher thread)
  unsigned roundCalls_ = 0;  // wake-up calls the dispatcher made since the owed set was last empty
  bool roundOpen_ = false;
  uint8_t subscriberTableCount_ = 0;
  uint8_t kind_ = 0;
  // The thread's road of the tick-road placement (-1 until its first tick), the processor it is bound
  // to (-1: none) and the placement's generation it follows (dispatcher thread only).
  int road_ = -1;
  int processor_ = -1;
  uint32_t placedGeneration_ = 0;
  // The previous turn of the spin on an empty queue (0: not spinning), and until when the thread
  // stays off its own processor after losing it (0: not off it).
  int64_t lastSpinNs_ = 0;
  int64_t unboundUntilNs_ = 0;
  TickMap* tickMap_ = nullptr;
  std::function<uint32_t()> clock_;
};

// The dispatcher of a kind (0..7); built before start-up and destroyed at process exit.
MdDispatcher& mdDispatcher(int kind);
inline constexpr int kMdDispatcherCount = 8;

// Copies the command to the back of the dispatcher's control queue; logs a backlog at 1024, 2048, ...
void postMdControlCommand(MdDispatcher& dispatcher, const MdControlCommand& cmd);

// The key hash of a contract slot: the code padded with zeros to 32 bytes, taken as four words.
uint64_t mdSlotKeyHash(const char key[32]) noexcept;
