/*
 * Maps the numeric fields of order and trade records to log text through static strings, with a
 * fallback for unlisted values.
 */
#include "shared/records/qk_trade_records.h"

const char* orderStatusText(int32_t status) noexcept {
  static const char* const kTexts[] = {"未知", "已报", "已接受", "部分成交", "全部成交", "已撤销", "部分成交后撤销", "拒单"};
  return status >= 0 && status <= 7 ? kTexts[status] : kTexts[0];
}

// Any non-zero value reads as SELL.
const char* directionText(int32_t direction) noexcept { return direction == 0 ? "BUY" : "SELL"; }

const char* offsetFlagText(int32_t offsetFlag) noexcept {
  switch (offsetFlag) {
    case 0: return "OPEN";
    case 2: return "CLOSE_TODAY";
    case 3: return "CLOSE_YESTERDAY";
    // Covers 1 and every unknown value, whereas orderOffsetText tells these apart.
    default: return "CLOSE";
  }
}

const char* orderOffsetText(int offset) noexcept {
  switch (offset) {
    case 0: return "开";
    case 1: return "平";
    case 2: return "平今";
    case 3: return "平昨";
    default: return "未知";
  }
}
