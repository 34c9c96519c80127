#pragma once
// The latest tick of every contract of one exchange kind, readable from any thread without locks and
// without ever seeing a half-written tick.
//
// Contract of use:
// - register_contract: any thread, lock-free; entries are never removed, so a slot once filled stays.
// - publish: one writer per entry at a time. Concurrent publishers of the same contract are serialised
//   by the entry's sequence word (a writer takes it from even to odd), so a second writer waits for
//   the first instead of tearing the tick.
// - find / indexOf / read*: any thread, lock-free; a reader that meets a write under way reads again
//   until it gets one whole tick (it never gives up: false means only "no tick yet").
// Codes are at most 31 bytes. A longer code is refused by register_contract (logged once per map),
// never stored cut, so it cannot pile up duplicate entries.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "shared/records/qk_tick.h"

inline constexpr std::size_t kTickMapSlots = 65536;
inline constexpr std::size_t kTickMapCodeBytes = 32;  // 31 characters and the terminator

// One registered contract. The code, hash and sequence sit in the first cache line, the tick starts
// on the next one. The tick is kept as 64-bit words written and read with relaxed atomics inside the
// sequence window, which makes the copy race-free without costing more than plain moves.
struct alignas(64) TickMapEntry {
  char code[kTickMapCodeBytes];
  uint64_t hash;
  std::atomic<uint32_t> sequence;  // odd while a write is under way
  alignas(64) uint64_t tickWords[sizeof(QKTick) / 8];
  std::atomic<uint8_t> hasTick;
  std::atomic<uint8_t> pricesValid;  // the replaced tick's last, bid and ask lay in (0, 1e308)
};
static_assert(sizeof(QKTick) % 8 == 0);

// The last price and the best bid and ask of an entry's tick, what a chart's quote reads per tick.
struct TickPrices {
  double last = 0.0;
  double bid1 = 0.0;
  double ask1 = 0.0;
};

class TickMap {
 public:
  TickMap() noexcept = default;
  ~TickMap();
  TickMap(const TickMap&) = delete;
  TickMap& operator=(const TickMap&) = delete;

  TickMapEntry* find(const char* code) const noexcept;
  int indexOf(const char* code) const noexcept;
  // Stores the tick as the latest of its contract and writes the two delta fields of the caller's
  // tick. Ticks of unregistered contracts and everything while tickPublishStopped is set are ignored.
  void publish(QKTick& tick) noexcept;
  bool readByIndex(int index, QKTick& out) const noexcept;
  bool read(const char* code, QKTick& out) const noexcept;
  bool readWithValidity(const char* code, QKTick& out, bool& pricesValid) const noexcept;
  // The three prices of an entry's tick read in place, under the same sequence check as the whole
  // tick (never from two ticks); false while the entry has no tick. An entry found once stays valid.
  static bool readPrices(const TickMapEntry& entry, TickPrices& out) noexcept;

  // Used by register_contract.
  TickMapEntry* registerCode(const char* code) noexcept;
  // Number of register_contract calls refused for a code longer than 31 bytes.
  uint64_t refusedLongCodes() const noexcept { return longCodeRefusals_.load(std::memory_order_relaxed); }

 private:
  int probe(const char* code, std::size_t len, uint64_t hash) const noexcept;
  static bool readEntry(const TickMapEntry* e, QKTick& out, bool* pricesValid) noexcept;

  std::atomic<TickMapEntry*> slots_[kTickMapSlots]{};
  std::atomic<uint64_t> longCodeRefusals_{0};
};

// FNV-1a over the code's bytes up to the terminator.
uint64_t tickMapHash(const char* code) noexcept;

// Returns the contract's entry, creating it when absent; null for a null, empty or too long code, or
// when the table is full.
TickMapEntry* register_contract(TickMap& map, const char* code) noexcept;

// While set (back-end shut-down and the application's staged shut-down), publish writes nothing.
extern std::atomic<uint8_t> tickPublishStopped;

// One map per exchange kind 0..7: the back end's (written by the primary market-data adapters) and the
// front end's (written by the client proxy's tick decoder and the synthetic quotes).
extern TickMap backendTickMaps[8];
extern TickMap frontendTickMaps[8];
