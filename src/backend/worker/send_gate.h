#pragma once
// The send gate's fixed tables: per-contract send queues (1,024 contracts, a ring of 64 waiting orders
// per side), the pending ring of side queues that wait for dispatch (2,048 tokens), the cancel ring
// (256) and the per-exchange send limiters (19 messages per rolling second). Allocated once with the
// worker (as untouched zero pages); no allocation on the send path. Run-loop thread only.

#include <cstdint>

#include "shared/records/qk_trade_records.h"

struct ContractTradeInfo;

inline constexpr uint32_t kSendQueueContracts = 1024;
inline constexpr uint32_t kSideQueueDepth = 64;
inline constexpr uint32_t kPendingTokens = 2048;
inline constexpr uint32_t kCancelQueueDepth = 256;
inline constexpr int kLimiterStamps = 19;
inline constexpr int64_t kLimiterWindowNs = 1'000'000'000;

// Send-path results beside the adapter's own codes.
inline constexpr int kSendNotSent = -120;
inline constexpr int kSendQueued = -121;
inline constexpr int kSendMessageLimit = -110;
inline constexpr int kSendNoOpenWindow = -111;
inline constexpr int kSendSelfTrade = -3;

struct QueuedOrder {
  QKOrderRequest request;
  int64_t legOrderId;
  void* owner;
  int8_t side;      // +1 buy, -1 sell
  int8_t inFlight;  // counts as in flight for the self-trade rules
};

struct SideQueue {
  QueuedOrder entries[kSideQueueDepth];
  uint32_t head;
  uint32_t tail;
  uint8_t scheduled;
  bool empty() const noexcept { return head == tail; }
  bool full() const noexcept { return tail - head >= kSideQueueDepth; }
  QueuedOrder& front() noexcept { return entries[head % kSideQueueDepth]; }
};

struct ContractSendQueue {
  SideQueue buy;
  SideQueue sell;
  ContractTradeInfo* contract;
  SideQueue& side(int8_t s) noexcept { return s > 0 ? buy : sell; }
};

struct PendingToken {
  int32_t slot;
  int8_t side;  // 1 buy, 0 sell
};

struct CancelRequest {
  char orderSysId[21];
  char instrument[32];
  char exchange[16];
  unsigned char pad[3];
};
static_assert(sizeof(CancelRequest) == 72);

// 19 messages per rolling second for one exchange.
struct SendRateLimiter {
  int64_t stamps[kLimiterStamps];
  int position;
  // True when a message may go out at `nowNs` (and takes one stamp).
  bool tryAcquire(int64_t nowNs) noexcept {
    if (stamps[position] != 0 && stamps[position] > nowNs - kLimiterWindowNs) return false;
    stamps[position] = nowNs;
    position = (position + 1) % kLimiterStamps;
    return true;
  }
};

// Limiter index of an exchange id: SHFE, INE, CFFEX, DCE, CZCE, GFEX, else the default (6).
int sendLimiterIndex(const char* exchangeId) noexcept;
// CFFEX, DCE, CZCE and GFEX take only plain closes.
bool isCloseOnlyExchange(const char* exchangeId) noexcept;

struct SendGateTables {
  ContractSendQueue queues[kSendQueueContracts];
  uint32_t queueCount;
  PendingToken pending[kPendingTokens];
  uint32_t pendingHead, pendingTail;
  CancelRequest cancels[kCancelQueueDepth];
  uint32_t cancelHead, cancelTail;
  SendRateLimiter limiters[7];
  bool limitersOn;
  uint64_t ordersSent, cancelsSent, ordersQueued, queueOverflows, cancelsQueued, cancelOverflows;

  uint32_t pendingCount() const noexcept { return pendingTail - pendingHead; }
  uint32_t cancelCount() const noexcept { return cancelTail - cancelHead; }
  void pushToken(int32_t slot, int8_t side) noexcept {
    pending[pendingTail % kPendingTokens] = {slot, static_cast<int8_t>(side > 0 ? 1 : 0)};
    ++pendingTail;
  }
};
