/*
 * Turns a tool picked from the drawing tool table into an overlay shape on the chart, and edits or
 * removes shapes that are already there. Arming a tool sets the pane's pointer state; the next
 * press creates a shape at the end of the model's shape list, and later presses or moves shift its
 * last or second point until it is complete and the list is saved. Tools travel as (group, item)
 * positions in the table, through the settings text, the menu ids and the favourites bar alike.
 * The shape list is changed under the model's series mutex, which the outer functions take and
 * createShapeAt and extendShapeInProgress expect to be held already.
 */
#include "panes/chart/chart_drawing_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "app/app_settings.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/overlays/line_tools.h"
#include "chart/model/overlays/overlay_shape_factory.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace panes::chart {

namespace gfx = platform::gfx;
namespace uc = ui::controls;
using ::chart::model::ZRContractStatistics;
using tillerbay::ZROverlayShape;

namespace {

// Lower limit for a time read from the axis; createShapeAt and extendShapeInProgress both refuse a
// point before it, so no anchor lands there.
constexpr int32_t kFirstTime = 946656000;  // 2000-01-01 00:00:00 China time
constexpr uint32_t kNewShapeColour = 0xFFFF;

// Asks for a repaint of the whole client area without erasing the background. A pane without a
// window is skipped, so the pointer state can be changed before one exists.
void invalidate(CDockingContractChartWnd& pane) {
  if (pane.hwnd() != nullptr) platform::ui::InvalidateRect(pane.hwnd(), nullptr, false);
}

// Both indexes are checked against the table, the item against the size of its own group, since
// groups differ in length: 1:9 is the brush, while 2:9 is out of range. Indexing the table without
// this check would read past a vector.
bool validPair(int32_t group, int32_t item) {
  const auto& table = drawingToolTable();
  return group >= 0 && group < static_cast<int32_t>(table.size()) && item >= 0 &&
         item < static_cast<int32_t>(table[static_cast<size_t>(group)].size());
}

// Accepts text that is a decimal number to its last character: "12" passes, while "", "12x" and
// "x" fail and leave out untouched.
bool parseInt(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return false;
  out = static_cast<int32_t>(v);
  return true;
}

// The sub-plot under a client point, its bar time and value there; false off the sub-plots.
bool pointOnPlot(const ::chart::engine::D2DXYChartView& view, gfx::PointF at, int32_t& subplot, int32_t& time,
                 double& value) {
  // The value and time are set only when true is returned, but subplot may already be written on
  // failure, so callers must test the result first.
  if (!view.plot) return false;
  subplot = view.plot->subplotIndexAt(at);
  const ::chart::engine::ZRXYPlot* sub = view.plot->findSubplotAt(at);
  if (sub == nullptr || !sub->dateAxis || !sub->valueAxis) return false;
  time = sub->dateAxis->pixelToTime(at.x, sub->dataRect);
  // The sub-plot under the pointer supplies the value axis, so the same height in pixels means a
  // price in one sub-plot and another quantity in the next.
  value = sub->valueAxis->pixelToValue(at.y, sub->dataRect, sub->valueEdge);
  return true;
}

// The price step handed to new shapes and to brush strokes. Without a contract, or with a step
// that is not positive, it falls back to 1.0 so that no shape is given a zero step.
double contractTick(const ZRContractStatistics& model) {
  const tillerbay::ZRContract* c = model.shownContract();
  return c != nullptr && c->minTick > 0 ? c->minTick : 1.0;
}

// Returns the pointer to its idle state after a shape is completed or dropped. The hover is
// cleared too because createShapeAt made the new shape the hovered one, and that index would
// otherwise outlive the drawing.
void finishShape(CDockingContractChartWnd& pane) {
  ChartPointerState& pointer = pane.pointer;
  pointer.shapeInProgress = false;
  pointer.drawingToolArmed = false;
  pointer.currentDrawingTool = 0;
  pointer.hoverKind = pointer.hoverIndex = -1;
}

// The shape in progress is found by position, not by a stored pointer: createShapeAt appends it,
// so it must stay last until it is finished or cancelled. Call with the series mutex held, and
// don't keep the pointer beyond the lock.
ZROverlayShape* newestShape(ZRContractStatistics& model) {
  return model.overlayList.shapes.empty() ? nullptr : model.overlayList.shapes.back().get();
}

}  // namespace

