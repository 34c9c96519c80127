/*
 * Two shared services live here: closable in-flight counters, and settings that bootstrap
 * publishes for lower layers. A caller that gets true from gateEnter must call gateLeave once;
 * shutting down means gateClose first, then gateWaitDrained, since an open gate can fill again.
 * Gates work lock-free on one word, the root string sits behind a mutex, and the lookup is an
 * atomic function pointer.
 */
#include "shared/runtime/backend_flags.h"

#include <mutex>

#include "platform/os/clock.h"
#include "platform/os/thread.h"

std::atomic<uint8_t> backendClosing{0};
std::atomic<uint64_t> commandGate{0};
std::atomic<uint64_t> accountStartGate{0};

namespace {
std::mutex g_rootMutex;
std::string g_root;  // guarded by g_rootMutex
std::atomic<AccountExchangeTypeLookup> g_kindLookup{nullptr};
}  // namespace

bool gateEnter(std::atomic<uint64_t>& gate) noexcept {
  uint64_t cur = gate.load(std::memory_order_acquire);
  // A failed exchange reloads cur, so the closed bit is tested again before each attempt and
  // nobody enters after gateClose.
  while ((cur & kGateClosedBit) == 0) {
    if (gate.compare_exchange_weak(cur, cur + 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

// Closed with two in flight, the word goes bit 63 + 2, + 1, then bit 63 alone, the one value
// gateReopen accepts.
void gateLeave(std::atomic<uint64_t>& gate) noexcept { gate.fetch_sub(1, std::memory_order_acq_rel); }

void gateClose(std::atomic<uint64_t>& gate) noexcept { gate.fetch_or(kGateClosedBit, std::memory_order_acq_rel); }

bool gateReopen(std::atomic<uint64_t>& gate) noexcept {
  uint64_t expected = kGateClosedBit;
  return gate.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

uint64_t gateInFlight(const std::atomic<uint64_t>& gate) noexcept {
  return gate.load(std::memory_order_acquire) & ~kGateClosedBit;
}

bool gateIsClosed(const std::atomic<uint64_t>& gate) noexcept {
  return (gate.load(std::memory_order_acquire) & kGateClosedBit) != 0;
}

bool gateWaitDrained(const std::atomic<uint64_t>& gate, int64_t timeoutMs) noexcept {
  const int64_t deadline = platform::os::steadyMs() + timeoutMs;
  while (gateInFlight(gate) != 0) {
    if (platform::os::steadyMs() >= deadline) return false;
    platform::os::yieldThread();
  }
  return true;
}

std::string backendRootDir() {
  std::lock_guard<std::mutex> lk(g_rootMutex);
  return g_root;
}
std::string backendLogRoot() { return backendRootDir(); }
std::string backendConfigRoot() { return backendRootDir(); }

void setBackendRoots(const std::string& root) {
  std::lock_guard<std::mutex> lk(g_rootMutex);
  g_root = root.size() > 259 ? root.substr(0, 259) : root;
}

void setAccountExchangeTypeLookup(AccountExchangeTypeLookup lookup) noexcept {
  g_kindLookup.store(lookup, std::memory_order_release);
}
AccountExchangeTypeLookup accountExchangeTypeLookupSlot() noexcept {
  return g_kindLookup.load(std::memory_order_acquire);
}
bool lookupAccountExchangeType(const char* accountId, int* exchangeType) noexcept {
  // Loaded once, so a concurrent store of null cannot fall between the test and the call.
  AccountExchangeTypeLookup f = accountExchangeTypeLookupSlot();
  return f != nullptr && f(accountId, exchangeType);
}
