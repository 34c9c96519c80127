// The multi-leg property pane's pointer handling: hover over the table and the chart, the curve's
// drag-pan and wheel zoom, the press dispatch over the header block, the toggles, the Greek selectors
// and the axis titles, the simulation area's layout and reset, and the follow-chart toggle.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "panes/contracts/multileg/greek_panel_choices.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/alert_sound.h"

namespace panes::contracts::multileg_pane {

namespace pui = platform::ui;
using RECT = platform::ui::RECT;

namespace {

// The two id ranges must not overlap: the horizontal axis uses 21500 to 21504, the vertical one
// 21510 to 21516. The position of a text in its array is also the axis mode number, so reordering
// the arrays changes what a menu entry selects.
constexpr int kXAxisMenuBase = 21500, kYAxisMenuBase = 21510;
const char* const kXAxisTexts[] = {"标的价", "隐含波动率", "时间", "股息率", "无风险利率"};
const char* const kYAxisTexts[] = {"盈亏", "市值", "Delta", "Gamma", "Theta", "Vega", "Rho"};

// Strict on all four sides, while ptInRect takes the left and top edges in. For a rectangle from
// 10 to 20 this accepts 11 to 19 and ptInRect 10 to 19. An all-zero rectangle matches in neither,
// which is how hidden areas stop taking presses.
bool inside(const RECT& r, int x, int y) { return x > r.left && x < r.right && y > r.top && y < r.bottom; }
bool ptInRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool soundsOn() { return appSettings().playSoundWhenTrade != 0; }

}  // namespace

// Fetches the strategy by id from the client's map at each call, so callers work on the map's
// current object and not on the one kept at binding. Callers treat null as having no strategy.
std::shared_ptr<FutureStrategy> CDockingMultiLegPropertyWnd::liveStrategy() const {
  return strategy_ ? getClientFutureStrategy(strategy_->id) : nullptr;
}

// --- the simulation area ---

void CDockingMultiLegPropertyWnd::layoutSimulationArea() {
  if (hwnd() == nullptr) return;
  RECT client{};
  pui::GetClientRect(hwnd(), &client);
  // The sliders sit on the middles of the panel's rows, which are the font's text height apart.
  const int fontHeight = chart::engine::getUIScaleFontSet()->metrics[chart::engine::TextHeight];
  const multileg::SimulationSliderRects rects =
      multileg::layoutSimulationSliders(simulationVisible, client.right - client.left, client.bottom - client.top,
                                        fontHeight, widths.scale, labelWidths);
  const struct {
    ui::controls::CRangeSlider* slider;
    RECT rect;
  } placements[] = {{&dateSlider_, rects.date}, {&priceSlider_, rects.price}, {&volSlider_, rects.volatility}};
  for (const auto& p : placements) {
    if (p.slider->hwnd() == nullptr) continue;
    if (simulationVisible) {
      pui::MoveWindow(p.slider->hwnd(), p.rect.left, p.rect.top, p.rect.right - p.rect.left, p.rect.bottom - p.rect.top, true);
    } else {
      // Hidden sliders are parked and not destroyed: 1000 by 1000 pixels from (-1000, -1000) ends
      // at the client origin, so no part lies inside the window.
      pui::MoveWindow(p.slider->hwnd(), -1000, -1000, 1000, 1000, false);
    }
  }
}

// The window is resized before the layout because the layout reads the client size. Opening clears
// the simulated price and volatility; closing goes through resetSimulation, which also clears the
// date and recomputes the curves.
void CDockingMultiLegPropertyWnd::toggleSimulationArea() {
  simulationVisible = !simulationVisible;
  resizeForSimulation(simulationVisible);
  layoutSimulationArea();
  // Only the toggle (and the reset) clear the simulated values; a resize keeps them.
  if (simulationVisible) {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    simulatedUnderlyingPrice = kUnset;
    simulatedVolatility = kUnset;
  } else {
    resetSimulation();
  }
}

void CDockingMultiLegPropertyWnd::resetSimulation() {
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    simulatedDate = 0;
    simulatedUnderlyingPrice = kUnset;
    simulatedVolatility = kUnset;
    recalculateCurves(contract_.get(), liveStrategy());
    // Set after the recalculation so that the slider takes the combination's volatility as it
    // stands then, clamped to the slider's range: with 0 to 1, a volatility of 1.3 puts it at 1.
    volSlider_.value = std::clamp(payoffModel_.combinationIV, volSlider_.minValue, volSlider_.maxValue);
  }
  for (ui::controls::CRangeSlider* s : {&dateSlider_, &priceSlider_, &volSlider_})
    if (s->hwnd() != nullptr) pui::InvalidateRect(s->hwnd(), nullptr, true);
  repaint();
}