// Built once on first use and shared by reference afterwards. Positions are part of the saved
// favourites, so inserting or reordering entries makes old settings name other tools.
// armDrawingTool also depends on the order of the cursor group, and the menu ids allow at most 100
// items in a group. An entry outside the cursor group with kind 0 is listed in the menu, but
// choosing it does nothing.
const std::vector<std::vector<DrawingToolItem>>& drawingToolTable() {
  static const std::vector<std::vector<DrawingToolItem>> table = {
      {{"箭头", "cursor_arrow", 0}, {"十字光标", "cursor_cross", 0}, {"点光标", "cursor_dot", 0}, {"橡皮擦", "cursor_eraser", 0}},
      {{"趋势线", "line_trend", 2},
       {"射线", "line_ray", 4},
       {"延长线", "line_extended", 1},
       {"线段", "line_info", 3},
       {"趋势角", "line_trend_angle", 41},
       {"水平线", "line_horizontal", 13},
       {"水平射线", "line_horizontal_ray", 14},
       {"垂直线", "line_vertical", 15},
       {"十字线", "line_cross", 16},
       {"画笔", "brush", 42}},
      {{"三角形", "shape_triangle", 19},
       {"矩形", "shape_rectangle", 17},
       {"椭圆", "shape_ellipse", 18},
       {"平行通道", "channel_parallel", 20},
       {"横向高亮带", "shape_rectangle", 21},
       {"纵向高亮带", "shape_rotated_rectangle", 22}},
      {{"成交量分布", "volume_fixed_range_profile", 9},
       {"固定区间量分布", "volume_fixed_range_profile", 39},
       {"锚定量分布", "volume_anchored_profile", 40},
       {"ZigZag量分布", "shape_polyline", 0},
       {"锚定VWAP", "volume_anchored_vwap", 11},
       {"动态POC", "line_horizontal", 0},
       {"CVD", "cycle_lines", 0}},
      {{"推动浪", "elliott_impulse", 34},
       {"调整浪", "elliott_correction", 35},
       {"三角浪", "elliott_triangle", 36},
       {"双重组合", "elliott_double_combo", 37},
       {"三重组合", "elliott_triple_combo", 38}},
      {{"斐波回撤", "fib_retracement", 31}, {"斐波扩展", "fib_trend_extension", 32}, {"斐波扇形", "fib_speed_resist_fan", 33}},
      {{"圆点", "cursor_dot", 23},
       {"菱形", "shape_rotated_rectangle", 24},
       {"方块", "shape_rectangle", 25},
       {"上箭头", "arrow_mark_up", 26},
       {"下箭头", "arrow_mark_down", 27}},
      {{"文本", "text", 5}, {"注释", "comment", 28}, {"标注", "callout", 29}, {"价格标签", "price_label", 30}},
  };
  return table;
}

// Splits at commas and then at the first colon, dropping a piece that doesn't parse or names no
// tool instead of rejecting the whole text. "1:0,9:9,2:1" gives {1,0} and {2,1}, because there is
// no group 9. Repeated pairs are kept.
std::vector<std::pair<int32_t, int32_t>> parseFavouriteTools(const std::string& text) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  size_t start = 0;
  // The bound includes text.size() so that an empty text or a trailing comma yields one last empty
  // piece, which has no colon and is dropped; substr at exactly the end is allowed.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t colon = piece.find(':');
    int32_t group = 0, item = 0;
    if (colon != std::string::npos && parseInt(piece.substr(0, colon), group) && parseInt(piece.substr(colon + 1), item) &&
        validPair(group, item))
      pairs.emplace_back(group, item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pairs;
}

// The inverse of parseFavouriteTools: {1,0} and {2,1} become "1:0,2:1". The comma goes in front of
// each piece but the first.
std::string favouriteToolsText(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  std::string text;
  for (const auto& [group, item] : pairs) {
    char piece[32];
    std::snprintf(piece, sizeof piece, "%s%d:%d", text.empty() ? "" : ",", group, item);
    text += piece;
  }
  return text;
}

