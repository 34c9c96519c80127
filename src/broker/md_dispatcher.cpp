/*
 * Carries ticks from one producer to the workers of an exchange kind and keeps the table of who
 * subscribes to which contract. The producer publishes ring records through head_; the thread loop
 * posts each tick to the subscribed workers, then advances tail_. Commands from other threads wait
 * in a locked queue that the loop empties before its next tick. Wake-ups are kept apart from
 * posting: positions gather in toWake_, move to the shared owed_ set when a batch ends, and are
 * claimed there by the dispatcher or by idle run loops.
 */
#include "broker/md_dispatcher.h"
#include "core/murmur_mix.h"
#include "core/trace_print_utf8.h"

#include <bit>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include "shared/runtime/account_worker.h"
#include "shared/runtime/cache_line.h"
#include "shared/runtime/inbound_event.h"
#include "shared/runtime/tick_road_placement.h"
#include "broker/tick_map.h"
#include "broker/md_diag.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace {

MdDispatcher g_mdDispatchers[kMdDispatcherCount];

// Zero-fills all 32 bytes first, because keys are compared with memcmp and hashed as four whole
// words: stray bytes after the terminator would make equal codes differ. At most 31 bytes are
// copied, so a key always ends in a zero.
void makeKey(char key[32], const char* code) noexcept {
  std::memset(key, 0, 32);
  if (!code) return;
  for (int i = 0; i < 31 && code[i]; ++i) key[i] = code[i];
}

bool isPowerOfTwo(std::size_t n) noexcept { return n && (n & (n - 1)) == 0; }

// Positions 0..127 span two words: position 70 is bit 6 (70 & 63) of word 1 (70 >> 6).
bool testBit(const uint64_t bits[2], int i) noexcept { return (bits[i >> 6] >> (i & 63)) & 1u; }
void setBit(uint64_t bits[2], int i) noexcept { bits[i >> 6] |= (uint64_t{1} << (i & 63)); }
void clearBit(uint64_t bits[2], int i) noexcept { bits[i >> 6] &= ~(uint64_t{1} << (i & 63)); }

}  // namespace

// The cast to unsigned keeps a negative kind inside the array: -1 becomes 4294967295, which modulo
// 8 is 7.
MdDispatcher& mdDispatcher(int kind) { return g_mdDispatchers[static_cast<unsigned>(kind) % kMdDispatcherCount]; }

namespace {
// Idle run loops enter here once start() has installed it. A kind above 7 gets false instead of
// wrapping round to another kind's dispatcher.
bool idleWakeHelp(uint8_t kind) {
  return kind < kMdDispatcherCount && g_mdDispatchers[kind].helpWake();
}
}  // namespace

// Each word but the first has its own multiplier, so equal words in different positions do not
// cancel out in the XOR. For a code of up to 8 bytes the other three words are zero and w[0] alone
// goes into the final mix.
uint64_t mdSlotKeyHash(const char key[32]) noexcept {
  uint64_t w[4];
  std::memcpy(w, key, 32);
  return murmurFirstRound((w[2] * 0xc6a4a7935bd1e995ULL) ^ (w[3] * 0xbf58476d1ce4e5b9ULL) ^
                          (w[1] * 0x9e3779b97f4a7c15ULL) ^ w[0]);
}

MdControlCommand MdControlCommand::subscribe(const char* code, AccountWorker* worker) {
  MdControlCommand c;
  c.type = MdControlType::Subscribe;
  c.target = worker;
  makeKey(c.code, code);
  return c;
}
MdControlCommand MdControlCommand::unsubscribe(const char* code, AccountWorker* worker) {
  MdControlCommand c = subscribe(code, worker);
  c.type = MdControlType::Unsubscribe;
  return c;
}
MdControlCommand MdControlCommand::addSubscriber(AccountWorker* worker) {
  MdControlCommand c;
  c.type = MdControlType::AddSubscriber;
  c.target = worker;
  return c;
}
MdControlCommand MdControlCommand::removeSubscriber(AccountWorker* worker) {
  MdControlCommand c;
  c.type = MdControlType::RemoveSubscriber;
  c.target = worker;
  return c;
}

MdDispatcher::MdDispatcher() {
  for (auto& s : slots_) {
    std::memset(&s, 0, sizeof s);
    s.tickMapIndex = -1;
  }
  // A negative slot marks a free entry and ends a probe in findSlotNumber; a plain zero fill would
  // point every entry at slot 0.
  for (auto& e : slotIndex_) e = SlotIndexEntry{0, -1};
  for (auto& c : cells_) c.tick = nullptr;
}

