/*
 * Takes one command to an account worker and waits for its answer. The command gets a pool slot,
 * the slot's handle is posted as an event, and the response ring is read until an answer with the
 * posted id turns up. The worker's reader mutex is held from before the post until the return, so
 * commands routed here to one worker run one at a time.
 */
#include "backend/worker_command_route.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "shared/runtime/account_worker.h"
#include "shared/runtime/fixed_object_pool.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace {

QKResponse answer(const QKCommand& c, int32_t result, const char* message) {
  QKResponse r;
  std::memset(&r, 0, sizeof r);
  setResponse(r, c.requestId, result, message);
  return r;
}

std::atomic<uint32_t> g_postedIds{0};

}  // namespace

QKResponse accountNotServedAnswer(const QKCommand& c) {
  char msg[160];
  std::snprintf(msg, sizeof msg, "该账户未登录(cmd=%d acct=%.8s); 多账户时需明确指定账户", c.code, c.accountId);
  return answer(c, kResultNotLoggedIn, msg);
}

// Shares the reader mutex with routing, so it cannot take the answer a routed command is waiting
// for. Without a sink the answers are read and dropped.
void collectLateAnswers(AccountWorker& worker, const QKCommand& command, StaleResponseSink sink) {
  std::lock_guard<std::mutex> reader(worker.responseReaderMutex());
  auto r = std::make_unique<QKResponse>();
  while (worker.readResponse(*r))
    if (sink) sink(command, *r);
}

int32_t nextPostedCommandId() noexcept {
  for (;;) {
    // The mask keeps the id non-negative; after 0x7fffffff the masked value is 0, which routing
    // reads as "no id given", so the loop goes on to 1.
    const uint32_t id = (g_postedIds.fetch_add(1, std::memory_order_relaxed) + 1) & 0x7fffffffu;
    if (id != 0) return static_cast<int32_t>(id);
  }
}

QKResponse routeCommandToWorker(AccountWorker& worker, const QKCommand& command, WorkerRoute& route) {
  // Refusals before the post keep this value too; only the exits of the wait loop change it.
  route.end = WorkerRouteEnd::Answered;
  // Traffic between workers never comes from a client.
  if (isWorkerPeerCommand(command.code))
    return answer(command, kResultNotSupported, "copy-trading commands come from account workers only");
  if (!worker.acceptingCommands()) return answer(command, kResultLoggingIn, "账户登录中，请稍候");
  const FixedObjectPool::Handle h = claimCommandPoolSlot(command);
  if (h == 0) return answer(command, kResultBusy, "g_command_pool full");
  const int32_t postedId = route.postedId != 0 ? route.postedId : nextPostedCommandId();
  if (auto* routed = static_cast<QKCommand*>(g_command_pool ? g_command_pool->record(h) : nullptr)) {
    routed->inProcessOrigin = 0;  // a client's command never carries the in-process origin
    routed->requestId = postedId;
  }
  std::lock_guard<std::mutex> reader(worker.responseReaderMutex());
  worker.takeLostAnswer(postedId);  // a mark left by an earlier command of the same id
  const InboundEvent e = makeInboundEvent(kInboundCommand, worker.identity(), h);
  const int64_t postDeadline = platform::os::steadyNs() + 50'000'000;
  while (!worker.postInboundEvent(e, false)) {
    if (platform::os::steadyNs() >= postDeadline) {
      // No event carries the handle yet, so the slot must be given back here; after a successful
      // post this function no longer releases it.
      releaseCommandPoolSlot(h);
      return answer(command, kResultBusy, "event_queue full (50ms)");
    }
    const int64_t until = platform::os::steadyNs() + 100'000;
    while (platform::os::steadyNs() < until) platform::os::yieldThread();
  }
  // Counted from the successful post: the wait for the mutex and up to about 50 ms of posting come
  // on top.
  const int64_t deadline =
      platform::os::steadyNs() + static_cast<int64_t>(route.deadlineSeconds) * 1'000'000'000;
  auto r = std::make_unique<QKResponse>();
  for (;;) {
    // The ring is emptied before the other checks, so an answer already queued wins over an
    // expired deadline.
    while (worker.readResponse(*r)) {
      if (r->requestId == postedId) {
        r->requestId = command.requestId;
        return *r;
      }
      if (route.staleSink) route.staleSink(command, *r);
    }
    // The worker gave up on queuing the answer: the command was handled, its result is not known.
    if (worker.takeLostAnswer(postedId)) {
      route.end = WorkerRouteEnd::AnswerLost;
      return answer(command, kResultTimedOut, "result unknown: response_queue full");
    }
    if (route.served && !route.served(route.servedContext)) {
      // Nothing withdraws the posted event, so the command may still be carried out.
      route.end = WorkerRouteEnd::Abandoned;
      return accountNotServedAnswer(command);
    }
    if (platform::os::steadyNs() >= deadline) {
      char msg[64];
      std::snprintf(msg, sizeof msg, "worker no response (%ds)", route.deadlineSeconds);
      route.end = WorkerRouteEnd::TimedOut;
      return answer(command, kResultTimedOut, msg);
    }
    // The ring is polled at least every 100 us; the worker's push of an answer ends the wait early.
    worker.waitForResponse(100'000);
  }
}

QKResponse routeCommandToWorker(AccountWorker& worker, const QKCommand& command, int deadlineSeconds,
                                StaleResponseSink staleSink) {
  WorkerRoute route;
  route.deadlineSeconds = deadlineSeconds;
  route.staleSink = staleSink;
  return routeCommandToWorker(worker, command, route);
}
