#include "shared/runtime/account_worker.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <cstring>
#include <system_error>

#include "shared/runtime/spin_admission.h"
#include "shared/runtime/tick_road_placement.h"
#include "shared/runtime/worker_trace.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace {

std::atomic<TickEventComposer> g_tickComposer{nullptr};
std::atomic<IdleWakeHelp> g_idleWakeHelp{nullptr};
std::atomic<int64_t> g_spinBeforeSleepNs{AccountWorker::kSpinBeforeSleepNs};
std::atomic<int> g_spinBudget{0};  // 0: the free processors, lowered while spinning loops are preempted

int spinBudget() noexcept {
  const int b = g_spinBudget.load(std::memory_order_relaxed);
  return b > 0 ? b : processTickRoads().spinCap();
}

// Under the default budget, where the placement lets the loops on the shared processors yield and
// while no spinning loop has lately found itself off its processor: on a machine whose processors
// other work holds, a loop that yields keeps a thread ready on them and waits for their turns, so
// the loops without a place sleep there as before.
bool yieldsWithoutPlace() noexcept {
  return g_spinBudget.load(std::memory_order_relaxed) == 0 && processTickRoads().sharedYield() &&
         !processSpinAdmission().lowered();
}

// A run loop's place among the loops that spin past their idle passes (see SpinAdmission), and the
// processor it runs on meanwhile (TickRoadPlacement): a loop with a place runs on the place's own
// processor where the placement gives one, a loop without one on the shared processors.
class SpinPlace {
 public:
  ~SpinPlace() { release(); }
  bool held() const noexcept { return place_ >= 0; }
  // True while the loop may spin. `moved` is set when the thread was just moved to its place's
  // processor (that pause was the move, not a preemption).
  bool take(int64_t nowNs, bool& moved) noexcept {
    const bool adaptive = g_spinBudget.load(std::memory_order_relaxed) == 0;
    TickRoadProcessors& roads = processTickRoads();
    if (place_ >= 0) {
      if (adaptive && place_ >= roads.spinCap()) {
        release();  // the placement has fewer places now
        return false;
      }
      if (roads.generation() != generation_) moved = follow();
      return true;
    }
    place_ = processSpinAdmission().take(spinBudget(), adaptive, nowNs);
    if (place_ < 0) return false;
    moved = follow();
    return true;
  }
  void release() noexcept {
    if (place_ < 0) return;
    processSpinAdmission().release(place_);
    lastPlace_ = place_;
    place_ = -1;
  }
  // The spin was interrupted for `pauseNs`, longer than a pause takes: under the default the loop
  // leaves the spinners. A set budget holds, and so does a place with a processor of its own unless
  // the interruption was as long as another busy thread's turn on it: no loop of the process is
  // woken there, and leaving for a short one would only crowd the shared processors.
  void leaveAfterPreemption(int64_t nowNs, int64_t pauseNs) noexcept {
    if (!SpinAdmission::leaves(g_spinBudget.load(std::memory_order_relaxed) == 0, processor_ >= 0, pauseNs)) return;
    release();
    lastPlace_ = -1;
    follow();
    processSpinAdmission().preempted(nowNs);
  }
  // Before a sleep without a place: the loop stays on its last place's processor while no other
  // loop holds that place, so that its next spin starts without a move; else it goes back to the
  // shared processors, where its wake-ups take nothing from a spinner.
  void settle() noexcept {
    if (place_ >= 0) return;
    TickRoadProcessors& roads = processTickRoads();
    const bool current = roads.generation() == generation_;
    if (current && lastPlace_ >= 0 && processor_ >= 0 && !processSpinAdmission().held(lastPlace_)) return;
    lastPlace_ = -1;
    if (!current || processor_ != -1) follow();
  }
  // Moves the thread where the placement now puts it (its place's processor, or the shared ones)
  // unless it is there already; true when it moved.
  bool follow() noexcept {
    TickRoadProcessors& roads = processTickRoads();
    generation_ = roads.generation();
    const int processor = place_ >= 0 ? roads.spinnerProcessor(place_) : -1;
    if (processor >= 0) {
      if (processor == processor_) return false;
      bindCurrentThread(processor);
      processor_ = processor;
      return true;
    }
    std::vector<int> shared = roads.sharedProcessors();
    if (processor_ == -1 && shared == shared_) return false;
    confineCurrentThread(shared);
    processor_ = -1;
    shared_ = std::move(shared);
    return true;
  }
 private:
  int place_ = -1;
  int lastPlace_ = -1;  // the place given up last, whose processor the thread may still be on
  int processor_ = -2;  // the one the thread is bound to; -1 the shared ones, -2 not placed yet
  std::vector<int> shared_;
  uint32_t generation_ = 0;
};

void raiseMax(std::atomic<uint64_t>& maximum, uint64_t value) noexcept {
  uint64_t cur = maximum.load(std::memory_order_relaxed);
  while (value > cur && !maximum.compare_exchange_weak(cur, value, std::memory_order_relaxed)) {
  }
}