// Works on the parsed list and writes it back whole, so pieces of the setting that name no tool
// disappear with the first toggle. A new favourite goes to the end and so takes the last place in
// the bar.
void toggleFavouriteTool(CDockingContractChartWnd& pane, int32_t group, int32_t item) {
  std::vector<std::pair<int32_t, int32_t>> pairs = parseFavouriteTools(appSettings().drawToolFavorites);
  const auto found = std::find(pairs.begin(), pairs.end(), std::make_pair(group, item));
  if (found != pairs.end())
    pairs.erase(found);
  else if (validPair(group, item))
    pairs.emplace_back(group, item);
  appSettings().drawToolFavorites = favouriteToolsText(pairs);
  saveDrawToolFavorites();
  refreshFavouriteTools(pane);
  pane.markAllLayersDirty();
  invalidate(pane);
}

// Rebuilds the view's icon and tip lists side by side, entry n of both being favourite n.
// armFavouriteTool parses the same setting to turn an index back into a tool, so no entry may be
// skipped here.
void refreshFavouriteTools(CDockingContractChartWnd& pane) {
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  if (view == nullptr) return;
  view->extraToolIcons.clear();
  view->extraToolTips.clear();
  for (const auto& [group, item] : parseFavouriteTools(appSettings().drawToolFavorites)) {
    const DrawingToolItem& tool = drawingToolTable()[static_cast<size_t>(group)][static_cast<size_t>(item)];
    view->extraToolIcons.emplace_back(tool.icon);
    // The UTF-8 label goes through the code page to UTF-16, and the tip is then cut to 64 units.
    std::u16string tip = platform::os::gbkToUtf16(utf8ToAcp(tool.label));
    if (tip.size() > 64) tip.resize(64);
    view->extraToolTips.push_back(std::move(tip));
  }
}

void showToolGroupMenu(CDockingContractChartWnd& pane, int32_t group, platform::ui::POINT screen) {
  const auto& table = drawingToolTable();
  if (group < 0 || group >= static_cast<int32_t>(table.size()) || table[static_cast<size_t>(group)].empty()) return;
  const auto favourites = parseFavouriteTools(appSettings().drawToolFavorites);
  std::vector<uc::CPopupMenuWndItem> items;
  const auto& tools = table[static_cast<size_t>(group)];
  for (size_t i = 0; i < tools.size(); ++i) {
    // The id packs the pair: group 2, item 3 gives 203, and the callbacks get it back as 203 / 100
    // and 203 % 100. Group 0, item 0 has id 0, which is why they accept 0 and refuse only negative
    // ids.
    uc::CPopupMenuWndItem item(group * 100 + static_cast<int32_t>(i), utf8ToAcp(tools[i].label), false);
    std::snprintf(item.icon, sizeof item.icon, "%s", tools[i].icon);
    item.hasStar = true;
    item.starred = std::find(favourites.begin(), favourites.end(), std::make_pair(group, static_cast<int32_t>(i))) !=
                   favourites.end();
    items.push_back(item);
  }
  // The callbacks keep a pane reference and resolve it when they run, because the menu answers
  // later and the chart may be gone by then; a null result is ignored.
  const ui::docking::PaneRef ref = pane.getPaneRef();
  const auto chartOf = [ref] { return dynamic_cast<CDockingContractChartWnd*>(ref.resolve()); };
  uc::CPopupMenuWnd::show(
      screen, items,
      [chartOf](int id, char*) {
        if (CDockingContractChartWnd* chart = chartOf(); chart != nullptr && id >= 0) armDrawingTool(*chart, id / 100, id % 100);
      },
      0, 0, [chartOf](int id, char*) {
        if (CDockingContractChartWnd* chart = chartOf(); chart != nullptr && id >= 0)
          toggleFavouriteTool(*chart, id / 100, id % 100);
      });
}

