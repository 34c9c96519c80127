#pragma once
// Process-wide state of the back end that layers below it read: the shut-down flag, the two entry
// gates, the working roots and the account exchange-kind lookup.
//
// Gates (commandGate, accountStartGate): bits 0..62 count operations in flight, bit 63 marks the gate
// closed. gateEnter() increments only while the gate is open (compare-and-exchange loop); gateClose()
// sets bit 63 with an atomic OR; the closer then waits until the count reaches 0.

#include <atomic>
#include <cstdint>
#include <string>

// Set once as the first step of backend shut-down and never cleared. Adapters, login threads,
// commission threads and worker teardown read it.
extern std::atomic<uint8_t> backendClosing;
// The same flag under the name the broker layer uses.
inline std::atomic<uint8_t>& g_backend_shutting_down = backendClosing;

extern std::atomic<uint64_t> commandGate;
extern std::atomic<uint64_t> accountStartGate;

inline constexpr uint64_t kGateClosedBit = uint64_t{1} << 63;

// True when the gate was open and the caller is now counted in; leave with gateLeave().
bool gateEnter(std::atomic<uint64_t>& gate) noexcept;
void gateLeave(std::atomic<uint64_t>& gate) noexcept;
void gateClose(std::atomic<uint64_t>& gate) noexcept;
// Reopens a gate that is closed with nothing in flight (exactly the closed mark); true when it did.
bool gateReopen(std::atomic<uint64_t>& gate) noexcept;
uint64_t gateInFlight(const std::atomic<uint64_t>& gate) noexcept;
bool gateIsClosed(const std::atomic<uint64_t>& gate) noexcept;
// Waits (yielding) until nothing is in flight or timeoutMs passed; true when drained.
bool gateWaitDrained(const std::atomic<uint64_t>& gate, int64_t timeoutMs) noexcept;

// The back end's working root ("/" separators, at most 259 characters), stored by bootstrap. Log root
// and configuration root are the same directory. Empty before bootstrap.
std::string backendRootDir();
std::string backendLogRoot();
std::string backendConfigRoot();
void setBackendRoots(const std::string& root);

// The account exchange-kind lookup: set by bootstrap, used by the ledger and copy trading. Returns
// false when the account is unknown (or when no lookup is installed).
using AccountExchangeTypeLookup = bool (*)(const char* accountId, int* exchangeType);
void setAccountExchangeTypeLookup(AccountExchangeTypeLookup lookup) noexcept;
AccountExchangeTypeLookup accountExchangeTypeLookupSlot() noexcept;
bool lookupAccountExchangeType(const char* accountId, int* exchangeType) noexcept;
