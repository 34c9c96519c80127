#include "backend/multileg_leg_wire.h"

#include <cstring>

#include "core/contract/zr_contract.h"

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
