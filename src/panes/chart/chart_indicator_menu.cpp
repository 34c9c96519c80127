/*
 * Builds the menu of an indicator's legend entry from the model's state and carries out the chosen
 * command. showIndicatorLegendMenu converts the items into popup items, and the popup's callback
 * brings the chosen id back to onIndicatorLegendMenuCommand, so both sides must agree on the id
 * ranges. Commands change the model's sets of names and periods, then recalculate, save or repaint
 * as each change needs. Recalculation and edits of the plot's renderers run under seriesMutex.
 */
#include "panes/chart/chart_indicator_menu.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "core/code_page.h"
#include "core/period_name.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace panes::chart {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
namespace uc = ui::controls;
using ::chart::model::ZRContractStatistics;

namespace {

constexpr int32_t kSettingsItem = 1, kHideItem = 2, kDeleteItem = 3, kValuesItem = 4;
// Period items carry 1000 plus the period code and arrange items 2000 plus the move's index, so
// code 8 travels as id 1008 and is read back as 8. A period code must stay below 1000 or it would
// be taken for an arrange command.
constexpr int32_t kPeriodItemBase = 1000, kArrangeItemBase = 2000;
constexpr int32_t kOfferedPeriods[] = {6, 8, 10, 11, 16};

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A name with no entry, or with an empty set, yields {0}, so the menu ticks the current-period
// item (code 0) for it.
std::set<int32_t> periodSetOf(const ZRContractStatistics& model, const std::string& name) {
  const auto found = model.indicatorPeriods.find(name);
  return found == model.indicatorPeriods.end() || found->second.empty() ? std::set<int32_t>{0} : found->second;
}

// Sub-menus are converted by recursion, so nesting can go to any depth; a leaf item leaves
// out.submenu as constructed.
uc::CPopupMenuWndItem popupItem(const IndicatorMenuItem& item) {
  uc::CPopupMenuWndItem out(item.id, item.text.c_str(), item.ticked);
  out.disabled = item.disabled;
  if (!item.submenu.empty()) {
    auto sub = std::make_shared<std::vector<uc::CPopupMenuWndItem>>();
    for (const IndicatorMenuItem& s : item.submenu) sub->push_back(popupItem(s));
    out.submenu = std::move(sub);
  }
  return out;
}

void invalidate(CDockingContractChartWnd& pane) {
  if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
}

}  // namespace

// A primary indicator gets the full menu; any other name gets only the periods, a separator and
// the settings item.
std::vector<IndicatorMenuItem> indicatorLegendMenu(const ZRContractStatistics& model, const std::string& name) {
  const bool primary = listed(model.primaryIndicatorNames, name);
  const std::set<int32_t> periods = periodSetOf(model, name);
  std::vector<IndicatorMenuItem> menu;
  IndicatorMenuItem periodMenu{0, utf8ToAcp("周期"), false, false, {}};
  periodMenu.submenu.push_back({kPeriodItemBase, utf8ToAcp("当前周期"), periods.count(0) != 0, false, {}});
  // Periods with a code below the chart's own are greyed out: with periodType 10, codes 6 and 8
  // are disabled while 10, 11 and 16 can be chosen.
  for (int32_t code : kOfferedPeriods)
    periodMenu.submenu.push_back(
        {kPeriodItemBase + code, periodName(code), periods.count(code) != 0, code < model.periodType, {}});
  menu.push_back(std::move(periodMenu));
  if (primary) {
    IndicatorMenuItem arrange{0, utf8ToAcp("排列"), false, false, {}};
    static constexpr const char* kArrange[4] = {"置于顶层", "置于底层", "上移一层", "下移一层"};
    for (int32_t k = 0; k < 4; ++k) arrange.submenu.push_back({kArrangeItemBase + k, utf8ToAcp(kArrange[k]), false, false, {}});
    menu.push_back(std::move(arrange));
    menu.push_back({-1, "-", false, false, {}});
    menu.push_back({kHideItem, utf8ToAcp("隐藏"), model.hiddenIndicators.count(name) != 0, false, {}});
    // legendValuesOff lists the names whose values are switched off, so the tick is the absence of
    // the name.
    menu.push_back({kValuesItem, utf8ToAcp("显示输出值"), model.legendValuesOff.count(name) == 0, false, {}});
    menu.push_back({kDeleteItem, utf8ToAcp("删除"), false, false, {}});
  }
  menu.push_back({-1, "-", false, false, {}});
  menu.push_back({kSettingsItem, utf8ToAcp("设置..."), false, false, {}});
  return menu;
}

