#pragma once
// What the option T-quote view draws its quotes and headers on: the pane's GDI DC or the pane's
// Direct2D frame. Texts are GBK; hAlign 1 puts the text's left edge at x, 0 its centre, −1 its right
// edge; y is the text's top. Clips nest. UI thread.

#include <string>

#include "platform/gfx/win_types.h"

namespace ui::controls {

class OptionTCanvas {
 public:
  virtual ~OptionTCanvas() = default;
  virtual void fill(const platform::gfx::RECT& r, platform::gfx::COLORREF colour) = 0;
  // The rectangle's outermost pixels.
  virtual void frame(const platform::gfx::RECT& r, platform::gfx::COLORREF colour) = 0;
  virtual void text(int x, int y, const std::string& gbk, platform::gfx::COLORREF colour, int hAlign) = 0;
  virtual void pushClip(const platform::gfx::RECT& r) = 0;
  virtual void popClip() = 0;
};

}  // namespace ui::controls
