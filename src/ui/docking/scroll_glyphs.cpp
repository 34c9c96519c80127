/*
 * Paints an arrow button or a thumb straight onto the caller's DC in the colours of the palette
 * current at that moment. Pens and brushes come from the theme caches, so nothing is deleted here.
 * Of the two state flags, pressed takes precedence over hot.
 */
#include "ui/docking/scroll_glyphs.h"

#include <algorithm>

#include "ui/docking/theme_manager.h"

namespace ui::docking {

namespace gfx = platform::gfx;

void drawScrollArrowButton(gfx::DC& dc, const gfx::RECT& r, bool horizontal, bool hot, bool pressed, bool first) {
    const ThemePalette& t = QKThemeManager::instance().current();
    dc.FillRect(r, getThemeSolidBrush(pressed ? t.scrollPressed : hot ? t.scrollHot : t.scrollButton));
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A third of the shorter side, but at least 3: a 17 by 17 button gives e = 5 and h = 2, while
    // an 8 by 8 one gives 2, which is raised to 3.
    int e = std::min(r.bottom - r.top, r.right - r.left) / 3;
    if (e < 4) e = 3;
    const int h = e / 2;
    gfx::POINT pts[3];
    if (horizontal && first) pts[0] = {cx - h, cy}, pts[1] = {cx + h, cy - e}, pts[2] = {cx + h, cy + e};
    else if (horizontal) pts[0] = {cx + h, cy}, pts[1] = {cx - h, cy - e}, pts[2] = {cx - h, cy + e};
    else if (first) pts[0] = {cx, cy - h}, pts[1] = {cx - e, cy + h}, pts[2] = {cx + e, cy + h};
    else pts[0] = {cx, cy + h}, pts[1] = {cx - e, cy - h}, pts[2] = {cx + e, cy - h};
    const gfx::HGDIOBJ oldPen = dc.SelectObject(getThemePen(1, t.captionText));
    const gfx::HGDIOBJ oldBrush = dc.SelectObject(getThemeSolidBrush(t.captionText));
    dc.Polygon(pts, 3);
    if (oldPen) dc.SelectObject(oldPen);
    if (oldBrush) dc.SelectObject(oldBrush);
}

void drawScrollThumb(gfx::DC& dc, const gfx::RECT& r, bool hot, bool pressed) {
    const ThemePalette& t = QKThemeManager::instance().current();
    gfx::RECT in = r;
    // The inset leaves a one-pixel rim of whatever lies beneath, so the track has to be painted
    // before the thumb.
    gfx::InflateRect(in, -1, -1);
    dc.FillRect(in, getThemeSolidBrush(pressed ? t.scrollPressed : hot ? t.scrollHot : t.scrollThumb));
}

}  // namespace ui::docking
