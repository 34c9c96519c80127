#pragma once
// The user texts of the command result codes, shown in place of a response's message when the front
// end reports a failed command. Held in UTF-8 here; commandResultUserTextGbk gives the UI code page.

#include <cstdint>
#include <string>

inline constexpr int32_t kResultConfigForbidden = 2010;
inline constexpr int32_t kResultChangedElsewhere = 2011;

// UTF-8 user text of a result code; null for codes without one (0, -1, 2011 and unknown codes).
const char* commandResultUserText(int32_t code) noexcept;
// The same text in GBK; empty for codes without one.
std::string commandResultUserTextGbk(int32_t code);
