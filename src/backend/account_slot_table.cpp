/*
 * Binds accounts to a fixed array of slots and hands out their workers under counted holds.
 * register_worker takes a slot from free through claiming to active; tear-down marks it, waits on
 * released_ until its hold count is zero, then frees it under a new generation. mutex_ guards ids,
 * worker pointers and hold counts, while the state word and the ready flag are atomics that can be
 * read without it. Event bridge callbacks run only after mutex_ is let go.
 */
#include "backend/account_slot_table.h"
#include "core/trace_print_utf8.h"

#include <cstring>
#include <string>

#include "shared/runtime/account_worker.h"
#include "broker/md_diag.h"

namespace {

// The generation fills the upper 26 bits, so 67108863 is the last one: the next would be 67108864
// and becomes 1 instead. 0 is skipped because it stands for a slot that was never bound or freed.
uint32_t nextGeneration(uint32_t word, std::atomic<uint64_t>& wraps) {
  uint32_t gen = word >> 6;
  uint32_t next = gen + 1;
  if (next >= (1u << 26)) {
    next = 1;
    wraps.fetch_add(1);
  }
  return next;
}

}  // namespace

AccountSlotTable& accountSlotTable() {
  static AccountSlotTable table;
  return table;
}

// The caller must hold mutex_. Free and claiming slots are passed over, so an id matches only
// while its slot is active or tearing down.
int AccountSlotTable::findLocked(const char* accountId) const {
  if (!accountId || !*accountId) return -1;
  for (int i = 0; i < kAccountSlotCount; ++i) {
    uint32_t s = slots_[i].state.load() & kSlotStateMask;
    if ((s == kSlotActive || s == kSlotTearingDown) && std::strncmp(slots_[i].accountId, accountId, 33) == 0)
      return i;
  }
  return -1;
}

int AccountSlotTable::findAccountSlot(const char* accountId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return findLocked(accountId);
}

// Also false for a null or empty argument and while the account's slot is tearing down; the table
// is then left as it was.
bool AccountSlotTable::register_worker(const char* accountId, AccountWorker* worker) {
  if (!accountId || !*accountId || !worker) return false;
  std::function<void(AccountWorker*)> add, remove;
  AccountWorker* replaced = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The callbacks are copied here and called after the lock ends, so a bridge may call back into
    // the table without locking mutex_ twice.
    add = bridgeAdd_;
    remove = bridgeRemove_;
    int slot = findLocked(accountId);
    if (slot >= 0 && (slots_[slot].state.load() & kSlotStateMask) == kSlotTearingDown) {
      // The slot's worker is on its way out; binding a new one here would lose it to that tear-down.
      TracePrintUtf8("[SLOT] [X] account=%s 槽 %d 正在拆除, rebind 失败\n", accountId, slot);
      return false;
    }
    if (slot >= 0) {
      TracePrintUtf8("[SLOT] [!] account=%s 已有活动槽 %d, worker 被替换\n", accountId, slot);
      replaced = slots_[slot].worker;
    } else {
      // Takes the lowest free slot and keeps its generation: word 128 (generation 2, free) becomes
      // 129 while claiming and 130 once active.
      for (int i = 0; i < kAccountSlotCount && slot < 0; ++i) {
        uint32_t w = slots_[i].state.load();
        if ((w & kSlotStateMask) != kSlotFree) continue;
        if (slots_[i].state.compare_exchange_strong(w, (w & ~kSlotStateMask) | kSlotClaiming)) slot = i;
      }
      if (slot < 0) {
        std::string taken;
        for (int i = 0; i < kAccountSlotCount; ++i) {
          if (!taken.empty()) taken += ",";
          taken += slots_[i].accountId;
        }
        TracePrintUtf8("[SLOT] [X] 账户槽表已满(%d 槽), 拒绝注册 account=%s; 当前占用=[%s]\n", kAccountSlotCount, accountId,
                   taken.c_str());
        return false;
      }
      std::snprintf(slots_[slot].accountId, sizeof slots_[slot].accountId, "%s", accountId);
      uint32_t w = slots_[slot].state.load();
      slots_[slot].state.store((w & ~kSlotStateMask) | kSlotActive);
    }
    Slot& s = slots_[slot];
    s.worker = worker;
    // Readiness belongs to the worker, so a replacement starts as not ready.
    s.ready.store(0);
    uint32_t gen = s.state.load() >> 6;
    // A slot's first binding raises generation 0 to 1. Otherwise slot 0 would give its worker
    // identity 0, the value unregister_worker sets on a worker without a slot. Slot 5 in
    // generation 1 gives 5 | 64 = 69.
    if (gen == 0) {
      gen = 1;
      s.state.store((1u << 6) | (s.state.load() & kSlotStateMask));
    }
    worker->setIdentity(static_cast<uint32_t>(slot) | (gen << 6));
  }
  // The old worker leaves the bridge before the new one joins; registering the same worker again
  // skips the removal.
  if (replaced && replaced != worker && remove) remove(replaced);
  if (add) add(worker);
  return true;
}

