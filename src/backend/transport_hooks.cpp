#include "backend/transport_hooks.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {
struct Slots {
  std::mutex mutex;
  CommandHandler node, lifecycle, md;
  AsyncNodeCommandHandler asyncNode;
  SessionCloseHook sessionClose;
  StreamPublisher publisher;
  ContractTablePublisher contractTables;
  ListenerStopper listener;
};
// Whether a stream publisher is installed, read by the tick path without the slots' mutex.
std::atomic<bool> publisherInstalled{false};
Slots& slots() {
  static Slots s;
  return s;
}
CommandHandler& slotOf(Slots& s, TransportSlot slot) {
  switch (slot) {
    case TransportSlot::NodeCommand: return s.node;
    case TransportSlot::AccountLifecycle: return s.lifecycle;
    case TransportSlot::MdCommand: return s.md;
    case TransportSlot::AsyncNodeCommand: break;
  }
  return s.node;
}
}  // namespace

void installCommandHandler(TransportSlot slot, CommandHandler handler) {
  CommandHandler old;
  {
    std::lock_guard<std::mutex> lk(slots().mutex);
    old = std::exchange(slotOf(slots(), slot), std::move(handler));
  }
}
void installAsyncNodeCommandHandler(AsyncNodeCommandHandler handler) {
  AsyncNodeCommandHandler old;
  std::lock_guard<std::mutex> lk(slots().mutex);
  old = std::exchange(slots().asyncNode, std::move(handler));
}
void installSessionCloseHook(SessionCloseHook hook) {
  std::lock_guard<std::mutex> lk(slots().mutex);
  slots().sessionClose = std::move(hook);
}
void installStreamPublisher(StreamPublisher publisher) {
  std::lock_guard<std::mutex> lk(slots().mutex);
  slots().publisher = std::move(publisher);
  publisherInstalled.store(static_cast<bool>(slots().publisher), std::memory_order_release);
}
void installContractTablePublisher(ContractTablePublisher publisher) {
  ContractTablePublisher old;
  std::lock_guard<std::mutex> lk(slots().mutex);
  old = std::exchange(slots().contractTables, std::move(publisher));
}
bool publishContractTable(int32_t exchangeKind, const char* accountId, const void* records, int count) {
  ContractTablePublisher p;
  {
    std::lock_guard<std::mutex> lk(slots().mutex);
    p = slots().contractTables;
  }
  if (!p) return false;
  p(exchangeKind, accountId, records, count);
  return true;
}
void installListenerStopper(ListenerStopper stopper) {
  std::lock_guard<std::mutex> lk(slots().mutex);
  slots().listener = std::move(stopper);
}

CommandHandler commandHandler(TransportSlot slot) {
  std::lock_guard<std::mutex> lk(slots().mutex);
  return slotOf(slots(), slot);
}
AsyncNodeCommandHandler asyncNodeCommandHandler() {
  std::lock_guard<std::mutex> lk(slots().mutex);
  return slots().asyncNode;
}
SessionCloseHook sessionCloseHook() {
  std::lock_guard<std::mutex> lk(slots().mutex);
  return slots().sessionClose;
}
bool hasStreamPublisher() { return publisherInstalled.load(std::memory_order_acquire); }
void publishEvent(const StreamEvent& event) {
  StreamPublisher p;
  {
    std::lock_guard<std::mutex> lk(slots().mutex);
    p = slots().publisher;
  }
  if (p) p(event);
}
bool stopCommandListener() {
  ListenerStopper l;
  {
    std::lock_guard<std::mutex> lk(slots().mutex);
    l = std::move(slots().listener);
    slots().listener = nullptr;
  }
  if (!l) return false;
  l();
  return true;
}
void resetTransportSlots() {
  Slots& s = slots();
  std::lock_guard<std::mutex> lk(s.mutex);
  s.node = s.lifecycle = s.md = nullptr;
  s.asyncNode = nullptr;
  s.sessionClose = nullptr;
  s.publisher = nullptr;
  publisherInstalled.store(false, std::memory_order_release);
  s.contractTables = nullptr;
  s.listener = nullptr;
}
