// The formula settings dialog of a chart indicator: the parameter rows, the style rows of each
// period instance of a main-chart formula, applying both, and moving a period instance.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "app/ui_scale.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "core/code_page.h"
#include "core/period_name.h"
#include "formula/formula_node.h"
#include "panes/chart/chart_indicator_menu.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/chart/formula/indicator_setting_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/property_grid_item.h"
#include "ui/controls/popups/property_grid_wnd.h"

namespace panes::chart {

namespace pui = platform::ui;
namespace uc = ui::controls;
using ::chart::model::LineStyle;
using ::chart::model::ZRContractStatistics;

namespace {

// Row ids tell the rows apart: a parameter row uses its index from 0, the notices use 900 and 901,
// style rows count from 1000 and period headers from 2000.
constexpr int32_t kNoParamsRow = 900, kNotMainChartRow = 901;
constexpr int32_t kHeaderRowBase = 2000, kStyleRowBase = 1000;
// Each line takes three row ids and each period instance has a block of 100, so 32 lines use
// offsets 0 to 95 and stay inside their block.
constexpr int32_t kMaxLinesPerInstance = 32;
// Limits for an integer row whose formula sets no bound on that side.
constexpr int32_t kOpenMinimum = -1073741824, kOpenMaximum = 1073741823;
// A bound at plus or minus the largest double stands for no bound.
constexpr double kLargest = std::numeric_limits<double>::max();

bool hasMinimum(const ZRFormulaParam& p) { return p.minValue > -kLargest; }
bool hasMaximum(const ZRFormulaParam& p) { return p.maxValue < kLargest; }

// True when a double converts to int32 without loss. The range is tested before any cast, since
// converting a value out of range is undefined.
bool wholeInt32(double v) {
  return std::isfinite(v) && v == std::floor(v) && v >= std::numeric_limits<int32_t>::min() &&
         v <= std::numeric_limits<int32_t>::max();
}

// The value and each bound present must be whole. A value of 5 with bounds 1 and 100 gives an
// integer row; with a minimum of 0.5 it becomes a text row, so that fractions can be typed and the
// bound isn't cut.
bool integerRow(const ZRFormulaParam& p) {
  return wholeInt32(p.value) && (!hasMinimum(p) || wholeInt32(p.minValue)) && (!hasMaximum(p) || wholeInt32(p.maxValue));
}

// Adds the bounds that exist to the name: N with 1 and 100 reads "N (1~100)", with a minimum alone
// "N (≥1)".
std::string paramLabel(const ZRFormulaParam& p) {
  // The name is a fixed array that may be full without a terminator, so the length is limited to
  // the array.
  const std::string name(p.name, ::strnlen(p.name, sizeof p.name));
  char text[160];
  if (hasMinimum(p) && hasMaximum(p))
    std::snprintf(text, sizeof text, "%s (%g~%g)", name.c_str(), p.minValue, p.maxValue);
  else if (hasMinimum(p))
    std::snprintf(text, sizeof text, "%s (%s%g)", name.c_str(), utf8ToAcp("≥"), p.minValue);
  else if (hasMaximum(p))
    std::snprintf(text, sizeof text, "%s (%s%g)", name.c_str(), utf8ToAcp("≤"), p.maxValue);
  else
    std::snprintf(text, sizeof text, "%s", name.c_str());
  return text;
}

std::string formatNumber(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A complete decimal number (surrounding blanks allowed), or false.
bool parseNumber(const char* text, double& out) {
  // strtod sets errno only on a range error and never clears it, so an old value would make a good
  // number look bad.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Refuses text without a number, a value out of range such as "1e400", and "inf" or "nan", which
  // strtod would accept. out is written only on success, so the caller's value survives a failure.
  if (end == text || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  out = v;
  return true;
}

// Finds the first row with the id, or null. The pointer leads into the vector and is good only
// until the rows change.
const uc::PropertyGridItem* rowWithId(const std::vector<uc::PropertyGridItem>& rows, int32_t id) {
  for (const uc::PropertyGridItem& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// tab is the page the row appears on: 0 for parameters, 1 for styles.
uc::PropertyGridItem textRow(int32_t id, int32_t tab, const char* label, const std::string& value, bool readOnly) {
  uc::PropertyGridItem row(id, uc::Text, label);
  row.group = tab;
  row.setValue(value);
  row.readOnly = readOnly;
  return row;
}

// The renderer of the first sub-plot drawing line k of a formula at a period, or null.
const ::chart::engine::ZRRender* lineRenderer(const CDockingContractChartWnd& pane, const std::string& name,
                                             int32_t period, int32_t k) {
  // k is the output's index in the formula, not its place among the drawn lines, and the period
  // must match too because the same formula can be drawn once for each period.
  const ::chart::engine::D2DXYChartView* view = pane.chartView();
  if (view == nullptr || !view->plot || view->plot->subplots.empty() || !view->plot->subplots.front()) return nullptr;
  for (const auto& r : view->plot->subplots.front()->renderers)
    if (r && r->title == name && r->periodCode == period && r->lineIndex == k) return r.get();
  return nullptr;
}

// Null when the model holds no result for that formula and period; the dialog then shows the
// period header without line rows.
const ::chart::model::IndicatorResult* resultAt(const ZRContractStatistics& model, const std::string& name, int32_t period) {
  for (const auto& r : model.primaryResults)
    if (r && r->name == name && r->period == period) return r.get();
  return nullptr;
}

// What a formula's words give an output line: COLOR, LINETHICK and the dash words (-1: not given).
LineStyle ownLineStyle(const ZRFormulaOutput& out) {
  // Follows the chain of words from first to last, so a repeated word overrides the earlier one,
  // and DOTLINE after LINEDASH gives 2. COLOR without an argument reads as 0, which differs from
  // -1, not given.
  LineStyle style;
  for (const ZRFormulaNode* word = out.styles.get(); word != nullptr; word = word->style.get()) {
    const char* argument = word->children[0] ? word->children[0]->text.c_str() : "";
    if (word->text == "COLOR")
      style.colour = static_cast<int32_t>(std::strtol(argument, nullptr, 10));
    else if (word->text == "LINETHICK")
      style.width = static_cast<int32_t>(std::strtod(argument, nullptr));
    else if (word->text == "LINEDASH")
      style.lineType = 1;
    else if (word->text == "DOTLINE")
      style.lineType = 2;
  }
  return style;
}

// The state a dialog's callbacks keep.
struct FormulaDialog {
  // Both panes are held as references and resolved at each use, since either can be closed while
  // the dialog's callbacks are still kept.
  ui::docking::PaneRef chart;
  ui::docking::PaneRef settings;
  std::string name;
  // The parameters as they were when the dialog opened; edits are read into a copy.
  std::vector<ZRFormulaParam> params;
  // For each line shown, its first row id, its key, the values the rows opened with and the line's
  // own values.
  std::vector<FormulaStyleEntry> styles;
  std::map<int32_t, int32_t> headerPeriods;  // header row id -> period code
};

CDockingContractChartWnd* chartOf(const FormulaDialog& d) {
  return dynamic_cast<CDockingContractChartWnd*>(d.chart.resolve());
}

// Serves OK and Apply alike and ignores other buttons. Parameters go to the model first, then the
// style overrides, and the notice about corrected values comes last.
void applyFormulaSettings(const FormulaDialog& d, int button, uc::CPopupPropertyGridWnd* grid) {
  if (button != panes::chart_formula::kSettingOk && button != panes::chart_formula::kSettingApply) return;
  CDockingContractChartWnd* pane = chartOf(d);
  if (pane == nullptr || pane->hwnd() == nullptr || pane->chartModel() == nullptr || grid == nullptr) return;
  ZRContractStatistics& model = *pane->chartModel();
  // Starts from the opening values, so a parameter whose text isn't a number falls back to the
  // value the dialog opened with.
  std::vector<ZRFormulaParam> params = d.params;
  const bool corrected = readFormulaParameters(grid->rows, params);
  if (!params.empty()) model.setIndicatorParams(d.name.c_str(), params);

  // Starts from the formula's stored overrides because the whole map is handed back below; lines
  // the dialog doesn't list keep theirs that way.
  std::map<std::string, LineStyle> overrides;
  if (const auto found = model.indicatorStyleOverrides.find(d.name); found != model.indicatorStyleOverrides.end())
    overrides = found->second;
  bool changed = false;
  for (const FormulaStyleEntry& e : d.styles) {
    // A line owns three consecutive rows: colour, width and style.
    const uc::PropertyGridItem* colour = rowWithId(grid->rows, e.rowId);
    const uc::PropertyGridItem* width = rowWithId(grid->rows, e.rowId + 1);
    const uc::PropertyGridItem* style = rowWithId(grid->rows, e.rowId + 2);
    if (colour == nullptr || width == nullptr || style == nullptr) continue;
    const bool colourChanged = static_cast<int32_t>(colour->color) != e.colour;
    const bool widthChanged = width->intValue != e.width;
    const bool styleChanged = style->choiceIndex != e.style;
    // Must come before overrides[e.key], which would create an entry for a line nobody touched.
    if (!colourChanged && !widthChanged && !styleChanged) continue;
    LineStyle& o = overrides[e.key];
    // A value equal to the line's own is stored as -1, meaning no override. If the own width is 1
    // and an override made it 3, setting the row back to 1 stores -1 for the width.
    const auto field = [](int32_t value, int32_t own) { return value == own ? -1 : value; };
    if (colourChanged) o.colour = field(static_cast<int32_t>(colour->color), e.ownColour);
    if (widthChanged) o.width = field(width->intValue, e.ownWidth);
    if (styleChanged) o.lineType = field(style->choiceIndex, e.ownStyle);
    // An override with nothing left in it is removed. o refers into the map, so it must not be
    // used after this.
    if (o == LineStyle{}) overrides.erase(e.key);
    changed = true;
  }
  if (changed) model.setIndicatorStyleOverrides(d.name.c_str(), overrides);
  if (corrected)
    uc::CPopupConfirmWnd::show(utf8ToAcp("提示"), utf8ToAcp("有参数超出公式定义的取值范围, 已按上下界修正"), 0, {});
}

// Moves one period of the formula up or down and rebuilds the dialog in the new order. Values
// typed so far are first copied to the pane, because the rebuild replaces the rows.
void moveFormulaPeriodInstance(const FormulaDialog& d, int32_t headerRow, int32_t button) {
  CDockingContractChartWnd* pane = chartOf(d);
  auto* settings = dynamic_cast<panes::chart_formula::CDockingIndicatorSettingWnd*>(d.settings.resolve());
  if (pane == nullptr || settings == nullptr || pane->chartModel() == nullptr || settings->propertyGrid == nullptr) return;
  // Only header rows stand in this map, so an id of another row ends here.
  const auto header = d.headerPeriods.find(headerRow);
  if (header == d.headerPeriods.end()) return;
  const std::vector<uc::PropertyGridItem>& rows = settings->propertyGrid->rows;
  PendingFormulaEdits& pending = pane->pendingFormulaEdits;
  // Saved by line key, not by row id: the key carries the period, while the row id follows the
  // position. When two periods swap, a line's rows move from 1000 to 1100, but its key stays the
  // same.
  for (const FormulaStyleEntry& e : d.styles) {
    const uc::PropertyGridItem* colour = rowWithId(rows, e.rowId);
    const uc::PropertyGridItem* width = rowWithId(rows, e.rowId + 1);
    const uc::PropertyGridItem* style = rowWithId(rows, e.rowId + 2);
    if (colour != nullptr && width != nullptr && style != nullptr)
      pending.styles[e.key] = {static_cast<int32_t>(colour->color), width->intValue, style->choiceIndex};
  }
  // Both the number and the text are kept, since the kind of the rebuilt row decides which one is
  // read.
  for (size_t i = 0; i < d.params.size(); ++i)
    if (const uc::PropertyGridItem* row = rowWithId(rows, static_cast<int32_t>(i)))
      pending.params[static_cast<int32_t>(i)] = {row->intValue, row->value};
  // Button 1 is up and lowers the position by one; the other raises it by one.
  pane->chartModel()->moveIndicatorPeriod(d.name.c_str(), header->second, button == 1 ? -1 : 1);
  // Opens on the styles tab, where the move buttons are.
  openFormulaSettings(*pane, d.name, 1);
}

}  // namespace

// One row per parameter with its index as id, which is how readFormulaParameters finds it again.
// Without parameters there is a single read-only notice.
std::vector<uc::PropertyGridItem> formulaParameterRows(const std::vector<ZRFormulaParam>& params) {
  std::vector<uc::PropertyGridItem> rows;
  if (params.empty()) {
    rows.push_back(textRow(kNoParamsRow, 0, utf8ToAcp("提示"), utf8ToAcp("该公式没有定义参数"), true));
    return rows;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    const ZRFormulaParam& p = params[i];
    const std::string label = paramLabel(p);
    // integerRow has checked the value and its bounds, so these casts lose nothing.
    if (integerRow(p)) {
      uc::PropertyGridItem row(static_cast<int32_t>(i), uc::Int, label.c_str());
      row.intValue = static_cast<int32_t>(p.value);
      row.minValue = hasMinimum(p) ? static_cast<int32_t>(p.minValue) : kOpenMinimum;
      row.maxValue = hasMaximum(p) ? static_cast<int32_t>(p.maxValue) : kOpenMaximum;
      rows.push_back(row);
    } else {
      rows.push_back(textRow(static_cast<int32_t>(i), 0, label.c_str(), formatNumber(p.value), false));
    }
  }
  return rows;
}

// Writes the rows into params, held within each parameter's bounds. With bounds 0.5 and 3, the
// text "7" becomes 3 and the result is true; the text "abc" leaves the old value and is true as
// well. An integer row is clamped without reporting it, as its row was already given limits. A
// missing row keeps its parameter.
bool readFormulaParameters(const std::vector<uc::PropertyGridItem>& rows, std::vector<ZRFormulaParam>& params) {
  bool corrected = false;
  for (size_t i = 0; i < params.size(); ++i) {
    const uc::PropertyGridItem* row = rowWithId(rows, static_cast<int32_t>(i));
    if (row == nullptr) continue;
    ZRFormulaParam& p = params[i];
    double value = p.value;
    const bool text = row->kind == uc::Text;
    if (!text) {
      value = row->intValue;
    } else if (!parseNumber(row->value, value)) {
      corrected = true;  // not a complete number: the value stays
      continue;
    }
    // No separate test for a missing bound is needed: it is the largest double, which a finite
    // value can't exceed.
    if (value > p.maxValue) {
      value = p.maxValue;
      corrected = corrected || text;
    } else if (value < p.minValue) {
      value = p.minValue;
      corrected = corrected || text;
    }
    p.value = value;
  }
  return corrected;
}

// Builds all rows from the model, lays the pane's unsaved edits over them, then shows the pane and
// hooks up its callbacks. No dialog opens when the model has no parameters record for the name.
void openFormulaSettings(CDockingContractChartWnd& pane, const std::string& name, int32_t tab) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  // Shared by the apply and move callbacks, so it lives as long as either is kept.
  auto dialog = std::make_shared<FormulaDialog>();
  if (!model->getIndicatorParams(name.c_str(), dialog->params)) return;
  dialog->name = name;
  dialog->chart = pane.getPaneRef();
  PendingFormulaEdits& pending = pane.pendingFormulaEdits;

  std::vector<uc::PropertyGridItem> rows = formulaParameterRows(dialog->params);
  for (uc::PropertyGridItem& row : rows) {
    const auto edit = pending.params.find(row.id);
    // The notice rows have ids from 900 and are no parameters, so edits aren't applied to them.
    if (row.id >= kNoParamsRow || edit == pending.params.end()) continue;
    if (row.kind == uc::Int)
      row.intValue = edit->second.first;
    else
      row.setValue(edit->second.second);
  }

  const bool primary =
      std::find(model->primaryIndicatorNames.begin(), model->primaryIndicatorNames.end(), name) != model->primaryIndicatorNames.end();
  if (!primary) {
    rows.push_back(textRow(kNotMainChartRow, 1, utf8ToAcp("提示"), utf8ToAcp("样式设置仅支持主图公式"), true));
  } else {
    // The order the model gives is the order of the headers, so i is both the position and the
    // block of row ids.
    const std::vector<int32_t> periods = model->effectivePeriodOrder(name);
    const auto count = static_cast<int32_t>(periods.size());
    for (int32_t i = 0; i < count; ++i) {
      const int32_t period = periods[static_cast<size_t>(i)];
      uc::PropertyGridItem header(kHeaderRowBase + i, uc::Group,
                                  period == 0 ? utf8ToAcp("当前周期") : periodName(period));
      header.group = 1;
      // A lone period has nowhere to go. With several, the first can't move up and the last can't
      // move down.
      header.showMoveButtons = count > 1;
      header.canMoveUp = i > 0;
      header.canMoveDown = i + 1 < count;
      rows.push_back(header);
      dialog->headerPeriods[header.id] = period;
      const ::chart::model::IndicatorResult* result = resultAt(*model, name, period);
      if (result == nullptr) continue;
      int32_t lines = 0;
      for (size_t k = 0; k < result->outputs.size() && lines < kMaxLinesPerInstance; ++k) {
        const ZRFormulaOutput& out = *result->outputs[k];
        // Only plain outputs of the main series get style rows. Skipped ones don't use up row ids,
        // but they still count in k.
        if (out.drawCode != 0 || !out.mainSeries) continue;
        // The third line of the second period gets 1000 + 100 + 6 = 1106, and its rows are 1106,
        // 1107 and 1108.
        const int32_t rowId = kStyleRowBase + 100 * i + 3 * lines;
        ++lines;
        char key[160], lineName[80];
        // An unnamed output is keyed by its index: output 1 at period 0 has the key "#1@0" and is
        // shown as number 2. A named one uses its name, with the period after the @ in both cases.
        if (out.text.empty()) {
          std::snprintf(key, sizeof key, "#%d@%d", static_cast<int>(k), period);
          std::snprintf(lineName, sizeof lineName, "%s%d", utf8ToAcp("线"), static_cast<int>(k) + 1);
        } else {
          std::snprintf(key, sizeof key, "%s@%d", out.text.c_str(), period);
          std::snprintf(lineName, sizeof lineName, "%s", out.text.c_str());
        }
        // Starting values for a line that has no renderer: white, solid, and the output's width
        // held to 1 to 5.
        FormulaStyleEntry entry{key, rowId, 0xFFFFFF, std::clamp(out.styleValues[1] > 0 ? out.styleValues[1] : 1, 1, 5), 0};
        // What is drawn now takes precedence over the defaults, so the rows open with what the
        // user sees.
        if (const ::chart::engine::ZRRender* r = lineRenderer(pane, name, period, static_cast<int32_t>(k))) {
          entry.colour = static_cast<int32_t>(r->color & 0xFFFFFF);
          entry.width = std::clamp(r->lineWidth > 0 ? r->lineWidth : 1, 1, 5);
          // Maps the renderer's dash style to the three choices: 0 is solid, 4 is dotted and
          // anything else is dashed.
          entry.style = r->dashStyle == 0 ? 0 : (r->dashStyle == 4 ? 2 : 1);
        }
        // The line's own values: what it shows where no override stands, else the formula's words.
        LineStyle stored;
        if (const auto byFormula = model->indicatorStyleOverrides.find(name); byFormula != model->indicatorStyleOverrides.end())
          if (const auto line = byFormula->second.find(key); line != byFormula->second.end()) stored = line->second;
        // Without a stored override, what is shown is the line's own value. With one, the shown
        // value is the override, so the own value must come from the formula: an override of 3
        // over LINETHICK 2 gives an own width of 2.
        const LineStyle own = ownLineStyle(out);
        entry.ownColour = stored.colour == -1 ? entry.colour : own.colour;
        entry.ownWidth = stored.width == -1 ? entry.width : (own.width > 0 ? std::clamp(own.width, 1, 5) : 1);
        entry.ownStyle = stored.lineType == -1 ? entry.style : std::max(own.lineType, 0);
        // Comes after the own values are settled, so an unsaved edit isn't mistaken for the line's
        // own style. A field of -1 leaves the value alone.
        if (const auto edit = pending.styles.find(key); edit != pending.styles.end()) {
          if (edit->second[0] != -1) entry.colour = edit->second[0];
          if (edit->second[1] != -1) entry.width = edit->second[1];
          if (edit->second[2] != -1) entry.style = edit->second[2];
        }
        char label[128];
        std::snprintf(label, sizeof label, "%s %s", lineName, utf8ToAcp("颜色"));
        uc::PropertyGridItem colour(rowId, uc::Color, label);
        colour.group = 1;
        colour.color = static_cast<pui::COLORREF>(entry.colour);
        std::snprintf(label, sizeof label, "%s %s", lineName, utf8ToAcp("线宽"));
        uc::PropertyGridItem width(rowId + 1, uc::Int, label);
        width.group = 1;
        width.intValue = entry.width;
        width.minValue = 1;
        width.maxValue = 5;
        std::snprintf(label, sizeof label, "%s %s", lineName, utf8ToAcp("线型"));
        uc::PropertyGridItem style(rowId + 2, uc::Choice, label);
        style.group = 1;
        style.choices = {utf8ToAcp("实线"), utf8ToAcp("虚线"), utf8ToAcp("点线")};
        style.choiceIndex = entry.style;
        rows.push_back(colour);
        rows.push_back(width);
        rows.push_back(style);
        dialog->styles.push_back(entry);
      }
    }
  }

  auto* settings = dynamic_cast<panes::chart_formula::CDockingIndicatorSettingWnd*>(
      openPaneBesideCursor(panes::chart_formula::kIndicatorSettingPaneType, u"公式设置", 360, 320));
  // Leaving here keeps the pending edits, as they are cleared only after a dialog has shown them.
  if (settings == nullptr) return;
  // The move callback needs this reference to reach the grid's rows.
  dialog->settings = settings->getPaneRef();
  char title[160];
  std::snprintf(title, sizeof title, "%s %s", name.c_str(), utf8ToAcp("设置"));
  settings->showSettings(title, {utf8ToAcp("参数"), utf8ToAcp("样式")}, rows,
                         [dialog](int button, uc::CPopupPropertyGridWnd* grid) { applyFormulaSettings(*dialog, button, grid); },
                         tab, tab != 0);
  // The edits now stand in the rows; left here, they would turn up the next time a formula's
  // settings are opened.
  pending.styles.clear();
  pending.params.clear();
  if (settings->propertyGrid != nullptr)
    settings->propertyGrid->onGroupMove = [dialog](int rowId, int up) {
      moveFormulaPeriodInstance(*dialog, rowId, up != 0 ? 1 : 2);
    };
}

}  // namespace panes::chart
