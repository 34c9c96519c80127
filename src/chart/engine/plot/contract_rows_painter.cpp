/*
 * Lays out the text rows under the legend and, on a Renko chart, a toolbar below them, while
 * recording the rectangles that hit tests use. drawContractLegRows rebuilds the plot's row list
 * from the model's contract, calls drawRowCounters for the counters at the end of each row and
 * finishes by calling drawRenkoToolbar. The y value is threaded through these calls, so its result
 * is where the next item below may start. The row records carry the multiplier, tick size and end
 * x that the contract info icons need later.
 */
#include "chart/engine/plot/contract_rows_painter.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/ui_scale.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/plot/legend_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// Colours are COLORREF values, blue in the high byte and red in the low one, so 0x00FFFF is
// yellow.
constexpr COLORREF kWarn = 0x00FFFF, kHoverFill = 0x4D2923;

float widthOf(D3DWindowContext* ctx, const char* t) {
  return static_cast<float>(measureTextCached(ctx, contextTextFormat(ctx, 1), t).cx);
}

bool strictlyInside(const gfx::RectF& r, float x, float y) { return x > r.left && x < r.right && y > r.top && y < r.bottom; }

// Any mode other than 1 or 2 is labelled as the closing price, including the 0 of a leg without a
// mode.
const char* legSuffix(int32_t priceMode) { return priceMode == 1 ? "(买1)" : priceMode == 2 ? "(卖1)" : "(收盘)"; }

}  // namespace

float drawRowCounters(ZRXYPlot& p, D3DWindowContext* ctx, float x, float y, const char* code, bool wide) {
  // Slots are message count, FAK-cancel count and the limit of each; the limits start at the
  // defaults, which stand when there is no model to ask.
  int32_t c[4] = {0, 0, kDefaultMessageLimit, kDefaultFakCancelLimit};
  if (p.chartModel) p.chartModel->lookupMessageVolume(code, c);
  const TextFormat* normal = contextTextFormat(ctx, 1);
  char text[48];
  std::snprintf(text, sizeof text, wide ? "   %d" : "%d", c[0]);
  // A limit of 0 or less switches the warning off. With the default 3800 the colour changes at
  // 3420 messages.
  const bool warn = c[2] > 0 && c[0] >= static_cast<int32_t>(c[2] * 0.9);
  d2dDrawTextWithBackground(ctx, text, {x, y + 1}, warn ? kWarn : 0xFFFFFF, 0x000000, normal, 1, true);
  float end = x + widthOf(ctx, text);
  // This counter stays hidden until it reaches its warning level, 342 for the default limit of
  // 380, so the row's end x moves when it appears.
  if (c[3] > 0 && c[1] >= static_cast<int32_t>(c[3] * 0.9)) {
    std::snprintf(text, sizeof text, " 撤单FAK:%d", c[1]);
    d2dDrawTextWithBackground(ctx, text, {end, y + 1}, kWarn, 0x000000, normal, 1, true);
    end += widthOf(ctx, text);
  }
  return end;
}

int32_t drawContractLegRows(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area, int32_t y) {
  const PlotChartModel* m = p.chartModel;
  if (!m || !m->contract) return y;
  const tillerbay::ZRContract& c = *m->contract;
  // The list is rebuilt on each draw; without the clear the rows would pile up and the icons would
  // be drawn repeatedly.
  p.contractRows.clear();
  const bool narrow = area.right - area.left < 500;
  const int32_t y1 = y + 1;
  const int32_t lineHeight = chartLineHeight();
  // This comes down to titleBox[0], so the rows line up with the title and the title box must have
  // been set before.
  const float x0 = area.left + (p.titleBox[0] - area.left);
  const TextFormat* normal = contextTextFormat(ctx, 1);
  float widest = 0;
  int32_t legs = 0;
  if (c.isMultiLeg) {
    legs = static_cast<int32_t>(c.legList.size());
    // One leg with a price mode is enough to give each leg a suffix, so that a leg on the closing
    // price is told apart from the others.
    const bool priced = std::any_of(c.legList.begin(), c.legList.end(), [](const auto& l) { return l && l->priceMode; });
    for (int32_t k = 0; k < legs; ++k) {
      const tillerbay::ZRContractLeg* leg = c.legList[static_cast<size_t>(k)].get();
      if (!leg) continue;
      // The row position follows the leg index, so a null leg leaves an empty line instead of
      // moving the later ones up.
      const auto rowY = static_cast<float>(y1 + k * lineHeight);
      const char* sign = leg->direction == 1 ? "+" : "-";
      d2dDrawTextWithBackground(ctx, sign, {x0, rowY}, 0xFFFFFF, 0x000000, normal, 1, true);
      char text[256];
      // A narrow plot, under 500 pixels, shows the contract code; a wider one shows the name,
      // converted from the ANSI code page because the drawing calls take UTF-8.
      std::snprintf(text, sizeof text, "腿%d %s%s x %d", k + 1, narrow ? leg->contract : acpToUtf8(leg->contractName),
                    priced ? legSuffix(leg->priceMode) : "", leg->num);
      const float tx = x0 + widthOf(ctx, "+") + 2;
      d2dDrawTextWithBackground(ctx, text, {tx, rowY}, 0xFFFFFF, 0x000000, normal, 1, true);
      const float counterX = tx + widthOf(ctx, text);
      const float end = drawRowCounters(p, ctx, counterX, rowY, leg->contract, true);
      ContractRow row;
      row.y = static_cast<int32_t>(rowY), row.height = lineHeight, row.endX = static_cast<int32_t>(end);
      row.counterStartX = static_cast<int32_t>(counterX), row.counterEndX = static_cast<int32_t>(end);
      std::snprintf(row.code, sizeof row.code, "%s", leg->contract);
      row.multiplier = leg->multiplier, row.minTick = leg->minTick;
      // Types 1 and 3 are the ones drawSecondsToolbar treats as options; other rows get two icons
      // instead of three.
      row.marginIconShown = leg->contractType == 1 || leg->contractType == 3;
      p.contractRows.push_back(row);
      widest = std::max(widest, end - x0);
    }
  } else {
    const float end = drawRowCounters(p, ctx, x0, static_cast<float>(y1), c.contract, false);
    ContractRow row;
    row.y = y1, row.height = lineHeight, row.endX = static_cast<int32_t>(end);
    row.counterStartX = static_cast<int32_t>(x0), row.counterEndX = static_cast<int32_t>(end);
    std::snprintf(row.code, sizeof row.code, "%s", c.contract);
    // The first leg's multiplier takes precedence when there is one; the contract's own value is
    // the fallback.
    row.multiplier = !c.legList.empty() && c.legList.front() ? c.legList.front()->multiplier : c.multiplier;
    row.minTick = c.minTick;
    row.expiryDate = c.expireDate;
    row.marginIconShown = c.contractType == 1 || c.contractType == 3;
    p.contractRows.push_back(row);
    widest = end - x0;
  }
  p.contractBlockRect = {area.left + 10, static_cast<float>(y + 5), area.left + widest,
                         static_cast<float>(y + 5 + legs * lineHeight)};
  // A single contract has legs at 0 but still occupies one line. With y 100 and line height 20,
  // three legs put the toolbar at 161 and a single contract puts it at 121.
  return drawRenkoToolbar(p, ctx, area, y1 + (legs > 0 ? legs * lineHeight : lineHeight));
}