// Group 0 changes the cursor at once and leaves no tool chosen; the other groups choose a shape
// kind that waits for the next press.
void armDrawingTool(CDockingContractChartWnd& pane, int32_t group, int32_t item) {
  if (!validPair(group, item)) return;
  ChartPointerState& pointer = pane.pointer;
  const DrawingToolItem& tool = drawingToolTable()[static_cast<size_t>(group)][static_cast<size_t>(item)];
  if (group > 0) {
    if (tool.kind == 0) return;
    pointer.currentDrawingTool = tool.kind;
    pointer.drawingToolArmed = true;
    pointer.shapeInProgress = false;
    pointer.eraserMode = false;
  } else {
    ZRContractStatistics* model = pane.chartModel();
    ::chart::engine::D2DXYChartView* view = pane.chartView();
    // Items 0 to 2 are arrow, cross and dot. The arrow hides the crosshair, and the dot shows it
    // in style 1 where the cross uses 0. The setting goes to the model and to each existing
    // sub-plot, so both agree. The remaining item is the eraser, which leaves the crosshair as it
    // is.
    if (item <= 2) {
      if (model != nullptr) {
        model->crosshairVisible = item != 0;
        model->crosshairStyle = item == 2 ? 1 : 0;
      }
      if (view != nullptr && view->plot)
        for (const auto& sub : view->plot->subplots) {
          if (!sub) continue;
          sub->setCrosshairVisible(item != 0);
          sub->crosshairStyle = item == 2 ? 1 : 0;
        }
      pointer.eraserMode = false;
    } else {
      pointer.eraserMode = true;
    }
    // A cursor choice also drops a tool armed earlier, or the next press would still start a
    // shape.
    pointer.currentDrawingTool = 0;
    pointer.drawingToolArmed = false;
    pointer.shapeInProgress = false;
    pane.markAllLayersDirty();
  }
  invalidate(pane);
}

// The index is a place in the favourites bar, so the setting is parsed again in the same order
// that filled it.
void armFavouriteTool(CDockingContractChartWnd& pane, int32_t index) {
  const auto favourites = parseFavouriteTools(appSettings().drawToolFavorites);
  if (index < 0 || index >= static_cast<int32_t>(favourites.size())) return;
  armDrawingTool(pane, favourites[static_cast<size_t>(index)].first, favourites[static_cast<size_t>(index)].second);
}

// The new shape is in the list before it is complete, so it can be drawn while being placed. It
// isn't saved here; the caller does that once the last point stands.
ZROverlayShape* createShapeAt(CDockingContractChartWnd& pane, int32_t kind, gfx::PointF at) {
  ZRContractStatistics* model = pane.chartModel();
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  if (model == nullptr || view == nullptr || !view->plot || view->plot->subplots.empty()) return nullptr;
  int32_t subplot = -1, time = 0;
  double value = 0;
  // Checked before the shape is made, so a press off the plot leaves the list and the hover
  // untouched.
  if (!pointOnPlot(*view, at, subplot, time, value) || time < kFirstTime) return nullptr;
  std::unique_ptr<ZROverlayShape> shape = tillerbay::createOverlayShape(kind, contractTick(*model));
  if (!shape) return nullptr;
  shape->periodType = model->periodType;
  shape->lineColor = static_cast<int32_t>(kNewShapeColour);
  shape->lineType = 1;
  shape->plot = view->plot->subplots.front().get();
  shape->plotIndex = subplot;
  const tillerbay::OverlayPoint point{static_cast<double>(time), value};
  // A shape with several anchors starts with two equal points: the first stays where the press
  // was, and the second is the one that moves. A shape with one anchor gets a single point and is
  // complete at once.
  shape->pointsList.assign(shape->anchorCount() > 1 ? 2 : 1, point);
  if (shape->anchorCount() > 1) shape->editState = 2;
  shape->needsRefresh = true;
  model->overlayList.shapes.push_back(std::move(shape));
  pane.pointer.hoverKind = kHoverOverlayShape;
  // Taken after the push, so it is the index of the shape just added.
  pane.pointer.hoverIndex = static_cast<int32_t>(model->overlayList.shapes.size()) - 1;
  return model->overlayList.shapes.back().get();
}

