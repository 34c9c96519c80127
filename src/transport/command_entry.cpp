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

bool inRange(uint16_t code, uint16_t lo, uint16_t hi) noexcept { return code >= lo && code <= hi; }

// Leaves the command gate when the last holder lets go.
struct GateUse {
  ~GateUse() { gateLeave(commandGate); }
};

void noteStale(const QKCommand& routed, const QKResponse& stale) {
  idempotencyTable().settleLate(routed.accountId, stale);
}

QKResponse notLoggedIn(const QKCommand& c) {
  char msg[160];
  std::snprintf(msg, sizeof msg, "该账户未登录(cmd=%d acct=%.8s); 多账户时需明确指定账户", c.code, c.accountId);
  return answer(c, kResultNotLoggedIn, msg);
}

bool slotServes(AccountSlotTable& table, int slot) {
  const uint32_t state = table.state(slot) & kSlotStateMask;
  return state == kSlotActive || state == kSlotTearingDown;
}

QKResponse routeToWorker(const QKCommand& c) {
  AccountSlotTable& table = accountSlotTable();
  AccountWorker* worker = nullptr;
  if (c.accountId[0]) {
    const int slot = table.findAccountSlot(c.accountId);
    if (slot >= 0 && slot < kAccountSlotCount && slotServes(table, slot)) worker = table.worker(slot);
  } else if (!requiresNamedAccount(c.code)) {
    for (int i = 0; i < kAccountSlotCount; ++i) {
      if (!slotServes(table, i)) continue;
      AccountWorker* w = table.worker(i);
      if (!w) continue;
      if (worker) return notLoggedIn(c);  // a second active account: the command must name one
      worker = w;
    }
  }
  if (!worker) return notLoggedIn(c);
  const int overrideSeconds = transportTimings().routerDeadlineSecondsOverride;
  const int seconds = overrideSeconds > 0 ? overrideSeconds : CommandTimeouts::forCode(c.code).routerDeadlineMs / 1000;
  return routeCommandToWorker(*worker, c, seconds, &noteStale);
}

}  // namespace

bool isNodeCommandCode(uint16_t code) noexcept {
  return inRange(code, 100, 105) || code == 110 || code == 111 || inRange(code, 113, 117) || code == 130 ||
         code == 131 || code == 140 || code == 141 || inRange(code, 150, 155) || code == 221 ||
         inRange(code, 230, 233) || inRange(code, 412, 416) || inRange(code, 600, 602) || code == 702 ||
         code == 710 || code == 711 || inRange(code, 800, 802) || inRange(code, 810, 814);
}

bool isAsyncNodeQueryCode(uint16_t code) noexcept {
  return inRange(code, 100, 105) || code == 110 || code == 111 || inRange(code, 113, 117) || code == 130 ||
         code == 131 || code == 140 || code == 141 || inRange(code, 230, 233) || inRange(code, 600, 602) ||
         inRange(code, 800, 802) || inRange(code, 810, 814);
}

bool requiresNamedAccount(uint16_t code) noexcept {
  if (isNodeCommandCode(code)) return false;
  return code == 122 || code == 123 || inRange(code, 300, 302) || code == 310 || code == 311 ||
         inRange(code, 430, 438) || inRange(code, 450, 459) || inRange(code, 510, 513) || inRange(code, 610, 615) ||
         inRange(code, 700, 735);
}

int commandLaneFor(const QKCommand& command) noexcept {
  if (command.code == 120 || command.code == 121) return CommandLanes::kLifecycleLane;
  if (isNodeCommandCode(command.code) || command.code == 200 || command.code == 201) return CommandLanes::kNodeLane;
  uint32_t h = 2166136261u;  // FNV-1a of the account id
  for (const char* p = command.accountId; p < command.accountId + sizeof command.accountId && *p; ++p)
    h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return 2 + static_cast<int>(h % CommandLanes::kAccountLanes);
}

void dispatchCommand(const QKCommand& command, CommandReply reply, CommandLanes* lanes,
                     const SyncCommandHandler& handler) {
  if (isAsyncNodeQueryCode(command.code)) {
    if (AsyncNodeCommandHandler query = asyncNodeCommandHandler()) {
      if (!gateEnter(commandGate)) {
        reply(answer(command, kResultNotConnected, "backend is shutting down"));
        return;
      }
      auto use = std::make_shared<GateUse>();
      if (query(command, [reply, use](const QKResponse& r) { reply(r); })) return;
    }
  }
  SyncCommandHandler run = handler ? handler : SyncCommandHandler(&executeCommand);
  if (!lanes) {
    reply(run(command));
    return;
  }
  auto copy = std::make_shared<QKCommand>(command);
  if (!lanes->post(commandLaneFor(command), [copy, reply, run] { reply(run(*copy)); }))
    reply(answer(command, kResultBusy, "command queue full"));
}

QKResponse executeCommand(const QKCommand& command) {
  if (!gateEnter(commandGate)) return answer(command, kResultNotConnected, "backend is shutting down");
  GateUse leave;
  if (!command.idempotencyKey[0]) return routeCommand(command);
  IdempotencyTable& table = idempotencyTable();
  auto early = std::make_unique<QKResponse>();
  if (table.begin(command, *early) == IdempotencyTable::Begin::Answered) return *early;
  QKResponse routed = routeCommand(command);
  table.settle(command, routed);
  return routed;
}

QKResponse routeCommand(const QKCommand& command) {
  const uint16_t code = command.code;
  if (isNodeCommandCode(code)) {
    if (CommandHandler node = commandHandler(TransportSlot::NodeCommand)) return node(command);
  } else if (code == 120 || code == 121) {
    if (CommandHandler lifecycle = commandHandler(TransportSlot::AccountLifecycle)) return lifecycle(command);
    return answer(command, kResultNotSupported, "account lifecycle handler not registered");
  } else if (code == 200 || code == 201) {
    if (CommandHandler md = commandHandler(TransportSlot::MdCommand)) return md(command);
    return answer(command, kResultNotSupported, "md command handler not registered");
  }
  return routeToWorker(command);
}