int32_t drawRenkoToolbar(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area, int32_t y) {
  // Cleared before the early return, so a chart that is no longer Renko keeps no clickable
  // leftovers.
  p.renkoCandleButtonRect = p.renkoPlusButtonRect = p.renkoMinusButtonRect = p.renkoValueRect = {};
  const PlotChartModel* m = p.chartModel;
  if (!m || m->chartRenderType != 2) return y;
  const int32_t q = chartTextHeight() * 3 / 4;
  // The height never drops below 14: text height 16 gives q 12 and h 14, text height 20 gives q 15
  // and h 17.
  const auto h = static_cast<float>(q < 13 ? 14 : q + 2);
  const float scale = currentUiScale();
  const auto gap = static_cast<float>(static_cast<int32_t>(scale * 4 + 0.5f));
  auto x = static_cast<float>(static_cast<int32_t>(area.left + (p.titleBox[0] - area.left)));
  const auto top = static_cast<float>(y + 1);
  const TextFormat* normal = contextTextFormat(ctx, 1);
  char text[48];
  std::snprintf(text, sizeof text, "RENKO %d tick", m->renkoBrickSetting);
  d2dDrawTextAt(ctx, text, {x, top + h / 2}, 0x808080, normal, 1, 0, 0);
  x += widthOf(ctx, text) + 2 * gap;
  const auto mx = static_cast<float>(m->domMouseX), my = static_cast<float>(m->domMouseY);
  // The buffer now holds the box value, which the loop both measures and draws for its last item;
  // the label above has already been drawn from it.
  std::snprintf(text, sizeof text, "%d", m->renkoBoxValue);
  gfx::RectF* rects[4] = {&p.renkoCandleButtonRect, &p.renkoPlusButtonRect, &p.renkoMinusButtonRect, &p.renkoValueRect};
  for (int k = 0; k < 4; ++k) {
    // The value box grows with its number but is never narrower than the square buttons.
    const float w = k == 3 ? std::max(h, widthOf(ctx, text) + 8) : h;
    const gfx::RectF b{x, top, x + w, top + h};
    *rects[k] = b;
    // The candle button keeps its fill while renkoCandle is on, hovered or not; the fill goes
    // first so that the symbol lands on top.
    if (strictlyInside(b, mx, my) || (k == 0 && m->renkoCandle)) d2dDrawRect(ctx, b, 0, true, 1, 0, kHoverFill);
    const gfx::PointF c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    if (k == 0) {
      // The candle symbol scales with the button: a wick of 0.3 h to each side of the centre and a
      // hollow body around it.
      const float w3 = 0.3f * h;
      d2dDrawLine(ctx, {c.x, c.y - w3}, {c.x, c.y + w3}, 0xFFFFFF, 1, 1, nullptr);
      d2dDrawRect(ctx, {c.x - 0.62f * w3, c.y - 0.55f * w3, c.x + 0.62f * w3, c.y + 0.55f * w3}, 1, false, 1, 0xFFFFFF, 0);
    } else if (k == 1 || k == 2) {
      const float q4 = h / 4;
      d2dDrawLine(ctx, {c.x - q4, c.y}, {c.x + q4, c.y}, 0xFFFFFF, 1.5f, 1, nullptr);
      if (k == 1) d2dDrawLine(ctx, {c.x, c.y - q4}, {c.x, c.y + q4}, 0xFFFFFF, 1.5f, 1, nullptr);
    } else {
      d2dDrawTextAt(ctx, text, c, 0xFFFFFF, normal, 0, 0, 0);
    }
    x += w + gap;
  }
  // For y 121 and h 17 the top is 122 and the caller continues at 140.
  return static_cast<int32_t>(top + h + 1);
}

}  // namespace chart::engine
