// The Direct2D painting of an embedded scrolling table, inside its host's frame: the same picture as
// the GDI path (black background, header with titles, sort arrows and separators, rows with their
// highlight and alternate colours, the hovered cell, the host's cells, the resize guide, the drop line
// and the two scroll bars), drawn straight at the table's place in the host.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/ui_scale.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/render/d3d_window_context.h"
#include "core/code_page.h"
#include "platform/ui/monitors.h"
#include "ui/controls/tables/self_scroll_bar.h"
#include "ui/controls/tables/table_d2d.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_colours.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
using namespace table_colours;
using namespace table_d2d;
}  // namespace

// Draws straight into the host's frame, so every position carries the table's offset in the host,
// unlike the GDI path, whose buffer starts at 0, 0. Row and column arithmetic must stay in step
// with paintHeader and paintRows, or the two paths show different pictures.
void ZRTableScrollViewWnd::render(tillerbay::D3DWindowContext* ctx, const RECT& placeInHost) {
  const gfx::TextFormat* format = ctx != nullptr ? ctx->bodyFormat.get() : nullptr;
  if (ctx == nullptr || !ctx->d2dContext || columns.empty() || rectEmpty(placeInHost) || format == nullptr) {
    // An incomplete frame is not shown.
    keepFrameFromPresenting(host);
    return;
  }
  // Milliseconds of a monotonic clock, so changes to the system time do not disturb differences
  // between ticks. A call that gave up above leaves the old value.
  lastRenderTick = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  applyScaleChange();
  // The layout is redone only when the table has moved or changed size in the host, and before
  // anything below reads the widths and bar rectangles.
  if (placeInHost.left != rectInHost.left || placeInHost.top != rectInHost.top || placeInHost.right != rectInHost.right ||
      placeInHost.bottom != rectInHost.bottom) {
    rectInHost = placeInHost;
    recalcLayout();
  }
  gfx::DeviceContext& target = *ctx->d2dContext;
  // Drawn in order and inside its clips: no batched rectangle or atlas glyph may land later, over the
  // cells or outside a column.
  SuspendedBatching suspended(*ctx);
  const RECT content = rectInHost;
  const int left = content.left, top = content.top, W = content.right - content.left;
  const int R = rowHeight();
  const bool frozenShown = frozenWidth > 0 && frozenWidth < W;
  // Both areas span the full height; they only limit columns horizontally. Without a visible
  // frozen block, the scrolling area is the whole table.
  const RECT frozenArea{left, content.top, left + frozenWidth, content.bottom};
  const RECT scrollingArea{frozenShown ? left + frozenWidth : left, content.top, content.right, content.bottom};
  // Host x of a column's left edge. With left = 200 and hScroll = 30, a scrolling column at x =
  // 110 lands at 280, while a frozen one at x = 40 stays at 240.
  const auto columnLeft = [&](size_t i) {
    const bool frozen = frozenShown && static_cast<int>(i) < frozenColumnCount;
    return left + static_cast<int>(columns[i]->x) - (frozen ? 0 : hScroll);
  };
  const auto areaOf = [&](size_t i) {
    return frozenShown && static_cast<int>(i) < frozenColumnCount ? frozenArea : scrollingArea;
  };

  // The target is shared with the rest of the host, so this outer clip keeps long text and cut
  // rows from painting over what lies around the table.
  PushedClip contentClip(target, content);
  fill(ctx, content, kBlack);

  // Header.
  const int H1 = ce::getUIScaleFontSet()->metrics[ce::BoldTextHeight];
  const int pad = padding();
  const int textTop = top + R / 2 - H1 / 2;
  const RECT headerRow{left, top, content.right, top + R};
  int lastRight = left;
  for (size_t i = 0; i < columns.size(); ++i) {
    const TableColumn* c = columns[i];
    const int cx = columnLeft(i), w = static_cast<int>(c->layoutWidth);
    const RECT area = areaOf(i);
    lastRight = cx + w;
    {
      // The clip lives only in this block, so it is gone before the separator is drawn; the
      // separator lies on cx + w, just outside the column's own clip.
      PushedClip cellClip(target, intersect(intersect(RECT{cx, top, cx + w, top + R}, area), headerRow));
      if (cellClip) {
        if (c->title[0] != 0) {
          // The centre may fall on half a pixel here: a width of 75 gives an offset of 37.5.
          const float ax = c->align == 1 ? static_cast<float>(cx + pad)
                           : c->align == 0 ? static_cast<float>(cx) + static_cast<float>(w) * 0.5f
                                           : static_cast<float>(cx + w - pad - 10);
          ce::d2dDrawTextAt(ctx, acpToUtf8(c->title), gfx::PointF{ax, static_cast<float>(textTop)}, kWhite, format,
                            c->align, 1, 0.0f);
        }
        if (c->sortState == 1 || c->sortState == -1) {
          const int ax = cx + w - pad, ay = textTop + H1 / 2;
          drawArrowHead(ctx, gfx::POINT{ax, c->sortState == 1 ? ay - 5 : ay + 5},
                           gfx::POINT{ax, c->sortState == 1 ? ay + 5 : ay - 5});
        }
      }
    }
    const int edge = cx + w;
    const bool frozen = frozenShown && static_cast<int>(i) < frozenColumnCount;
    // The right border is included for frozen columns only, so the line closing the frozen block
    // is drawn, while one on the table's outer edge is not.
    if (edge >= area.left && (frozen ? edge <= area.right : edge < area.right)) {
      // Direct2D coordinates run between pixels, so a 1-pixel line at a whole number would
      // straddle two. With edge = 100, the line at 100.5 covers exactly the pixel from 100 to 101.
      const float x = static_cast<float>(edge) + 0.5f;
      ce::d2dDrawLine(ctx, gfx::PointF{x, static_cast<float>(top)}, gfx::PointF{x, static_cast<float>(top + R)}, kGrey,
                      1.0f, 1.0f, nullptr);
    }
  }
  // The same half-pixel shift puts this line on pixel row top + R, directly above the rows area,
  // which starts at top + R + 1.
  const float headerLine = static_cast<float>(top + R) + 0.5f;
  ce::d2dDrawLine(ctx, gfx::PointF{static_cast<float>(left), headerLine},
                  gfx::PointF{static_cast<float>(std::min(content.right, lastRight)), headerLine}, kGrey, 1.0f, 1.0f,
                  nullptr);

  // Rows.
  if (rowCount > 0 && rowsAreaHeight > 0 && R > 0) {
    const int first = vScroll / R, partial = vScroll % R;
    // Two rows beyond the whole ones that fit, for the cut rows at the top and bottom; the row
    // count caps it near the end of the data.
    const int last = std::min(rowCount, rowsAreaHeight / R + first + 2);
    const RECT rowsArea{left, top + R + 1, content.right, top + R + 1 + rowsAreaHeight};
    if (callback != nullptr) callback->onVisibleRows(this, first, last);
    {
      PushedClip rowsClip(target, rowsArea);
      // A partly scrolled first row starts above the rows area and is cut by the clip. With top =
      // 0, R = 20 and vScroll = 50, it is index 2 and starts at 11, ten pixels under the header.
      int y = top + R + 1 - partial;
      // y advances in the loop header, so the continue for custom rows still moves on to the next
      // row.
      for (int i = first; i < last; ++i, y += R) {
        const int row = i + 1;
        if (callback != nullptr && callback->isCustomRow(this, row)) {
          callback->drawCustomRowD2D(ctx, this, row,
                                     gfx::RectF{static_cast<float>(left), static_cast<float>(y),
                                                static_cast<float>(content.right), static_cast<float>(y + R - 1)});
          continue;
        }
        // Hovered and selected rows look the same and take precedence over the stripe colour,
        // which is used only with alternateRows set.
        if (hitRow - 1 == i || selectedRow - 1 == i)
          fill(ctx, RECT{left, y, content.right, y + R - 1}, kHighlight);
        else if ((i - first) % 2 == 1 && alternateRows)
          fill(ctx, RECT{left, y, content.right, y + R - 1}, kOddRow);
        else
          fill(ctx, RECT{left, y, content.right, y + R}, kBlack);
        if (callback == nullptr) continue;
        for (size_t c = 0; c < columns.size(); ++c) {
          const int cx = columnLeft(c), w = static_cast<int>(columns[c]->layoutWidth);
          // The clip is a pixel wider and taller than the cell rectangle handed to the host.
          // Leaving the iteration removes it, so the next column starts from the rows clip again.
          PushedClip cellClip(target, intersect(intersect(RECT{cx, y, cx + w, y + R}, areaOf(c)), rowsArea));
          if (!cellClip) continue;
          const RECT cell{cx, y, cx + w - 1, y + R - 1};
          // Filled before the host draws, so the hover colour lies under the cell's content, and
          // before the editing test, so an edited cell can show it too.
          if (hitRow == row && hitColumn == static_cast<int>(c)) fill(ctx, cell, kHoverCell);
          if (editing && editRow == row && editColumn == static_cast<int>(c)) continue;
          callback->drawCellD2D(ctx, this, row, static_cast<int32_t>(c), cell, columns[c]->align);
        }
      }
    }
    // The rows clip is already gone here, so what the host draws now is limited only by the
    // table's own area and can reach the header.
    if (callback != nullptr) callback->onPaintDone(this);

    if (dragStarted && dropPositionNow >= 1) {
      // The top edge of the row at the drop position: with top = 0, R = 20, first = 2, partial =
      // 10 and position 4, dy = 20 * 2 - 10 + 1 = 31. Positions scrolled out of the table draw
      // nothing, and neither does a table without rows.
      const int dy = top + R * (dropPositionNow - first) - partial + 1;
      if (dy >= content.top && dy <= content.bottom)
        ce::d2dDrawLine(ctx, gfx::PointF{static_cast<float>(left), static_cast<float>(dy)},
                        gfx::PointF{static_cast<float>(content.right), static_cast<float>(dy)}, kDropLine, 2.0f, 1.0f,
                        nullptr);
    }
  }
  if (buttonDown && hitRow == 0 && resizeBoundary > 0) {
    // The mouse point is relative to the table, so its left edge is added: left = 200 and x = 50
    // draw the guide at 250.
    const float x = static_cast<float>(left + mousePoint.x);
    ce::d2dDrawLine(ctx, gfx::PointF{x, static_cast<float>(content.top)}, gfx::PointF{x, static_cast<float>(content.bottom)},
                    kWhite, 2.0f, 1.0f, nullptr);
  }

  // Scroll bars.
  for (const bool horizontal : {true, false}) {
    const int p1 = horizontal ? kPartLeft : kPartUp, p2 = horizontal ? kPartRight : kPartDown;
    const int pt = horizontal ? kPartHThumb : kPartVThumb;
    ScrollBarLook look;
    look.firstHot = hoverPart == p1;
    look.firstPressed = pressedPart == p1;
    look.secondHot = hoverPart == p2;
    look.secondPressed = pressedPart == p2;
    look.thumbHot = hoverPart == pt;
    look.thumbPressed = pressedPart == pt;
    // The arrow length runs along the bar: the arrow's width for the horizontal bar, its height
    // for the vertical one.
    const int arrow = pui::GetSystemMetrics(horizontal ? pui::SM_CXHSCROLL : pui::SM_CYVSCROLL);
    (horizontal ? hThumbRect : vThumbRect) =
        drawScrollBar(ctx, horizontal ? hBarRect : vBarRect, left, top, arrow, !horizontal,
                      horizontal ? horizontalThumb() : verticalThumb(), look, false);
  }
  // The bar rectangles are relative to the table, so the corner between them must be moved to the
  // table's place in the host before it is filled.
  if (!rectEmpty(hBarRect) && !rectEmpty(vBarRect))
    fill(ctx, moved(RECT{hBarRect.right, hBarRect.top, vBarRect.right, hBarRect.bottom}, left, top), kBlack);
}

}  // namespace ui::controls
