#pragma once
// One item of the chart's own small menus (legend averages, minimum volume, the auto-trade's
// operations): its command id, its GBK text and its tick.

#include <cstdint>
#include <string>

namespace panes::chart {

struct ChartMenuEntry {
  int32_t id = 0;
  std::string text;  // GBK
  bool ticked = false;
};

}  // namespace panes::chart
