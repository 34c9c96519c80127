#pragma once

// Texts of order states and stock-option combination types, and the recognition of a two-leg
// stock-option combination. Texts are in the system code page (GBK).

#include <cstdint>
#include <string>

namespace tillerbay {

// Text of a CTP order state code 1..7 ("尚未触发" ...); "未知" for any other code.
const char* orderStatusCodeText(uint32_t code);

// Name of an exchange combination code ("CNSJC" 认购牛市 ...); the empty text for any other code
// (exact, case-sensitive).
const char* combTypeName(const char* code);

// The combination code ("CNSJC", "CXSJC", "PNSJC", "PXSJC", "KS", "KKS") of two stock options given as
// "A&B", looked up in the front end's stock-option contract table; "NONE" when the pair forms none,
// a code is unknown or fewer than two codes are given. `direction` is the CTP direction ('0' buy).
std::string detectOptionCombType(char direction, const char* codes);

} // namespace tillerbay