MdDispatcher::~MdDispatcher() {
  stop();
  // At process exit: a run loop that outlives the dispatchers no longer reaches them.
  for (const MdDispatcher& d : g_mdDispatchers)
    if (&d == this) setIdleWakeHelp(nullptr);
  tickSink_ = nullptr;
  // Commands posted after the thread's last pass are still queued here. A SetPrimary owns its
  // function pair until applySetPrimary takes it, so the pair has to be freed along with the
  // queue.
  std::lock_guard<std::mutex> lock(queueMutex_);
  for (auto& cmd : control_)
    if (cmd.type == MdControlType::SetPrimary) delete cmd.link;
  control_.clear();
  pending_.store(0);
  // A thread still joinable here ends the process, as for any running thread object.
}

// The 32-bit count wraps after about 49.7 days, so times are compared by their difference and not
// by their size.
uint32_t MdDispatcher::nowMs() const {
  if (clock_) return clock_();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void MdDispatcher::start(uint8_t kind, MdTickSink sink) {
  uint8_t expected = 0;
  // Only the caller that turns running_ from 0 to 1 goes on, so sink, kind and tick map are
  // written by one thread before the new one exists.
  if (!running_.compare_exchange_strong(expected, 1)) return;  // the running thread keeps its sink
  tickSink_ = std::move(sink);  // no thread reads it yet
  kind_ = kind;
  tickMap_ = &backendTickMaps[kind % kMdDispatcherCount];
  setIdleWakeHelp(&idleWakeHelp);
  try {
    threadActive_.store(1, std::memory_order_release);  // before start returns, so waiters see it
    thread_ = std::thread([this] { threadMain(); });
  } catch (...) {
    // Both flags go back to 0, so that removeSubscriberAndWait does not wait for a thread that
    // never ran and a later start() can try again.
    threadActive_.store(0);
    running_.store(0);
    throw;
  }
}

// Only the call that turns running_ from 1 to 0 joins; a second one returns at once, even while
// the first is still waiting. Called on the dispatcher thread, from the sink or a link function
// for instance, it cannot join itself and throws after running_ has been cleared.
void MdDispatcher::stop() {
  uint8_t expected = 1;
  if (!running_.compare_exchange_strong(expected, 0)) return;
  wake_.notifyAll();
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    thread_.join();
  }
}

void MdDispatcher::wake() noexcept { wake_.notify(); }

void MdDispatcher::post(const MdControlCommand& cmd) {
  std::size_t length;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    control_.push_back(cmd);
    pending_.store(1, std::memory_order_release);
    length = control_.size();
  }
  // The length was taken under the lock but the trace is printed after it, so slow output does not
  // hold up other posters.
  if (length >= 1024 && isPowerOfTwo(length))
    TracePrintUtf8("[MD-CMDQ] [!!] 控制命令积压 %zu 条 —— dispatcher 消费者可能已停或卡住\n", length);
}

void postMdControlCommand(MdDispatcher& dispatcher, const MdControlCommand& cmd) { dispatcher.post(cmd); }

std::size_t MdDispatcher::pendingCommandCount() const {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return control_.size();
}

