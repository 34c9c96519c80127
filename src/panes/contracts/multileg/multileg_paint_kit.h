#pragma once
// What the multi-leg property pane's painters share: the pane font and its text and row heights at the
// current UI scale, text widths from the cached measurement, and the boxes, fills and value cells they
// draw. GDI on the UI thread; texts in GBK. Pens and brushes are the shared cached ones.

#include <string>

#include "platform/gfx/dc.h"

namespace panes::contracts::multileg_pane {

using platform::gfx::COLORREF;
using platform::gfx::RECT;

// Text alignment in a box: the drawing helper's codes.
inline constexpr int kAlignRight = -1, kAlignCentre = 0, kAlignLeft = 1;

struct PaintKit {
  explicit PaintKit(platform::gfx::DC& dc);
  ~PaintKit();
  PaintKit(const PaintKit&) = delete;
  PaintKit& operator=(const PaintKit&) = delete;

  int width(const std::string& gbk) const;
  int widthUtf8(const char* utf8) const;
  // The GBK form of a fixed UTF-8 text (a label, a title), converted once per thread and kept.
  static const std::string& gbk(const char* utf8);
  // The GBK form of a changing UTF-8 text (a value): plain ASCII is its own GBK form.
  static std::string gbkValue(const std::string& utf8);
  int scaled(double px) const { return static_cast<int>(px * scale + 0.5); }
  // A box filled and framed in one colour with its text (GBK) aligned inside.
  void box(const RECT& r, const std::string& gbk, COLORREF fill, COLORREF text, int padding, int align) const;
  // A box with a frame of its own colour.
  void framedBox(const RECT& r, const std::string& gbk, COLORREF frame, COLORREF fill, COLORREF text, int padding,
                 int align) const;
  void fill(const RECT& r, COLORREF colour, double opacity = 1.0) const;
  // Filled and framed, then the text right-aligned with round(5 s) margins, one line, cut with an ellipsis.
  void valueCell(const RECT& r, const std::string& gbk, COLORREF frame, COLORREF fill, COLORREF text) const;
  // A line of text in a rectangle: vertically centred, one line, cut with an ellipsis.
  void line(const RECT& r, const std::string& gbk, COLORREF colour, unsigned flags) const;
  void icon(const RECT& r, int iconId, int size, float opacity = 1.0f) const;

  platform::gfx::DC& dc;
  const platform::gfx::HFONT& font;
  int textHeight = 0;  // T
  int rowHeight = 0;   // R
  float scale = 1.0f;

 private:
  platform::gfx::HGDIOBJ oldFont_;
};

}  // namespace panes::contracts::multileg_pane
