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
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_colours.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/theme_manager.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
using namespace table_colours;

gfx::RectF rectF(float l, float t, float r, float b) { return gfx::RectF{l, t, r, b}; }
gfx::RectF rectF(const gfx::RECT& r) {
  return rectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
               static_cast<float>(r.bottom));
}
gfx::RECT intersect(const gfx::RECT& a, const gfx::RECT& b) {
  return gfx::RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}
gfx::RECT moved(gfx::RECT r, int dx, int dy) { return gfx::RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
void fill(tillerbay::D3DWindowContext* ctx, const gfx::RectF& r, gfx::COLORREF colour) {
  ce::d2dDrawRect(ctx, r, 0.0f, true, 1.0f, colour, colour);
}

// A white filled head with its tip at `to`, its other corners sqrt(72) back along the shaft turned by
// ±45° (the GDI arrow head's geometry).
void d2dDrawArrowHead(tillerbay::D3DWindowContext* ctx, gfx::POINT from, gfx::POINT to) {
  const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
  if (length <= 0) return;
  const double ux = dx / length, uy = dy / length, back = std::sqrt(72.0), c = std::sqrt(0.5);
  const auto corner = [&](double sign) {
    const double rx = ux * c - sign * uy * c, ry = sign * ux * c + uy * c;
    return gfx::PointF{static_cast<float>(to.x - back * rx), static_cast<float>(to.y - back * ry)};
  };
  const gfx::PointF points[3] = {gfx::PointF{static_cast<float>(to.x), static_cast<float>(to.y)}, corner(1.0),
                                 corner(-1.0)};
  ce::d2dFillPolygon(ctx, points, 3, kWhite, 1.0f);
}

// The glyph of a scroll arrow: a triangle of half-size 4 about the rectangle's centre.
void d2dDrawScrollArrowGlyph(tillerbay::D3DWindowContext* ctx, const gfx::RECT& r, bool horizontal, bool pointsBack,
                             bool hot, bool pressed) {
  const float cx = (r.left + r.right) / 2.0f, cy = (r.top + r.bottom) / 2.0f, c = pointsBack ? -4.0f : 4.0f;
  gfx::PointF points[3];
  if (horizontal) {
    points[0] = gfx::PointF{cx + c, cy};
    points[1] = gfx::PointF{cx - c, cy - 4};
    points[2] = gfx::PointF{cx - c, cy + 4};
  } else {
    points[0] = gfx::PointF{cx, cy + c};
    points[1] = gfx::PointF{cx - 4, cy - c};
    points[2] = gfx::PointF{cx + 4, cy - c};
  }
  ce::d2dFillPolygon(ctx, points, 3, pressed ? kWhite : hot ? kBlack : kGrey, 1.0f);
}

// A scroll bar at its place in the host; returns the thumb drawn (empty when it overlaps an arrow),
// in the bar's own coordinates.
gfx::RECT renderScrollBar(tillerbay::D3DWindowContext* ctx, const gfx::RECT& bar, int dx, int dy, int arrow,
                          bool vertical, gfx::RECT thumb, const ScrollBarLook& look) {
  if (rectEmpty(bar)) return gfx::RECT{};
  const ui::docking::ThemePalette& theme = ui::docking::QKThemeManager::instance().current();
  const ScrollBarParts p = scrollBarParts(bar, arrow, vertical, thumb);
  fill(ctx, rectF(moved(p.first, dx, dy)), theme.scrollButton);
  d2dDrawScrollArrowGlyph(ctx, moved(p.first, dx, dy), !vertical, true, look.firstHot, look.firstPressed);
  fill(ctx, rectF(moved(p.second, dx, dy)), theme.scrollButton);
  d2dDrawScrollArrowGlyph(ctx, moved(p.second, dx, dy), !vertical, false, look.secondHot, look.secondPressed);
  if (rectEmpty(p.thumb)) return p.thumb;
  const gfx::RECT shown = moved(p.thumb, dx, dy);
  fill(ctx, rectF(shown), theme.scrollButton);
  const gfx::RECT inner = vertical ? gfx::RECT{shown.left + 2, shown.top, shown.right - 2, shown.bottom}
                                   : gfx::RECT{shown.left, shown.top + 2, shown.right, shown.bottom - 2};
  if (!rectEmpty(inner))
    fill(ctx, rectF(inner), look.thumbPressed ? theme.scrollPressed : look.thumbHot ? theme.scrollHot : theme.scrollThumb);
  if (!rectEmpty(p.before)) fill(ctx, rectF(moved(p.before, dx, dy)), theme.scrollTrack);
  if (!rectEmpty(p.after)) fill(ctx, rectF(moved(p.after, dx, dy)), theme.scrollTrack);
  return p.thumb;
}

// Pushes an aliased clip for its scope (nothing for an empty rectangle).
class PushedClip {
 public:
  PushedClip(gfx::DeviceContext& target, const gfx::RECT& r) : target_(rectEmpty(r) ? nullptr : &target) {
    if (target_ != nullptr) target_->PushAxisAlignedClip(rectF(r), gfx::AntialiasMode::Aliased);
  }
  ~PushedClip() {
    if (target_ != nullptr) target_->PopAxisAlignedClip();
  }
  PushedClip(const PushedClip&) = delete;
  PushedClip& operator=(const PushedClip&) = delete;
  explicit operator bool() const { return target_ != nullptr; }

 private:
  gfx::DeviceContext* target_;
};
// Clears the context's line batch and glyph atlas for its scope and puts them back after.
class SuspendedBatching {
 public:
  explicit SuspendedBatching(tillerbay::D3DWindowContext& ctx)
      : ctx_(ctx), lines_(ctx.activeLineBatch), glyphs_(ctx.activeGlyphAtlas) {
    ctx.activeLineBatch = nullptr;
    ctx.activeGlyphAtlas = nullptr;
  }
  ~SuspendedBatching() {
    ctx_.activeLineBatch = lines_;
    ctx_.activeGlyphAtlas = glyphs_;
  }
  SuspendedBatching(const SuspendedBatching&) = delete;
  SuspendedBatching& operator=(const SuspendedBatching&) = delete;

 private:
  tillerbay::D3DWindowContext& ctx_;
  tillerbay::LineBatch* lines_;
  tillerbay::GlyphAtlas* glyphs_;
};
}  // namespace

