/*
 * Takes a command from the command server to the handler or account worker that answers it.
 * dispatchCommand tries the asynchronous node query first and otherwise runs the synchronous path,
 * on a lane when lanes are given. That path enters the shut-down gate, lets the idempotency table
 * answer a repeated key, routes by code and settles the key with the outcome. A late worker answer
 * comes back through noteStale into the same table, so a key whose answer was lost can still be
 * settled.
 */
#include "transport/command_entry.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "backend/account_slot_table.h"
#include "shared/runtime/account_worker.h"
#include "shared/runtime/backend_flags.h"
#include "backend/transport_hooks.h"
#include "backend/worker_command_route.h"
#include "transport/command_lanes.h"
#include "transport/command_timeouts.h"
#include "transport/idempotency_table.h"
#include "transport/transport_timings.h"

namespace {

QKResponse answer(const QKCommand& c, int32_t result, const char* message) {
  QKResponse r;
  std::memset(&r, 0, sizeof r);
  setResponse(r, c.requestId, result, message);
  return r;
}

// Leaves the command gate when the last holder lets go.
struct GateUse {
  // Create one only after gateEnter has succeeded, because the destructor leaves the gate
  // unconditionally.
  ~GateUse() { gateLeave(commandGate); }
};

void noteStale(const QKCommand&, const QKResponse& stale) { idempotencyTable().settleLate(stale); }

// The context must point to a live WorkerHold; routeToWorker passes its own local one.
bool holdServes(const void* hold) {
  return static_cast<const AccountSlotTable::WorkerHold*>(hold)->serving();
}

// The worker of the command's account, held for the time of the routing; empty when none serves.
AccountSlotTable::WorkerHold holdWorkerFor(const QKCommand& c) {
  AccountSlotTable& table = accountSlotTable();
  if (c.accountId[0]) return table.holdWorker(table.findAccountSlot(c.accountId));
  if (requiresNamedAccount(c.code)) return {};
  // No account named: the scan accepts a worker only if it is the single one active. With workers
  // in slots 2 and 5, slot 2 is found first and slot 5 then makes the result empty.
  AccountSlotTable::WorkerHold found;
  for (int i = 0; i < kAccountSlotCount; ++i) {
    AccountSlotTable::WorkerHold hold = table.holdWorker(i);
    if (!hold.worker()) continue;
    if (found.worker()) return {};  // a second active account: the command must name one
    found = std::move(hold);
  }
  return found;
}

QKResponse routeToWorker(const QKCommand& c, WorkerRoute& route) {
  AccountSlotTable::WorkerHold hold = holdWorkerFor(c);
  if (!hold.worker()) return accountNotServedAnswer(c);
  const int overrideSeconds = transportTimings().routerDeadlineSecondsOverride;
  // The route counts in whole seconds, so the millisecond deadline is divided: 6000 gives 6, and
  // 115000 for account start and stop gives 115. A positive override replaces both.
  route.deadlineSeconds =
      overrideSeconds > 0 ? overrideSeconds : CommandTimeouts::forCode(c.code).routerDeadlineMs / 1000;
  route.staleSink = &noteStale;
  route.served = &holdServes;
  // Points at the local hold, so it is valid only during the call below; callers must not use it
  // once this method has returned.
  route.servedContext = &hold;
  return routeCommandToWorker(*hold.worker(), c, route);
}

// A keyed command whose earlier send timed out: the late answer may sit unread in the worker's ring
// when no other command of the account came by; read it now so that the key is settled by it.
void collectLateAnswersFor(const QKCommand& c) {
  if (!idempotencyTable().awaitsLateAnswer(c)) return;
  AccountSlotTable& table = accountSlotTable();
  AccountSlotTable::WorkerHold hold = table.holdWorker(table.findAccountSlot(c.accountId));
  if (hold.worker()) collectLateAnswers(*hold.worker(), c, &noteStale);
}

QKResponse routeTracked(const QKCommand& command, WorkerRoute& route) {
  const uint16_t code = command.code;
  if (isNodeCommandCode(code)) {
    // With no node handler registered, the command falls through to the worker route at the end,
    // unlike the two families below, which answer "not supported".
    if (CommandHandler node = commandHandler(TransportSlot::NodeCommand)) return node(command);
  } else if (code == 120 || code == 121) {
    if (CommandHandler lifecycle = commandHandler(TransportSlot::AccountLifecycle)) return lifecycle(command);
    return answer(command, kResultNotSupported, "account lifecycle handler not registered");
  } else if (code == 200 || code == 201) {
    if (CommandHandler md = commandHandler(TransportSlot::MdCommand)) return md(command);
    return answer(command, kResultNotSupported, "md command handler not registered");
  }
  return routeToWorker(command, route);
}

}  // namespace

