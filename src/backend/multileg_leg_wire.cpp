#include "backend/multileg_leg_wire.h"

#include <cmath>
#include <cstring>

#include "contract/zr_contract.h"

namespace {
template <class T>
T readAt(const unsigned char* p, std::size_t offset) noexcept {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}
void copyText(char* dst, std::size_t maxChars, const unsigned char* src) noexcept {
  std::size_t n = 0;
  while (n < maxChars && src[n] != 0) ++n;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}
template <class T>
void writeAt(unsigned char* p, std::size_t offset, T v) noexcept {
  std::memcpy(p + offset, &v, sizeof v);
}
void putText(unsigned char* dst, std::size_t maxChars, const char* src) noexcept {
  std::size_t n = 0;
  while (n < maxChars && src[n] != 0) ++n;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}
}  // namespace

void copyMultilegLegFromWire(tillerbay::ZRContractLeg& leg, const unsigned char* w) noexcept {
  if (w == nullptr) return;
  leg.sequence = readAt<int32_t>(w, 0);
  leg.contractType = readAt<int32_t>(w, 4);
  leg.direction = readAt<int32_t>(w, 8);
  leg.num = readAt<int32_t>(w, 12);
  leg.cp = readAt<int32_t>(w, 16);
  leg.priceMode = readAt<int32_t>(w, 20);
  leg.strike = readAt<double>(w, 24);
  leg.multiplier = static_cast<double>(readAt<int64_t>(w, 32));
  leg.minTick = readAt<double>(w, 40);
  copyText(leg.contract, 32, w + 48);
  copyText(leg.contractName, 127, w + 81);
}

void copyMultilegLegToWire(const tillerbay::ZRContractLeg& leg, unsigned char* w) noexcept {
  if (w == nullptr) return;
  std::memset(w, 0, kMultilegLegWireSize);
  writeAt<int32_t>(w, 0, leg.sequence);
  writeAt<int32_t>(w, 4, leg.contractType);
  writeAt<int32_t>(w, 8, leg.direction);
  writeAt<int32_t>(w, 12, leg.num);
  writeAt<int32_t>(w, 16, leg.cp);
  writeAt<int32_t>(w, 20, leg.priceMode);
  writeAt<double>(w, 24, leg.strike);
  // The reader takes the multiplier as a 64-bit integer; a value it cannot hold (NaN, huge) goes as 0.
  const double m = leg.multiplier;
  writeAt<int64_t>(w, 32, (m >= -9.0e18 && m <= 9.0e18) ? static_cast<int64_t>(std::llround(m)) : 0);
  writeAt<double>(w, 40, leg.minTick);
  putText(w + 48, 32, leg.contract);
  putText(w + 81, 127, leg.contractName);
}
