/*
 * Strokes a padlock as two GDI polylines, a closed body and a shackle, with the caller's pen, then
 * selects the device context's former pen again.
 */
#include "chart/model/strategy/strategy_overlay_drawing.h"
#include "platform/gfx/dc.h"

namespace chart::model {

platform::gfx::RECT drawLockIconGdi(platform::gfx::DC* dc, platform::gfx::POINT at, int32_t a, bool locked,
                                    const platform::gfx::HGDIOBJ& pen) {
  const platform::gfx::RECT r{at.x, at.y, at.x + a, at.y + a};
  if (dc == nullptr || a <= 0) return r;
  const platform::gfx::HGDIOBJ previous = dc->SelectObject(pen);
  // The body fills the square below the shoulder: with a = 20 and at.y = 100 the shoulder lies at
  // 108 and the bottom at 120.
  const int32_t shoulder = at.y + static_cast<int32_t>(0.42 * a);
  const platform::gfx::POINT body[5] = {{at.x, shoulder}, {at.x + a, shoulder}, {at.x + a, at.y + a}, {at.x, at.y + a}, {at.x, shoulder}};
  dc->Polyline(body, 5);
  // The shackle, shifted right and left open when unlocked.
  const int32_t cx = at.x + a / 2 + (locked ? 0 : 1), half = static_cast<int32_t>(0.28 * a);
  // Unlocked, the right leg ends 35% of the way down to the shoulder: at 102 for the numbers
  // above.
  const int32_t rightEnd = locked ? shoulder : at.y + static_cast<int32_t>((shoulder - at.y) * 0.35);
  const platform::gfx::POINT shackle[4] = {{cx - half, shoulder}, {cx - half, at.y}, {cx + half, at.y}, {cx + half, rightEnd}};
  dc->Polyline(shackle, 4);
  dc->SelectObject(previous);
  return r;
}

}  // namespace chart::model
