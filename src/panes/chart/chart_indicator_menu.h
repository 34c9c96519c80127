#pragma once
// What the icons of an indicator's legend entry do on the chart pane: the indicator's "more" menu
// (periods, arrangement, visibility, output values, delete, settings), hiding and removing it, and the
// formula settings dialog with its parameter and style tabs. UI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/d2d_types.h"

namespace chart::model {
class ZRContractStatistics;
}

namespace ui::controls {
struct PropertyGridItem;
}
struct ZRFormulaParam;

namespace panes::chart {

class CDockingContractChartWnd;

// The settings dialog's unsaved values carried across its rebuild after a period instance moved:
// per line key {colour, width, style} (-1 unchanged), per parameter index {int value, text}.
struct PendingFormulaEdits {
  std::map<std::string, std::array<int32_t, 3>> styles;
  std::map<int32_t, std::pair<int32_t, std::string>> params;
};

// One style line of the dialog: its key, colour row id, the values shown when it opened, and the
// line's own values without an override (a field set back to them drops its override).
struct FormulaStyleEntry {
  std::string key;
  int32_t rowId = 0;
  int32_t colour = 0, width = 1, style = 0;
  int32_t ownColour = -1, ownWidth = 1, ownStyle = 0;
};

// The parameter rows of a formula (tab 0): integer rows where the value and its bounds are whole
// 32-bit numbers, else text rows; the hint row when it has none.
std::vector<ui::controls::PropertyGridItem> formulaParameterRows(const std::vector<ZRFormulaParam>& params);
// The parameters read back from the rows, clamped to their bounds; true when a text row was clamped
// or held no complete number (its value is kept then).
bool readFormulaParameters(const std::vector<ui::controls::PropertyGridItem>& rows, std::vector<ZRFormulaParam>& params);

// One item of the "more" menu: id, GBK text, tick, disabled; a sub-menu's items follow its own.
struct IndicatorMenuItem {
  int32_t id = 0;
  std::string text;
  bool ticked = false;
  bool disabled = false;
  std::vector<IndicatorMenuItem> submenu;
};

// The "more" menu of an indicator (GBK name) as the model has it now.
std::vector<IndicatorMenuItem> indicatorLegendMenu(const ::chart::model::ZRContractStatistics& model, const std::string& name);

void showIndicatorLegendMenu(CDockingContractChartWnd& pane, const std::string& name, const platform::gfx::RectF& icon);
void onIndicatorLegendMenuCommand(CDockingContractChartWnd& pane, const std::string& name, int32_t id);
void toggleIndicatorHidden(CDockingContractChartWnd& pane, const std::string& name);
void removeIndicatorFromChart(CDockingContractChartWnd& pane, const std::string& name);
// The settings dialog of an indicator (tab 0 parameters, 1 style); nothing for a name the chart lacks.
void openFormulaSettings(CDockingContractChartWnd& pane, const std::string& name, int32_t tab);

}  // namespace panes::chart