// --- hover, pan and zoom ---

void CDockingMultiLegPropertyWnd::onMouseMove(int x, int y, bool leftDown) {
  mouseX = static_cast<float>(x);
  mouseY = static_cast<float>(y);
  if (y <= 0) return;
  const bool overChart = inside(chartRect, x, y);
  if (payoffChart_.hoverActive) {
    payoffChart_.hoverActive = overChart;
    if (overChart) payoffChart_.hoverPixel[0] = x, payoffChart_.hoverPixel[1] = y;
  } else if (overChart) {
    payoffChart_.hoverActive = true;
  }
  hoverColumn_ = -1;
  hoverLegRow_ = -1;
  const multileg::TableHover hover = multileg::hoveredCell(widths, legRowRects, totalRowRect, x, y);
  hoverColumn_ = hover.column;
  hoverLegRow_ = hover.legRow;
  if (payoffChart_.xValueAxis && overChart && leftDown) {
    // Both positions go through the same axis before it is rebuilt, so their difference is the
    // distance dragged in axis values. If the pointer moves right by 5 units, a centre of 100
    // becomes 95 and the curve follows the pointer.
    const double va = payoffChart_.xValueAxis->pixelToValue(dragLastX, chartRect, options::PayoffValueAxis::kBottom);
    const double vb = payoffChart_.xValueAxis->pixelToValue(x, chartRect, options::PayoffValueAxis::kBottom);
    const float d = static_cast<float>(vb - va);
    if (d != 0) {
      payoffModel_.setVisibleCentre(payoffModel_.visibleCentre - d);
      payoffChart_.rebuildAxes();
    }
  }
  // Updated on every move that gets this far, button down or not, so each pan step covers only the
  // distance since the previous move.
  dragLastX = static_cast<float>(x);
  dragLastY = static_cast<float>(y);
  repaint();
}

void CDockingMultiLegPropertyWnd::onMouseLeave() {
  // Minus one lies outside any rectangle in the client area, so a wheel turn after the pointer has
  // left fails the chart test in onMouseWheel.
  mouseX = mouseY = -1;
  payoffChart_.hoverActive = false;
  repaint();
}

// The hit test uses the client position stored by the last mouse move; the message's own position
// is in screen coordinates and is converted before it is used on the axis.
void CDockingMultiLegPropertyWnd::onMouseWheel(int delta, int screenX, int screenY) {
  const std::lock_guard<std::recursive_mutex> lock(dataMutex);
  if (delta != 0 && inside(chartRect, static_cast<int>(mouseX), static_cast<int>(mouseY)) && payoffChart_.xValueAxis) {
    pui::POINT p{screenX, screenY};
    pui::ScreenToClient(hwnd(), &p);
    const double v = payoffChart_.xValueAxis->pixelToValue(p.x, chartRect, options::PayoffValueAxis::kBottom);
    const int width = chartRect.right - chartRect.left;
    // Where the pointer stands across the chart, from 0 to 1: with the chart from 50 to 450 and
    // the pointer at 150, it is 100 / 400 = 0.25. A chart without width gives the middle.
    const double f = width > 0 ? static_cast<double>(p.x - chartRect.left) / width : 0.5;
    payoffModel_.zoomAt(v, f, delta < 0);
    payoffChart_.payoffModel = &payoffModel_;
    payoffChart_.rebuildAxes();
  }
  repaint();
}