void ZRTableScrollViewWnd::render(tillerbay::D3DWindowContext* ctx, const RECT& placeInHost) {
  const gfx::TextFormat* format = ctx != nullptr ? ctx->bodyFormat.get() : nullptr;
  if (ctx == nullptr || !ctx->d2dContext || columns.empty() || rectEmpty(placeInHost) || format == nullptr) {
    // An incomplete frame is not shown.
    if (auto* pane = dynamic_cast<ui::docking::CDockingWndZRBase*>(pui::Window::fromHandle(host)))
      pane->presentSuppressed = true;
    return;
  }
  lastRenderTick = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  applyScaleChange();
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
  const RECT frozenArea{left, content.top, left + frozenWidth, content.bottom};
  const RECT scrollingArea{frozenShown ? left + frozenWidth : left, content.top, content.right, content.bottom};
  const auto columnLeft = [&](size_t i) {
    const bool frozen = frozenShown && static_cast<int>(i) < frozenColumnCount;
    return left + static_cast<int>(columns[i]->x) - (frozen ? 0 : hScroll);
  };
  const auto areaOf = [&](size_t i) {
    return frozenShown && static_cast<int>(i) < frozenColumnCount ? frozenArea : scrollingArea;
  };

  PushedClip contentClip(target, content);
  fill(ctx, rectF(content), kBlack);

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
      PushedClip cellClip(target, intersect(intersect(RECT{cx, top, cx + w, top + R}, area), headerRow));
      if (cellClip) {
        if (c->title[0] != 0) {
          const float ax = c->align == 1 ? static_cast<float>(cx + pad)
                           : c->align == 0 ? static_cast<float>(cx) + static_cast<float>(w) * 0.5f
                                           : static_cast<float>(cx + w - pad - 10);
          ce::d2dDrawTextAt(ctx, acpToUtf8(c->title), gfx::PointF{ax, static_cast<float>(textTop)}, kWhite, format,
                            c->align, 1, 0.0f);
        }
        if (c->sortState == 1 || c->sortState == -1) {
          const int ax = cx + w - pad, ay = textTop + H1 / 2;
          d2dDrawArrowHead(ctx, gfx::POINT{ax, c->sortState == 1 ? ay - 5 : ay + 5},
                           gfx::POINT{ax, c->sortState == 1 ? ay + 5 : ay - 5});
        }
      }
    }
    const int edge = cx + w;
    const bool frozen = frozenShown && static_cast<int>(i) < frozenColumnCount;
    if (edge >= area.left && (frozen ? edge <= area.right : edge < area.right)) {
      const float x = static_cast<float>(edge) + 0.5f;
      ce::d2dDrawLine(ctx, gfx::PointF{x, static_cast<float>(top)}, gfx::PointF{x, static_cast<float>(top + R)}, kGrey,
                      1.0f, 1.0f, nullptr);
    }
  }
  const float headerLine = static_cast<float>(top + R) + 0.5f;
  ce::d2dDrawLine(ctx, gfx::PointF{static_cast<float>(left), headerLine},
                  gfx::PointF{static_cast<float>(std::min(content.right, lastRight)), headerLine}, kGrey, 1.0f, 1.0f,
                  nullptr);

  // Rows.
  if (rowCount > 0 && rowsAreaHeight > 0 && R > 0) {
    const int first = vScroll / R, partial = vScroll % R;
    const int last = std::min(rowCount, rowsAreaHeight / R + first + 2);
    const RECT rowsArea{left, top + R + 1, content.right, top + R + 1 + rowsAreaHeight};
    if (callback != nullptr) callback->onVisibleRows(this, first, last);
    {
      PushedClip rowsClip(target, rowsArea);
      int y = top + R + 1 - partial;
      for (int i = first; i < last; ++i, y += R) {
        const int row = i + 1;
        if (callback != nullptr && callback->isCustomRow(this, row)) {
          callback->drawCustomRowD2D(ctx, this, row,
                                     rectF(static_cast<float>(left), static_cast<float>(y),
                                           static_cast<float>(content.right), static_cast<float>(y + R - 1)));
          continue;
        }
        if (hitRow - 1 == i || selectedRow - 1 == i)
          fill(ctx, rectF(RECT{left, y, content.right, y + R - 1}), kHighlight);
        else if ((i - first) % 2 == 1 && alternateRows)
          fill(ctx, rectF(RECT{left, y, content.right, y + R - 1}), kOddRow);
        else
          fill(ctx, rectF(RECT{left, y, content.right, y + R}), kBlack);
        if (callback == nullptr) continue;
        for (size_t c = 0; c < columns.size(); ++c) {
          const int cx = columnLeft(c), w = static_cast<int>(columns[c]->layoutWidth);
          PushedClip cellClip(target, intersect(intersect(RECT{cx, y, cx + w, y + R}, areaOf(c)), rowsArea));
          if (!cellClip) continue;
          const RECT cell{cx, y, cx + w - 1, y + R - 1};
          if (hitRow == row && hitColumn == static_cast<int>(c)) fill(ctx, rectF(cell), kHoverCell);
          if (editing && editRow == row && editColumn == static_cast<int>(c)) continue;
          callback->drawCellD2D(ctx, this, row, static_cast<int32_t>(c), cell, columns[c]->align);
        }
      }
    }
    if (callback != nullptr) callback->onPaintDone(this);

    if (dragStarted && dropPositionNow >= 1) {
      const int dy = top + R * (dropPositionNow - first) - partial + 1;
      if (dy >= content.top && dy <= content.bottom)
        ce::d2dDrawLine(ctx, gfx::PointF{static_cast<float>(left), static_cast<float>(dy)},
                        gfx::PointF{static_cast<float>(content.right), static_cast<float>(dy)}, kDropLine, 2.0f, 1.0f,
                        nullptr);
    }
  }
  if (buttonDown && hitRow == 0 && resizeBoundary > 0) {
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
    const int arrow = pui::GetSystemMetrics(horizontal ? pui::SM_CXHSCROLL : pui::SM_CYVSCROLL);
    (horizontal ? hThumbRect : vThumbRect) =
        renderScrollBar(ctx, horizontal ? hBarRect : vBarRect, left, top, arrow, !horizontal,
                        horizontal ? horizontalThumb() : verticalThumb(), look);
  }
  if (!rectEmpty(hBarRect) && !rectEmpty(vBarRect))
    fill(ctx, rectF(moved(RECT{hBarRect.right, hBarRect.top, vBarRect.right, hBarRect.bottom}, left, top)), kBlack);
}

}  // namespace ui::controls
