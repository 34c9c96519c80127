// libFuzzer target: the broker statement's summary parser. Whatever the text, a parsed record carries
// an eight-digit trading day and a refusal leaves the record empty with a reason.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "backend/settlement_summary_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DailyEquityRecord record{};
  std::string reason;
  if (parseSettlementSummary(text, &record, &reason)) {
    if (std::strlen(record.trading_day) != 8 || record.filled != 1) std::abort();
  } else {
    if (record.filled != 0 || reason.empty()) std::abort();
  }
  double value = 0;
  findNumberAfterLabel(text, "Balance", &value);
  return 0;
}