// The caller must hold mutex_ and have waited for the holds to end. The new generation makes words
// and identities taken earlier stale: 67 (generation 1, tearing down) becomes 128.
void AccountSlotTable::freeLocked(int slot) {
  Slot& s = slots_[slot];
  s.worker = nullptr;
  s.ready.store(0);
  s.accountId[0] = '\0';
  uint32_t w = s.state.load();
  s.state.store(nextGeneration(w, wraps_) << 6 | kSlotFree);
}

void AccountSlotTable::unregister_worker(const char* accountId) {
  AccountWorker* worker = nullptr;
  std::function<void(AccountWorker*)> remove;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    int slot = findLocked(accountId);
    if (slot < 0) return;
    beginTeardown(slot);  // no new hold from here on; an already tearing-down slot stays so
    // The wait lets go of mutex_, which release() needs to lower the count. A thread that has a
    // hold on this slot must drop it before calling, or it waits for itself.
    released_.wait(lock, [&] { return slots_[slot].holders == 0; });
    worker = slots_[slot].worker;
    remove = bridgeRemove_;
    freeLocked(slot);
  }
  if (worker) {
    if (remove) remove(worker);
    worker->setEventSinkAttached(false);
    worker->setIdentity(0);
  }
}

uint32_t AccountSlotTable::state(int slot) const noexcept {
  return (slot < 0 || slot >= kAccountSlotCount) ? 0 : slots_[slot].state.load();
}

// Takes no lock, since unregister_worker and freeSlot call it with mutex_ held. When two callers
// race for one active slot, the exchange succeeds for one of them, taking 66 to 67, for example.
bool AccountSlotTable::beginTeardown(int slot) noexcept {
  if (slot < 0 || slot >= kAccountSlotCount) return false;
  uint32_t w = slots_[slot].state.load();
  if ((w & kSlotStateMask) != kSlotActive) return false;
  return slots_[slot].state.compare_exchange_strong(w, (w & ~kSlotStateMask) | kSlotTearingDown);
}

void AccountSlotTable::freeSlot(int slot) {
  if (slot < 0 || slot >= kAccountSlotCount) return;
  std::unique_lock<std::mutex> lock(mutex_);
  beginTeardown(slot);
  released_.wait(lock, [&] { return slots_[slot].holders == 0; });
  freeLocked(slot);
}

// The bare pointer is not protected after return; use holdWorker when the worker must stay bound
// during use.
AccountWorker* AccountSlotTable::worker(int slot) const {
  if (slot < 0 || slot >= kAccountSlotCount) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_[slot].worker;
}

std::string AccountSlotTable::accountId(int slot) const {
  if (slot < 0 || slot >= kAccountSlotCount) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_[slot].accountId;
}

bool AccountSlotTable::ready(int slot) const noexcept {
  return slot >= 0 && slot < kAccountSlotCount && slots_[slot].ready.load() != 0;
}

// Does not look at the slot's state. Binding and freeing both reset the flag, so set it after
// register_worker.
void AccountSlotTable::setReady(int slot, bool on) noexcept {
  if (slot >= 0 && slot < kAccountSlotCount) slots_[slot].ready.store(on ? 1 : 0);
}

// Applies to later calls only: workers already registered are not announced to the new bridge.
void AccountSlotTable::setEventBridge(std::function<void(AccountWorker*)> add,
                                      std::function<void(AccountWorker*)> remove) {
  std::lock_guard<std::mutex> lock(mutex_);
  bridgeAdd_ = std::move(add);
  bridgeRemove_ = std::move(remove);
}

// The check and the count share one lock with the waits in the tear-down paths. If beginTeardown
// slips in after the word is read, the hold still counts and serving() reports the change.
AccountSlotTable::WorkerHold AccountSlotTable::holdWorker(int slot) const {
  if (slot < 0 || slot >= kAccountSlotCount) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  const Slot& s = slots_[slot];
  const uint32_t word = s.state.load();
  if ((word & kSlotStateMask) != kSlotActive || !s.worker) return {};
  ++s.holders;
  return WorkerHold(this, slot, word, s.worker);
}

int AccountSlotTable::holders(int slot) const {
  if (slot < 0 || slot >= kAccountSlotCount) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_[slot].holders;
}

// Waiters for different slots share released_, so all are woken and each checks its own count
// again.
void AccountSlotTable::release(int slot) const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --slots_[slot].holders;
  }
  released_.notify_all();
}

AccountSlotTable::WorkerHold::WorkerHold(WorkerHold&& other) noexcept
    : table_(other.table_), slot_(other.slot_), word_(other.word_), worker_(other.worker_) {
  other.table_ = nullptr;
  other.worker_ = nullptr;
}

// Gives up its present hold before taking the other's. Without the self check, assigning a hold to
// itself would release and empty it.
AccountSlotTable::WorkerHold& AccountSlotTable::WorkerHold::operator=(WorkerHold&& other) noexcept {
  if (this == &other) return *this;
  if (table_ && worker_) table_->release(slot_);
  table_ = other.table_;
  slot_ = other.slot_;
  word_ = other.word_;
  worker_ = other.worker_;
  other.table_ = nullptr;
  other.worker_ = nullptr;
  return *this;
}

AccountSlotTable::WorkerHold::~WorkerHold() {
  if (table_ && worker_) table_->release(slot_);
}

bool AccountSlotTable::WorkerHold::serving() const noexcept {
  return table_ && worker_ && table_->state(slot_) == word_;
}
