#pragma once
// The formula settings dialog's unsaved values, which the chart pane keeps across the dialog's
// rebuild after a period instance moved: per line key {colour, width, style} (-1 unchanged), per
// parameter index {int value, text}.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace panes::chart {

struct PendingFormulaEdits {
  std::map<std::string, std::array<int32_t, 3>> styles;
  std::map<int32_t, std::pair<int32_t, std::string>> params;
};

}  // namespace panes::chart
