#pragma once
// The hashes of the measurement and layout caches' keys: 64-bit FNV-1a of an element's bytes, folded
// into a running value with the usual hash-combine step.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

inline void hashCombine(uint64_t& h, uint64_t element) { h ^= element + 0x9e3779b9 + (h << 6) + (h >> 2); }

}  // namespace chart::engine
