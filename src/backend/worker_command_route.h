#pragma once
// The road of an account command to its worker and back: the command is copied into the command pool
// under an id of the router's own (so that no answer can be taken for another client's command of the
// same request id), a type 4 descriptor is posted into the worker's inbound ring (retried every 100 us
// for up to 50 ms), and the worker's response ring is read in order, responses of other ids handed
// to the stale sink, until the answer arrives, the worker marks it lost, the account stops being
// served or the deadline passes. The answer goes back with the command's own request id.

#include <cstdint>

#include "shared/records/wire_records.h"

class AccountWorker;

// Receives each answer read from the ring that belongs to another (earlier, timed-out) command; its
// request id is the posted id of that command.
using StaleResponseSink = void (*)(const QKCommand& routed, const QKResponse& stale);
// True while the worker's account is served (no tear-down began); polled while the router waits.
using ServedProbe = bool (*)(const void* context);

// How a routed command ended, beside its answer.
enum class WorkerRouteEnd {
  Answered,     // the worker's answer, or a refusal before the command was posted
  TimedOut,     // 2004 at the deadline: the worker may still carry the command out
  AnswerLost,   // 2004: the worker ran the command and could not queue its answer
  Abandoned,    // 2002: the account stopped being served while the router waited
};

struct WorkerRoute {
  int deadlineSeconds = 6;
  int32_t postedId = 0;  // the id the worker sees (nextPostedCommandId); 0 means the command's own
  StaleResponseSink staleSink = nullptr;
  ServedProbe served = nullptr;
  const void* servedContext = nullptr;
  WorkerRouteEnd end = WorkerRouteEnd::Answered;  // set by routeCommandToWorker
};

// A fresh id for a command posted to a worker (1 .. 2^31 - 1, wrapping).
int32_t nextPostedCommandId() noexcept;

// 2002 "该账户未登录(cmd=%d acct=%.8s); 多账户时需明确指定账户": no served account for the command.
QKResponse accountNotServedAnswer(const QKCommand& command);

// Reads every answer waiting in the worker's response ring (each one late: no router waits for it)
// and hands it to the sink; for a key whose command timed out on an account with no other traffic.
void collectLateAnswers(AccountWorker& worker, const QKCommand& command, StaleResponseSink sink);

// 2006 while the worker does not accept commands yet; 2008 "g_command_pool full" or "event_queue full
// (50ms)" when the pool or the ring refuses; 2004 "result unknown: response_queue full" as soon as the
// worker marks the answer lost (its response ring stayed full); 2002 when the account stops being
// served; 2004 "worker no response (%ds)" at the deadline.
QKResponse routeCommandToWorker(AccountWorker& worker, const QKCommand& command, WorkerRoute& route);
// The same with a fresh posted id and no probe, for callers that hold the worker themselves.
QKResponse routeCommandToWorker(AccountWorker& worker, const QKCommand& command, int deadlineSeconds,
                                StaleResponseSink staleSink = nullptr);
