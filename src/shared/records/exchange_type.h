#pragma once
// The kind of an account and of its exchange family. It selects the trader adapter, the interface
// library folder, the market-data hub and the contract table; eight kinds exist wherever a table is
// kept per kind. Display names come from exchangeTypeName (shared/records/display_names.h).

#include <cstdint>

#include "shared/records/display_names.h"

enum class ExchangeType : uint8_t {
  CTP = 0,       // futures brokers, QKCtpTraderApi, Interfaces/CTP
  OpenCTP = 1,   // openctp simulation (TTS), QKOpenctpTraderApi, Interfaces/TTS
  SimNow = 2,    // SimNow simulation, QKCtpTraderApi, Interfaces/CTP
  SOPT = 3,      // stock options, QKSoptTraderApi, Interfaces/SOPT
  PaperCTP = 4,  // the in-process simulated CTP, QKCtpTraderApi, no library
  Other4 = 5,    // tables only, no trader adapter
  Other5 = 6,
  Binance = 7,
};

inline constexpr int kExchangeKindCount = 8;

// True for a value 0..7.
constexpr bool isExchangeKind(int kind) noexcept { return kind >= 0 && kind < kExchangeKindCount; }
