#pragma once
// The curves of the option views are the chart engine's (x, y) series.

#include "chart/engine/series/zr_xy_data_series.h"

namespace options {

using XYCurve = tillerbay::ZRDoubleXYDataSeries;

// Frees the curve's points under its mutex (count 0), then deletes it; null does nothing.
void releaseXYSeries(XYCurve* curve);

}  // namespace options