void showIndicatorLegendMenu(CDockingContractChartWnd& pane, const std::string& name, const gfx::RectF& icon) {
  const ZRContractStatistics* model = pane.chartModel();
  if (name.empty() || model == nullptr) return;
  std::vector<uc::CPopupMenuWndItem> items;
  for (const IndicatorMenuItem& item : indicatorLegendMenu(*model, name)) items.push_back(popupItem(item));
  // The icon's corners are rounded to whole pixels and turned into screen coordinates; the menu
  // opens at the icon's bottom left, with the whole icon passed as the anchor.
  pui::POINT tl{static_cast<int>(std::lround(icon.left)), static_cast<int>(std::lround(icon.top))};
  pui::POINT br{static_cast<int>(std::lround(icon.right)), static_cast<int>(std::lround(icon.bottom))};
  pui::ClientToScreen(pane.hwnd(), &tl);
  pui::ClientToScreen(pane.hwnd(), &br);
  const pui::RECT anchor{tl.x, tl.y, br.x, br.y};
  const ui::docking::PaneRef ref = pane.getPaneRef();
  // The callback holds a pane reference and its own copy of the name, not the pane itself. The
  // pane is resolved again when a command arrives, and if that gives no chart pane the command is
  // dropped.
  uc::CPopupMenuWnd::show(pui::POINT{tl.x, br.y}, items, [ref, name](int id, char*) {
    if (auto* chart = dynamic_cast<CDockingContractChartWnd*>(ref.resolve())) onIndicatorLegendMenuCommand(*chart, name, id);
  }, 0, 0, {}, &anchor);
}

// Ids that match no branch, such as the separators' -1, do nothing.
void onIndicatorLegendMenuCommand(CDockingContractChartWnd& pane, const std::string& name, int32_t id) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  const bool primary = listed(model->primaryIndicatorNames, name);
  if (id == kSettingsItem) {
    openFormulaSettings(pane, name, 0);
  } else if (id == kHideItem) {
    toggleIndicatorHidden(pane, name);
  } else if (id == kDeleteItem) {
    removeIndicatorFromChart(pane, name);
  } else if (id == kValuesItem) {
    if (!name.empty()) {
      // erase returns 0 when the name was not in the set, and only then is it inserted, so each
      // call flips the state.
      if (model->legendValuesOff.erase(name) == 0) model->legendValuesOff.insert(name);
      model->saveChartState();
    }
    pane.markAllLayersDirty();
    invalidate(pane);
  } else if (id >= kPeriodItemBase && id < kArrangeItemBase) {
    const int32_t code = id - kPeriodItemBase;
    // For primary indicators the model does the whole period change; the steps below serve the
    // other names.
    if (primary) {
      model->toggleIndicatorPeriod(name.c_str(), code);
      return;
    }
    if (name.empty()) return;
    // Code 0 drops the entry, which periodSetOf reads as the current period alone. Other codes are
    // added to the set under the same bound the menu uses: with periodType 10, id 1008 gives code
    // 8 and returns with nothing recalculated or saved.
    if (code == 0) {
      model->indicatorPeriods.erase(name);
    } else if (code >= model->periodType) {
      model->indicatorPeriods[name].insert(code);
    } else {
      return;
    }
    {
      // The lock covers just the recalculation; saving and posting the rebuild come after it is
      // released.
      std::lock_guard lock(model->seriesMutex);
      model->calculateAll(false);
      model->recomputeVisibleRange();
    }
    model->saveChartState();
    pane.postToPane(kChartRebuild, 0);
  } else if (id >= kArrangeItemBase) {
    model->moveIndicator(name.c_str(), id - kArrangeItemBase);
  }
}

void toggleIndicatorHidden(CDockingContractChartWnd& pane, const std::string& name) {
  ZRContractStatistics* model = pane.chartModel();
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  if (model == nullptr || view == nullptr || !view->plot || view->plot->subplots.empty() || !view->plot->subplots.front())
    return;
  {
    std::lock_guard lock(model->seriesMutex);
    // Erasing nothing means the indicator was visible, so hidden becomes true and the name is
    // added; otherwise the erase itself has made it visible again.
    const bool hidden = model->hiddenIndicators.erase(name) == 0;
    if (hidden) model->hiddenIndicators.insert(name);
    model->calculateAll(false);
    model->recomputeVisibleRange();
    model->saveChartState();
    pane.postToPane(kChartRebuild, 0);
    // Every renderer with this title gets the new flag at once, so the current plot already
    // matches the model when the posted rebuild is handled.
    for (const auto& renderer : view->plot->subplots.front()->renderers)
      if (renderer && renderer->title == name) renderer->hidden = hidden;
  }
  pane.markAllLayersDirty();
  invalidate(pane);
}

void removeIndicatorFromChart(CDockingContractChartWnd& pane, const std::string& name) {
  ZRContractStatistics* model = pane.chartModel();
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  if (model == nullptr || view == nullptr) return;
  // The flag stays set across both the plot's edit and the model's, and is cleared at the end.
  pane.setRemovingIndicator(true);
  {
    std::lock_guard lock(model->seriesMutex);
    if (view->plot && !view->plot->subplots.empty() && view->plot->subplots.front()) {
      ::chart::engine::ZRXYPlot& first = *view->plot->subplots.front();
      // Walking from the back keeps the indexes still to be visited valid after an erase: with
      // matches at 1 and 3, 3 goes first and 1 has not moved.
      for (size_t i = first.renderers.size(); i-- > 0;) {
        if (!first.renderers[i] || first.renderers[i]->title != name) continue;
        first.renderers.erase(first.renderers.begin() + static_cast<std::ptrdiff_t>(i));
        // Series and renderers correspond by index, so both lose the same position; the bound
        // covers a series list shorter than the renderers.
        if (i < first.series.size()) first.series.erase(first.series.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  // The model's edit takes the mutex itself.
  model->removeIndicator(name.c_str());
  invalidate(pane);
  pane.setRemovingIndicator(false);
}

}  // namespace panes::chart
