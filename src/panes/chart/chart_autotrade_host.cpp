/*
 * Holds one process-wide set of callbacks in a function-local static, filled by a single install
 * call that replaces the whole set, and runs the spread-tier editor's steps through it.
 */
#include "panes/chart/chart_autotrade_host.h"

#include "core/code_page.h"

namespace panes::chart {

namespace {
ChartAutoTradeHost& slot() {
  static ChartAutoTradeHost host;
  return host;
}
}  // namespace

void installChartAutoTradeHost(ChartAutoTradeHost host) { slot() = std::move(host); }
const ChartAutoTradeHost& chartAutoTradeHost() { return slot(); }

void addSpreadTierAndOpenEditor(const std::string& accountId, const tillerbay::ZRAutoTradeData& record,
                                const SpreadTierRow* row, platform::ui::POINT screen) {
  const ChartAutoTradeHost& host = chartAutoTradeHost();
  if (host.loadSpreadTierDraft) host.loadSpreadTierDraft(accountId, record);
  if (row != nullptr) {
    // Read after the load, so the count covers the tiers the record brought. Without a count
    // callback it is taken as 0 and the append is attempted.
    const int32_t held = host.spreadTierDraftCount ? host.spreadTierDraftCount() : 0;
    if (held < kMaxSpreadTiers) {
      if (host.appendSpreadTierToDraft) host.appendSpreadTierToDraft(*row);
    } else if (host.showSpreadTierToast) {
      host.showSpreadTierToast(utf8ToAcp("挡位数量已达上限"), false);
    }
  }
  if (host.openSpreadTierEditor) host.openSpreadTierEditor(screen);
}

}  // namespace panes::chart
