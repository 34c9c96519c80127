// The Direct2D painting of the second table view inside its host's frame: the picture its GDI paint
// puts into the back buffer (black view, header titles with sort arrows and grey separators, the
// header's border lines, rows with their highlight and alternate colours, the host's cells, the resize
// guide and both scroll bars), drawn straight at the view's place in the host.

#include <algorithm>
#include <cmath>

#include "app/ui_scale.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/render/d3d_window_context.h"
#include "core/code_page.h"
#include "platform/ui/monitors.h"
#include "ui/controls/tables/table_d2d.h"
#include "ui/controls/tables/table_view2.h"
#include "ui/controls/tables/table_view_colours.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
using namespace table_colours;
using namespace table_d2d;
constexpr gfx::COLORREF kBorderLine = 0xD3D3D3;

// A horizontal or vertical 1-px line over the pixels a GDI pen covers from (x0, y0) up to (x1, y1).
void pixelLine(tillerbay::D3DWindowContext* ctx, int x0, int y0, int x1, int y1, gfx::COLORREF colour, float width) {
  const float ox = x0 == x1 ? 0.5f : 0.0f, oy = y0 == y1 ? 0.5f : 0.0f;
  ce::d2dDrawLine(ctx, gfx::PointF{x0 + ox, y0 + oy}, gfx::PointF{x1 + ox, y1 + oy}, colour, width, 1.0f, nullptr);
}
}  // namespace

void CTableScrollView2::render(tillerbay::D3DWindowContext* ctx) {
  const gfx::TextFormat* format = ctx != nullptr ? ctx->bodyFormat.get() : nullptr;
  if (host == nullptr) return;
  if (ctx == nullptr || !ctx->d2dContext || columns.empty() || format == nullptr) {
    keepFrameFromPresenting(host);
    return;
  }
  applyScaleChange();
  const RECT v = viewRect();
  if (v.right - v.left < 1 || v.bottom - v.top < 1) return;
  SuspendedBatching suspended(*ctx);
  PushedClip viewClip(*ctx->d2dContext, v);
  fill(ctx, v, kBlack);
  // Content x runs along the columns; the view shows it from hScroll on.
  const int ox = v.left - hScroll, oy = v.top;
  const int h = rowHeight();
  const int pad = static_cast<int>(std::lround(static_cast<double>(currentUiScale()) * cellPadding));
  const ce::UiScaleFontSet* fonts = ce::getUIScaleFontSet();
  const int textHeight = fonts->metrics[ce::TextHeight], boldHeight = fonts->metrics[ce::BoldTextHeight];
  int lastRight = 0;
  for (const TableColumn* c : columns) {
    const int x = ox + static_cast<int>(c->x), w = static_cast<int>(c->layoutWidth);
    const bool sorted = c->sortState == 1 || c->sortState == -1;
    const float ty = static_cast<float>(oy + (h - textHeight) / 2);
    if (c->title[0] != 0) {
      const int ax = c->align == 1 ? x + pad : c->align == 0 ? x + w / 2 : x + w - pad - (sorted ? 15 : 0);
      ce::d2dDrawTextAt(ctx, acpToUtf8(c->title), gfx::PointF{static_cast<float>(ax), ty}, kWhite, format, c->align, 1,
                        0.0f);
    }
    if (sorted) {
      const int ax = x + w - pad, vy = oy + h / 2 - boldHeight / 2;
      drawArrowHead(ctx, gfx::POINT{ax, c->sortState == -1 ? vy + 20 : vy + 10},
                    gfx::POINT{ax, c->sortState == -1 ? vy + 10 : vy + 20});
    }
    pixelLine(ctx, x + w, oy, x + w, oy + h - 1, kGrey, 1.0f);
    lastRight = x + w;
  }
  if (insets.top > 0) pixelLine(ctx, ox, oy, lastRight, oy, kBorderLine, 1.0f);
  pixelLine(ctx, ox, oy + h, lastRight, oy + h, kBorderLine, 1.0f);

  const int end = std::min(rowCount, firstRow + visibleRows);
  for (int i = firstRow; i < end; ++i) {
    const int top = oy + h + 6 + (i - firstRow) * h;
    if (i + 1 == hitRow || i + 1 == selectedRow)
      fill(ctx, RECT{v.left, top, v.right, top + h - 1}, kHighlight);
    else if (i % 2 == 1)
      fill(ctx, RECT{v.left, top, v.right, top + h - 1}, kOddRow);
    else
      fill(ctx, RECT{v.left, top, v.right, top + h}, kBlack);
    if (callback == nullptr) continue;
    for (size_t c = 0; c < columns.size(); ++c) {
      const int x = ox + static_cast<int>(columns[c]->x);
      callback->drawCellD2D(ctx, this, i + 1, static_cast<int32_t>(c),
                            RECT{x, top, x + static_cast<int>(columns[c]->layoutWidth), top + h}, columns[c]->align);
    }
  }
  if (pressed && hitRow == 0 && resizeBoundary >= 1) {
    const float gx = static_cast<float>(v.left + mousePoint.x - insets.left);
    ce::d2dDrawLine(ctx, gfx::PointF{gx, static_cast<float>(v.top)}, gfx::PointF{gx, static_cast<float>(v.bottom)},
                    kWhite, 2.0f, 1.0f, nullptr);
  }
  for (const bool horizontal : {true, false}) {
    const ScrollBarLook look = barLook(horizontal);
    const int arrow = pui::GetSystemMetrics(horizontal ? pui::SM_CXHSCROLL : pui::SM_CYVSCROLL);
    const RECT thumb = horizontal ? horizontalThumb() : verticalThumb();
    const RECT drawn =
        drawScrollBar(ctx, horizontal ? hBarRect : vBarRect, v.left, v.top, arrow, !horizontal, thumb, look, true);
    (horizontal ? hThumbRect : vThumbRect) = rectEmpty(drawn) ? RECT{} : thumb;
  }
}

}  // namespace ui::controls
