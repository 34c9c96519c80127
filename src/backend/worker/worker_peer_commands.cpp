// Commands between the account workers of this process (copy trading): copied into the command pool
// with the in-process origin set, then posted as a type 4 descriptor like a routed command; a full
// ring is tried again after a 0.1 ms pause.

#include <chrono>
#include <thread>

#include "backend/worker/ctp_account_worker.h"
#include "shared/runtime/fixed_object_pool.h"
#include "shared/runtime/inbound_event.h"

bool postCommandToWorker(AccountWorker& target, const QKCommand& command, int attempts) {
  const FixedObjectPool::Handle h = claimCommandPoolSlot(command);
  if (h == 0) return false;
  auto* copy = static_cast<QKCommand*>(g_command_pool->record(h));
  copy->inProcessOrigin = kCommandFromWorker;
  const InboundEvent e = makeInboundEvent(kInboundCommand, target.identity(), h);
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (target.postInboundEvent(e, false)) return true;
  }
  releaseCommandPoolSlot(h);
  return false;
}
