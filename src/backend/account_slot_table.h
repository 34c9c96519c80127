#pragma once
// The back end's table of 32 account slots: which account has a running worker. The command router,
// the event bridge, the login and the lifecycle commands all find workers through it.
//
// A slot's state word holds the state in its low six bits (0 free, 1 claiming, 2 active, 3 tearing
// down) and a generation above them. State changes that decide who tears a worker down are
// compare-and-exchanges on the state word, so a stop command and the shut-down teardown never both
// tear down one worker. Account ids and worker pointers are written under the table's mutex.
//
// A command router holds the worker of an active slot (holdWorker) while it posts a command and
// waits for the answer; unregistering the account first stops the slot from serving, then waits until
// no router holds its worker, so the worker is never destroyed under a router.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class AccountWorker;

enum AccountSlotState : uint32_t {
  kSlotFree = 0,
  kSlotClaiming = 1,
  kSlotActive = 2,
  kSlotTearingDown = 3,
};

inline constexpr int kAccountSlotCount = 32;
inline constexpr uint32_t kSlotStateMask = 63;

class AccountSlotTable {
 public:
  // The slot 0..31 whose state is active or tearing down and whose id equals accountId; -1 for a null
  // or empty id or an account without a slot.
  int findAccountSlot(const char* accountId) const;
  // Binds the worker to the account's slot (replacing a worker there, with a warning) or claims a free
  // slot; stores the id and the worker, gives the worker its identity (slot | generation << 6) and
  // adds it to the event bridge. False when all 32 slots are taken.
  bool register_worker(const char* accountId, AccountWorker* worker);
  // Frees the account's slot (worker null, ready 0, next generation) and takes the worker off the
  // event bridge; nothing for an unknown account. An active slot is first marked tearing down; the
  // call returns once no router holds the worker.
  void unregister_worker(const char* accountId);

  // A router's hold of an active slot's worker; empty when the slot does not serve. The slot's
  // worker is not taken away while the hold lives. serving() turns false once a tear-down began.
  class WorkerHold {
   public:
    WorkerHold() = default;
    WorkerHold(WorkerHold&& other) noexcept;
    WorkerHold& operator=(WorkerHold&& other) noexcept;
    WorkerHold(const WorkerHold&) = delete;
    WorkerHold& operator=(const WorkerHold&) = delete;
    ~WorkerHold();
    AccountWorker* worker() const noexcept { return worker_; }
    int slot() const noexcept { return slot_; }
    bool serving() const noexcept;

   private:
    friend class AccountSlotTable;
    WorkerHold(const AccountSlotTable* table, int slot, uint32_t word, AccountWorker* worker)
        : table_(table), slot_(slot), word_(word), worker_(worker) {}
    const AccountSlotTable* table_ = nullptr;
    int slot_ = -1;
    uint32_t word_ = 0;
    AccountWorker* worker_ = nullptr;
  };
  WorkerHold holdWorker(int slot) const;
  // The routers holding the slot's worker now.
  int holders(int slot) const;

  uint32_t state(int slot) const noexcept;
  // Active -> tearing down, keeping the generation; false when the slot was not active.
  bool beginTeardown(int slot) noexcept;
  // Frees a slot (any state) with the next generation once no router holds it; the worker stays
  // with the caller.
  void freeSlot(int slot);
  AccountWorker* worker(int slot) const;
  std::string accountId(int slot) const;
  bool ready(int slot) const noexcept;
  void setReady(int slot, bool on) noexcept;
  // Times a generation wrapped back to 1.
  uint64_t generationWraps() const noexcept { return wraps_.load(); }

  // The event bridge: told when a worker's event ring is to be drained or no longer.
  void setEventBridge(std::function<void(AccountWorker*)> add, std::function<void(AccountWorker*)> remove);

 private:
  struct Slot {
    std::atomic<uint32_t> state{0};
    char accountId[33] = {};          // guarded by mutex_
    AccountWorker* worker = nullptr;  // guarded by mutex_
    std::atomic<uint8_t> ready{0};
    mutable int holders = 0;  // guarded by mutex_
  };
  int findLocked(const char* accountId) const;
  void freeLocked(int slot);
  void release(int slot) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable released_;  // a hold let go
  Slot slots_[kAccountSlotCount];
  std::atomic<uint64_t> wraps_{0};
  std::function<void(AccountWorker*)> bridgeAdd_;     // guarded by mutex_
  std::function<void(AccountWorker*)> bridgeRemove_;  // guarded by mutex_
};

// The process-wide table.
AccountSlotTable& accountSlotTable();
