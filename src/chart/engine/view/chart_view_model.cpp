/*
 * Keeps the visible window inside the bar series, finds a formula period's position in its list,
 * and holds the reversed-view flag shared by the whole process.
 */
#include "chart/engine/view/chart_view_model.h"

#include <algorithm>
#include <atomic>

#include "chart/engine/series/zr_ohlc_data_serial.h"

namespace chart::engine {

namespace {
std::atomic<bool> g_reversedView{false};
}

void ChartViewModel::clampVisibleWindow() {
  const int32_t n = bars ? bars->count() : 0;
  const int32_t top = std::max(n - 1, 0);
  // The end goes first because it is the lower bound for the begin: with 100 bars, end 120 and
  // begin 50 both become 99.
  dataSerialEnd = std::clamp(dataSerialEnd, 0, top);
  dataSerialBegin = std::clamp(dataSerialBegin, dataSerialEnd, top);
}

int32_t ChartViewModel::formulaPeriodOffset(const std::string& name, int32_t periodCode) const {
  const auto it = formulaPeriods.find(name);
  if (it == formulaPeriods.end()) return 0;
  const auto at = std::find(it->second.begin(), it->second.end(), periodCode);
  return at == it->second.end() ? 0 : static_cast<int32_t>(at - it->second.begin());
}

bool chartReversedView() { return g_reversedView.load(std::memory_order_relaxed); }
void setChartReversedView(bool reversed) { g_reversedView.store(reversed, std::memory_order_relaxed); }

}  // namespace chart::engine