// --- presses ---

void CDockingMultiLegPropertyWnd::pickGreekSelector(int selector, int item) {
  // A pick that is turned down leaves the display as it was, so nothing is saved or painted.
  if (!multileg::pickGreekSelector(greekDisplay, selector, item)) return;
  saveWindowState();
  repaint();
}

// Registers this pane as the follower or withdraws it. The registration uses the pane's address,
// so unsubscribe and the destructor withdraw it too.
void CDockingMultiLegPropertyWnd::setFollowChartHover(bool on) {
  followChartHover = on ? 1 : 0;
  if (on) {
    multileg::setHoverPriceFollower(this);
  } else {
    multileg::clearHoverPriceFollower(this);
  }
}

// Kind 1 is the horizontal axis, with five modes; any other kind is treated as the vertical one,
// with seven. The menu item's id minus the base is the mode: 21512 - 21510 = 2, Delta.
void CDockingMultiLegPropertyWnd::showAxisMenu(int kind, const RECT& anchor) {
  std::vector<ui::controls::CPopupMenuWndItem> items;
  const int base = kind == 1 ? kXAxisMenuBase : kYAxisMenuBase;
  const int current = kind == 1 ? payoffModel_.xAxis : payoffModel_.yAxis;
  const int count = kind == 1 ? 5 : 7;
  for (int i = 0; i < count; ++i)
    items.emplace_back(base + i, utf8ToAcpString(kind == 1 ? kXAxisTexts[i] : kYAxisTexts[i]).c_str(), i == current);
  pui::POINT at{anchor.left, anchor.bottom};
  pui::ClientToScreen(hwnd(), &at);
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CPopupMenuWnd::show(at, items, [ref, kind, base](int id, char*) {
    if (auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve())) pane->setAxisMode(kind, id - base);
  });
}