// Serves both pointer moves and presses. A point off the plot or before the first allowed time
// leaves the shape as it was.
void extendShapeInProgress(CDockingContractChartWnd& pane, ZROverlayShape& shape, gfx::PointF at) {
  ZRContractStatistics* model = pane.chartModel();
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  if (model == nullptr || view == nullptr || shape.pointsList.size() < 2) return;
  int32_t subplot = -1, time = 0;
  double value = 0;
  if (!pointOnPlot(*view, at, subplot, time, value) || time < kFirstTime) return;
  const tillerbay::OverlayPoint point{static_cast<double>(time), value};
  if (auto* brush = dynamic_cast<tillerbay::ZROverlayShapeBrush*>(&shape)) {
    // Only the moved or added anchor is mapped again; the rest of the stroke keeps its pixels.
    brush->extendStroke(point, contractTick(*model));
    if (brush->plot != nullptr) brush->projectStroke(view->plot->subplots.front()->dataRect);
    return;
  }
  // A shape placed in sequence moves its last point, the earlier ones being settled. Another shape
  // is steered by its second point alone, and completePoints() is called after each move of it.
  if (shape.isSequentialPlacement()) {
    shape.pointsList.back() = point;
  } else {
    shape.pointsList[1] = point;
    shape.completePoints();
  }
  shape.needsRefresh = true;
}

// Removes the shape under the pointer unless it is locked, and saves only when something was
// removed.
void eraseShapeAt(CDockingContractChartWnd& pane, gfx::PointF at) {
  ZRContractStatistics* model = pane.chartModel();
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  if (model == nullptr || view == nullptr || !view->plot || view->plot->subplots.empty()) return;
  ChartPointerState& pointer = pane.pointer;
  std::lock_guard lock(model->seriesMutex);
  auto& shapes = model->overlayList.shapes;
  // hoverIndex counts shapes only while hoverKind says so; for another kind it is replaced by a
  // hit test. The range check below then covers both a miss and an index the list has outgrown.
  if (pointer.hoverKind != kHoverOverlayShape)
    pointer.hoverIndex = model->overlayList.hitTestOverlays(at.x, at.y, view->plot->subplots.front()->plotRect);
  const int32_t index = pointer.hoverIndex;
  if (index < 0 || index >= static_cast<int32_t>(shapes.size())) return;
  if (shapes[static_cast<size_t>(index)] && !shapes[static_cast<size_t>(index)]->isLocked) {
    shapes.erase(shapes.begin() + index);
    model->saveOverlays();
  }
  // Cleared whether or not a shape went, since erasing shifts the later indexes: after index 2 is
  // removed, the old 3 is the new 2.
  pointer.hoverKind = pointer.hoverIndex = -1;
  pane.markAllLayersDirty();
}

// Fixes the current point at the press, then either opens the next or completes the shape. With
// sequential placement and five anchors, the first press leaves two points, the next three raise
// that to three, four and five, and the fifth press finds five and finishes.
void placeShapePoint(CDockingContractChartWnd& pane, gfx::PointF at) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  {
    std::lock_guard lock(model->seriesMutex);
    ZROverlayShape* shape = newestShape(*model);
    if (shape == nullptr) {
      // The list can be empty although a shape was in progress; the pointer is reset so that it
      // doesn't stay in drawing mode.
      finishShape(pane);
      return;
    }
    extendShapeInProgress(pane, *shape, at);
    if (shape->isSequentialPlacement() && static_cast<int>(shape->pointsList.size()) < shape->anchorCount()) {
      // The next point starts as a copy of the one just fixed, and the following moves shift the
      // copy.
      shape->pointsList.push_back(shape->pointsList.back());
    } else {
      shape->editState = 0;
      model->saveOverlays();
      finishShape(pane);
    }
  }
  pane.markLayerDirty(1);
  pane.markLayerDirty(2);
}

// The first press with an armed tool. The lock spans creation and saving, so the shape pointer
// stays valid throughout.
void startShapeAt(CDockingContractChartWnd& pane, gfx::PointF at) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  ChartPointerState& pointer = pane.pointer;
  pointer.drawingToolArmed = false;
  std::lock_guard lock(model->seriesMutex);
  ZROverlayShape* shape = createShapeAt(pane, pointer.currentDrawingTool, at);
  if (shape == nullptr) return;  // the tool stays chosen
  // With one anchor the drawing is already done, so it is saved and the tool put down. Otherwise
  // the tool stays current, and shapeInProgress sends later moves and presses to this shape.
  if (shape->anchorCount() <= 1) {
    model->saveOverlays();
    pointer.currentDrawingTool = 0;
    pointer.hoverKind = pointer.hoverIndex = -1;
  } else {
    pointer.shapeInProgress = true;
  }
}

