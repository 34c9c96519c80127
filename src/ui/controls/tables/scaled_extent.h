#pragma once
// A size given as so many of a UI metric, plus so many 96-DPI units, plus raw pixels, turned into
// pixels for the window being drawn (the row heights of the self-drawn tables). UI thread.

#include <cstdint>

namespace ui::controls {

struct ScaledExtentSpec {
  int32_t metricId = -1;    // 0..7 a metric of the current UI font set, 8 the font pixel size, else nothing
  int32_t metricCount = 0;  // how many times the metric is taken
  int32_t unitPixels = 0;   // a length in 96-DPI pixels
  int32_t unitCount = 0;    // how many times the scaled unit is added (each rounded on its own)
  int32_t extraPixels = 0;  // raw pixels added last
};

int32_t computeScaledExtent(const ScaledExtentSpec& spec);

}  // namespace ui::controls