// The first area that contains the point takes the press, so the order of the tests matters.
// Branches that return have done all they need; those that fall through share the save and repaint
// at the end. A new branch that changes stored state without returning gets both.
void CDockingMultiLegPropertyWnd::onLButtonDown(int x, int y) {
  if (greeksExpanded) {
    for (int i = 0; i < multileg::kGreekSelectors; ++i) {
      if (!ptInRect(greekSelectorRects[i], x, y)) continue;
      // A disabled selector still uses up the press, so it does not reach an area tested later.
      if (!multileg::greekSelectorEnabled(greekDisplay, i)) return;
      greekSelectors[i].openList(hwnd(), [this, i](int32_t item) { pickGreekSelector(i, item); });
      return;
    }
  }
  // The header bar takes its clicks on the button's release (the pane base).
  if (inside(nameRect, x, y)) {
    renameCombination();
    return;
  }
  if (inside(remarkRect, x, y)) {
    editRemark();
    return;
  }
  if (inside(groupCountRect, x, y)) {
    showCombinationRecords();
    return;
  }
  if (inside(comboChartButtonRect, x, y)) {
    openCombinationKline();
    return;
  }
  if (inside(addLegRect, x, y)) {
    // The index one past the last leg stands for a new leg: with three legs, 0 to 2, the menu is
    // opened for 3.
    if (contract_) showLegContractMenu(static_cast<int>(contract_->legList.size()));
    return;
  }
  if (inside(followToggleRect, x, y)) {
    setFollowChartHover(followChartHover == 0);
  } else if (inside(underlyingChartButtonRect, x, y)) {
    openUnderlyingKline();
  } else if (inside(priceColumnToggleRect, x, y)) {
    bool nonDefault = false;
    if (contract_)
      for (const auto& leg : contract_->legList)
        if (leg && leg->priceMode != 0) nonDefault = true;
    if (priceModeColumn) {
      priceModeColumn = false;
    } else if (!nonDefault) {
      priceModeColumn = true;
    }
    if (!priceModeColumn && nonDefault && soundsOn()) ui::docking::playNotifySound(2);
  } else if (inside(legCountHeaderRect, x, y) || inside(positionHeaderRect, x, y)) {
    // Both headers share one branch: the position header sets the flag, the leg count header
    // clears it. The curves depend on the choice, so they are recomputed here.
    usePosition = inside(positionHeaderRect, x, y);
    saveWindowState();
    recalculateCurves(contract_.get(), liveStrategy());
    repaint();
    return;
  } else if (inside(greeksToggleRect, x, y)) {
    greeksExpanded = !greeksExpanded;
    // The table's widths carry their own copy of the flag, and the two must change together.
    widths.greeksExpanded = greeksExpanded;
    resizeForGreeks(greeksExpanded);
    if (scrollBar_.position() != 0) {
      scrollBar_.setPosition(0);
      if (scrollBar_.hwnd() != nullptr) pui::InvalidateRect(scrollBar_.hwnd(), nullptr, false);
    }
    if (!greeksExpanded) {
      // The old rectangles are emptied so that nothing can be hit where the selectors were last
      // painted.
      for (int i = 0; i < multileg::kGreekSelectors; ++i) greekSelectorRects[i] = greekSelectors[i].rect = RECT{};
      greekSummaryRect = RECT{};
    }
  } else if (inside(simulationToggleRect, x, y)) {
    toggleSimulationArea();
  } else if (inside(chartRect, x, y)) {
    // Fixes the start of a drag, so the first move with the button down is measured from the
    // press.
    dragLastX = static_cast<float>(x);
    dragLastY = static_cast<float>(y);
    return;
  } else if (ptInRect(payoffChart_.xModeRect, x, y)) {
    showAxisMenu(1, payoffChart_.xModeRect);
    return;
  } else if (ptInRect(payoffChart_.yModeRect, x, y)) {
    showAxisMenu(2, payoffChart_.yModeRect);
    return;
  } else if (inside(simulationResetRect, x, y)) {
    resetSimulation();
    return;
  } else {
    legCellPressed(x, y);
    return;
  }
  saveWindowState();
  repaint();
}

// Acts on the column and row found by the last mouse move; the position passed in only places the
// lots picker. After a scroll the column is -1 until the pointer moves again, so a press then does
// nothing.
void CDockingMultiLegPropertyWnd::legCellPressed(int x, int y) {
  const int r = hoverLegRow_;
  const int legs = contract_ ? static_cast<int>(contract_->legList.size()) : 0;
  switch (hoverColumn_) {
    case 4:
    case 5: {
      // The row is -1 when no leg is hovered. An edit is also refused while another leg has one
      // under way.
      if (r < 0 || r >= legs || otherLegEdited(r)) return;
      const ui::docking::PaneRef ref = getPaneRef();
      if (hoverColumn_ == 4) {
        confirmLegEdit(r, "方向", [ref, r] {
          if (auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve())) pane->toggleLegDirection(r);
        });
        return;
      }
      // Converted at the time of the press, so the picker opens at that point of the screen even
      // if it appears only after a confirmation.
      pui::POINT screen{x, y};
      pui::ClientToScreen(hwnd(), &screen);
      confirmLegEdit(r, "腿数", [ref, r, screen] {
        if (auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve())) pane->showLegLotsPicker(r, screen);
      });
      return;
    }
    case 10:
      showLegContractMenu(r);
      return;
    case 11:
      toggleLegTradeLock(r);
      return;
    case 12:
      openLegQuote(r);
      return;
    case 18:
      showPriceModeMenu(r);
      return;
    default:
      return;
  }
}

}  // namespace panes::contracts::multileg_pane
