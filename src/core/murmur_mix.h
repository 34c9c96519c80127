#pragma once
// MurmurHash3's 64-bit finaliser and its rounds: a fold brings the high half of a value into its low
// half, a round is a fold and a multiplication, the finaliser two rounds and a last fold. After it every
// bit of the value reaches every bit of the result, so a table may take its cell from the low bits of
// keys whose changes lie in their high bits. Some tables hash with a part of it, each as it was laid
// down for that table: the first round and its fold, or the finaliser from its first multiplication.

#include <cstdint>

inline constexpr uint64_t kMurmurMultiplier1 = 0xff51afd7ed558ccdull;
inline constexpr uint64_t kMurmurMultiplier2 = 0xc4ceb9fe1a85ec53ull;

constexpr uint64_t murmurFold(uint64_t h) noexcept { return h ^ (h >> 33); }

// The finaliser without its first fold: for a value mixed enough in its low bits already.
constexpr uint64_t murmurFinaliseUnfolded(uint64_t h) noexcept {
  return murmurFold(murmurFold(h * kMurmurMultiplier1) * kMurmurMultiplier2);
}

constexpr uint64_t murmurFinalise64(uint64_t h) noexcept { return murmurFinaliseUnfolded(murmurFold(h)); }

// The first round and its fold alone.
constexpr uint64_t murmurFirstRound(uint64_t h) noexcept { return murmurFold(murmurFold(h) * kMurmurMultiplier1); }
