#pragma once
// The hashes of the measurement and layout caches' keys: 64-bit FNV-1a of an element's bytes, folded
// into a running value with the usual hash-combine step; texts are hashed eight bytes at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/murmur_mix.h"

namespace chart::engine {

inline uint64_t fnv1a64(const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

template <class T>
uint64_t fnv1a64Of(const T& value) {
  return fnv1a64(&value, sizeof value);
}

// A float's hash with -0 taken as +0, so that equal keys hash alike.
inline uint64_t fnv1a64OfFloat(float f) { return fnv1a64Of(f == 0.0f ? 0.0f : f); }

// A run of bytes (a text) read eight at a time, every bit of the result mixed (the tables index by the
// low bits).
inline uint64_t hashBytes(const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = 14695981039346656037ull ^ (n * 0x9e3779b97f4a7c15ull);
  const auto mix = [&h](uint64_t w) {
    w *= 0x87c37b91114253d5ull;
    w = (w << 31) | (w >> 33);
    h ^= w * 0x4cf5ad432745937full;
    h = ((h << 27) | (h >> 37)) * 5 + 0x52dce729;
  };
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    mix(w);
  }
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    mix(w);
  }
  return murmurFinalise64(h);
}

inline void hashCombine(uint64_t& h, uint64_t element) { h ^= element + 0x9e3779b9 + (h << 6) + (h >> 2); }

}  // namespace chart::engine
