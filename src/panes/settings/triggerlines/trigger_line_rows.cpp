/*
 * Turns trigger lines from the client registry into flat rows and gives the text and colour of
 * each cell. snapshotTriggerLines copies the wanted lines, sorts them and then adds the tick size
 * found through the line's strategy; the cell functions afterwards work on the row alone. Texts
 * stay in the registry's code page inside the row and become UTF-8 when a cell is asked for.
 */
#include "panes/settings/triggerlines/trigger_line_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "core/code_page.h"
#include "core/number_format.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace panes::settings {

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so 0x3232FF is red 255, green 50, blue 50: a red, not a
// blue.
constexpr platform::ui::COLORREF kLive = 0xFFFFFF, kBuy = 0x3232FF, kSell = 0x35AC35, kFinal = 0x969696;

template <std::size_t N>
std::string fixed(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

std::string utf8(const std::string& gbk) {
  const char* text = acpToUtf8(gbk.c_str());
  return text != nullptr ? text : "";
}

bool resting(int32_t action) { return action == 3 || action == 4; }

// The tick of the strategy leg trading the line's contract, else of its first leg.
double tickOf(int64_t strategyId, const std::string& contract) {
  // A result of 0.0 means no tick is known, because the strategy is not in the client map or has
  // no legs; the price cell then uses a plain number format.
  const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(strategyId);
  if (!s || s->leg_count <= 0) return 0.0;
  const int legs = std::min<int>(s->leg_count, static_cast<int>(std::size(s->legs)));
  for (int i = 0; i < legs; ++i)
    if (contract == fixed(s->legs[i].contract)) return s->legs[i].mintick;
  return s->legs[0].mintick;
}

}  // namespace

TriggerLineRow triggerLineRowOf(const StrategyTriggerLine& line) {
  TriggerLineRow r;
  r.id = line.id;
  r.strategyId = line.strategy_id;
  r.accountId = fixed(line.account_id);
  r.contract = fixed(line.contract);
  r.description = fixed(line.trigged_desc);
  r.price = line.y1;
  r.action = line.trigged_action;
  r.lots = line.trigged_position;
  r.filled = line.tradedVolume;
  r.status = line.status;
  r.timeCondition = line.order_time_condition;
  return r;
}

// 0 is the active state and 6 waits for its fill; every other status counts as final and is hidden
// by default.
bool triggerLineLive(int32_t status) { return status == 0 || status == 6; }

void filterAndSortTriggerLines(std::vector<TriggerLineRow>& rows, bool withFinal) {
  if (!withFinal)
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const TriggerLineRow& r) { return !triggerLineLive(r.status); }),
               rows.end());
  // The id breaks ties within one account and strategy, so lines keep their places from one reload
  // to the next.
  std::sort(rows.begin(), rows.end(), [](const TriggerLineRow& a, const TriggerLineRow& b) {
    return std::tie(a.accountId, a.strategyId, a.id) < std::tie(b.accountId, b.strategyId, b.id);
  });
}

std::vector<TriggerLineRow> snapshotTriggerLines(bool withFinal) {
  std::vector<TriggerLineRow> rows;
  forEachClientTriggerLine([&](const StrategyTriggerLine& line) {
    if (withFinal || triggerLineLive(line.status)) rows.push_back(triggerLineRowOf(line));
  });
  filterAndSortTriggerLines(rows, withFinal);
  // Ticks are looked up after the registry walk, not inside its callback, and only for rows that
  // are kept.
  for (TriggerLineRow& r : rows) r.tick = tickOf(r.strategyId, r.contract);
  return rows;
}

std::string triggerLineCell(const TriggerLineRow& row, int column, const std::string& accountName) {
  char text[64];
  switch (column) {
    case kTlAccount: return row.accountId.empty() ? "-" : accountName.empty() ? row.accountId : accountName;
    case kTlStrategy: std::snprintf(text, sizeof text, "%lld", static_cast<long long>(row.strategyId)); return text;
    case kTlContract: return utf8(row.contract);
    case kTlPrice:
      if (row.tick > 0.0) return formatPriceByTick(row.price, row.tick, text);
      std::snprintf(text, sizeof text, "%g", row.price);
      return text;
    case kTlAction: {
      static const char* const names[] = {"提示", "触买", "触卖", "挂买", "挂卖"};
      // The range test guards the table of names; an action outside 0 to 4 shows as unknown.
      return row.action >= 0 && row.action <= 4 ? names[row.action] : "未知";
    }
    case kTlLots:
      // A resting line of 5 lots with 2 filled shows "2/5"; before the first fill, and for touch
      // lines, only the 5 appears.
      if (resting(row.action) && row.filled >= 1)
        std::snprintf(text, sizeof text, "%d/%d", row.filled, row.lots);
      else
        std::snprintf(text, sizeof text, "%d", row.lots);
      return text;
    case kTlStatus: {
      static const char* const names[] = {"活动", "已触发", "已成交", "下单失败", "已撤单", "强制关闭", "等待成交"};
      return row.status >= 0 && row.status <= 6 ? names[row.status] : "未知";
    }
    case kTlValidity:
      // The time condition is shown only for resting lines, and any value other than 1 or 2 reads
      // as GFD.
      if (!resting(row.action)) return "-";
      return row.timeCondition == 1 ? "FAK" : row.timeCondition == 2 ? "FOK" : "GFD";
    case kTlDescription: return utf8(row.description);
    default: return {};
  }
}

platform::ui::COLORREF triggerLineCellColour(const TriggerLineRow& row, int column) {
  // Tested first, so a finished buy or sell line is grey in the action column as well.
  if (!triggerLineLive(row.status)) return kFinal;
  if (column == kTlAction && (row.action == 1 || row.action == 3)) return kBuy;
  if (column == kTlAction && (row.action == 2 || row.action == 4)) return kSell;
  return kLive;
}

}  // namespace panes::settings
