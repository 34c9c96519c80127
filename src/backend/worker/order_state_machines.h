#pragma once
// The leg-order and batch-order state machines of the worker.
//
// A leg order's state changes only through applyLegOrderEvent, under a fixed table of legal events
// per state; a refused event leaves the leg unchanged and is counted. A batch's state is never set by
// hand: refreshBatchState derives it from its legs and stores it (an unusual change is logged, but the
// batch always mirrors its legs). Both stamp the finish time once, when a final state is reached.
//
// The batch's in-flight set has one bit per leg-order slot (all 128 slots), so the end of one leg
// order never clears another's.
//
// Run-loop thread only; no locks.

#include <cstdint>
#include <functional>

struct StrategyBatchOrder;
struct StrategyBatchLegOrder;

enum LegOrderState : int32_t {
  kLegNew = 0, kLegRunning = 1, kLegSucc = 2, kLegError = 3, kLegPart = 4, kLegSubmitted = 5,
  kLegAccepted = 6, kLegCancelling = 7, kLegRetryExhausted = 8, kLegCancelled = 9,
};
inline constexpr int kLegOrderStateCount = 10;

enum LegOrderEvent : uint8_t {
  kLegSendAttempt = 0, kLegInsertOk = 1, kLegExchangeAccepted = 2, kLegPartialFill = 3, kLegFullFill = 4,
  kLegRejected = 5, kLegCancelSent = 6, kLegCancelResend = 7, kLegCancelPartDone = 8, kLegCancelDone = 9,
  kLegRetryExhaust = 10,
};
inline constexpr int kLegOrderEventCount = 11;

enum BatchOrderState : uint8_t {
  kBatchIdle = 0, kBatchWaitingOrderConfirm = 1, kBatchWaitingFill = 2, kBatchCancelling = 3,
  kBatchCompleted = 4, kBatchErrorNoExposure = 5, kBatchErrorExposed = 6,
};
inline constexpr int kBatchOrderStateCount = 7;

const char* legOrderStateName(int32_t state) noexcept;
const char* legOrderEventName(int32_t event) noexcept;
const char* batchOrderStateName(int32_t state) noexcept;
bool isTerminalLegState(int32_t state) noexcept;

// The state an event leads to from a state, and whether the event is legal there. An event outside
// the table is illegal and leads nowhere (the current state is returned).
int32_t legTransitionTarget(int32_t state, uint8_t event, bool* legal) noexcept;
// Whether a batch may move from one stored state to a derived one (a change to Idle always may).
bool batchTransitionLegal(uint8_t stored, uint8_t derived) noexcept;
// The state a batch's legs give (the derivation).
uint8_t deriveBatchState(const StrategyBatchOrder& batch) noexcept;

// In-flight bits of a batch, one per leg-order slot (0..127).
void setBatchLegInFlight(StrategyBatchOrder& batch, int slot, bool inFlight) noexcept;
bool batchLegInFlight(const StrategyBatchOrder& batch, int slot) noexcept;
bool batchHasInFlight(const StrategyBatchOrder& batch) noexcept;

class OrderStateMachines {
 public:
  struct Hooks {
    // The batch the worker's batch map holds under an id (null when none).
    std::function<StrategyBatchOrder*(int64_t id)> findBatch;
    // Creates and sends the next planned leg of a batch.
    std::function<void(StrategyBatchOrder& batch, int flag)> nextLeg;
    // Local wall-clock epoch seconds.
    std::function<int64_t()> nowSeconds;
    // Where the refusal lines go (the debug print by default).
    std::function<void(const char* line)> trace;
  };

  OrderStateMachines();
  void setHooks(Hooks hooks);

  void applyLegOrderEvent(StrategyBatchLegOrder* leg, uint8_t event);
  void refreshBatchState(StrategyBatchOrder* batch);

  uint64_t illegalLegTransitionCount() const noexcept { return illegalLeg_; }
  uint64_t illegalBatchTransitionCount() const noexcept { return illegalBatch_; }

 private:
  int64_t now() const { return hooks_.nowSeconds ? hooks_.nowSeconds() : 0; }
  void trace(const char* line) const;
  static bool everyLegTerminal(const StrategyBatchOrder& batch) noexcept;

  Hooks hooks_;
  uint64_t illegalLeg_ = 0;
  uint64_t illegalBatch_ = 0;
};
