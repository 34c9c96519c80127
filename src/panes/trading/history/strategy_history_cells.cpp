/*
 * Turns one leg order and a column number into the text of one table cell. The column picks the
 * case, and each case builds its own string, with no state kept between calls. Fixed Chinese words
 * are written as UTF-8 and converted to the ANSI code page, while text from the record is read
 * with its field size and passed on unconverted.
 */
#include "panes/trading/history/strategy_history_cells.h"

#include <cstdio>
#include <cstdlib>

#include "backend/worker/history_answer_records.h"
#include "contract/value_helpers.h"
#include "core/byte_fields.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "panes/trading/common/account_contract.h"

namespace panes::trading {

namespace {

const char* actionText(int32_t action) {
  switch (action) {
    case 1: return "平";
    case 2: return "强平";
    case 3: return "平今";
    case 4: return "平昨";
    default: return "开";
  }
}

// Status 0 and any value not listed read as "新建", so a new status code stays invisible until it
// gets a case here.
const char* statusText(int32_t status) {
  switch (status) {
    case 1: return "执行";
    case 2: return "成功";
    case 3: return "失败";
    case 4: return "部分成交";
    default: return "新建";
  }
}

}  // namespace

std::string strategyHistoryCell(const StrategyHistoryLegOrder& o, int32_t row, int column) {
  // Scratch space for the numeric cases; snprintf cuts longer text to 95 characters and the
  // terminator.
  char text[96];
  switch (column) {
    case kHistSequence:
      std::snprintf(text, sizeof text, "%d", row);
      return text;
    case kHistTime: return formatDateTime(static_cast<int32_t>(o.created_date));
    case kHistBatch:
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(o.batch_id));
      return text;
    case kHistContract:
      return fieldText(o.contract_name, sizeof o.contract_name) + "-" + fieldText(o.contract, sizeof o.contract);
    case kHistOperation:
      // Joined as UTF-8 first and converted once: direction 1 with action 3 gives "买平今", any other
      // direction starts with "卖".
      return utf8ToAcpString(std::string(o.direction == 1 ? "买" : "卖") + actionText(o.action));
    case kHistOrderPrice: {
      const AccountContract c =
          lookUpAccountContract(fieldText(o.account_id, sizeof o.account_id), fieldText(o.contract, sizeof o.contract));
      // Without the contract there is no tick to choose the decimals from, so the cell stays empty
      // rather than showing a misleading price.
      if (!c.found) return {};
      char format[8];
      std::snprintf(text, sizeof text, tillerbay::priceFormatForTick(c.tick, format), o.trade_price);
      return text;
    }
    case kHistLots:
      // The sign is dropped: a quantity of -3 shows as 3.
      std::snprintf(text, sizeof text, "%lld", std::llabs(static_cast<long long>(o.accumulate_quantity)));
      return text;
    case kHistAmount:
      std::snprintf(text, sizeof text, "%.2f", o.accumulate_amount);
      return text;
    case kHistFee:
      std::snprintf(text, sizeof text, "%.2f", o.accumulate_commission);
      return text;
    case kHistType: return utf8ToAcpString(o.type != 0 ? "单腿" : "普通");
    case kHistStatus: return utf8ToAcpString(statusText(o.status));
    case kHistRemark: return fieldText(o.memo, sizeof o.memo);
    default: return {};
  }
}

}  // namespace panes::trading
