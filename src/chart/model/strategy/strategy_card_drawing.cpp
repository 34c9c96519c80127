/*
 * Paints a strategy's overlay card from the lines and sizes that measureStrategyCard leaves in the
 * state: background, text rows, close button, then the button row. While painting, it writes the
 * rectangles of the badge, the stop text and the buttons back into the same state, and reads
 * hitCode there to choose which of them to highlight. The card must therefore be measured before
 * it is drawn. A change to the spacing or to the number of buttons here has to be matched in
 * measureStrategyCard, or the contents no longer fit the card.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/model/strategy/strategy_card_text.h"
#include "chart/model/strategy/strategy_overlay_drawing.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/strategy_overlay_state.h"

namespace chart::model {

namespace {

using platform::gfx::PointF;
using platform::gfx::RectF;
using platform::gfx::COLORREF;

// A COLORREF keeps red in its lowest byte (0x00BBGGRR), so 0x0000FF is red and 0x00A5FF is orange;
// written in the usual RGB order, red and blue would change places.
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0x0000FF, kLightGrey = 0xD3D3D3, kGrey = 0x808080,
                   kOrange = 0x00A5FF, kLinkBlue = 0xD47800;

void hoverHighlight(tillerbay::D3DWindowContext* w, const RectF& r) { chart::engine::d2dDrawRect(w, r, 1, true, 1, kLightGrey, kGrey); }

// Status 2 gives yellow, full red plus full green in COLORREF order; every status other than 0, 1
// and 2 falls through to grey.
COLORREF statusColour(int32_t status) {
  if (status == 0) return kWhite;
  if (status == 1) return kRed;
  if (status == 2) return 0x00FFFF;
  return kGrey;
}

// A missing window or an empty text has width 0 and never reaches the measuring call, which needs
// the window's bodyFormat.
float widthOf(tillerbay::D3DWindowContext* w, const std::string& t) {
  if (w == nullptr || t.empty()) return 0;
  return static_cast<float>(chart::engine::measureTextCached(w, w->bodyFormat.get(), t.c_str()).cx);
}

// A tabbed line: each part "label:value" as the label at the column's left and the value right-aligned.
void drawColumns(tillerbay::D3DWindowContext* w, StrategyOverlayState& st, const std::string& line, float y,
                 float& lastColumnRight) {
  // Splits at the tabs: "持仓: 3\t止损: 固定 5tick" gives two parts. The text after the last tab is
  // pushed before the loop ends, so there is at least one part and the division by parts.size()
  // below is never by zero.
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const std::size_t tab = line.find('\t', from);
    parts.push_back(line.substr(from, tab == std::string::npos ? tab : tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  const float x0 = st.cardX + static_cast<float>(scaledPixels(10));
  const float column = static_cast<float>(st.cardWidth - 20) / static_cast<float>(parts.size());
  const float pad = static_cast<float>(scaledPixels(10));
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const float left = x0 + column * static_cast<float>(k), right = left + column;
    lastColumnRight = right;
    const std::string& part = parts[k];
    // Only the first colon separates label from value, so "持仓: 3 [组合:2]" becomes the label "持仓:"
    // and the value "3 [组合:2]".
    const std::size_t colon = part.find(':');
    if (colon == std::string::npos) {
      chart::engine::d2dDrawTextAt(w, part.c_str(), {left, y}, kWhite, w->bodyFormat.get(), 1, 1, 0);
      continue;
    }
    const std::string label = part.substr(0, colon + 1);
    // The blanks after the colon are dropped because the value is placed from the right edge. A
    // part that ends at its colon gets an empty value instead of a substr call with npos, which
    // would throw.
    const std::size_t start = part.find_first_not_of(' ', colon + 1);
    const std::string value = start == std::string::npos ? std::string() : part.substr(start);
    chart::engine::d2dDrawTextAt(w, label.c_str(), {left, y}, kWhite, w->bodyFormat.get(), 1, 1, 0);
    COLORREF colour = kWhite;
    // The stop value is the one text here that reacts to the pointer. Its rectangle is the
    // measured text widened by 3 scaled pixels on both sides, and it is set before hitCode is
    // tested because the highlight is painted into it. The highlight goes down before the text,
    // which then stays white on it; otherwise the text is light grey.
    if (part.rfind("止损:", 0) == 0) {
      const float width = widthOf(w, value), grow = static_cast<float>(scaledPixels(3));
      st.stopText = {right - pad - width - grow, y - 1, right - pad + grow, y + static_cast<float>(st.lineHeight) + 1};
      if (st.hitCode == kOverlayStopText) hoverHighlight(w, st.stopText);
      else colour = kLightGrey;
    }
    chart::engine::d2dDrawTextAt(w, value.c_str(), {right - pad, y}, colour, w->bodyFormat.get(), -1, 1, 0);
  }
}

// Two circles of radius 0.3 of the width, one at each side, overlap like chain links: at width 20
// they span 0 to 12 and 8 to 20, sharing 4.
void drawLinkIcon(tillerbay::D3DWindowContext* w, const RectF& r, COLORREF colour) {
  const float a = r.right - r.left, radius = a * 0.3f, cy = (r.top + r.bottom) / 2;
  chart::engine::d2dDrawEllipse(w, {r.left, cy - radius, r.left + 2 * radius, cy + radius}, 1.5f, false, 1, colour, colour, nullptr);
  chart::engine::d2dDrawEllipse(w, {r.right - 2 * radius, cy - radius, r.right, cy + radius}, 1.5f, false, 1, colour, colour,
                                nullptr);
}

}  // namespace

// Draws a padlock in a square of side a and returns that square, which the caller keeps as the
// button's rectangle. The body fills the part below 0.42 of the height. Locked, both ends of the
// shackle reach the body; open, the shackle shifts right by 1.5 and its right end stops at 35% of
// the way down. With a = 20 and y = 100 the body starts at 108.4, and the open end hangs at about
// 103.3. partly only matters when locked is false, since red wins over orange.
RectF drawLockIcon(tillerbay::D3DWindowContext* w, PointF at, float a, bool locked, bool hover, bool partly) {
  const RectF r{at.x, at.y, at.x + a, at.y + a};
  const COLORREF colour = locked ? kRed : partly ? kOrange : kLightGrey;
  if (hover) hoverHighlight(w, r);
  chart::engine::d2dDrawRect(w, {at.x, at.y + 0.42f * a, at.x + a, at.y + a}, 1, false, 1, colour, colour);
  const float cx = at.x + a / 2 + (locked ? 0.0f : 1.5f);
  const float shoulder = at.y + 0.42f * a, top = at.y + 0.5f;
  const float rightEnd = locked ? shoulder : top + (shoulder - top) * 0.35f;
  const PointF shackle[4] = {{cx - 0.28f * a, shoulder}, {cx - 0.28f * a, top}, {cx + 0.28f * a, top}, {cx + 0.28f * a, rightEnd}};
  chart::engine::d2dDrawPolyline(w, shackle, 4, colour, 1, 1, nullptr, 0, nullptr);
  return r;
}

void drawStrategyCard(const FutureStrategy& s, StrategyOverlayState& st, tillerbay::D3DWindowContext* w) {
  // A NaN coordinate means the card has no position; nothing is drawn then and the rectangles in
  // the state stay as they were.
  if (w == nullptr || std::isnan(st.cardX) || std::isnan(st.cardY)) return;
  const float font = static_cast<float>(cardFontHeight()), button = static_cast<float>(cardButtonSize());
  const float x0 = st.cardX + static_cast<float>(scaledPixels(10)), top = st.cardY + static_cast<float>(scaledPixels(5));
  const COLORREF status = statusColour(s.status);
  chart::engine::d2dDrawRect(w, {st.cardX, st.cardY, st.cardX + static_cast<float>(st.cardWidth),
                                 st.cardY + static_cast<float>(st.cardHeight)},
                             1, true, 1, kWhite, kBlack);
  // The background goes down before the texts, which are drawn at once rather than batched.
  w->lineBatch.flush(w);
  // Stays -1 unless drawColumns runs, which tells the close button below whether there is a last
  // column to align with.
  float lastColumnRight = -1;
  for (std::size_t i = 0; i < st.lines.size(); ++i) {
    const std::string& line = st.lines[i];
    const float y = top + static_cast<float>(i) * static_cast<float>(st.lineHeight);
    if (i == 0) {
      const float badge = widthOf(w, "St");
      st.statusBadge = {x0 - 2, y - 1, x0 + badge + 2, y + static_cast<float>(st.lineHeight) + 1};
      if (st.hitCode == kOverlayStatusBadge) hoverHighlight(w, st.statusBadge);
      // Without a small font a square in the status colour stands in for the "St" text, so the
      // status remains visible.
      if (w->smallFormat) chart::engine::d2dDrawTextAt(w, "St", {x0, y}, status, w->smallFormat.get(), 1, 1, 0);
      else chart::engine::d2dDrawRect(w, {x0, y, x0 + button, y + button}, 0, true, 1, status, status);
      chart::engine::d2dDrawTextAt(w, line.c_str(), {x0 + font, y}, kWhite, w->bodyFormat.get(), 1, 1, 0);
    } else if (line.find('\t') != std::string::npos) {
      drawColumns(w, st, line, y, lastColumnRight);
    } else if (i != 1) {
      // Row 1 holds only a blank in the card text and is skipped here, because the button row is
      // painted in its place. The proxy line is recognised by its prefix and shown in red.
      const COLORREF colour = line.rfind("代理:", 0) == 0 ? kRed : kWhite;
      chart::engine::d2dDrawTextAt(w, line.c_str(), {x0, y}, colour, w->bodyFormat.get(), 1, 1, 0);
    }
  }
  // The close button at the card's right edge, or at the right of the last column.
  const float right = lastColumnRight > 0 ? lastColumnRight : st.cardX + static_cast<float>(st.cardWidth - scaledPixels(5));
  // Centres the button in the title row: with a font height of 20 and a button of 12 it starts 4
  // below the top. The button row takes its y from this value, one line height lower.
  const float closeTop = top + (font - button) / 2;
  st.closeButton = {right - button, closeTop, right, closeTop + button};
  if (st.hitCode == kOverlayClose) hoverHighlight(w, st.closeButton);
  else chart::engine::d2dDrawRect(w, st.closeButton, 1, true, 1, kLightGrey, kBlack);
  const RectF& c = st.closeButton;
  chart::engine::d2dDrawLine(w, {c.left + 1, c.top + 1}, {c.right - 1, c.bottom - 1}, kLightGrey, 1, 1, nullptr);
  chart::engine::d2dDrawLine(w, {c.right - 1, c.top + 1}, {c.left + 1, c.bottom - 1}, kLightGrey, 1, 1, nullptr);
  // The button row.
  const float rowY = closeTop + static_cast<float>(st.lineHeight), step = button + static_cast<float>(scaledPixels(8));
  int32_t k = 0;
  // Each call hands out the next place and advances k, so the order of the calls is the order on
  // screen. With the card at x 100, scale 1 and a button of 12 the places are 110, 130, 150 and
  // 170; if the link button is left out, the ones after it move up by one.
  const auto slot = [&] { return PointF{st.cardX + static_cast<float>(scaledPixels(10)) + static_cast<float>(k++) * step, rowY}; };
  bool legLocked = false;
  // Looks at no more than the first four legs. One locked leg is enough to turn the open padlock
  // orange.
  for (int32_t i = 0; i < std::min(4, s.leg_count); ++i) legLocked = legLocked || s.legs[i].is_trade_locked != 0;
  st.lockButton = drawLockIcon(w, slot(), button, s.is_trade_locked != 0, st.hitCode == kOverlayLock, legLocked);
  // Cleared first, as runButton is below, so that a rectangle from an earlier draw does not stay
  // behind when the button is not shown.
  st.linkButton = {};
  if (s.follow_source_strategy_id == 0) {
    const PointF at = slot();
    st.linkButton = {at.x, at.y, at.x + button, at.y + button};
    if (st.hitCode == kOverlayLink) hoverHighlight(w, st.linkButton);
    drawLinkIcon(w, st.linkButton, s.follow_group_id != 0 ? kLinkBlue : kLightGrey);
  }
  const PointF round = slot();
  st.roundButton = {round.x, round.y, round.x + button, round.y + button};
  if (st.hitCode == kOverlayRound) hoverHighlight(w, st.roundButton);
  const float radius = 0.42f * button, rcx = round.x + button / 2, rcy = round.y + button / 2;
  chart::engine::d2dDrawEllipse(w, {rcx - radius, rcy - radius, rcx + radius, rcy + radius}, 1, false, 1, kLightGrey,
                                kLightGrey, nullptr);
  st.runButton = {};
  // The same status test decides in measureStrategyCard whether the row is measured with this
  // button.
  if (s.status == 0 || s.status == 1) {
    const PointF at = slot();
    st.runButton = {at.x, at.y, at.x + button, at.y + button};
    if (st.hitCode == kOverlayRun) hoverHighlight(w, st.runButton);
    const platform::gfx::RECT r{static_cast<int32_t>(at.x), static_cast<int32_t>(at.y), static_cast<int32_t>(at.x + button),
                                static_cast<int32_t>(at.y + button)};
    chart::engine::d2dDrawIcon(w, r, strategyRunning(s) ? 410 : 409, static_cast<int>(button), 1);
  }
}

}  // namespace chart::model