static_assert(CommandLanes::kAccountLanes == kAccountSlotCount, "one lane per account slot");

// Slot 0 maps to lane 3 and slot 31 to lane 34, the last one. Lifecycle and node codes are tested
// before the account lookup, so they never take an account lane even when they name an account.
int commandLaneFor(const QKCommand& command) noexcept {
  if (command.code == 120 || command.code == 121) return CommandLanes::kLifecycleLane;
  if (isNodeCommandCode(command.code) || command.code == 200 || command.code == 201) return CommandLanes::kNodeLane;
  const int slot = accountSlotTable().findAccountSlot(command.accountId);
  return slot < 0 ? CommandLanes::kUnservedLane : CommandLanes::kFirstAccountLane + slot;
}

void dispatchCommand(const QKCommand& command, CommandReply reply, CommandLanes* lanes,
                     const SyncCommandHandler& handler) {
  if (isAsyncNodeQueryCode(command.code)) {
    if (AsyncNodeCommandHandler query = asyncNodeCommandHandler()) {
      if (!gateEnter(commandGate)) {
        reply(answer(command, kResultNotConnected, "backend is shutting down"));
        return;
      }
      // The reply callback shares this gate use, so the gate stays held until the query has
      // dropped its last copy of the callback, not just until this method returns.
      auto use = std::make_shared<GateUse>();
      // A false return means the query did not take the command; it then goes on to the
      // synchronous path, where executeCommand enters the gate by itself.
      if (query(command, [reply, use](const QKResponse& r) { reply(r); })) return;
    }
  }
  SyncCommandHandler run = handler ? handler : SyncCommandHandler(&executeCommand);
  if (!lanes) {
    reply(run(command));
    return;
  }
  // The lane runs after this method may have returned, so the task owns a copy instead of the
  // caller's reference.
  auto copy = std::make_shared<QKCommand>(command);
  if (!lanes->post(commandLaneFor(command), [copy, reply, run] { reply(run(*copy)); }))
    reply(answer(command, kResultBusy, "command queue full"));
}

QKResponse executeCommand(const QKCommand& command) {
  if (!gateEnter(commandGate)) return answer(command, kResultNotConnected, "backend is shutting down");
  GateUse leave;
  WorkerRoute route;
  route.postedId = nextPostedCommandId();
  if (!command.idempotencyKey[0]) return routeTracked(command, route);
  IdempotencyTable& table = idempotencyTable();
  // Must precede begin(), so that a late answer already waiting in the ring settles the key before
  // the table decides whether to run the command again.
  collectLateAnswersFor(command);
  auto early = std::make_unique<QKResponse>();
  // An answered key returns here without routing or settling. The posted id goes in now, so the
  // table knows it before the command is sent.
  if (table.begin(command, *early, route.postedId) == IdempotencyTable::Begin::Answered) return *early;
  QKResponse routed = routeTracked(command, route);
  // A lost answer is recorded as Unknown because the worker may still have carried out the
  // command; other endings are judged by the response's result.
  table.settle(command, routed,
               route.end == WorkerRouteEnd::AnswerLost ? IdempotencyTable::Outcome::Unknown
                                                       : IdempotencyTable::Outcome::ByResult);
  return routed;
}

// Routes directly, without the shut-down gate or the idempotency table, so a repeated key is not
// recognised here.
QKResponse routeCommand(const QKCommand& command) {
  WorkerRoute route;
  route.postedId = nextPostedCommandId();
  return routeTracked(command, route);
}
