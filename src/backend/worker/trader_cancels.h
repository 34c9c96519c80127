#pragma once
// The cancels the trader asked for with command 301 (the order pane's double click), remembered by
// the exchange order number they were sent with, so that the counter's refusal of one is said to the
// trader naming the order, whoever placed it (a strategy, a trigger line or another terminal). A
// fixed ring: the oldest entry gives way to a new one. Run-loop thread only.

#include <array>
#include <cstdint>

struct TraderCancel {
  char orderSysId[21];
  char exchange[9];
  char contract[33];
  char orderRef[13];
};

class TraderCancels {
 public:
  static constexpr std::size_t kDepth = 32;

  void remember(const char* orderSysId, const char* exchange, const char* contract, const char* orderRef) noexcept;
  // The entry of the order number (blanks around it ignored; the exchange too when both name one),
  // taken out of the ring; false when the trader asked no cancel of it.
  bool take(const char* orderSysId, const char* exchange, TraderCancel& out) noexcept;

 private:
  std::array<TraderCancel, kDepth> entries_{};
  std::size_t next_ = 0;
};
