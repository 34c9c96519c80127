/*
 * Sets up a device context for painting the pane and restores its font afterwards: the constructor
 * selects the normal font of the current UI scale and records heights and scale, and the
 * destructor puts the former font back. The context is held by reference, so it must outlive the
 * kit. Boxes, fills and cells all draw with cached pens and brushes, box being framedBox with one
 * colour for both parts and valueCell ending in line for its text. Texts are expected in GBK,
 * which the two conversion functions supply.
 */
#include "panes/contracts/multileg/multileg_paint_kit.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "platform/gfx/gdi_text_layout.h"

namespace panes::contracts::multileg_pane {

namespace ce = chart::engine;
namespace gfx = platform::gfx;

PaintKit::PaintKit(gfx::DC& d) : dc(d), font(ce::getUIScaleFontSet()->fonts[ce::Normal]) {
  const ce::UiScaleFontSet* set = ce::getUIScaleFontSet();
  textHeight = set->metrics[ce::TextHeight];
  // Six pixels of room around the text, but never under 16: a text height of 14 gives 20, one of 9
  // gives 16.
  rowHeight = std::max(textHeight + 6, 16);
  scale = currentUiScale();
  oldFont_ = dc.SelectObject(font);
  dc.SetBkMode(gfx::TRANSPARENT);
}

PaintKit::~PaintKit() {
  if (oldFont_) dc.SelectObject(oldFont_);
}

int PaintKit::width(const std::string& gbk) const {
  return gbk.empty() ? 0 : static_cast<int>(ce::getCachedTextExtent(&dc, gbk.c_str(), font).cx);
}

int PaintKit::widthUtf8(const char* utf8) const { return width(gbk(utf8)); }

const std::string& PaintKit::gbk(const char* utf8) {
  // Entries are never dropped, so this suits a fixed set of texts. The returned reference stays
  // valid as the map grows, because an unordered_map does not move its elements on a rehash. A
  // null text is treated as an empty one.
  thread_local std::unordered_map<std::string, std::string> converted;
  const std::string_view text = utf8 != nullptr ? std::string_view(utf8) : std::string_view();
  auto it = converted.find(std::string(text));
  if (it == converted.end()) it = converted.emplace(std::string(text), utf8ToAcpString(std::string(text))).first;
  return it->second;
}

std::string PaintKit::gbkValue(const std::string& utf8) {
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? utf8 : utf8ToAcpString(utf8);
}

void PaintKit::box(const RECT& r, const std::string& gbk, COLORREF fillColour, COLORREF text, int padding,
                   int align) const {
  framedBox(r, gbk, fillColour, fillColour, text, padding, align);
}

void PaintKit::framedBox(const RECT& r, const std::string& gbk, COLORREF frame, COLORREF fillColour, COLORREF text,
                         int padding, int align) const {
  ce::drawFramedTextBox(&dc, r, gbk.c_str(), font, ce::getCachedPen(1, frame), ce::getCachedSolidBrush(fillColour), text,
                        textHeight, padding, align);
}

void PaintKit::fill(const RECT& r, COLORREF colour, double opacity) const {
  ce::fillRectAlpha(&dc, r, ce::getCachedPen(1, colour), ce::getCachedSolidBrush(colour), opacity);
}

void PaintKit::valueCell(const RECT& r, const std::string& gbk, COLORREF frame, COLORREF fillColour,
                         COLORREF text) const {
  ce::fillRectAlpha(&dc, r, ce::getCachedPen(1, frame), ce::getCachedSolidBrush(fillColour), 1.0);
  ce::drawRectFrameOrFill(&dc, r, false, 1.0, ce::getCachedPen(1, frame), ce::getCachedSolidBrush(fillColour));
  RECT inner = r;
  // At scale 1.5 the margin is 5 * 1.5 + 0.5 = 8 pixels on each side.
  inner.left += scaled(5);
  inner.right -= scaled(5);
  line(inner, gbk, text, gfx::DT_RIGHT);
}

void PaintKit::line(const RECT& r, const std::string& gbk, COLORREF colour, unsigned flags) const {
  if (gbk.empty()) return;
  // DrawTextA takes a non-const rectangle, so it gets a copy.
  RECT box = r;
  dc.SetTextColor(colour);
  dc.DrawTextA(gbk.c_str(), static_cast<int>(gbk.size()), &box,
               flags | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS);
}

void PaintKit::icon(const RECT& r, int iconId, int size, float opacity) const {
  ce::drawIconGdiplus(&dc, r, iconId, size, opacity);
}

}  // namespace panes::contracts::multileg_pane
