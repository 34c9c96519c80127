#pragma once
// What the self-drawn tables' Direct2D paths share inside a host's frame: rectangle conversion, plain
// fills, the white sort arrow head, the scroll bars in the theme's colours, aliased clips for a scope,
// the context's batching turned off while a table draws in order, and a host pane kept from presenting
// a frame a table could not draw. UI thread.

#include "platform/gfx/d2d_types.h"
#include "platform/gfx/win_types.h"
#include "platform/ui/types.h"
#include "ui/controls/tables/self_scroll_bar.h"

namespace platform::gfx {
class DeviceContext;
}
namespace tillerbay {
class D3DWindowContext;
class LineBatch;
class GlyphAtlas;
}  // namespace tillerbay

namespace ui::controls::table_d2d {

platform::gfx::RectF rectF(const platform::gfx::RECT& r);
platform::gfx::RECT intersect(const platform::gfx::RECT& a, const platform::gfx::RECT& b);
platform::gfx::RECT moved(platform::gfx::RECT r, int dx, int dy);
void fill(tillerbay::D3DWindowContext* ctx, const platform::gfx::RECT& r, platform::gfx::COLORREF colour);
void frame(tillerbay::D3DWindowContext* ctx, const platform::gfx::RECT& r, platform::gfx::COLORREF colour);

// A white filled head with its tip at `to`, its other corners sqrt(72) back along the shaft turned by
// ±45° (the GDI arrow head's geometry).
void drawArrowHead(tillerbay::D3DWindowContext* ctx, platform::gfx::POINT from, platform::gfx::POINT to);

// A bar drawn at (dx, dy) from its own coordinates: each arrow filled in the theme's button colour with
// its glyph, the thumb in the button colour with its inner part in the thumb, hot or pressed colour,
// the track before and after it in the track colour (the button colour when hot in `look`). Without a
// thumb the bare track is filled only with `fillBareTrack`. Returns the thumb drawn (empty when it
// overlaps an arrow), in the bar's coordinates.
platform::gfx::RECT drawScrollBar(tillerbay::D3DWindowContext* ctx, const platform::gfx::RECT& bar, int dx, int dy,
                                  int arrow, bool vertical, platform::gfx::RECT thumb, const ScrollBarLook& look,
                                  bool fillBareTrack);

// Sets the present-suppressed flag of the pane behind `host`, when it is one.
void keepFrameFromPresenting(platform::ui::HWND host);
// Sets the dirty flag of the pane behind `host`, so that its frame timer repaints it; false when
// `host` is no pane.
bool markPaneDirty(platform::ui::HWND host);

// Pushes an aliased clip for its scope (nothing for an empty rectangle).
class PushedClip {
 public:
  PushedClip(platform::gfx::DeviceContext& target, const platform::gfx::RECT& r);
  ~PushedClip();
  PushedClip(const PushedClip&) = delete;
  PushedClip& operator=(const PushedClip&) = delete;
  explicit operator bool() const { return target_ != nullptr; }

 private:
  platform::gfx::DeviceContext* target_;
};

// Clears the context's line batch and glyph atlas for its scope and puts them back after: batched
// fills and atlas texts would land after the cells and outside their clips.
class SuspendedBatching {
 public:
  explicit SuspendedBatching(tillerbay::D3DWindowContext& ctx);
  ~SuspendedBatching();
  SuspendedBatching(const SuspendedBatching&) = delete;
  SuspendedBatching& operator=(const SuspendedBatching&) = delete;

 private:
  tillerbay::D3DWindowContext& ctx_;
  tillerbay::LineBatch* lines_;
  tillerbay::GlyphAtlas* glyphs_;
};

}  // namespace ui::controls::table_d2d
