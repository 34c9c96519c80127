#pragma once
// The 224-byte wire form of one combination leg inside a response body (multi-leg combination loads):
// bytes 0-23 six int32 (sequence, contractType, direction, num, cp, priceMode), 24 strike (double),
// 32 multiplier (64-bit integer), 40 minTick (double), 48 contract (33 bytes), 81 contractName (128
// bytes), 209-223 padding.

#include <cstddef>
#include <cstdint>

namespace tillerbay {
struct ZRContractLeg;
}

inline constexpr std::size_t kMultilegLegWireSize = 224;

// The leg wire form as a record (the reader and the writer below use byte offsets, so a record
// inside a larger body needs no alignment).
struct MultilegLegWire {
  int32_t sequence;
  int32_t contractType;
  int32_t direction;
  int32_t num;
  int32_t cp;
  int32_t priceMode;
  double strike;        // 24
  int64_t multiplier;   // 32
  double minTick;       // 40
  char contract[33];    // 48
  char contractName[128];  // 81
  unsigned char padding[15];  // 209
};
static_assert(sizeof(MultilegLegWire) == kMultilegLegWireSize);
static_assert(offsetof(MultilegLegWire, strike) == 24 && offsetof(MultilegLegWire, multiplier) == 32);
static_assert(offsetof(MultilegLegWire, minTick) == 40 && offsetof(MultilegLegWire, contract) == 48);
static_assert(offsetof(MultilegLegWire, contractName) == 81 && offsetof(MultilegLegWire, padding) == 209);

// Fills a leg from its wire form; the texts are cut at 32 and 127 characters and always terminated.
void copyMultilegLegFromWire(tillerbay::ZRContractLeg& leg, const unsigned char* wire) noexcept;
// Writes a leg into its 224-byte wire form (the exact inverse of the reader): the padding is zeroed,
// the texts are cut at 32 and 127 characters and always terminated.
void copyMultilegLegToWire(const tillerbay::ZRContractLeg& leg, unsigned char* wire) noexcept;
