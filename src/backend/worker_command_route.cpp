#include "backend/worker_command_route.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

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
}  // namespace

QKResponse routeCommandToWorker(AccountWorker& worker, const QKCommand& command, int deadlineSeconds,
                                StaleResponseSink staleSink) {
  // Traffic between workers never comes from a client.
  if (isWorkerPeerCommand(command.code))
    return answer(command, kResultNotSupported, "copy-trading commands come from account workers only");
  if (!worker.acceptingCommands()) return answer(command, kResultLoggingIn, "账户登录中，请稍候");
  const FixedObjectPool::Handle h = claimCommandPoolSlot(command);
  if (h == 0) return answer(command, kResultBusy, "g_command_pool full");
  // A client's command never carries the in-process origin, whatever its bytes said.
  if (auto* routed = static_cast<QKCommand*>(g_command_pool ? g_command_pool->record(h) : nullptr))
    routed->inProcessOrigin = 0;
  std::lock_guard<std::mutex> reader(worker.responseReaderMutex());
  worker.takeLostAnswer(command.requestId);  // a mark left by an earlier command of the same id
  const InboundEvent e = makeInboundEvent(kInboundCommand, worker.identity(), h);
  const int64_t postDeadline = platform::os::steadyNs() + 50'000'000;
  while (!worker.postInboundEvent(e, false)) {
    if (platform::os::steadyNs() >= postDeadline) {
      releaseCommandPoolSlot(h);
      return answer(command, kResultBusy, "event_queue full (50ms)");
    }
    const int64_t until = platform::os::steadyNs() + 100'000;
    while (platform::os::steadyNs() < until) platform::os::yieldThread();
  }
  const int64_t deadline = platform::os::steadyNs() + static_cast<int64_t>(deadlineSeconds) * 1'000'000'000;
  auto r = std::make_unique<QKResponse>();
  for (;;) {
    while (worker.readResponse(*r)) {
      if (r->requestId == command.requestId) return *r;
      if (staleSink) staleSink(command, *r);
    }
    // The worker gave up on queuing the answer: the command was handled, its reply is lost.
    if (worker.takeLostAnswer(command.requestId)) return answer(command, kResultBusy, "response_queue full");
    if (platform::os::steadyNs() >= deadline) {
      char msg[64];
      std::snprintf(msg, sizeof msg, "worker no response (%ds)", deadlineSeconds);
      return answer(command, kResultTimedOut, msg);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));  // the answer is polled every 100 us
  }
}
