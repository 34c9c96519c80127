/*
 * Does the arithmetic and GDI painting of self-drawn scroll bars, with one code path for both
 * directions. A drag takes two steps: the thumb is moved from where it stood at the press, then
 * its place is converted to a scroll offset, and both steps need the same margin. Painting first
 * splits the bar into arrows, track and thumb, then fills each piece. Nothing is remembered here,
 * so the caller keeps the press state and the returned thumb.
 */
#include "ui/controls/tables/self_scroll_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ui/monitors.h"
#include "ui/docking/scroll_glyphs.h"
#include "ui/docking/theme_manager.h"

namespace ui::controls {

namespace gfx = platform::gfx;

// Multiplies as double, so a * b cannot overflow int; halves round away from zero (5 * 1 / 2 gives
// 3), and a zero divisor gives -1.
int mulDivRounded(int a, int b, int c) {
  return c == 0 ? -1 : static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}

// A DPI of 0 counts as 96, and the result is at least 1: 3 px at 144 DPI is 4.5, rounded to 5.
int systemDpiPixels(int px) {
  const unsigned d = platform::ui::GetDpiForSystem();
  return std::max(1, static_cast<int>(std::lround((d == 0 ? 96 : d) / 96.0 * px)));
}

gfx::RECT draggedThumb(const gfx::RECT& pressThumb, gfx::POINT pressPoint, gfx::POINT p, const gfx::RECT& bar, int margin,
                       bool vertical, int maxAcross) {
  gfx::RECT t = pressThumb;
  const int across = vertical ? std::abs(p.x - pressPoint.x) : std::abs(p.y - pressPoint.y);
  // Straying too far sideways puts the thumb back where it was at the press; coming back within
  // maxAcross resumes the drag.
  if (across > maxAcross) return t;
  const int length = vertical ? t.bottom - t.top : t.right - t.left;
  const int lo = (vertical ? bar.top : bar.left) + margin;
  const int hi = (vertical ? bar.bottom : bar.right) - margin - length;
  const int travel = vertical ? p.y - pressPoint.y : p.x - pressPoint.x;
  // std::clamp needs ordered bounds, and hi falls below lo when the thumb is longer than the
  // track; the thumb then stays at lo.
  const int start = std::clamp((vertical ? t.top : t.left) + travel, lo, std::max(lo, hi));
  if (vertical) {
    t.top = start;
    t.bottom = start + length;
  } else {
    t.left = start;
    t.right = start + length;
  }
  return t;
}

int draggedThumbOffset(const gfx::RECT& thumb, const gfx::RECT& bar, int margin, bool vertical, int range) {
  const int length = vertical ? thumb.bottom - thumb.top : thumb.right - thumb.left;
  const int free = (vertical ? bar.bottom - bar.top : bar.right - bar.left) - 2 * margin - length;
  if (free < 1 || range < 1) return 0;
  const int offset = (vertical ? thumb.top - bar.top : thumb.left - bar.left) - margin;
  return std::clamp(static_cast<int>(std::lround(static_cast<double>(offset) * range / free)), 0, range);
}

ScrollBarParts scrollBarParts(const gfx::RECT& bar, int arrow, bool vertical, gfx::RECT thumb) {
  ScrollBarParts p{};
  const int len = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  // On a short bar the arrows shrink to half its length each, so they never overlap: length 30
  // with arrow 17 gives 15 and 15.
  const int a = std::min(arrow, len / 2);
  p.first = vertical ? gfx::RECT{bar.left, bar.top, bar.right, bar.top + a} : gfx::RECT{bar.left, bar.top, bar.left + a, bar.bottom};
  p.second = vertical ? gfx::RECT{bar.left, bar.bottom - a, bar.right, bar.bottom}
                      : gfx::RECT{bar.right - a, bar.top, bar.right, bar.bottom};
  // A thumb reaching into an arrow is dropped whole, not trimmed; the entire track then becomes
  // `before`, and `after` stays empty.
  if (!rectEmpty(thumb) && (vertical ? (thumb.top < p.first.bottom || thumb.bottom > p.second.top)
                                     : (thumb.left < p.first.right || thumb.right > p.second.left)))
    thumb = gfx::RECT{};
  p.thumb = thumb;
  if (rectEmpty(thumb)) {
    p.before = vertical ? gfx::RECT{bar.left, p.first.bottom, bar.right, p.second.top}
                        : gfx::RECT{p.first.right, bar.top, p.second.left, bar.bottom};
    return p;
  }
  p.before = vertical ? gfx::RECT{bar.left, p.first.bottom, bar.right, thumb.top}
                      : gfx::RECT{p.first.right, bar.top, thumb.left, bar.bottom};
  p.after = vertical ? gfx::RECT{bar.left, thumb.bottom, bar.right, p.second.top}
                     : gfx::RECT{thumb.right, bar.top, p.second.left, bar.bottom};
  return p;
}

gfx::RECT paintSelfScrollBar(gfx::DC& dc, const gfx::RECT& bar, int arrow, bool vertical, gfx::RECT thumb,
                             const ScrollBarLook& look, bool fillBareTrack) {
  if (rectEmpty(bar)) return gfx::RECT{};
  const ScrollBarParts p = scrollBarParts(bar, arrow, vertical, thumb);
  ui::docking::drawScrollArrowButton(dc, p.first, !vertical, look.firstHot, look.firstPressed, true);
  ui::docking::drawScrollArrowButton(dc, p.second, !vertical, look.secondHot, look.secondPressed, false);
  const ui::docking::ThemePalette& theme = ui::docking::QKThemeManager::instance().current();
  // With no thumb, the track is painted only if fillBareTrack is set; otherwise its pixels keep
  // what was there. The empty rectangle returned tells the caller that no thumb was drawn.
  if (rectEmpty(p.thumb)) {
    if (fillBareTrack && !rectEmpty(p.before)) dc.FillRect(p.before, ui::docking::getThemeSolidBrush(theme.scrollTrack));
    return p.thumb;
  }
  ui::docking::drawScrollThumb(dc, p.thumb, look.thumbHot, look.thumbPressed);
  if (!rectEmpty(p.before))
    dc.FillRect(p.before, ui::docking::getThemeSolidBrush(look.beforeHot ? theme.scrollButton : theme.scrollTrack));
  if (!rectEmpty(p.after))
    dc.FillRect(p.after, ui::docking::getThemeSolidBrush(look.afterHot ? theme.scrollButton : theme.scrollTrack));
  return p.thumb;
}

}  // namespace ui::controls
