#include "panes/chart/chart_drawing_tools.h"

#include <mutex>

#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/paint.h"

namespace panes::chart {

void deleteAllDrawings(CDockingContractChartWnd& pane) {
  ::chart::model::ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  {
    std::lock_guard lock(model->seriesMutex);
    model->clearOverlays();
    model->saveOverlays();
  }
  if (pane.pointer.hoverKind == kHoverOverlayShape) pane.pointer.hoverKind = pane.pointer.hoverIndex = -1;
  pane.markAllLayersDirty();
  if (pane.hwnd() != nullptr) platform::ui::InvalidateRect(pane.hwnd(), nullptr, false);
}

}  // namespace panes::chart
