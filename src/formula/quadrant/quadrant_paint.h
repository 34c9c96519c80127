#pragma once
// The quadrant pane's picture on a window drawing context: the dark ground, the drag handle, the
// status line, the return-to-latest button and the drag hint, then the plot (its empty texts, or the
// four quadrants, the grid with its values, the lines through the centre, the frame and each item's
// trail, dots, head and code). What the mouse needs of it comes back: the rectangles and every
// item's head position. UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "formula/quadrant/quadrant_layout.h"
#include "formula/quadrant/rotation_points.h"
#include "platform/ui/types.h"

namespace tillerbay {

class D3DWindowContext;

struct RrgPaintInput {
  platform::ui::RECT client{0, 0, 0, 0};
  int rowHeight = 0;
  const std::vector<RrgItem>* items = nullptr;
  std::string message;  // UTF-8
  bool computing = false;
  std::int32_t anchor = 0;
  bool dragging = false;
  int hovered = -1;
  std::string flagHint;  // UTF-8: shown beside the flag in the status line's place
};

struct RrgPainted {
  RrgLayout layout;
  std::vector<platform::ui::POINT> heads;  // per item; (kRrgNoHead, kRrgNoHead) when not drawn
};

RrgPainted paintRrgPane(D3DWindowContext* ctx, const RrgPaintInput& in);

}  // namespace tillerbay
