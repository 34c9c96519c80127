#pragma once
// The chart pane's drawing tools: the tool table, the favourite tools (kept as "group:item" pairs in
// the settings' "draw_tool_favorites"), the tool-group menus, arming a tool, placing a shape point by
// point (the brush by pointer moves), the eraser and deleting every drawing. UI thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/d2d_types.h"
#include "platform/ui/types.h"

namespace tillerbay {
class ZROverlayShape;
}

namespace panes::chart {

class CDockingContractChartWnd;

struct DrawingToolItem {
  const char* label;  // UTF-8
  const char* icon;
  int32_t kind;  // the overlay-shape kind; 0 none
};
// Eight groups: cursors, lines, shapes, volume, Elliott waves, Fibonacci, markers, text.
const std::vector<std::vector<DrawingToolItem>>& drawingToolTable();

inline constexpr int32_t kBrushKind = 42;

// The (group, item) pairs of a favourites text that name a tool of the table, in text order.
std::vector<std::pair<int32_t, int32_t>> parseFavouriteTools(const std::string& text);
std::string favouriteToolsText(const std::vector<std::pair<int32_t, int32_t>>& pairs);

// Adds or removes a favourite, saves the settings and refills the favourites bar.
void toggleFavouriteTool(CDockingContractChartWnd& pane, int32_t group, int32_t item);
void refreshFavouriteTools(CDockingContractChartWnd& pane);
// The tools of a group in a menu at a screen point (ids group × 100 + item, the favourites starred).
void showToolGroupMenu(CDockingContractChartWnd& pane, int32_t group, platform::ui::POINT screen);
// Chooses a tool (out-of-range pairs and tools without a shape are ignored).
void armDrawingTool(CDockingContractChartWnd& pane, int32_t group, int32_t item);
void armFavouriteTool(CDockingContractChartWnd& pane, int32_t index);

// A new shape of the kind at a client point, appended to the model's drawings; null before
// 2000-01-01 (China time), off the sub-plots or for an unknown kind. Caller holds the model's mutex.
tillerbay::ZROverlayShape* createShapeAt(CDockingContractChartWnd& pane, int32_t kind, platform::gfx::PointF at);
// Moves the point being placed (or, for the brush, adds one). Caller holds the model's mutex.
void extendShapeInProgress(CDockingContractChartWnd& pane, tillerbay::ZROverlayShape& shape, platform::gfx::PointF at);

// The left press with the eraser, with a shape in progress, and with a tool armed.
void eraseShapeAt(CDockingContractChartWnd& pane, platform::gfx::PointF at);
void placeShapePoint(CDockingContractChartWnd& pane, platform::gfx::PointF at);
void startShapeAt(CDockingContractChartWnd& pane, platform::gfx::PointF at);
// The pointer moved while a shape is in progress; the left release (a brush of three points or more
// is finished); Esc (a shape in progress is discarded, then the tool, then the eraser and crosshair).
void followShapeInProgress(CDockingContractChartWnd& pane, platform::gfx::PointF at);
void finishBrushStroke(CDockingContractChartWnd& pane);
void cancelDrawing(CDockingContractChartWnd& pane);

// Asks "确定删除所有绘图对象?" when the chart has drawings and deletes them all on "确定".
void askToDeleteAllDrawings(CDockingContractChartWnd& pane);
// Every drawing of the shown contract goes, and the empty list is saved, so they stay gone after a
// restart.
void deleteAllDrawings(CDockingContractChartWnd& pane);

}  // namespace panes::chart