// Posts the removal and polls its flag every 200 microseconds. The flag has shared ownership
// because after a time-out the command is still queued and will set it later; until then the
// worker must stay alive. On the dispatcher thread itself the call can only time out, since that
// thread would have to apply the command.
bool MdDispatcher::removeSubscriberAndWait(AccountWorker* worker, int timeoutMs) {
  if (!worker) return true;
  auto done = std::make_shared<std::atomic<uint8_t>>(0);
  MdControlCommand cmd = MdControlCommand::removeSubscriber(worker);
  cmd.applied = done;
  post(cmd);
  wake();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done->load(std::memory_order_acquire)) return true;
    // Without the thread nothing is dispatched; the queued command is applied at the next start,
    // before any tick.
    if (!threadActive_.load(std::memory_order_acquire)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The exchange from null settles a race between adapters: the loser gets false and its functions
// are dropped. primary_ changes at once, but the link functions change only when the dispatcher
// applies the command, so the new primary may already queue ticks before that.
bool MdDispatcher::try_bind_primary(QKMdApi* adapter, MdLinkFunction on_first, MdLinkFunction on_last) {
  QKMdApi* expected = nullptr;
  if (!adapter || !primary_.compare_exchange_strong(expected, adapter, std::memory_order_acq_rel)) return false;
  MdControlCommand cmd;
  cmd.type = MdControlType::SetPrimary;
  cmd.link = new MdLinkFunctions{std::move(on_first), std::move(on_last)};
  post(cmd);
  wake();
  return true;
}

bool MdDispatcher::try_replace_primary(QKMdApi* oldAdapter, QKMdApi* newAdapter, MdLinkFunction on_first,
                                       MdLinkFunction on_last) {
  // Succeeds only while oldAdapter is still the primary, so of two competing switches one fails.
  // Until the command is applied, subscribe and unsubscribe requests still go to the old link's
  // functions.
  if (!oldAdapter || !newAdapter || oldAdapter == newAdapter) return false;
  QKMdApi* expected = oldAdapter;
  if (!primary_.compare_exchange_strong(expected, newAdapter, std::memory_order_acq_rel)) return false;
  MdControlCommand cmd;
  cmd.type = MdControlType::SetPrimary;
  cmd.link = new MdLinkFunctions{std::move(on_first), std::move(on_last)};
  post(cmd);
  wake();
  return true;
}

// Changes the pointer only: the dispatcher goes on calling the link functions until ClearLink is
// applied. Without the null test, a null adapter would match an empty primary and report success.
bool MdDispatcher::clear_primary(QKMdApi* adapter) noexcept {
  QKMdApi* expected = adapter;
  return adapter && primary_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

// ---- producer side ----------------------------------------------------------------------------

QKTick* MdDispatcher::producerSlot() noexcept {
  // head - tail is the number of ticks outstanding: with head 8200 and tail 8 it is 8192, and the
  // scratch record is handed out. The acquire on tail_ pairs with the dispatcher's release, so a
  // record is refilled only after the dispatcher has finished reading it.
  uint64_t head = head_.value.load(std::memory_order_relaxed);
  uint64_t tail = tail_.value.load(std::memory_order_acquire);
  if (head - tail >= kMdQueueCells) return &scratch_;  // every ring slot is still in the dispatcher's hands
  return &ring_[ringWriteCounter_ & (kMdRingSize - 1)];
}

void MdDispatcher::producerCommit(QKTick* tick) noexcept {
  if (tick == &scratch_) {
    queueFullDrops_.fetch_add(1, std::memory_order_relaxed);
  } else {
    uint64_t head = head_.value.load(std::memory_order_relaxed);
    // The cell is written before head_ is released, so a dispatcher that sees the new head also
    // sees the pointer and the contents of the tick.
    cells_[head & (kMdQueueCells - 1)].tick = tick;
    // Advances together with head_ and only for queued ticks, so the limit on queue cells also
    // protects the ring records. A dropped tick uses up neither.
    ++ringWriteCounter_;
    head_.value.store(head + 1, std::memory_order_release);
  }
  wake();
}

// ---- dispatcher thread --------------------------------------------------------------------------

void MdDispatcher::threadMain() {
  threadActive_.store(1, std::memory_order_release);
  // The one thread that feeds every worker of the kind runs above them, so that the workers it wakes
  // do not push it off its processor.
  std::string why;
  if (!platform::os::setCurrentThreadPriority(platform::os::ThreadPriority::Highest, &why))
    TracePrintUtf8("[Disp%d] dispatcher thread priority not raised: %s\n", kind_, why.c_str());
  int64_t idleSinceNs = 0;  // when the queue was last found empty, 0 while there is work
  uint32_t batch = 0;       // ticks dispatched since the last wake-up round
  for (;;) {
    uint64_t tail = tail_.value.load(std::memory_order_relaxed);
    uint64_t head = head_.value.load(std::memory_order_acquire);
    if (!running_.load(std::memory_order_acquire) && head == tail) break;
    graceScan();
    MdDispatchProbe* probe = probe_.load(std::memory_order_acquire);
    if (pending_.load(std::memory_order_acquire)) {
      settleWakes(probe);  // before a command can take a subscriber away
      applyControlCommands();
      lastSpinNs_ = 0;  // the link functions may take their time: not a lost processor
    }
    if (head != tail) {
      idleSinceNs = 0;
      lastSpinNs_ = 0;
      if (placedGeneration_ != processTickRoads().generation()) followPlacement();
      const QKTick* tick = cells_[tail & (kMdQueueCells - 1)].tick;
      if (tick && tick->instrumentId[0]) {
        if (probe) probe->picked(*tick);
        dispatchTick(*tick);
        if (probe) probe->posted(*tick);
      }
      // The slot goes back to the producer only now that the tick has been handled.
      tail_.value.store(tail + 1, std::memory_order_release);
      // The batch ends with the queue or after kMdWakeBatch ticks; then its workers are owed a
      // wake-up, and the dispatcher makes the calls until a tick waits.
      if (++batch >= kMdWakeBatch || head_.value.load(std::memory_order_acquire) == tail + 1) {
        // With 200 ticks queued and no more arriving, rounds start after ticks 64, 128, 192 and
        // 200.
        publishOwed();
        batch = 0;
        // tail + 1 is the tail just stored, so a head beyond it means that another tick waits.
        wakeOwed(tail + 1, probe);
      }
      continue;
    }
    if (roundOpen_ || owesWakes()) {
      // Finishes calls left over when an earlier round stopped for a tick, and closes a round
      // whose last calls were claimed by idle loops. If some are still owed afterwards, a tick has
      // arrived and goes first.
      wakeOwed(tail, probe);
      if (owesWakes()) continue;
    }
    // After stop() the loop returns to its exit test instead of spinning or sleeping.
    if (!running_.load(std::memory_order_acquire)) continue;
    const int64_t now = platform::os::steadyNs();
    if (idleSinceNs == 0) idleSinceNs = now;
    if (now - idleSinceNs < spinNs_.load(std::memory_order_relaxed)) {
      // Its own processor was taken for a busy thread's turn in the middle of the spin: another
      // thread is bound or busy there, so the dispatcher runs wherever the process runs for a while.
      if (processor_ >= 0 && lastSpinNs_ != 0 && now - lastSpinNs_ >= kMdGiveWayNs) {
        confineCurrentThread({});
        processor_ = -1;
        unboundUntilNs_ = now + kMdUnboundNs;
      } else if (unboundUntilNs_ != 0 && now >= unboundUntilNs_) {
        unboundUntilNs_ = 0;
        followPlacement();
      }
      lastSpinNs_ = now;
      // At most 64 pauses pass between two clock reads. A new tick ends them at once; a posted
      // command is seen on the next pass of the loop.
      for (int i = 0; i < 64 && head_.value.load(std::memory_order_acquire) == tail; ++i) cpuPause();
      continue;
    }
    lastSpinNs_ = 0;
    // Queue, run flag and commands are tested again after prepareWait, so that whatever came in
    // since the last look is not slept through.
    const uint32_t key = wake_.prepareWait();
    if (head_.value.load(std::memory_order_acquire) == tail && running_.load(std::memory_order_acquire) &&
        !pending_.load(std::memory_order_acquire)) {
      sleeps_.fetch_add(1, std::memory_order_relaxed);
      // The 50 ms limit lets graceScan run in a quiet market, when neither a tick nor a command
      // wakes the thread.
      wake_.wait(key, 50'000'000);
    } else
      wake_.cancelWait(key);
  }
  // Commands posted while the last ticks drained are still applied, which also answers callers
  // waiting on their flag. threadActive_ falls only after this, because removeSubscriberAndWait
  // takes 0 to mean that no tick can reach a worker.
  settleWakes(probe_.load(std::memory_order_acquire));
  applyControlCommands();
  if (road_ >= 0) processTickRoads().releaseRoad(road_);
  road_ = -1;
  processor_ = -1;  // a thread started later begins where its starter runs
  placedGeneration_ = 0;
  lastSpinNs_ = 0;
  unboundUntilNs_ = 0;
  threadActive_.store(0, std::memory_order_release);
}

// The thread carries ticks: it takes a road of the placement (at its first tick) and runs on the
// road's own processor where the placement gives one, else wherever the process runs.
void MdDispatcher::followPlacement() noexcept {
  TickRoadProcessors& roads = processTickRoads();
  if (road_ < 0) road_ = roads.claimRoad();
  // Noted before the processor is asked for: if the placement changes in between, the older number
  // stays here and the next tick leads back to this method.
  placedGeneration_ = roads.generation();
  const int processor = unboundUntilNs_ != 0 ? -1 : roads.dispatcherProcessor(road_);
  if (processor == processor_) return;
  if (processor >= 0)
    bindCurrentThread(processor);
  else
    confineCurrentThread({});
  processor_ = processor;
}

// ---- wake-ups owed to subscribers ------------------------------------------------------------

void MdDispatcher::publishOwed() noexcept {
  for (unsigned word = 0; word < 2; ++word) {
    if (toWake_[word] == 0) continue;
    // An atomic OR, since idle loops may be clearing other bits of the word at the same moment. A
    // worker already owed a call still gets just one.
    owed_[word].fetch_or(toWake_[word], std::memory_order_seq_cst);
    toWake_[word] = 0;
    roundOpen_ = true;
  }
}

bool MdDispatcher::owesWakes() const noexcept {
  return (owed_[0].load(std::memory_order_relaxed) | owed_[1].load(std::memory_order_relaxed)) != 0;
}

// Takes one owed position off the set; -1 when none is owed.
int MdDispatcher::claimOwed() noexcept {
  for (unsigned word = 0; word < 2; ++word) {
    uint64_t bits = owed_[word].load(std::memory_order_relaxed);
    while (bits) {
      // Isolates the lowest set bit: 0b1100 gives 0b0100, which is position 2 in word 0. A failed
      // exchange reloads bits, so the loop goes on with the current set and each owed bit is
      // claimed by exactly one thread.
      const uint64_t lowest = bits & (~bits + 1);
      if (owed_[word].compare_exchange_weak(bits, bits & ~lowest, std::memory_order_seq_cst))
        return static_cast<int>(word * 64 + static_cast<unsigned>(std::countr_zero(lowest)));
    }
  }
  return -1;
}

bool MdDispatcher::helpWake() noexcept {
  if (!owesWakes()) return false;
  // Counted before the claim: settleWakes empties owed_ first and then waits for this count to
  // reach 0, so it cannot miss a loop that holds a claimed position. Claiming first would let the
  // worker be removed in the middle of its call.
  helping_.fetch_add(1, std::memory_order_seq_cst);
  const int i = claimOwed();
  if (i >= 0)
    if (AccountWorker* w = subscribers_[i].load(std::memory_order_relaxed); w && w->wakeIfSleeping())
      relayedWakeCalls_.fetch_add(1, std::memory_order_relaxed);
  helping_.fetch_sub(1, std::memory_order_release);
  return i >= 0;
}

// The dispatcher's own share of the owed calls: until none is owed, or a tick is queued after a
// call that went to the system (a call to an awake worker costs a load and goes on).
void MdDispatcher::wakeOwed(uint64_t tail, MdDispatchProbe* probe) noexcept {
  for (;;) {
    const int i = claimOwed();
    if (i < 0) break;
    AccountWorker* w = subscribers_[i].load(std::memory_order_relaxed);
    if (w && w->wakeIfSleeping()) {
      ++roundCalls_;
      // The remaining positions stay in owed_, where idle loops or a later pass pick them up.
      if (head_.value.load(std::memory_order_acquire) != tail) return;
    }
  }
  // The round closes once nothing is left to claim. Calls made by idle loops are not part of
  // roundCalls_, and one may still be in progress.
  if (roundOpen_ && !owesWakes()) {
    if (probe) probe->wakeRoundDone(roundCalls_);
    roundOpen_ = false;
    roundCalls_ = 0;
  }
}

// Makes every call still owed and waits for the loops in the middle of one, so that no other thread
// holds a subscriber position any more.
void MdDispatcher::settleWakes(MdDispatchProbe* probe) noexcept {
  // Includes the marks of a batch that has not ended yet; they name positions of the current table
  // and must be used up before a command changes it. Unlike wakeOwed, this does not stop for a
  // waiting tick.
  publishOwed();
  for (unsigned word = 0; word < 2; ++word) {
    uint64_t bits = owed_[word].exchange(0, std::memory_order_seq_cst);
    while (bits) {
      const unsigned i = word * 64 + static_cast<unsigned>(std::countr_zero(bits));
      bits &= bits - 1;
      AccountWorker* w = subscribers_[i].load(std::memory_order_relaxed);
      if (w && w->wakeIfSleeping()) ++roundCalls_;
    }
  }
  while (helping_.load(std::memory_order_seq_cst) != 0) cpuPause();
  if (roundOpen_ && probe) probe->wakeRoundDone(roundCalls_);
  roundOpen_ = false;
  roundCalls_ = 0;
}

void MdDispatcher::dispatchTick(const QKTick& tick) {
  char key[32];
  makeKey(key, tick.instrumentId);
  int32_t n = findSlotNumber(key, mdSlotKeyHash(key));
  if (n >= 0) {
    DispatcherSlot& slot = slots_[n];
    if (slot.subscriberCount != 0) {
      // While the index is -1 the tick map is asked again at each tick; any other value is kept.
      if (slot.tickMapIndex == -1 && tickMap_) slot.tickMapIndex = tickMap_->indexOf(slot.key);
      InboundEvent ev = makeInboundEvent(kInboundTick, 0);
      ev.argA = slot.tickMapIndex;
      ev.time = tick.receiveTimeNs;
      ev.setTickPrices(tick.lastPrice, tick.bidPrice1, tick.askPrice1);
      ev.tickVolume = tick.volume;
      ev.tickVolumeDelta = tick.volumeDelta;
      ev.tickUpdateTime = tick.updateTime;
      for (unsigned i = 0; i < subscriberTableCount_; ++i) {
        if (!testBit(slot.subscriberBits, static_cast<int>(i))) continue;
        AccountWorker* w = subscribers_[i].load(std::memory_order_relaxed);
        if (!w || w->exchangeType() != kind_) continue;
        // One event serves all subscribers; only the identity is rewritten before each post.
        ev.identity = static_cast<int32_t>(w->identity());
        // A full ring misses this tick; the worker counts it. A sleeping worker is woken after the
        // batch, so the awake ones are not kept waiting behind wake-up calls.
        if (w->postInboundEventQuiet(ev)) setBit(toWake_, static_cast<int>(i));
      }
    }
  }
  // The sink gets every tick that reaches this method, also for contracts without a slot or
  // subscribers. The reference points into the ring and the record is reused after the tail moves,
  // so a sink that keeps the tick must copy it.
  if (tickSink_) tickSink_(tick);
}

// Linear probing that wraps at the end: a hash with low 13 bits 8191 tries entry 8191, then 0.
// Entries are never removed, so the first free one proves the key absent, and 4096 slots at most
// in 8192 entries leave a free one to find.
int32_t MdDispatcher::findSlotNumber(const char* key, uint64_t hash) const noexcept {
  for (std::size_t i = 0; i < kMdSlotIndexSize; ++i) {
    const SlotIndexEntry& e = slotIndex_[(hash + i) & (kMdSlotIndexSize - 1)];
    if (e.slot < 0) return -1;
    if (e.hash == hash && std::memcmp(slots_[e.slot].key, key, 32) == 0) return e.slot;
  }
  return -1;
}

const DispatcherSlot* MdDispatcher::findSlot(const char* code) const noexcept {
  char key[32];
  makeKey(key, code);
  int32_t n = findSlotNumber(key, mdSlotKeyHash(key));
  return n < 0 ? nullptr : &slots_[n];
}

DispatcherSlot* MdDispatcher::findOrCreateSlot(const char* code) {
  char key[32];
  makeKey(key, code);
  uint64_t h = mdSlotKeyHash(key);
  int32_t n = findSlotNumber(key, h);
  if (n >= 0) return &slots_[n];
  // Slots are never given back: a contract that has lost its last subscriber keeps its slot and
  // goes on counting towards the limit.
  if (slotCount_ >= DISP_MAX_SLOTS) {
    TracePrintUtf8("[Disp] _find_or_create_slot: DISP_MAX_SLOTS exhausted\n");
    return nullptr;
  }
  uint32_t number = slotCount_++;
  DispatcherSlot& s = slots_[number];
  std::memcpy(s.key, key, 32);
  s.subscriberBits[0] = s.subscriberBits[1] = 0;
  s.subscriberCount = 0;
  s.active = 1;
  for (std::size_t i = 0; i < kMdSlotIndexSize; ++i) {
    SlotIndexEntry& e = slotIndex_[(h + i) & (kMdSlotIndexSize - 1)];
    if (e.slot < 0) {
      e.hash = h;
      e.slot = static_cast<int32_t>(number);
      break;
    }
  }
  return &s;
}

// The worker must not be null: a position emptied by RemoveSubscriber holds null and would match.
// Every caller tests its target first.
int MdDispatcher::subscriberPosition(const AccountWorker* w) const noexcept {
  for (unsigned i = 0; i < subscriberTableCount_; ++i)
    if (subscribers_[i].load(std::memory_order_relaxed) == w) return static_cast<int>(i);
  return -1;
}

void MdDispatcher::registerInTickMap(DispatcherSlot& slot) {
  if (!tickMap_) return;
  if (!register_contract(*tickMap_, slot.key))
    TracePrintUtf8("[TICKMAP] [!!] register_contract 失败(表满 %zu): %s —— 该合约行情将无法送达 worker\n", kTickMapSlots,
               slot.key);
  slot.tickMapIndex = tickMap_->indexOf(slot.key);
}

// Stops at the first match because Unsubscribe renews an existing entry instead of adding a
// second. The last entry fills the gap, as order does not matter here.
void MdDispatcher::removePending(const char* key) {
  for (std::size_t i = 0; i < pendingUnsubscribes_.size(); ++i) {
    if (std::memcmp(pendingUnsubscribes_[i].key, key, 32) == 0) {
      pendingUnsubscribes_[i] = pendingUnsubscribes_.back();
      pendingUnsubscribes_.pop_back();
      return;
    }
  }
}

void MdDispatcher::graceScan() {
  if (pendingUnsubscribes_.empty()) return;
  uint32_t now = nowMs();
  // At most one scan a second, so an unsubscribe can go out up to about a second after its
  // deadline. The unsigned difference survives the wrap: from 4294967290 to 1000 it is 1006.
  if (now - lastScanMs_ < 1000) return;
  lastScanMs_ = now;
  for (std::size_t i = 0; i < pendingUnsubscribes_.size();) {
    // The signed difference is negative while the deadline lies ahead, also across a wrap of the
    // clock.
    if (static_cast<int32_t>(now - static_cast<uint32_t>(pendingUnsubscribes_[i].deadline)) < 0) {
      ++i;
      continue;
    }
    // Copied before the last entry overwrites it. The index is not advanced, because the entry
    // moved here has not been examined yet.
    PendingUnsubscribe expired = pendingUnsubscribes_[i];
    pendingUnsubscribes_[i] = pendingUnsubscribes_.back();
    pendingUnsubscribes_.pop_back();
    int32_t n = findSlotNumber(expired.key, mdSlotKeyHash(expired.key));
    if (n >= 0 && slots_[n].subscriberCount == 0) {
      if (onLast_) onLast_(expired.key);
      char line[128];
      std::snprintf(line, sizeof line, "[DIAG-SDK-UNSUB] ex=%d contract=%s (宽限期满)\n", kind_, expired.key);
      TracePrintUtf8("%s", line);
    }
  }
}

void MdDispatcher::applyControlCommands() {
  // The commands are applied after the lock is released, so a link function may itself post a
  // command; it lands in the emptied queue and is applied on a later pass.
  std::deque<MdControlCommand> local;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    local.swap(control_);
    // Cleared inside the lock: otherwise a command posted between the swap and the clear would
    // lose its flag and lie unnoticed until the next post.
    pending_.store(0, std::memory_order_release);
  }
  for (auto& cmd : local) {
    apply(cmd);
    // Set even when apply() returned early, so it says that the command is done with, not that it
    // changed anything.
    if (cmd.applied) cmd.applied->store(1, std::memory_order_release);
  }
}

void MdDispatcher::apply(MdControlCommand& cmd) {
  char line[128];
  switch (cmd.type) {
    case MdControlType::Subscribe: {
      DispatcherSlot* slot = findOrCreateSlot(cmd.code);
      if (!slot) return;
      uint16_t old = slot->subscriberCount;
      // A worker's bit stops a repeated subscribe from counting twice. Without a target there is
      // no bit: each command raises the count and needs its own Unsubscribe.
      if (cmd.target) {
        int i = subscriberPosition(cmd.target);
        if (i >= 0) {
          if (testBit(slot->subscriberBits, i)) return;  // this worker holds it already
          setBit(slot->subscriberBits, i);
        }
      }
      ++slot->subscriberCount;
      if (old != 0) return;
      registerInTickMap(*slot);
      // During the grace period onLast_ has not been called yet, so the link still holds the
      // contract; cancelling the pending entry is enough and onFirst_ is skipped.
      bool wasPending = false;
      for (auto& p : pendingUnsubscribes_)
        if (std::memcmp(p.key, slot->key, 32) == 0) wasPending = true;
      if (wasPending) {
        removePending(slot->key);
        std::snprintf(line, sizeof line, "[DIAG-SDK-KEEP] ex=%d contract=%s (待退订期内复用, 免一次订退)\n", kind_,
                      slot->key);
        TracePrintUtf8("%s", line);
        return;
      }
      if (onFirst_) onFirst_(slot->key);
      std::snprintf(line, sizeof line, "[DIAG-SDK-SUB] ex=%d contract=%s\n", kind_, slot->key);
      TracePrintUtf8("%s", line);
      return;
    }
    case MdControlType::Unsubscribe: {
      char key[32];
      makeKey(key, cmd.code);
      int32_t n = findSlotNumber(key, mdSlotKeyHash(key));
      if (n < 0) return;
      DispatcherSlot& slot = slots_[n];
      if (cmd.target) {
        int i = subscriberPosition(cmd.target);
        if (i >= 0) {
          if (!testBit(slot.subscriberBits, i)) return;
          clearBit(slot.subscriberBits, i);
        }
      }
      if (slot.subscriberCount != 0) {
        --slot.subscriberCount;
        if (slot.subscriberCount != 0) return;
      }
      // With the clock at 5000 the deadline is 35000, and a scan at 35000 already counts as
      // expired. A further unsubscribe at count zero moves the deadline of the existing entry.
      int32_t deadline = static_cast<int32_t>(nowMs() + static_cast<uint32_t>(kMdGraceMs));
      bool found = false;
      for (auto& p : pendingUnsubscribes_) {
        if (std::memcmp(p.key, slot.key, 32) == 0) {
          p.deadline = deadline;
          found = true;
        }
      }
      if (!found) {
        PendingUnsubscribe p;
        std::memcpy(p.key, slot.key, 32);
        p.deadline = deadline;
        pendingUnsubscribes_.push_back(p);
      }
      std::snprintf(line, sizeof line, "[DIAG-SDK-UNSUB] ex=%d contract=%s\n", kind_, slot.key);
      TracePrintUtf8("%s", line);
      return;
    }
    case MdControlType::AddSubscriber:
      if (!cmd.target || subscriberPosition(cmd.target) >= 0) return;
      if (subscriberTableCount_ < kMdMaxSubscribers)
        subscribers_[subscriberTableCount_++].store(cmd.target, std::memory_order_relaxed);
      return;
    case MdControlType::RemoveSubscriber: {
      if (!cmd.target) return;
      int i = subscriberPosition(cmd.target);
      if (i < 0) return;
      // The bit has to go from every slot, or a worker later given this position would receive the
      // old one's contracts.
      for (uint32_t s = 0; s < slotCount_; ++s) {
        DispatcherSlot& slot = slots_[s];
        if (!slot.active || !testBit(slot.subscriberBits, i)) continue;
        clearBit(slot.subscriberBits, i);
        if (slot.subscriberCount != 0 && --slot.subscriberCount == 0) {
          // No grace period here: a contract whose last subscriber is removed is unsubscribed at
          // once.
          if (onLast_) onLast_(slot.key);
          std::snprintf(line, sizeof line, "[DIAG-SDK-UNSUB] ex=%d contract=%s (账户注销)\n", kind_, slot.key);
          TracePrintUtf8("%s", line);
        }
      }
      // The table is not closed up, because slots refer to positions by number. Only empty
      // positions at the end are given back: with workers at 0, 1 and 2, removing 1 keeps the
      // length at 3, and removing 2 next brings it to 1.
      subscribers_[i].store(nullptr, std::memory_order_relaxed);
      while (subscriberTableCount_ > 0 &&
             subscribers_[subscriberTableCount_ - 1].load(std::memory_order_relaxed) == nullptr)
        --subscriberTableCount_;
      return;
    }
    case MdControlType::SetPrimary:
      applySetPrimary(cmd.link);
      cmd.link = nullptr;
      return;
    case MdControlType::ClearLink:
      onFirst_ = nullptr;
      onLast_ = nullptr;
      return;
  }
}

void MdDispatcher::applySetPrimary(MdLinkFunctions* pair) {
  if (pair) {
    onFirst_ = std::move(pair->on_first);
    onLast_ = std::move(pair->on_last);
    delete pair;  // the old link's functions (and any ownership they held) go here
  }
  if (!pendingUnsubscribes_.empty()) {
    TracePrintUtf8("[Disp%d] _apply_set_primary: 丢弃 %zu 条旧链路待退订\n", kind_, pendingUnsubscribes_.size());
    // These requests were meant for the link just replaced, and the replay below does not
    // subscribe contracts without subscribers on the new one.
    pendingUnsubscribes_.clear();
  }
  char line[160];
  std::snprintf(line, sizeof line, "[Disp%d] _apply_set_primary: replay scan %u active slots\n", kind_, slotCount_);
  TracePrintUtf8("%s", line);
  if (!onFirst_) return;
  // The new link is asked for every contract still in use, since onFirst_ is otherwise called only
  // when a count rises from zero.
  for (uint32_t s = 0; s < slotCount_; ++s) {
    DispatcherSlot& slot = slots_[s];
    if (!slot.active || slot.subscriberCount == 0 || slot.key[0] == '\0') continue;
    registerInTickMap(slot);
    onFirst_(slot.key);
  }
}
