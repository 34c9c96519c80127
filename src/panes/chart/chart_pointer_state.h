#pragma once
// What the chart pane remembers of the pointer between messages: whether a press started on the chart
// (a drag that did not start there moves nothing), the last pointer position, what is under the
// pointer, the axis drags and the drawing-tool modes. UI thread only.

#include <cstdint>

#include "platform/ui/types.h"

namespace panes::chart {

// Kinds of object under the pointer.
enum ChartHoverKind : int32_t {
  kHoverNothing = -1,
  kHoverStrategyOverlay = 0,
  kHoverAutoTradeLine = 2,
  kHoverOverlayShape = 3,
  kHoverDivider = 4,
  kHoverSpreadTier = 6,
  kHoverRightSpaceEdge = 10,
};

struct ChartPointerState {
  bool pressed = false;  // a left or middle press started on the chart
  platform::ui::POINT lastMouse{0, 0};
  platform::ui::POINT pressPoint{0, 0};  // where the running press started
  uint64_t lastPaintTick = 0;            // the start of the last full paint (steady milliseconds)
  int32_t hoverKind = kHoverNothing;
  int32_t hoverIndex = -1;
  int32_t hoverTriggerLineIndex = -1;
  int32_t selectedTriggerLineIndex = -1;  // the line a trigger-line menu was opened for
  bool valueAxisDrag = false, dateAxisDrag = false;
  // The drawing tools: the eraser, a shape being placed point by point, a tool armed for the next
  // press, and the tool chosen (0: none).
  bool eraserMode = false;
  bool shapeInProgress = false;
  bool drawingToolArmed = false;
  int32_t currentDrawingTool = 0;
  // A spread tier's price was dragged since the press (its tiers are submitted at the release).
  bool levelDragged = false;
  // A press on the strategy label's card, and where (a release there changes the label's mode).
  bool labelPressed = false;
  platform::ui::POINT labelPressAt{0, 0};
};

}  // namespace panes::chart
