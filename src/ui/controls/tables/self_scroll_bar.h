#pragma once
// What the self-drawn tables' own scroll bars share: rectangle helpers, the thumb dragged along its
// bar, the scroll offset a dragged thumb stands for, and the bar's GDI painting (arrows, thumb and
// the track before and after it in the theme's colours). UI thread.

#include <cstdint>

#include "platform/gfx/dc.h"

namespace ui::controls {

inline bool rectEmpty(const platform::gfx::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool rectHolds(const platform::gfx::RECT& r, platform::gfx::POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
// a × b / c rounded, -1 for c = 0 (MulDiv).
int mulDivRounded(int a, int b, int c);
// A length at 96 DPI on the system DPI (96 when unknown), at least 1.
int systemDpiPixels(int px);

// The thumb as a drag moves it: `pressThumb` moved along the bar by the travel since `pressPoint`,
// kept between bar start + margin and bar end − margin; back at `pressThumb` once the pointer is more
// than `maxAcross` pixels away across the bar.
platform::gfx::RECT draggedThumb(const platform::gfx::RECT& pressThumb, platform::gfx::POINT pressPoint,
                                 platform::gfx::POINT p, const platform::gfx::RECT& bar, int margin, bool vertical,
                                 int maxAcross);
// The offset a thumb stands for: round((thumb start − bar start − margin) × range / free) in [0, range],
// free = bar length − 2 × margin − thumb length; 0 when free or range is below 1.
int draggedThumbOffset(const platform::gfx::RECT& thumb, const platform::gfx::RECT& bar, int margin, bool vertical,
                       int range);

// The pieces of a bar: arrows of length min(arrow, bar length / 2) at both ends, the thumb (empty when
// it overlaps an arrow) and the track before and after it (the whole track in `before` without one).
struct ScrollBarParts {
  platform::gfx::RECT first, second, thumb, before, after;
};
ScrollBarParts scrollBarParts(const platform::gfx::RECT& bar, int arrow, bool vertical, platform::gfx::RECT thumb);

struct ScrollBarLook {
  bool firstHot = false, firstPressed = false, secondHot = false, secondPressed = false;
  bool thumbHot = false, thumbPressed = false, beforeHot = false, afterHot = false;
};
// Arrows of length min(arrow, bar length / 2) at both ends, then the thumb (none when empty) and the
// track pieces, hot pieces in the theme's button colour. The whole track takes the track colour when
// there is no thumb and `fillBareTrack`. Returns the thumb drawn: empty when it overlaps an arrow.
platform::gfx::RECT paintSelfScrollBar(platform::gfx::DC& dc, const platform::gfx::RECT& bar, int arrow,
                                       bool vertical, platform::gfx::RECT thumb, const ScrollBarLook& look,
                                       bool fillBareTrack);

}  // namespace ui::controls
