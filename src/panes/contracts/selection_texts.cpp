/*
 * Maps exchange kinds to tab lists and titles, and shortens GBK text on character boundaries.
 */
#include "panes/contracts/selection_texts.h"

#include <cstring>

namespace panes::contracts {

namespace {
constexpr int32_t kSopt = 3;
}

std::vector<int32_t> tabsOfKind(int32_t exchangeType, bool picker) {
  switch (exchangeType) {
    case 0: case 1: case 2: case 4:
      return picker ? std::vector<int32_t>{0, 1, 2, 3} : std::vector<int32_t>{0, 1, 2, 3, 4};
    case kSopt:
      return {0, 1, 2, 3};
    default:
      return {0, 3};
  }
}

std::string tabTitle(int32_t tab, int32_t exchangeType) {
  const bool sopt = exchangeType == kSopt;
  switch (tab) {
    case 0: return "自选合约";
    case 1: return sopt ? "期权标的" : "期货合约";
    case 2: return sopt ? "股票期权" : "期货期权";
    case 3: return "期权组合";
    case 4: return "期货套利";
    default: return {};
  }
}

std::string cutText(const char* gbk) {
  if (gbk == nullptr) return {};
  // Reads at most 64 bytes, so a longer text needs no terminator within reach.
  const std::size_t n = strnlen(gbk, 64);
  std::size_t keep = 0;
  while (keep < n) {
    // A byte from 0x81 up starts a two-byte character. After 31 ASCII bytes such a character would
    // make 33, so the cut stays at 31.
    const std::size_t width = static_cast<unsigned char>(gbk[keep]) >= 0x81 && keep + 1 < n ? 2 : 1;
    if (keep + width > 32) break;
    keep += width;
  }
  return std::string(gbk, keep);
}

}  // namespace panes::contracts
