/*
 * Tests one drawing at a time against the display series, writes new bar times into its anchors
 * where it ends on the last bar, and calls onPointChanged so that data derived from the anchors is
 * computed again. The list form runs the single form on each non-null drawing and counts the true
 * results. Anchor prices are not assigned here.
 */
#include "chart/model/overlays/overlay_reanchor.h"

#include <algorithm>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/model/overlays/overlay_chart_model.h"
#include "chart/model/overlays/volume_profile_tool.h"
#include "chart/model/overlays/vwap_tool.h"

namespace tillerbay {

bool reanchorOnNewBar(ZROverlayShape& shape, const OverlayChartModel& model) {
  const ZROHLCDataSerial* bars = model.displaySeries();
  if (bars == nullptr || bars->count() == 0) return false;
  const int32_t last = bars->count() - 1;
  if (auto* vwap = dynamic_cast<ZROverlayShapeVWAP*>(&shape)) {
    if (!vwap->extendsToLastBar || vwap->pointsList.size() < 2) return false;
    vwap->pointsList[1].x = bars->timeAt(last);
    vwap->onPointChanged(&model);
    return true;
  }
  auto* profile = dynamic_cast<ZROverlayShapeVolumeProfile*>(&shape);
  if (profile == nullptr) return false;
  if (profile->awaitsStatistics && !profile->followsLastBar) {
    // Its statistics bars may have come with this bar: built where it stands.
    profile->onPointChanged(&model);
    return true;
  }
  if (!profile->followsLastBar) return false;
  // Type 40 keeps its anchors and is only computed again.
  if (profile->shapeType != 40) {
    if (profile->pointsList.size() < 2) return false;
    // With last = 120 and barsBeforeLast = 30 the start goes to bar 90; with last = 10 the max
    // stops it at bar 0.
    profile->pointsList[0].x = bars->timeAt(std::max(last - profile->barsBeforeLast, 0));
    profile->pointsList[1].x = bars->timeAt(last);
  }
  profile->onPointChanged(&model);
  return true;
}

int reanchorOnNewBar(const std::vector<std::unique_ptr<ZROverlayShape>>& shapes, const OverlayChartModel& model) {
  int moved = 0;
  for (const std::unique_ptr<ZROverlayShape>& s : shapes)
    if (s && reanchorOnNewBar(*s, model)) ++moved;
  return moved;
}

}  // namespace tillerbay
