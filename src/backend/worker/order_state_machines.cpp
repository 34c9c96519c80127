/*
 * Moves leg orders from state to state by a fixed event table and works out each batch's state
 * from its legs. applyLegOrderEvent is the entry point for an event: it looks up the target with
 * legTransitionTarget, stores it in the leg, may ask the nextLeg hook for the following planned
 * leg, and ends in refreshBatchState. That step calls deriveBatchState, checks the change with
 * batchTransitionLegal and stores the result. The pure functions hold the rules, while the class
 * keeps the hooks and the two refusal counters.
 */
#include "backend/worker/order_state_machines.h"

#include <cstdio>

#include "core/trace_print_utf8.h"
#include "shared/strategy_model/strategy_batch_order.h"

namespace {

// Indexed by the numeric LegOrderState, so the names must stay in enum order; the same holds for
// the two name lists below.
constexpr const char* kLegStateNames[kLegOrderStateCount] = {
    "New", "Running", "Succ", "Error", "Part", "Submitted", "Accepted", "Cancelling", "RetryExhausted", "Cancelled",
};
constexpr const char* kLegEventNames[kLegOrderEventCount] = {
    "SendAttempt", "InsertOk", "ExchangeAccepted", "PartialFill", "FullFill", "Rejected",
    "CancelSent", "CancelResend", "CancelPartDone", "CancelDone", "RetryExhaust",
};
constexpr const char* kBatchStateNames[kBatchOrderStateCount] = {
    "Idle", "WaitingOrderConfirm", "WaitingFill", "Cancelling", "Completed", "ErrorNoExposure", "ErrorExposed",
};

// The state must be between 0 and 31, as a larger or negative shift is undefined; callers check
// the range first. kLegPart (4) gives 16.
constexpr uint32_t bit(int32_t state) { return 1u << state; }

// One target per event, whatever the legal source state. SendAttempt is legal from New (0) and
// Running (1), so its mask is 1 | 2 = 3.
struct LegRule {
  int32_t target;
  uint32_t legalFrom;  // one bit per LegOrderState
};

// The transition table: per event, its target and the states it is legal in.
constexpr LegRule kLegRules[kLegOrderEventCount] = {
    /* SendAttempt      */ {kLegRunning, bit(kLegNew) | bit(kLegRunning)},
    /* InsertOk         */ {kLegSubmitted, bit(kLegRunning)},
    /* ExchangeAccepted */ {kLegAccepted, bit(kLegRunning) | bit(kLegSubmitted)},
    /* PartialFill      */ {kLegPart, bit(kLegPart) | bit(kLegSubmitted) | bit(kLegAccepted) | bit(kLegCancelling)},
    /* FullFill         */ {kLegSucc, bit(kLegPart) | bit(kLegSubmitted) | bit(kLegAccepted) | bit(kLegCancelling)},
    /* Rejected         */ {kLegError, bit(kLegNew) | bit(kLegRunning) | bit(kLegPart) | bit(kLegSubmitted) |
                                           bit(kLegAccepted) | bit(kLegRetryExhausted)},
    /* CancelSent       */ {kLegCancelling, bit(kLegPart) | bit(kLegAccepted)},
    /* CancelResend     */ {kLegNew, bit(kLegPart) | bit(kLegSubmitted) | bit(kLegAccepted) | bit(kLegCancelling)},
    /* CancelPartDone   */ {kLegSucc, bit(kLegPart) | bit(kLegAccepted) | bit(kLegCancelling)},
    /* CancelDone       */ {kLegCancelled, bit(kLegSubmitted) | bit(kLegAccepted) | bit(kLegCancelling)},
    /* RetryExhaust     */ {kLegRetryExhausted, bit(kLegNew) | bit(kLegRunning) | bit(kLegPart) | bit(kLegSubmitted) |
                                                    bit(kLegAccepted) | bit(kLegCancelling)},
};

// Per stored batch state, the derived states it may move to (Idle always).
constexpr uint32_t kBatchLegal[kBatchOrderStateCount] = {
    /* Idle                */ bit(kBatchWaitingOrderConfirm) | bit(kBatchWaitingFill) | bit(kBatchErrorNoExposure) |
        bit(kBatchErrorExposed),
    /* WaitingOrderConfirm */ bit(kBatchWaitingFill) | bit(kBatchCompleted) | bit(kBatchErrorNoExposure) |
        bit(kBatchErrorExposed),
    /* WaitingFill         */ bit(kBatchWaitingOrderConfirm) | bit(kBatchCancelling) | bit(kBatchCompleted) |
        bit(kBatchErrorNoExposure) | bit(kBatchErrorExposed),
    /* Cancelling          */ bit(kBatchWaitingOrderConfirm) | bit(kBatchWaitingFill) | bit(kBatchCompleted) |
        bit(kBatchErrorNoExposure) | bit(kBatchErrorExposed),
    /* Completed           */ 0,
    /* ErrorNoExposure     */ 0,
    /* ErrorExposed        */ 0,
};

// Thins out the log: with a running count n, lines appear at 1, 2, 4, 8 and so on. 8 & 7 is 0 and
// passes, 6 & 5 is 4 and does not.
bool isPowerOfTwo(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

// Takes raw values, since the refusal line may have to print a state or event outside the table.
const char* legOrderStateName(int32_t state) noexcept {
  return state >= 0 && state < kLegOrderStateCount ? kLegStateNames[state] : "?";
}
const char* legOrderEventName(int32_t event) noexcept {
  return event >= 0 && event < kLegOrderEventCount ? kLegEventNames[event] : "?";
}
const char* batchOrderStateName(int32_t state) noexcept {
  return state >= 0 && state < kBatchOrderStateCount ? kBatchStateNames[state] : "?";
}
// Terminal does not mean frozen: the table still lets Rejected move a RetryExhausted leg to Error.
bool isTerminalLegState(int32_t state) noexcept {
  return state == kLegSucc || state == kLegError || state == kLegRetryExhausted || state == kLegCancelled;
}

// For a known event that is refused, the table's target is still returned so that the log can name
// it; callers must look at the legal flag before storing the result.
int32_t legTransitionTarget(int32_t state, uint8_t event, bool* legal) noexcept {
  bool ok = false;
  int32_t target = state;
  if (event < kLegOrderEventCount) {
    const LegRule& r = kLegRules[event];
    target = r.target;
    // The range test has to come before bit(), which would otherwise shift by an unchecked state.
    ok = state >= 0 && state < kLegOrderStateCount && (r.legalFrom & bit(state)) != 0;
    // A part fill of a leg being cancelled keeps it being cancelled.
    if (ok && event == kLegPartialFill && state == kLegCancelling) target = kLegCancelling;
  }
  if (legal) *legal = ok;
  return target;
}

// Idle is tested before the ranges, so it is accepted even from an unknown stored value. Equal
// states other than Idle are not legal here; refreshBatchState handles equality before it asks.
bool batchTransitionLegal(uint8_t stored, uint8_t derived) noexcept {
  if (derived == kBatchIdle) return true;
  if (stored >= kBatchOrderStateCount || derived >= kBatchOrderStateCount) return false;
  return (kBatchLegal[stored] & bit(derived)) != 0;
}

// The order of the returns is the priority: failure, full success, cancelling, working, pending,
// cancelled. One leg filled with 2 lots and another in Error give ErrorExposed, even if a third is
// still working.
uint8_t deriveBatchState(const StrategyBatchOrder& batch) noexcept {
  if (batch.legOrderCount < 1) return kBatchIdle;
  bool failed = false, exposed = false, allSucc = true, cancelling = false, working = false, pending = false,
       cancelled = false;
  const int n = batch.legOrderCount < kBatchMaxLegOrders ? batch.legOrderCount : kBatchMaxLegOrders;
  for (int i = 0; i < n; ++i) {
    const StrategyBatchLegOrder* leg = batch.legOrders[i];
    if (leg == nullptr) continue;
    const int32_t s = leg->state;
    if (s == kLegError || s == kLegRetryExhausted) failed = true;
    // Counts traded lots in any leg state, so a fully filled leg makes the batch exposed as soon
    // as another leg fails.
    if (leg->trade_volume > 0) exposed = true;
    if (s != kLegSucc) allSucc = false;
    if (s == kLegCancelling) {
      cancelling = true;
      continue;
    }
    if (s == kLegPart || s == kLegAccepted) working = true;
    if (s == kLegNew || s == kLegRunning || s == kLegSubmitted) pending = true;
    if (s == kLegCancelled) cancelled = true;
  }
  if (failed) return exposed ? kBatchErrorExposed : kBatchErrorNoExposure;
  // Filled legs alone do not complete a batch: with nextPlan 1 and planCount 2 a leg is still to
  // be sent, so the batch waits for its confirmation.
  if (allSucc) return batch.nextPlan < batch.planCount ? kBatchWaitingOrderConfirm : kBatchCompleted;
  if (cancelling) return kBatchCancelling;
  if (working) return kBatchWaitingFill;
  if (pending) return kBatchWaitingOrderConfirm;
  // Nothing open: cancelled legs end the batch. With exposure (a leg traded while the batch as a whole
  // did not succeed) the position is unhedged.
  if (cancelled) return exposed ? kBatchErrorExposed : kBatchErrorNoExposure;
  // Reached only when a leg holds a state outside the known ten.
  return exposed ? kBatchErrorExposed : kBatchIdle;
}

// Slot 70 lands in inFlightMaskHigh at bit 70 & 63 = 6. A slot out of range is ignored.
void setBatchLegInFlight(StrategyBatchOrder& batch, int slot, bool inFlight) noexcept {
  if (slot < 0 || slot >= kBatchMaxLegOrders) return;
  uint64_t& word = slot < 64 ? batch.inFlightMask : batch.inFlightMaskHigh;
  const uint64_t m = 1ull << (slot & 63);
  if (inFlight)
    word |= m;
  else
    word &= ~m;
}

bool batchLegInFlight(const StrategyBatchOrder& batch, int slot) noexcept {
  if (slot < 0 || slot >= kBatchMaxLegOrders) return false;
  const uint64_t word = slot < 64 ? batch.inFlightMask : batch.inFlightMaskHigh;
  return (word >> (slot & 63)) & 1u;
}

bool batchHasInFlight(const StrategyBatchOrder& batch) noexcept {
  return batch.inFlightMask != 0 || batch.inFlightMaskHigh != 0;
}

OrderStateMachines::OrderStateMachines() = default;

// Replaces all hooks together. An empty trace hook falls back to the debug print, an empty clock
// yields 0, and an empty findBatch keeps leg events from reaching their batch.
void OrderStateMachines::setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

void OrderStateMachines::trace(const char* line) const {
  if (hooks_.trace)
    hooks_.trace(line);
  else
    TracePrintUtf8("%s\n", line);
}

void OrderStateMachines::applyLegOrderEvent(StrategyBatchLegOrder* leg, uint8_t event) {
  if (leg == nullptr) return;
  bool legal = false;
  const int32_t from = leg->state;
  const int32_t target = legTransitionTarget(from, event, &legal);
  if (!legal) {
    const uint64_t n = ++illegalLeg_;
    if (isPowerOfTwo(n)) {
      char line[256];
      std::snprintf(line, sizeof line, "[B1b-LegFSM] illegal leg transition REJECTED %s --%s--> %s leg=%lld batch=%lld (n=%llu)",
                    legOrderStateName(from), legOrderEventName(event), legOrderStateName(target),
                    static_cast<long long>(leg->id),
                    static_cast<long long>(leg->pBatchOrder ? leg->pBatchOrder->id : 0),
                    static_cast<unsigned long long>(n));
      trace(line);
    }
    return;
  }
  // A legal event that changes nothing, such as a second PartialFill in Part, stops here: no next
  // leg and no batch refresh.
  if (target == from) return;
  leg->state = target;
  // Zero means not yet stamped, so a leg going from RetryExhausted to Error keeps its first finish
  // time.
  if (leg->finishTime == 0 && isTerminalLegState(target)) leg->finishTime = static_cast<int32_t>(now());

  StrategyBatchOrder* batch = leg->pBatchOrder;
  if (batch == nullptr) return;
  // The batch must be the very object the map holds under its id; otherwise only the leg changes.
  StrategyBatchOrder* mapped = hooks_.findBatch ? hooks_.findBatch(batch->id) : nullptr;
  if (mapped != batch) return;

  if (target == kLegSucc && batch->nextPlan < batch->planCount) {
    // Runs before the refresh, so the derived state already takes in the leg the hook adds. The
    // hook must leave the batch alive, as it is used again below.
    if (hooks_.nextLeg) hooks_.nextLeg(*batch, 0);
  } else if (target == kLegCancelled && leg->trade_volume > 0 && batch->nextPlan < batch->planCount &&
             leg->priceMode == 2 && batch->pStrategy != nullptr && batch->pStrategy->strategy_type == 1) {
    // An own-price leg of an auto-trade strategy cancelled after a part fill: the following legs are
    // made no larger than what it filled.
    for (int i = batch->nextPlan; i < batch->planCount && i < kBatchMaxLegOrders; ++i)
      if (batch->plans[i].lots > leg->trade_volume) batch->plans[i].lots = leg->trade_volume;
    // The cut has to precede this call so that the next leg is made from the reduced plan: after a
    // fill of 3, later plans of 5 and 2 lots become 3 and 2.
    if (hooks_.nextLeg) hooks_.nextLeg(*batch, 0);
  }
  refreshBatchState(batch);
}

// Empty slots are skipped, and a batch with no leg at all gives false rather than true.
bool OrderStateMachines::everyLegTerminal(const StrategyBatchOrder& batch) noexcept {
  bool any = false;
  const int n = batch.legOrderCount < kBatchMaxLegOrders ? batch.legOrderCount : kBatchMaxLegOrders;
  for (int i = 0; i < n; ++i) {
    const StrategyBatchLegOrder* leg = batch.legOrders[i];
    if (leg == nullptr) continue;
    any = true;
    if (!isTerminalLegState(leg->state)) return false;
  }
  return any;
}

void OrderStateMachines::refreshBatchState(StrategyBatchOrder* batch) {
  // A batch without a strategy is left untouched; the log line below reads the strategy's
  // sequence.
  if (batch == nullptr || batch->pStrategy == nullptr) return;
  const uint8_t derived = deriveBatchState(*batch);
  const uint8_t stored = batch->state;
  if (derived == stored) {
    if (stored == kBatchIdle && batch->finishTime == 0 && batch->legOrderCount >= 1 && everyLegTerminal(*batch))
      batch->finishTime = now();
    return;
  }
  // An illegal change is only counted and logged; the new state is stored all the same. Leaving
  // Completed for ErrorExposed is such a case.
  if (!batchTransitionLegal(stored, derived)) {
    const uint64_t n = ++illegalBatch_;
    if (isPowerOfTwo(n)) {
      char line[256];
      std::snprintf(line, sizeof line, "[B1a-FSM] illegal batch transition %s -> %s batch=%lld strategy=%d (n=%llu)",
                    batchOrderStateName(stored), batchOrderStateName(derived), static_cast<long long>(batch->id),
                    batch->pStrategy->sequence, static_cast<unsigned long long>(n));
      trace(line);
    }
  }
  batch->state = derived;
  // Keeps the first finish time when a finished batch changes state again.
  if (batch->finishTime != 0) return;
  if (derived == kBatchCompleted || derived == kBatchErrorNoExposure || derived == kBatchErrorExposed)
    batch->finishTime = now();
  else if (derived == kBatchIdle && batch->legOrderCount >= 1 && everyLegTerminal(*batch))
    batch->finishTime = now();
}