// The lock ends before the layers are marked and the repaint is asked for; only the shape's points
// need it.
void followShapeInProgress(CDockingContractChartWnd& pane, gfx::PointF at) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr || !pane.pointer.shapeInProgress) return;
  {
    std::lock_guard lock(model->seriesMutex);
    if (ZROverlayShape* shape = newestShape(*model)) extendShapeInProgress(pane, *shape, at);
  }
  pane.markLayerDirty(1);
  pane.markLayerDirty(2);
  invalidate(pane);
}

// Other shapes are finished by a press, the brush by the release. A stroke of fewer than three
// points stays in progress, so a click without a drag doesn't leave a stroke behind as finished.
void finishBrushStroke(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr || !pane.pointer.shapeInProgress) return;
  std::lock_guard lock(model->seriesMutex);
  ZROverlayShape* shape = newestShape(*model);
  if (shape == nullptr || shape->shapeType != kBrushKind || shape->pointsList.size() < 3) return;
  shape->editState = 0;
  model->saveOverlays();
  finishShape(pane);
  pane.pointer.pressed = false;
  invalidate(pane);
}

// Undoes one stage per call, the first that applies, so leaving a half-drawn shape and then hiding
// the crosshair takes two calls.
void cancelDrawing(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  ChartPointerState& pointer = pane.pointer;
  if (pointer.shapeInProgress) {
    if (model != nullptr) {
      std::lock_guard lock(model->seriesMutex);
      // Takes off the last shape, the one being placed. Nothing is saved, as startShapeAt saves
      // only shapes that were complete with the first press.
      if (!model->overlayList.shapes.empty()) model->overlayList.shapes.pop_back();
    }
    finishShape(pane);
  } else if (pointer.currentDrawingTool != 0 || pointer.drawingToolArmed) {
    pointer.currentDrawingTool = 0;
    pointer.drawingToolArmed = false;
  } else if (pointer.eraserMode || (model != nullptr && model->crosshairVisible)) {
    pointer.eraserMode = false;
    if (model != nullptr) model->crosshairVisible = false;
    if (::chart::engine::D2DXYChartView* view = pane.chartView(); view != nullptr && view->plot)
      for (const auto& sub : view->plot->subplots)
        if (sub) sub->setCrosshairVisible(false);
  }
  pane.markAllLayersDirty();
  invalidate(pane);
}

// The drawings are checked again in effect after the answer: the callback resolves the pane anew
// and does nothing if it is gone.
void askToDeleteAllDrawings(CDockingContractChartWnd& pane) {
  const ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr || model->overlayList.shapes.empty()) return;
  const ui::docking::PaneRef ref = pane.getPaneRef();
  uc::CPopupConfirmWnd::show(utf8ToAcp("删除"), utf8ToAcp("确定删除所有绘图对象?"), 1, [ref](int32_t result) {
    if (result != uc::ConfirmOk) return;
    if (auto* chart = dynamic_cast<CDockingContractChartWnd*>(ref.resolve())) deleteAllDrawings(*chart);
  });
}

void deleteAllDrawings(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  {
    std::lock_guard lock(model->seriesMutex);
    while (!model->overlayList.shapes.empty()) model->overlayList.shapes.pop_back();  // newest first
    model->clearOverlays();  // and the saved objects no drawing could be made of
    model->saveOverlays();
  }
  // Any placement in progress ends here, since its shape has just been removed and the next press
  // would otherwise look for it at the end of the list.
  pane.pointer.shapeInProgress = false;
  pane.pointer.drawingToolArmed = false;
  pane.pointer.hoverKind = pane.pointer.hoverIndex = -1;
  pane.markAllLayersDirty();
  invalidate(pane);
}

}  // namespace panes::chart
