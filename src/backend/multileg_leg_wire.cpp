/*
 * Copies one leg field by field between the in-memory struct and fixed byte offsets, with no state
 * and no allocation. The two functions must use the same offsets and types, so a change to one
 * needs the same change in the other and in the record in the header.
 */
#include "backend/multileg_leg_wire.h"

#include <cmath>
#include <cstring>

#include "contract/zr_contract.h"
#include "core/byte_fields.h"

void copyMultilegLegFromWire(tillerbay::ZRContractLeg& leg, const unsigned char* w) noexcept {
  // A null source leaves the leg as it was.
  if (w == nullptr) return;
  leg.sequence = numberAt<int32_t>(w, 0);
  leg.contractType = numberAt<int32_t>(w, 4);
  leg.direction = numberAt<int32_t>(w, 8);
  leg.num = numberAt<int32_t>(w, 12);
  leg.cp = numberAt<int32_t>(w, 16);
  leg.priceMode = numberAt<int32_t>(w, 20);
  leg.strike = numberAt<double>(w, 24);
  leg.multiplier = static_cast<double>(numberAt<int64_t>(w, 32));
  leg.minTick = numberAt<double>(w, 40);
  copyTextCut(leg.contract, reinterpret_cast<const char*>(w + 48), 32);
  copyTextCut(leg.contractName, reinterpret_cast<const char*>(w + 81), 127);
}

void copyMultilegLegToWire(const tillerbay::ZRContractLeg& leg, unsigned char* w) noexcept {
  if (w == nullptr) return;
  // Clears the padding and the bytes after short texts, so no old memory goes out with the reply.
  std::memset(w, 0, kMultilegLegWireSize);
  putNumberAt<int32_t>(w, 0, leg.sequence);
  putNumberAt<int32_t>(w, 4, leg.contractType);
  putNumberAt<int32_t>(w, 8, leg.direction);
  putNumberAt<int32_t>(w, 12, leg.num);
  putNumberAt<int32_t>(w, 16, leg.cp);
  putNumberAt<int32_t>(w, 20, leg.priceMode);
  putNumberAt<double>(w, 24, leg.strike);
  // The reader takes the multiplier as a 64-bit integer; a value it cannot hold (NaN, huge) goes as 0.
  const double m = leg.multiplier;
  // NaN fails both comparisons, and the bounds stay inside the 64-bit limit of about 9.22e18,
  // beyond which llround has no defined result. Fractions are rounded, halves away from zero: 2.5
  // is sent as 3.
  putNumberAt<int64_t>(w, 32, (m >= -9.0e18 && m <= 9.0e18) ? static_cast<int64_t>(std::llround(m)) : 0);
  putNumberAt<double>(w, 40, leg.minTick);
  copyTextCut(reinterpret_cast<char*>(w + 48), leg.contract, 32);
  copyTextCut(reinterpret_cast<char*>(w + 81), leg.contractName, 127);
}