bool isPowerOfTwo(uint64_t n) noexcept { return n != 0 && (n & (n - 1)) == 0; }

constexpr int64_t kBlockingPushBoundNs = 2'000'000'000;  // a blocking event push gives up after 2 s

}  // namespace

void setTickEventComposer(TickEventComposer composer) noexcept {
  g_tickComposer.store(composer, std::memory_order_release);
}
TickEventComposer tickEventComposer() noexcept { return g_tickComposer.load(std::memory_order_acquire); }

void setIdleWakeHelp(IdleWakeHelp help) noexcept { g_idleWakeHelp.store(help, std::memory_order_release); }

int64_t workerSteadyNowNs() noexcept { return platform::os::steadyNs(); }
int64_t workerWallNowMs() noexcept { return platform::os::wallClockMs(); }

WorkerWatchList& WorkerWatchList::instance() {
  static WorkerWatchList list;
  return list;
}

int responseRecordCapacity(int recordSize) noexcept {
  return recordSize <= 0 ? 0 : kResponseRecordBytes / recordSize;
}

void packResponseRecords(QKResponse& response, const void* records, int recordSize, int count,
                         int32_t kind, int64_t value) noexcept {
  const int cap = responseRecordCapacity(recordSize);
  count = std::clamp(count, 0, cap);
  ResponseRecordHeader h{24, recordSize, count, kind, value};
  std::memcpy(response.body, &h, sizeof h);
  const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(recordSize > 0 ? recordSize : 0);
  if (records != nullptr && bytes > 0) std::memcpy(response.body + sizeof h, records, bytes);
  response.bodyLength = static_cast<int32_t>(bytes + sizeof h);
}

void AccountWorker::setSpinBeforeSleepNs(int64_t ns) noexcept {
  g_spinBeforeSleepNs.store(std::max<int64_t>(ns, 0), std::memory_order_relaxed);
}
int64_t AccountWorker::spinBeforeSleepNs() noexcept { return g_spinBeforeSleepNs.load(std::memory_order_relaxed); }
void AccountWorker::setSpinBudget(int loops) noexcept {
  g_spinBudget.store(std::max(loops, 0), std::memory_order_relaxed);
  processSpinAdmission().reset();
}
int AccountWorker::spinBudget() noexcept { return ::spinBudget(); }

// ---- construction -------------------------------------------------------------------------------

void* AccountWorker::operator new(std::size_t size) {
  return operator new(size, std::align_val_t{alignof(AccountWorker)});
}

// Zeroed by the allocator: a worker's rings and pools are large, and a large block comes as fresh
// pages that cost nothing until the worker first writes them. The block is over-allocated to reach
// the alignment; the allocator's own pointer sits just below the object.
void* AccountWorker::operator new(std::size_t size, std::align_val_t align) {
  const std::size_t a = std::max(static_cast<std::size_t>(align), alignof(void*));
  void* raw = std::calloc(1, size + a + sizeof(void*));
  if (raw == nullptr) throw std::bad_alloc();
  const std::uintptr_t object = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + a - 1) & ~(a - 1);
  reinterpret_cast<void**>(object)[-1] = raw;
  return reinterpret_cast<void*>(object);
}

void AccountWorker::operator delete(void* p) noexcept {
  if (p != nullptr) std::free(static_cast<void**>(p)[-1]);
}

void AccountWorker::operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }

AccountWorker::AccountWorker(uint8_t exchangeType) : m_exchangeType(exchangeType), m_wake(&m_wakeStore) {
  for (uint32_t i = 0; i < kInboundCells; ++i) m_inbound[i].sequence.store(i, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
}

AccountWorker::~AccountWorker() { stopRunLoop(); }

int AccountWorker::slotForLog() const noexcept {
  const uint32_t id = identity();
  return id == 0 ? -1 : static_cast<int>(id & 63);
}

// ---- virtual slots: base behaviour ------------------------------------------------------------

const char* AccountWorker::substageName(uint8_t) const { return ""; }
void AccountWorker::reportExtraStats() {}
void AccountWorker::onTick(const QKTick&, int32_t) {}
void AccountWorker::onTrade(QKTradeData&, FixedObjectPool&) {}
void AccountWorker::onOrder(QKOrderData&, FixedObjectPool&) {}
void AccountWorker::onOrderInsertError(const QKOrderData&, const OrderErrorInfo&) {}
void AccountWorker::onOrderActionError(const QKOrderData&, const OrderErrorInfo&) {}
void AccountWorker::onCombAction(QKCombAction&, FixedObjectPool&) {}
void AccountWorker::onAutotradeBuilt(int64_t, void*, bool) {}
void AccountWorker::onStrategyLoaded(int64_t, void*, bool) {}
void AccountWorker::releaseDroppedPayload(int32_t, int64_t, void*) {}
void AccountWorker::periodicWork(int64_t) {}
int AccountWorker::periodicIntervalMs() const { return 10; }
void AccountWorker::onPause() {}
void AccountWorker::afterDrain() {}
void AccountWorker::onIdle(int) {}
void AccountWorker::reportStall(int64_t, uint8_t, uint8_t) {}
void AccountWorker::reportSlowPeriodic(double, uint8_t, const char*, double) {}
void AccountWorker::reportSlowEvent(int64_t, int32_t, int32_t) {}

void AccountWorker::onCommand(QKCommand& command, FixedObjectPool&) {
  QKResponse r;
  std::memset(&r, 0, sizeof r);
  char msg[128];
  std::snprintf(msg, sizeof msg, "AccountWorker base: command type %u not implemented",
                static_cast<unsigned>(command.code));
  setResponse(r, command.requestId, kResultNotSupported, msg);
  if (!pushResponse(r)) markAnswerLost(command.requestId);  // the router answers 2008
}

// ---- inbound ring ----------------------------------------------------------------------------

bool AccountWorker::postInboundEvent(const InboundEvent& event, bool retry) noexcept {
  if (!enqueueInbound(event, retry)) return false;
  wakeIfSleeping();
  return true;
}

bool AccountWorker::postInboundEventQuiet(const InboundEvent& event) noexcept { return enqueueInbound(event, false); }

bool AccountWorker::wakeIfSleeping() noexcept {
  // Only the first post after the loop fell asleep makes the wake-up call; the rest of its batch
  // finds the flag down. No lock on this path, so a producer never waits for the loop.
  if (m_wake->signal.notify()) {
    m_wake->notifySent.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  m_wake->notifySkipped.fetch_add(1, std::memory_order_relaxed);
  return false;
}

bool AccountWorker::enqueueInbound(const InboundEvent& event, bool retry) noexcept {
  InboundEvent e = event;
  if (e.time == 0) e.time = workerSteadyNowNs();
  const int attempts = retry ? kRetryAttempts : 1;
  bool ok = false;
  for (int a = 0; a < attempts && !ok; ++a) {
    uint64_t p = m_enqueuePos.value.load(std::memory_order_relaxed);
    for (;;) {
      InboundCell& cell = m_inbound[p & (kInboundCells - 1)];
      const uint64_t seq = cell.sequence.load(std::memory_order_acquire);
      const int64_t d = static_cast<int64_t>(seq) - static_cast<int64_t>(p);
      if (d == 0) {
        if (m_enqueuePos.value.compare_exchange_weak(p, p + 1, std::memory_order_relaxed)) {
          cell.event = e;
          cell.sequence.store(p + 1, std::memory_order_release);
          ok = true;
          break;
        }
      } else if (d < 0) {
        break;  // full on this attempt
      } else {
        p = m_enqueuePos.value.load(std::memory_order_relaxed);
      }
    }
    if (!ok && retry) cpuPause();
  }
  if (!ok) {
    m_inboundDropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  m_inboundEnqueued.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool AccountWorker::inboundEmpty() const noexcept {
  return m_enqueuePos.value.load(std::memory_order_acquire) == m_dequeuePos.value.load(std::memory_order_relaxed);
}

void AccountWorker::noteLatency(int64_t ns) noexcept {
  const uint64_t v = static_cast<uint64_t>(ns);
  m_latCount.fetch_add(1, std::memory_order_relaxed);
  m_latSumNs.fetch_add(v, std::memory_order_relaxed);
  raiseMax(m_latMaxNs, v);
  const int b = v < 10'000 ? 0 : v < 100'000 ? 1 : v < 1'000'000 ? 2 : v < 10'000'000 ? 3 : 4;
  m_latBuckets[b].fetch_add(1, std::memory_order_relaxed);
}

uint32_t AccountWorker::drainInbound(uint32_t limit) {
  uint32_t handled = 0;
  while (handled < limit) {
    const uint64_t q = m_dequeuePos.value.load(std::memory_order_relaxed);
    InboundCell& cell = m_inbound[q & (kInboundCells - 1)];
    if (cell.sequence.load(std::memory_order_acquire) < q + 1) break;
    const InboundEvent e = cell.event;
    m_dequeuePos.value.store(q + 1, std::memory_order_release);
    cell.sequence.store(q + kInboundCells, std::memory_order_release);

    const int64_t start = workerSteadyNowNs();
    if (e.type != kInboundTick && e.time != 0 && e.time <= start) noteLatency(start - e.time);

    const uint32_t self = identity();
    if (self != 0 && static_cast<uint32_t>(e.identity) != self) {
      // Addressed to another worker (a stale registration): counted and dropped, never processed.
      if (e.type == kInboundTick) {
        m_mismatchTicks.fetch_add(1, std::memory_order_relaxed);
      } else if (e.type == kInboundTrade || e.type == kInboundOrder) {
        m_mismatchReports.fetch_add(1, std::memory_order_relaxed);
        if (m_identMismatchLogged.fetch_add(1, std::memory_order_relaxed) < 20) {
          const uint32_t ev = static_cast<uint32_t>(e.identity);
          workerTrace("[IDENT-MISMATCH] 回报事件身份不符 type=%d evt=(slot=%u,gen=%u) self=(slot=%u,gen=%u) —— 拆除时序可能有问题",
                      e.type, ev & 63, ev >> 6, self & 63, self >> 6);
        }
      } else {
        m_mismatchOther.fetch_add(1, std::memory_order_relaxed);
      }
      // A pool slot named by the dropped event goes back to its pool so that nothing leaks.
      FixedObjectPool* pool = nullptr;
      switch (e.type) {
        case kInboundTrade: pool = g_trade_pool; break;
        case kInboundOrder: case kInboundOrderInsertError: case kInboundOrderActionError: pool = g_order_pool; break;
        case kInboundCommand: pool = g_command_pool; break;
        case kInboundReleaseResponse: pool = g_response_pool; break;
        case kInboundReleaseEvent: pool = g_event_pool; break;
        case kInboundCombAction: pool = g_comb_action_pool; break;
        default: break;
      }
      if (pool) pool->release(e.handleOrId);
      // So does a built object whose ownership the event carried.
      if ((e.type == kInboundAutotradeBuilt || e.type == kInboundStrategyLoaded) &&
          static_cast<int32_t>(e.flagOrPrice) != 0 && e.payloadPointer() != nullptr)
        releaseDroppedPayload(e.type, static_cast<int64_t>(e.handleOrId), e.payloadPointer());
      ++handled;
      continue;
    }

    dispatch(e);

    const int64_t took = workerSteadyNowNs() - start;
    if (took > kSlowEventNs) {
      raiseMax(m_slowEventMaxNs, static_cast<uint64_t>(took));
      const uint64_t n = m_slowEventCount.fetch_add(1, std::memory_order_relaxed) + 1;
      const int32_t cmd = e.type == kInboundCommand ? static_cast<int32_t>(currentCommandCode()) : -1;
      if (n <= 50 || n % 100 == 0) {
        char extra[32] = "";
        if (e.type == kInboundCommand) std::snprintf(extra, sizeof extra, "(cmd=%d)", cmd);
        workerTrace("[SLOW-EVENT] slot=%d type=%d%s took=%lldms (阈值 %lldms) 第 %llu 次", slotForLog(), e.type,
                    extra, static_cast<long long>(took / 1'000'000), static_cast<long long>(kSlowEventNs / 1'000'000),
                    static_cast<unsigned long long>(n));
        reportSlowEvent(took / 1'000'000, e.type, cmd);
      }
    }
    ++handled;
  }
  return handled;
}

void AccountWorker::dispatch(const InboundEvent& e) {
  auto poolRecord = [&](FixedObjectPool* pool) -> void* {
    return pool ? pool->record(e.handleOrId) : nullptr;  // null: stale or invalid handle, skipped
  };
  switch (e.type) {
    case kInboundTick: {
      m_stage.store(kStageTick, std::memory_order_relaxed);
      TickEventComposer composer = tickEventComposer();
      if (m_exchangeType >= 8 || composer == nullptr || !composer(*this, e))
        m_tickMisses.fetch_add(1, std::memory_order_relaxed);
      m_ticksHandled.fetch_add(1, std::memory_order_relaxed);
      break;
    }
    case kInboundTrade:
      if (void* rec = poolRecord(g_trade_pool)) {
        m_stage.store(kStageTrade, std::memory_order_relaxed);
        onTrade(*static_cast<QKTradeData*>(rec), *g_trade_pool);
        g_trade_pool->release(e.handleOrId);
      }
      break;
    case kInboundOrder:
      if (void* rec = poolRecord(g_order_pool)) {
        m_stage.store(kStageOrder, std::memory_order_relaxed);
        onOrder(*static_cast<QKOrderData*>(rec), *g_order_pool);
        g_order_pool->release(e.handleOrId);
      }
      break;
    case kInboundCommand:
      if (void* rec = poolRecord(g_command_pool)) {
        m_stage.store(kStageCommand, std::memory_order_relaxed);
        auto* cmd = static_cast<QKCommand*>(rec);
        m_currentCommand.store(cmd->code, std::memory_order_relaxed);
        onCommand(*cmd, *g_command_pool);
        g_command_pool->release(e.handleOrId);
      }
      break;
    case kInboundReleaseResponse:
      if (g_response_pool) g_response_pool->release(e.handleOrId);
      break;
    case kInboundReleaseEvent:
      if (g_event_pool) g_event_pool->release(e.handleOrId);
      break;
    case kInboundOrderInsertError:
    case kInboundOrderActionError:
      if (void* rec = poolRecord(g_order_pool)) {
        m_stage.store(kStageOrder, std::memory_order_relaxed);
        OrderErrorInfo err{};
        err.errorId = e.argB;
        std::memcpy(err.errorMsg, static_cast<const char*>(rec) + kOrderRecordErrorTextOffset, 80);
        err.errorMsg[80] = '\0';
        const auto& order = *static_cast<const QKOrderData*>(rec);
        if (e.type == kInboundOrderInsertError)
          onOrderInsertError(order, err);
        else
          onOrderActionError(order, err);
        g_order_pool->release(e.handleOrId);
      }
      break;
    case kInboundCombAction:
      if (void* rec = poolRecord(g_comb_action_pool)) {
        onCombAction(*static_cast<QKCombAction*>(rec), *g_comb_action_pool);
        g_comb_action_pool->release(e.handleOrId);
      }
      break;
    case kInboundAutotradeBuilt:
      m_stage.store(kStageCommand, std::memory_order_relaxed);
      onAutotradeBuilt(static_cast<int64_t>(e.handleOrId), e.payloadPointer(), static_cast<int32_t>(e.flagOrPrice) != 0);
      break;
    case kInboundStrategyLoaded:
      m_stage.store(kStageCommand, std::memory_order_relaxed);
      onStrategyLoaded(static_cast<int64_t>(e.handleOrId), e.payloadPointer(), static_cast<int32_t>(e.flagOrPrice) != 0);
      break;
    default:
      break;  // type 11 and unknown types are consumed without effect
  }
}

// ---- response ring ---------------------------------------------------------------------------

bool AccountWorker::pushResponse(const QKResponse& response) noexcept {
  const uint64_t w = m_respWrite.value.load(std::memory_order_relaxed);
  const uint64_t r = m_respRead.value.load(std::memory_order_acquire);
  if (w - r >= kResponseCells) return false;
  m_responses[w & (kResponseCells - 1)].response = response;
  m_respWrite.value.store(w + 1, std::memory_order_release);
  m_responsePushed.notify();
  return true;
}

namespace {
uint64_t lostAnswerMark(int32_t requestId) noexcept {
  return (uint64_t{1} << 32) | static_cast<uint32_t>(requestId);
}
}  // namespace

void AccountWorker::markAnswerLost(int32_t requestId) noexcept {
  m_lostAnswers[m_lostAnswerNext++ & (kLostAnswerCells - 1)].store(lostAnswerMark(requestId),
                                                                    std::memory_order_release);
  m_responsePushed.notify();
}

bool AccountWorker::takeLostAnswer(int32_t requestId) noexcept {
  const uint64_t mark = lostAnswerMark(requestId);
  bool found = false;
  for (auto& cell : m_lostAnswers) {
    uint64_t expected = mark;
    if (cell.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) found = true;
  }
  return found;
}

bool AccountWorker::waitForResponse(int64_t timeoutNs) noexcept {
  const uint32_t key = m_responsePushed.prepareWait();
  // A push or a mark made before the flag went up is seen here; one made after it wakes the wait.
  if (m_respRead.value.load(std::memory_order_relaxed) < m_respWrite.value.load(std::memory_order_acquire)) {
    m_responsePushed.cancelWait(key);
    return true;
  }
  return m_responsePushed.wait(key, timeoutNs);
}

bool AccountWorker::readResponse(QKResponse& out) noexcept {
  const uint64_t r = m_respRead.value.load(std::memory_order_relaxed);
  const uint64_t w = m_respWrite.value.load(std::memory_order_acquire);
  if (r >= w) return false;
  out = m_responses[r & (kResponseCells - 1)].response;
  m_respRead.value.store(r + 1, std::memory_order_release);
  return true;
}

// ---- event ring ------------------------------------------------------------------------------

bool AccountWorker::pushOutboundEvent(const StreamEvent& event, bool droppable) noexcept {
  auto tryStore = [&]() -> bool {  // caller holds m_eventMutex
    const uint64_t w = m_eventWrite.value.load(std::memory_order_relaxed);
    const uint64_t r = m_eventRead.value.load(std::memory_order_acquire);
    if (w - r >= kEventCells) return false;
    m_events[w & (kEventCells - 1)].event = event;
    m_eventWrite.value.store(w + 1, std::memory_order_release);
    if (m_eventWake) m_eventWake->notify();
    return true;
  };
  if (droppable) {
    std::lock_guard<std::mutex> lk(m_eventMutex);
    if (tryStore()) return true;
    const uint64_t n = m_droppableDropped.fetch_add(1, std::memory_order_relaxed) + 1;
    if (isPowerOfTwo(n))
      workerTrace("[AccountWorker] inproc droppable event dropped n=%llu (queue full, account_slot=%d)",
                  static_cast<unsigned long long>(n), slotForLog());
    return false;
  }
  if (!eventSinkAttached()) {
    const uint64_t n = m_noSinkRefused.fetch_add(1, std::memory_order_relaxed) + 1;
    if (isPowerOfTwo(n))
      workerTrace("[NO-SINK] slot=%d 事件出口未挂消费者, 已丢弃 %llu 条 —— 后端无前端连接时的正常态; 若前端已连上仍在涨, 说明 bridge 没挂上",
                  slotForLog(), static_cast<unsigned long long>(n));
    return false;
  }
  // Blocking: wait for room while the sink stays attached, taking the mutex only to try a store, so
  // other producers are never shut out by a waiter; give up after a bound.
  const int64_t deadline = workerSteadyNowNs() + kBlockingPushBoundNs;
  int tries = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> lk(m_eventMutex);
      if (tryStore()) return true;
    }
    if (!eventSinkAttached()) return false;
    if (++tries >= 4096) {
      tries = 0;
      platform::os::yieldThread();
      if (workerSteadyNowNs() >= deadline) {
        const uint64_t n = m_blockingTimedOut.fetch_add(1, std::memory_order_relaxed) + 1;
        if (isPowerOfTwo(n))
          workerTrace("[AccountWorker] blocking event push timed out n=%llu (queue full %llds, account_slot=%d)",
                      static_cast<unsigned long long>(n), static_cast<long long>(kBlockingPushBoundNs / 1'000'000'000),
                      slotForLog());
        return false;
      }
    } else {
      cpuPause();
    }
  }
}

void AccountWorker::setEventWake(EventCount* wake) noexcept {
  std::lock_guard<std::mutex> lk(m_eventMutex);
  m_eventWake = wake;
}

const StreamEvent* AccountWorker::peekOutboundEvent() const noexcept {
  const uint64_t r = m_eventRead.value.load(std::memory_order_relaxed);
  const uint64_t w = m_eventWrite.value.load(std::memory_order_acquire);
  return r < w ? &m_events[r & (kEventCells - 1)].event : nullptr;
}

void AccountWorker::popOutboundEvent() noexcept {
  const uint64_t r = m_eventRead.value.load(std::memory_order_relaxed);
  if (r < m_eventWrite.value.load(std::memory_order_acquire)) m_eventRead.value.store(r + 1, std::memory_order_release);
}

uint64_t AccountWorker::outboundUnread() const noexcept {
  return m_eventWrite.value.load(std::memory_order_acquire) - m_eventRead.value.load(std::memory_order_acquire);
}

// ---- periodic pass ---------------------------------------------------------------------------

void AccountWorker::recordSubstage(uint8_t index, uint64_t ns) noexcept {
  if (index >= kSubstageSlots) return;
  m_substageCount[index].fetch_add(1, std::memory_order_relaxed);
  m_substageTotalNs[index].fetch_add(ns, std::memory_order_relaxed);
  raiseMax(m_substageMaxNs[index], ns);
  if (ns > m_slowSubNs.load(std::memory_order_relaxed)) {
    m_slowSubNs.store(ns, std::memory_order_relaxed);
    m_slowSubIndex.store(index, std::memory_order_relaxed);
  }
}

void AccountWorker::setBurst(bool on, uint32_t limit) noexcept {
  m_burstLimit.store(limit, std::memory_order_relaxed);
  m_burstCounter.store(0, std::memory_order_relaxed);
  m_burstOn.store(on, std::memory_order_release);
}

void AccountWorker::runPeriodic(int64_t wallMs) {
  m_slowSubIndex.store(0, std::memory_order_relaxed);
  m_slowSubNs.store(0, std::memory_order_relaxed);
  const int64_t start = workerSteadyNowNs();
  periodicWork(wallMs);
  const int64_t end = workerSteadyNowNs();
  const uint64_t ns = static_cast<uint64_t>(end - start);
  int64_t zero = 0;
  m_firstPeriodicNs.compare_exchange_strong(zero, start, std::memory_order_relaxed);
  m_periodicCount.fetch_add(1, std::memory_order_relaxed);
  m_periodicTotalNs.fetch_add(ns, std::memory_order_relaxed);
  raiseMax(m_periodicMaxNs, ns);
  const int b = ns <= 99'999 ? 0 : ns <= 499'999 ? 1 : ns <= 999'999 ? 2 : ns <= 4'999'999 ? 3 : 4;
  m_periodicBuckets[b].fetch_add(1, std::memory_order_relaxed);
  if (static_cast<int64_t>(ns) > kSlowPeriodicNs) {
    const uint64_t n = m_slowPeriodicCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n <= 50 || n % 100 == 0) {
      const uint8_t idx = m_slowSubIndex.load(std::memory_order_relaxed);
      const char* name = substageName(idx);
      if (name == nullptr || *name == '\0') name = "?";
      const double passMs = static_cast<double>(ns) / 1e6;
      const double subMs = static_cast<double>(m_slowSubNs.load(std::memory_order_relaxed)) / 1e6;
      workerTrace("[SLOW-PERIODIC] slot=%d 本拍 %.1fms (阈值 %lldms) 最慢档=#%u %s %.1fms 第 %llu 次", slotForLog(), passMs,
                  static_cast<long long>(kSlowPeriodicNs / 1'000'000), static_cast<unsigned>(idx), name, subMs,
                  static_cast<unsigned long long>(n));
      reportSlowPeriodic(passMs, idx, name, subMs);
    }
  }
}

// ---- run loop --------------------------------------------------------------------------------

void AccountWorker::runLoop() {
  int64_t deadline = workerSteadyNowNs();
  int idle = 0;
  int64_t idleSinceNs = 0;  // when the loop last found nothing to do
  SpinPlace spinPlace;
  spinPlace.follow();  // onto the shared processors
  bool pauseEntered = false;
  while (m_running.load(std::memory_order_acquire)) {
    const bool pauseReq = m_pauseRequested.load(std::memory_order_acquire) != 0;
    if (pauseReq && !pauseEntered) {
      onPause();
      m_paused.store(1, std::memory_order_release);
      pauseEntered = true;
    }
    m_passCount.fetch_add(1, std::memory_order_relaxed);
    m_lastPassNs.store(workerSteadyNowNs(), std::memory_order_relaxed);
    m_stage.store(kStageDraining, std::memory_order_relaxed);
    const uint32_t n = drainInbound(kDrainLimit);
    runTestCall();
    if (!pauseReq) afterDrain();

    const int64_t intervalNs = static_cast<int64_t>(std::max(1, periodicIntervalMs())) * 1'000'000;
    if (pauseReq) {
      m_paused.store(1, std::memory_order_release);
    } else if (m_burstOn.load(std::memory_order_acquire) &&
               m_burstCounter.load(std::memory_order_relaxed) < m_burstLimit.load(std::memory_order_relaxed)) {
      m_stage.store(kStagePeriodic, std::memory_order_relaxed);
      runPeriodic(workerWallNowMs());
      m_burstCounter.fetch_add(1, std::memory_order_relaxed);
      idle = 0;
      continue;
    } else {
      int64_t now = workerSteadyNowNs();
      if (now >= deadline) {
        deadline += intervalNs;
        if (now >= deadline) {
          m_periodicOverruns.fetch_add(1, std::memory_order_relaxed);
          deadline = now + intervalNs;
        }
        m_stage.store(kStagePeriodic, std::memory_order_relaxed);
        runPeriodic(workerWallNowMs());
      }
    }

    if (n > 0) {
      idle = 0;  // a loop that spins keeps its place while it works
      continue;
    }
    m_stage.store(kStageIdle, std::memory_order_relaxed);
    ++idle;
    if (!pauseReq) onIdle(idle);
    const int64_t now = workerSteadyNowNs();
    if (idle == 1) idleSinceNs = now;
    const int64_t spinNs = spinBeforeSleepNs();
    IdleWakeHelp help = g_idleWakeHelp.load(std::memory_order_acquire);
    bool moved = false;
    const bool spell = idle <= kIdleSpinPasses || now - idleSinceNs < spinNs;
    if (spell && spinPlace.take(now, moved)) {
      if (help && help(m_exchangeType)) continue;
      cpuPause();
      m_wake->idleSpins.fetch_add(1, std::memory_order_relaxed);
      // A pause that lasted this long was spent off the processor: spinning costs the processors
      // the process lacks, so this loop sleeps once its spell is over and fewer loops spin.
      const int64_t after = workerSteadyNowNs();
      if (!moved && after - now > SpinAdmission::kPreemptedNs) spinPlace.leaveAfterPreemption(after, after - now);
      continue;
    }
    // No spinning place, but the loops on the shared processors take turns there while they are
    // fed: the processor never halts, and a tick waits for a context switch instead of a wake-up.
    if (spell && !pauseReq && yieldsWithoutPlace()) {
      if (help && help(m_exchangeType)) continue;
      spinPlace.settle();
      platform::os::yieldThread();
      m_wake->idleYields.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    // No spinning place (or its spin is over): the loop sleeps at once, since every idle pass it
    // made would cost the processor time the woken loops need, after making the wake-up calls
    // still owed to the kind's other loops.
    while (help && inboundEmpty() && help(m_exchangeType)) {
    }
    spinPlace.release();
    spinPlace.settle();
    int64_t w = (deadline - now) / 1000;
    if (pauseReq) w = kMaxSleepUs;
    if (w > 0) {
      w = std::min(w, kMaxSleepUs);
      EventCount& signal = m_wake->signal;
      const uint32_t key = signal.prepareWait();
      if (inboundEmpty() && !m_testCallPending.load(std::memory_order_acquire) &&
          m_running.load(std::memory_order_acquire)) {
        if (signal.wait(key, w * 1000))
          m_wake->wokenByNotify.fetch_add(1, std::memory_order_relaxed);
        else
          m_wake->wokenByTimeout.fetch_add(1, std::memory_order_relaxed);
      } else {
        signal.cancelWait(key);
        m_wake->waitSkipped.fetch_add(1, std::memory_order_relaxed);
      }
    }
    idle = kIdleSpinPasses + 1;
    idleSinceNs = now - spinNs;  // back from a sleep with nothing to do: sleep again
  }
  drainInbound(0xffffffffu);
  closeTestCalls(true);
}

void AccountWorker::openTestCalls() {
  std::lock_guard<std::mutex> lock(m_testCallMutex);
  m_testCallsOpen = true;
}

void AccountWorker::closeTestCalls(bool runWaiting) {
  std::lock_guard<std::mutex> lock(m_testCallMutex);
  m_testCallsOpen = false;
  // The loop ends with a call waiting: it still runs here, on the loop's thread.
  if (runWaiting) runWaitingTestCall();
}

void AccountWorker::runTestCall() {
  if (!m_testCallPending.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(m_testCallMutex);
  runWaitingTestCall();
}

void AccountWorker::runWaitingTestCall() {
  if (m_testCall == nullptr) return;
  (*m_testCall)();
  m_testCall = nullptr;
  m_testCallPending.store(false, std::memory_order_release);
  m_testCallDone.notify_all();
}

bool AccountWorker::callOnRunLoopForTest(const std::function<void()>& call, int64_t boundMs) {
  std::lock_guard<std::mutex> caller(m_testCallerMutex);
  std::unique_lock<std::mutex> lock(m_testCallMutex);
  if (!m_testCallsOpen) return false;
  m_testCall = &call;
  m_testCallPending.store(true, std::memory_order_release);
  lock.unlock();
  m_wake->signal.notify();  // not counted with the producers' wake-ups
  lock.lock();
  // The loop runs the call holding the lock: when the wait ends without it, the call was not taken.
  if (m_testCallDone.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return m_testCall == nullptr; }))
    return true;
  m_testCall = nullptr;
  m_testCallPending.store(false, std::memory_order_release);
  return false;
}

void AccountWorker::startRunLoop() {
  bool expected = false;
  if (!m_running.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return;
  m_stopGuard.store(0, std::memory_order_release);
  m_pauseRequested.store(0, std::memory_order_relaxed);
  m_paused.store(0, std::memory_order_relaxed);
  m_loopExited.store(false, std::memory_order_release);
  openTestCalls();  // calls made before the thread reaches its loop wait for it
  try {
    m_thread = std::thread([this] {
      std::string why;
      if (!platform::os::setCurrentThreadPriority(platform::os::ThreadPriority::AboveNormal, &why))
        workerTrace("[AccountWorker] slot=%d run loop priority not raised: %s", slotForLog(), why.c_str());
      processTickRoads().loopStarted();
      runLoop();
      processTickRoads().loopStopped();
      m_loopExited.store(true, std::memory_order_release);  // the thread touches nothing of the object after this
    });
  } catch (...) {
    closeTestCalls(false);
    m_loopExited.store(true, std::memory_order_release);
    m_running.store(false, std::memory_order_release);
    throw;  // the standard resource error
  }
  m_threadId = m_thread.get_id();
  WorkerWatchList& list = WorkerWatchList::instance();
  std::lock_guard<std::mutex> lk(list.mutex);
  const bool present = std::any_of(list.entries.begin(), list.entries.end(),
                                   [this](const WorkerWatchList::Entry& en) { return en.worker == this; });
  if (!present) list.entries.push_back({this, 0});
}

void AccountWorker::leaveWatchList() {
  WorkerWatchList& list = WorkerWatchList::instance();
  std::lock_guard<std::mutex> lk(list.mutex);
  list.entries.erase(std::remove_if(list.entries.begin(), list.entries.end(),
                                    [this](const WorkerWatchList::Entry& en) { return en.worker == this; }),
                     list.entries.end());
}

bool AccountWorker::stopRunLoopWithin(int64_t boundMs) {
  if (m_thread.joinable() && std::this_thread::get_id() != m_thread.get_id()) {
    if (m_running.exchange(false, std::memory_order_acq_rel)) leaveWatchList();
    wakeRunLoop();
    const int64_t deadline = platform::os::steadyNs() + boundMs * 1'000'000;
    while (!loopExited() && platform::os::steadyNs() < deadline) platform::os::sleepMs(1);
    if (!loopExited()) {
      uint32_t expected = 0;
      if (m_stopGuard.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        m_thread.detach();
        m_stopGuard.store(2, std::memory_order_release);
      }
      return false;
    }
  }
  stopRunLoop();
  return true;
}

void AccountWorker::stopRunLoop() {
  uint32_t expected = 0;
  if (!m_stopGuard.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    while (m_stopGuard.load(std::memory_order_acquire) == 1) platform::os::yieldThread();
    return;
  }
  const bool wasRunning = m_running.exchange(false, std::memory_order_acq_rel);
  if (wasRunning) {
    leaveWatchList();
    wakeRunLoop();
  }
  if (m_thread.joinable()) {
    if (std::this_thread::get_id() == m_thread.get_id()) {
      m_stopGuard.store(0, std::memory_order_release);
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    }
    m_thread.join();
  }
  m_stopGuard.store(2, std::memory_order_release);
}
