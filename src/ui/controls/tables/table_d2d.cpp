/*
 * Direct2D drawing helpers that the tables use inside a host's frame. The rectangle and fill
 * helpers are the base: the scroll bar asks scrollBarParts for its pieces, shifts them to the
 * place of drawing and fills them in the current theme's colours. Two scope classes change the
 * drawing state in their constructors and put it back in their destructors, so they have to live
 * exactly as long as the drawing they cover. Two further functions set a flag on the docking pane
 * behind a window handle.
 */
#include "ui/controls/tables/table_d2d.h"

#include <algorithm>
#include <cmath>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/render/d3d_window_context.h"
#include "platform/gfx/device_context.h"
#include "platform/ui/window.h"
#include "ui/controls/tables/table_view_colours.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/theme_manager.h"

namespace ui::controls::table_d2d {

namespace gfx = platform::gfx;
namespace ce = chart::engine;
using namespace table_colours;

gfx::RectF rectF(const gfx::RECT& r) {
  return gfx::RectF{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                    static_cast<float>(r.bottom)};
}

// Rectangles that do not meet give an inverted result, which rectEmpty reports as empty: spans 0
// to 10 and 20 to 30 give left 20, right 10.
gfx::RECT intersect(const gfx::RECT& a, const gfx::RECT& b) {
  return gfx::RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

gfx::RECT moved(gfx::RECT r, int dx, int dy) { return gfx::RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

void fill(tillerbay::D3DWindowContext* ctx, const gfx::RECT& r, gfx::COLORREF colour) {
  ce::d2dDrawRect(ctx, rectF(r), 0.0f, true, 1.0f, colour, colour);
}

void frame(tillerbay::D3DWindowContext* ctx, const gfx::RECT& r, gfx::COLORREF colour) {
  if (rectEmpty(r)) return;
  // The pixels just inside the rectangle, as a GDI frame covers them.
  const gfx::RectF f{r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f};
  // A rectangle from 10 to 20 has its edges at 10.5 and 19.5, so the one-pixel stroke covers pixel
  // columns 10 and 19 exactly.
  ce::d2dDrawRect(ctx, f, 1.0f, false, 1.0f, colour, colour);
}

void drawArrowHead(tillerbay::D3DWindowContext* ctx, gfx::POINT from, gfx::POINT to) {
  const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
  // Equal points give no direction, and the division below needs a length above zero.
  if (length <= 0) return;
  // c is both the sine and the cosine of 45°, so one factor serves the whole rotation. With a
  // shaft pointing right and its tip at (100, 50), the corners fall on (94, 44) and (94, 56).
  const double ux = dx / length, uy = dy / length, back = std::sqrt(72.0), c = std::sqrt(0.5);
  const auto corner = [&](double sign) {
    const double rx = ux * c - sign * uy * c, ry = sign * ux * c + uy * c;
    return gfx::PointF{static_cast<float>(to.x - back * rx), static_cast<float>(to.y - back * ry)};
  };
  const gfx::PointF points[3] = {gfx::PointF{static_cast<float>(to.x), static_cast<float>(to.y)}, corner(1.0),
                                 corner(-1.0)};
  ce::d2dFillPolygon(ctx, points, 3, kWhite, 1.0f);
}

namespace {
// The glyph of a scroll arrow: a triangle of half-size 4 about the rectangle's centre.
void drawScrollArrowGlyph(tillerbay::D3DWindowContext* ctx, const gfx::RECT& r, bool horizontal, bool pointsBack,
                          bool hot, bool pressed) {
  // The sign of c puts the tip on one side of the centre and the base on the other: centre (10,
  // 10), horizontal and pointing back, has its tip at (6, 10) and its base at x = 14.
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
  // Pressed wins over hot when both flags are set.
  ce::d2dFillPolygon(ctx, points, 3, pressed ? kWhite : hot ? kBlack : kGrey, 1.0f);
}
}  // namespace

gfx::RECT drawScrollBar(tillerbay::D3DWindowContext* ctx, const gfx::RECT& bar, int dx, int dy, int arrow,
                        bool vertical, gfx::RECT thumb, const ScrollBarLook& look, bool fillBareTrack) {
  if (rectEmpty(bar)) return gfx::RECT{};
  const ui::docking::ThemePalette& theme = ui::docking::QKThemeManager::instance().current();
  // The pieces stay in the bar's own coordinates and are shifted at each fill, so the returned
  // thumb can be compared with points in those coordinates.
  const ScrollBarParts p = scrollBarParts(bar, arrow, vertical, thumb);
  fill(ctx, moved(p.first, dx, dy), theme.scrollButton);
  drawScrollArrowGlyph(ctx, moved(p.first, dx, dy), !vertical, true, look.firstHot, look.firstPressed);
  fill(ctx, moved(p.second, dx, dy), theme.scrollButton);
  drawScrollArrowGlyph(ctx, moved(p.second, dx, dy), !vertical, false, look.secondHot, look.secondPressed);
  if (rectEmpty(p.thumb)) {
    if (fillBareTrack && !rectEmpty(p.before)) fill(ctx, moved(p.before, dx, dy), theme.scrollTrack);
    return p.thumb;
  }
  const gfx::RECT shown = moved(p.thumb, dx, dy);
  fill(ctx, shown, theme.scrollButton);
  // The inset runs across the bar and not along it, leaving a two-pixel rim in the button colour
  // on both long sides: a vertical thumb 13 wide has an inner part 9 wide.
  const gfx::RECT inner = vertical ? gfx::RECT{shown.left + 2, shown.top, shown.right - 2, shown.bottom}
                                   : gfx::RECT{shown.left, shown.top + 2, shown.right, shown.bottom - 2};
  if (!rectEmpty(inner))
    fill(ctx, inner, look.thumbPressed ? theme.scrollPressed : look.thumbHot ? theme.scrollHot : theme.scrollThumb);
  if (!rectEmpty(p.before))
    fill(ctx, moved(p.before, dx, dy), look.beforeHot ? theme.scrollButton : theme.scrollTrack);
  if (!rectEmpty(p.after)) fill(ctx, moved(p.after, dx, dy), look.afterHot ? theme.scrollButton : theme.scrollTrack);
  return p.thumb;
}

void keepFrameFromPresenting(platform::ui::HWND host) {
  // The cast gives null both for a window of another type and for a null window pointer, so
  // neither needs its own test.
  if (auto* pane = dynamic_cast<ui::docking::CDockingWndZRBase*>(platform::ui::Window::fromHandle(host)))
    pane->presentSuppressed = true;
}

bool markPaneDirty(platform::ui::HWND host) {
  auto* pane = dynamic_cast<ui::docking::CDockingWndZRBase*>(platform::ui::Window::fromHandle(host));
  if (pane == nullptr) return false;
  pane->setDirty();
  return true;
}

// A null target_ records that nothing was pushed, which keeps the destructor from popping a clip
// that belongs to someone else. The target has to outlive this object.
PushedClip::PushedClip(gfx::DeviceContext& target, const gfx::RECT& r) : target_(rectEmpty(r) ? nullptr : &target) {
  if (target_ != nullptr) target_->PushAxisAlignedClip(rectF(r), gfx::AntialiasMode::Aliased);
}

PushedClip::~PushedClip() {
  if (target_ != nullptr) target_->PopAxisAlignedClip();
}

// The initialiser list saves both pointers before the body clears them. A nested scope saves and
// restores null, so batching comes back when the outermost one ends.
SuspendedBatching::SuspendedBatching(tillerbay::D3DWindowContext& ctx)
    : ctx_(ctx), lines_(ctx.activeLineBatch), glyphs_(ctx.activeGlyphAtlas) {
  ctx.activeLineBatch = nullptr;
  ctx.activeGlyphAtlas = nullptr;
}

SuspendedBatching::~SuspendedBatching() {
  ctx_.activeLineBatch = lines_;
  ctx_.activeGlyphAtlas = glyphs_;
}

}  // namespace ui::controls::table_d2d
