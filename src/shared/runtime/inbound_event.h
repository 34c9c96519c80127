#pragma once
// The 64-byte descriptor that producers (broker callback threads, the command router, the market-data
// dispatchers, database and build threads) post into an account worker's inbound ring. It is one cache
// line, trivially copyable, copied by value into and out of the ring.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

enum InboundEventType : int32_t {
  kInboundTick = 1,              // market-data tick: argA = contract index in the kind's tick table
  kInboundTrade = 2,             // g_trade_pool handle
  kInboundOrder = 3,             // g_order_pool handle
  kInboundCommand = 4,           // g_command_pool handle
  kInboundReleaseResponse = 5,   // give back a g_response_pool slot
  kInboundReleaseEvent = 6,      // give back a g_event_pool slot
  kInboundOrderInsertError = 7,  // g_order_pool handle, argB = broker error id
  kInboundOrderActionError = 8,  // g_order_pool handle, argB = broker error id
  kInboundCombAction = 9,        // g_comb_action_pool handle
  kInboundAutotradeBuilt = 10,   // id = auto-trade id, payload = built object (ownership passes)
  kInboundUnused11 = 11,         // consumed without effect
  kInboundStrategyLoaded = 12,   // id = strategy id, payload = loaded object (ownership passes)
};

struct alignas(64) InboundEvent {
  int32_t type;          // 0: InboundEventType
  int32_t identity;      // 4: identity of the addressed worker, copied from it when the event was built
  int32_t argA;          // 8: type 1: contract index; else 0
  int32_t argB;          // 12: types 7 and 8: broker error id; else 0
  int64_t time;          // 16: steady-clock ns (stamped at enqueue when 0); type 1: tick receive time (wall ns)
  uint64_t handleOrId;   // 24: pool handle; types 10/12: the id; type 1: last price bits
  uint64_t payload;      // 32: types 10/12: pointer to the built object; type 1: best bid bits
  uint64_t flagOrPrice;  // 40: types 10/12: non-zero when a payload is present; type 1: best ask bits
  int32_t tickVolume;        // 48: type 1 only
  int32_t tickVolumeDelta;   // 52: type 1 only
  int32_t tickUpdateTime;    // 56: type 1 only, HHMMSS
  int32_t reserved;          // 60

  double lastPrice() const noexcept { return std::bit_cast<double>(handleOrId); }
  double bidPrice() const noexcept { return std::bit_cast<double>(payload); }
  double askPrice() const noexcept { return std::bit_cast<double>(flagOrPrice); }
  void setTickPrices(double last, double bid, double ask) noexcept {
    handleOrId = std::bit_cast<uint64_t>(last);
    payload = std::bit_cast<uint64_t>(bid);
    flagOrPrice = std::bit_cast<uint64_t>(ask);
  }
  void* payloadPointer() const noexcept { return reinterpret_cast<void*>(static_cast<uintptr_t>(payload)); }
  void setPayloadPointer(void* p) noexcept { payload = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
};
static_assert(sizeof(InboundEvent) == 64);
static_assert(std::is_trivially_copyable_v<InboundEvent>);
static_assert(offsetof(InboundEvent, time) == 16 && offsetof(InboundEvent, handleOrId) == 24);
static_assert(offsetof(InboundEvent, tickVolume) == 48 && offsetof(InboundEvent, tickUpdateTime) == 56);

// Builds a zeroed descriptor of a type for a worker identity carrying a pool handle.
inline InboundEvent makeInboundEvent(int32_t type, uint32_t identity, uint64_t handle = 0) noexcept {
  InboundEvent e{};
  e.type = type;
  e.identity = static_cast<int32_t>(identity);
  e.handleOrId = handle;
  return e;
}
