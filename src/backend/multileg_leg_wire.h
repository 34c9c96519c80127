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

// Fills a leg from its wire form; the texts are cut at 32 and 127 characters and always terminated.
void copyMultilegLegFromWire(tillerbay::ZRContractLeg& leg, const unsigned char* wire) noexcept;
