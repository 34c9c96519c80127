/*
 * Finds chart panes among the live docking panes and gives other panes access to their contract,
 * first plot and anchor mark. A lookup by window walks the live panes and returns the pane base;
 * the plot and mark functions then cast that base to ChartPaneLink, which the chart pane
 * implements. No pane is stored here, so each lookup reflects the panes alive at that moment.
 * Failures travel as null, false or 0 along the whole path.
 */
#include "formula/chart_link/chart_pane_link.h"

#include <cctype>
#include <cstring>

#include "chart/engine/axes/zr_date_axis.h"
#include "contract/zr_contract.h"
#include "platform/ui/window.h"
#include "ui/docking/docking_pane_base.h"

namespace tillerbay {

namespace {

namespace ud = ui::docking;

constexpr std::size_t kMarkLabelChars = 32;

// The service is a callable that may be unset, so it is tested before it is called.
bool mainWindowExists() {
  const auto& services = ud::paneBaseServices();
  return services.mainFrameWindow && services.mainFrameWindow() != nullptr;
}

template <class Test>
ud::CDockingWndZRBase* firstChartPane(Test test) {
  if (!mainWindowExists()) return nullptr;
  for (ud::QKDockingPane* p : ud::livePanes()) {
    // Panes being torn down or without a window are passed over before the cast, so test always
    // gets a window that is not null.
    if (p->paneType() != ud::kChartPaneType || p->destroyed() || p->hwnd() == nullptr) continue;
    auto* pane = dynamic_cast<ud::CDockingWndZRBase*>(p);
    if (pane != nullptr && !pane->closing() && test(pane->hwnd())) return pane;
  }
  return nullptr;
}

ChartPaneLink* linkOf(const ud::CDockingWndZRBase* pane) {
  // A cast across from one base class to another, which needs the run-time type. It yields null
  // for a null pane or one that is no link; callers check for that.
  return const_cast<ChartPaneLink*>(dynamic_cast<const ChartPaneLink*>(pane));
}

}  // namespace

ud::CDockingWndZRBase* findChartPaneByWindow(platform::ui::HWND window) {
  if (window == nullptr) return nullptr;
  return firstChartPane([window](platform::ui::HWND w) { return w == window; });
}

ud::CDockingWndZRBase* findChartPaneHolding(platform::ui::HWND window) {
  if (window == nullptr) return nullptr;
  return firstChartPane(
      [window](platform::ui::HWND w) { return w == window || platform::ui::IsChild(w, window); });
}

ChartContract chartContractOf(const ud::CDockingWndZRBase* chartPane) {
  ChartContract out;
  if (chartPane == nullptr || chartPane->boundContract == nullptr) return out;
  out.code = chartPane->boundContract->contract;
  // std::tolower is undefined for negative values, which a plain char may hold, hence the unsigned
  // char.
  for (char& c : out.code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  out.tick = chartPane->boundContract->minTick;
  return out;
}

bool chartFirstPlot(const ud::CDockingWndZRBase* chartPane, platform::gfx::RectF& dataArea,
                    const chart::engine::ZRDateAxis*& dateAxis) {
  const ChartPaneLink* link = linkOf(chartPane);
  // Cleared first, so that a failed call never leaves the caller an old axis pointer.
  dateAxis = nullptr;
  return link != nullptr && link->firstPlotArea(dataArea, dateAxis);
}

std::int64_t chartBarTimeAt(const ud::CDockingWndZRBase* chartPane, platform::ui::POINT p) {
  platform::gfx::RectF area{};
  const chart::engine::ZRDateAxis* axis = nullptr;
  if (!chartFirstPlot(chartPane, area, axis) || axis == nullptr) return 0;
  // Points exactly on an edge count as outside.
  const bool inside = p.x > area.left && p.x < area.right && p.y > area.top && p.y < area.bottom;
  if (!inside) return 0;
  const std::int32_t t = axis->pixelToTime(static_cast<double>(p.x), area);
  return t > 0 ? t : 0;
}

void setChartAnchorMark(platform::ui::HWND chartWindow, const char* label, std::int64_t time) {
  ChartPaneLink* link = linkOf(findChartPaneByWindow(chartWindow));
  if (link == nullptr) return;
  std::string text = label != nullptr ? label : "";
  if (text.size() > kMarkLabelChars) text.resize(kMarkLabelChars);
  // The time is dropped with an empty label, which is how clearChartAnchorMark removes a mark.
  link->storePatternAnchorMark(text.empty() ? 0 : time, text);
}

void clearChartAnchorMark(platform::ui::HWND chartWindow) { setChartAnchorMark(chartWindow, "", 0); }

}  // namespace tillerbay
