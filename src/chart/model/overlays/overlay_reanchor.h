#pragma once
// The drawings that follow the last bar, moved when the display series gains a bar: a VWAP ending on
// the last bar moves its end there; an anchored profile is rebuilt; a box or fixed-range profile
// ending on the last bar keeps its width in bars. Run by the chart model's tick ingestion under its
// series mutex; drawings that follow nothing are left alone.

#include <memory>
#include <vector>

#include "chart/model/overlays/overlay_shape.h"

namespace tillerbay {

// Moves one drawing after a new bar; true when it was moved (and recomputed).
bool reanchorOnNewBar(ZROverlayShape& shape, const OverlayChartModel& model);

// Every drawing of the list; how many were moved.
int reanchorOnNewBar(const std::vector<std::unique_ptr<ZROverlayShape>>& shapes, const OverlayChartModel& model);

}  // namespace tillerbay
