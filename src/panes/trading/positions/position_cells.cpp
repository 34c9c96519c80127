/*
 * Turns one position row into the text and colour of a single table cell. The column number picks
 * the source: the row itself, the account's contract entry or the last traded price. Cells that
 * need the contract's name, tick or multiple stay empty when the contract was not found, so no
 * figure is shown with a wrong scale.
 */
#include "panes/trading/positions/position_cells.h"

#include <cmath>
#include <cstdio>

#include "core/code_page.h"
#include "core/number_format.h"

namespace panes::trading {

namespace {

// The low byte is red, so 0x3232FF is red 255, green 50, blue 50.
constexpr platform::ui::COLORREF kLongRed = 0x3232FF, kShortGreen = 0x35AC35;

std::string format(const char* pattern, double v) {
  char text[48];
  std::snprintf(text, sizeof text, pattern, v);
  return text;
}

std::string number(int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", v);
  return text;
}

std::string price(double v, double tick) {
  char text[32];
  return formatPriceByTick(v, tick, text);
}

}  // namespace

std::string positionDirectionText(const PositionRow& row) {
  std::string text = row.direction == 0 ? "多" : "空";
  // With 3 lots of today and 0 older the text ends in "今"; with 0 of today it ends in "昨"; with 3
  // and 2 neither suffix is added.
  if (row.todayPosition > 0 && row.yesterdayPosition < 1) text += "今";
  else if (row.todayPosition < 1) text += "昨";
  return utf8ToAcpString(text);
}

PositionCell positionCell(const PositionRow& row, int column, const AccountContract& contract,
                          std::optional<double> lastPrice) {
  switch (column) {
    case kPosAccount: return {accountCellText(row.accountId)};
    case kPosContractCode: return {row.contract};
    case kPosContractName: return {contract.found ? contract.name : std::string()};
    case kPosDirection: return {positionDirectionText(row), row.direction == 0 ? kLongRed : kShortGreen};
    case kPosType: return {row.hedgeFlag == '1' ? utf8ToAcpString("投机") : std::string()};
    case kPosTotal: return {number(row.totalPosition)};
    case kPosAvailable: return {number(row.closable)};
    case kPosLastPrice:
      if (!contract.found || !lastPrice) return {};
      return {price(*lastPrice, contract.tick)};
    case kPosAveragePrice:
      if (!contract.found) return {};
      return {price(positionAveragePrice(row, contract.multiple), contract.tick)};
    case kPosMarkProfit: {
      if (!contract.found) return {};
      const double v = row.markProfit;
      // Zero gets the default white, so only a real gain or loss is coloured.
      return {format("%.2f", v), v > 0 ? kLongRed : v == 0 ? 0xFFFFFFu : kShortGreen};
    }
    case kPosYesterday: return {number(row.yesterdayPosition)};
    case kPosToday: return {number(row.todayPosition)};
    case kPosMargin: return {format("%.2f", row.margin)};
    default: return {};
  }
}

}  // namespace panes::trading
