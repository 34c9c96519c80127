/*
 * Sorts command codes into families by fixed inclusive ranges; the families overlap, so a code
 * added to one list must be weighed against the others.
 */
#include "transport/command_codes.h"

namespace {

bool inRange(uint16_t code, uint16_t lo, uint16_t hi) noexcept { return code >= lo && code <= hi; }

}  // namespace

bool isNodeCommandCode(uint16_t code) noexcept {
  return inRange(code, 100, 105) || code == 110 || code == 111 || inRange(code, 113, 117) || code == 130 ||
         code == 131 || code == 140 || code == 141 || inRange(code, 150, 155) || code == 221 ||
         inRange(code, 230, 233) || inRange(code, 412, 416) || inRange(code, 600, 602) || code == 702 ||
         code == 710 || code == 711 || inRange(code, 800, 802) || inRange(code, 810, 814);
}

// A subset of isNodeCommandCode: 150-155, 221, 412-416, 702, 710 and 711 are node codes but stay
// on the synchronous path.
bool isAsyncNodeQueryCode(uint16_t code) noexcept {
  return inRange(code, 100, 105) || code == 110 || code == 111 || inRange(code, 113, 117) || code == 130 ||
         code == 131 || code == 140 || code == 141 || inRange(code, 230, 233) || inRange(code, 600, 602) ||
         inRange(code, 800, 802) || inRange(code, 810, 814);
}

bool requiresNamedAccount(uint16_t code) noexcept {
  // Must come first: 702, 710 and 711 lie inside 700-742 below, yet as node codes they need no
  // account.
  if (isNodeCommandCode(code)) return false;
  return code == 122 || code == 123 || inRange(code, 300, 302) || code == 310 || code == 311 ||
         inRange(code, 403, 405) || inRange(code, 430, 438) || inRange(code, 450, 460) || inRange(code, 510, 513) ||
         inRange(code, 610, 617) || code == 619 || inRange(code, 700, 742);
}
