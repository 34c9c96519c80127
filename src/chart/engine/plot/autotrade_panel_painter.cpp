/*
 * Lays out and draws the panel from top to bottom in one pass, and writes the geometry back into
 * the chart model as it goes. The strategies are collected and sorted first, then the anchor price
 * gives the top edge, the title and control rows follow, and the strategy rows are measured before
 * they are drawn because the widest one sets the right edge. What hangs on that edge, the frame,
 * the close button and the total profit, therefore comes last. Live state is read from the client
 * maps at each draw, and a strategy that has vanished in between is skipped.
 */
#include "chart/engine/plot/autotrade_panel_painter.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ui_scale.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/plot/autotrade_panel_buttons.h"
#include "chart/engine/plot/chart_strategy_collector.h"
#include "chart/engine/plot/chart_strategy_lookups.h"
#include "chart/engine/plot/legend_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "core/code_page.h"
#include "core/period_name.h"
#include "shared/records/display_names.h"
#include "transport/proxy/client_record_maps.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// COLORREF keeps red in the low byte: 0x502822 is red 0x22, green 0x28, blue 0x50, a dark blue.
constexpr COLORREF kHover = 0x502822, kFrame = 0xD3D3D3;

// All four edges count as inside, so a point on the shared edge of two strategy rows highlights
// both.
bool inside(const gfx::RectF& r, double x, double y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

float widthOf(D3DWindowContext* ctx, const TextFormat* f, const char* t) {
  return static_cast<float>(measureTextCached(ctx, f, t).cx);
}

// Draws a named bitmap as a centred square of 0.62 of the button's width, so a 20 pixel button
// gets a 12.4 pixel image. Without a context, bitmap or device context it draws nothing.
void image(D3DWindowContext* ctx, const char16_t* name, const gfx::RectF& button, float opacity) {
  gfx::Bitmap* bitmap = ctx ? ctx->getBitmapByName(name) : nullptr;
  if (!bitmap || !ctx->d2dContext) return;
  const float side = (button.right - button.left) * 0.62f;
  const float cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  ctx->d2dContext->DrawBitmap(*bitmap, {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2}, opacity,
                              gfx::BitmapInterpolationMode::Linear);
}

// One button's glyph in its rectangle r of side h: the power image (dimmed while suspended), a pause
// sign while it may open else a play sign (grey while suspended), the log's document, the history's
// clock, the settings image, the operations' three dots. The close button draws itself.
void drawPanelGlyph(D3DWindowContext* ctx, AutoTradePanelGlyph glyph, const gfx::RectF& r, float h, bool enabled,
                    bool warmed, bool running) {
  const gfx::PointF c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const float j = 0.3f * h;
  switch (glyph) {
    case AutoTradePanelGlyph::Power:
      image(ctx, !enabled || !warmed ? u"at_power" : u"at_power_warmup", r, enabled ? 1.0f : 0.35f);
      return;
    // Here running carries the can-open flag and enabled the power flag, as drawAutoTradePanel
    // fills them; AutoTradePanelFlags names the same pair canOpen and running.
    case AutoTradePanelGlyph::PlayPause: {
      const COLORREF icon = enabled ? 0xFFFFFF : 0x808080;
      // With h = 20, b is 5.6: the two pause bars span -5.6 to -1.68 and 1.68 to 5.6 around the
      // centre.
      const float b = 0.28f * h;
      if (running) {
        d2dDrawRect(ctx, {c.x - b, c.y - b, c.x - 0.3f * b, c.y + b}, 0, true, 1, 0, icon);
        d2dDrawRect(ctx, {c.x + 0.3f * b, c.y - b, c.x + b, c.y + b}, 0, true, 1, 0, icon);
        return;
      }
      // The play sign is an outline of three lines, its upright edge 0.7 b left of the centre and
      // its tip b to the right.
      const float ex = c.x - 0.7f * b;
      d2dDrawLine(ctx, {ex, c.y - b}, {ex, c.y + b}, icon, 1.5f, 1, nullptr);
      d2dDrawLine(ctx, {ex, c.y - b}, {c.x + b, c.y}, icon, 1.5f, 1, nullptr);
      d2dDrawLine(ctx, {ex, c.y + b}, {c.x + b, c.y}, icon, 1.5f, 1, nullptr);
      return;
    }
    case AutoTradePanelGlyph::Document:
      d2dDrawDocumentGlyph(ctx, c.x, c.y, j, 0xFFFFFF, 1.2f);
      return;
    case AutoTradePanelGlyph::Clock:
      d2dDrawEllipse(ctx, {c.x - j, c.y - j, c.x + j, c.y + j}, 1.2f, false, 1, 0xFFFFFF, 0, nullptr);
      d2dDrawLine(ctx, c, {c.x, c.y - 0.6f * j}, 0xFFFFFF, 1.2f, 1, nullptr);
      d2dDrawLine(ctx, c, {c.x + 0.5f * j, c.y + 0.15f * j}, 0xFFFFFF, 1.2f, 1, nullptr);
      return;
    case AutoTradePanelGlyph::Gear:
      image(ctx, u"at_settings", r, 1);
      return;
    case AutoTradePanelGlyph::Dots:
      for (const float dx : {-4.2f, 0.0f, 4.2f})
        d2dDrawEllipse(ctx, {c.x + dx - 1.4f, c.y - 1.4f, c.x + dx + 1.4f, c.y + 1.4f}, 0, true, 1, 0, 0xFFFFFF, nullptr);
      return;
    case AutoTradePanelGlyph::Close:
      return;
  }
}

struct Row {
  std::string label, profit;
  double value = 0;
};

}  // namespace

// The model is reached through a const pointer, yet its panel fields are rewritten here on each
// draw; hit tests and tooltips see the geometry of the latest one.
void drawAutoTradePanel(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area) {
  const PlotChartModel* m = p.chartModel;
  if (!m || !m->hasAutoTrade || !p.valueAxis || !p.dateAxis) return;
  std::vector<ChartStrategyRef> held = collectChartStrategies(*m);
  // Strategies with equal numbers keep the collector's order, so their rows do not swap between
  // draws.
  std::stable_sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  m->panelStrategyIds.clear();
  for (const auto& s : held) m->panelStrategyIds.push_back(s.id);
  // Runs parallel to panelStrategyIds, one entry per held strategy. A strategy that gets no row
  // below keeps its zero rectangle, so the indexes of the others still match.
  m->strategyRowRects.assign(held.size(), gfx::RectF{});

  // panelRect still holds the previous draw's rectangle here, as the new one is known only after
  // the rows are measured. A zero width means there is nothing to black out yet.
  if (m->panelRect.right - m->panelRect.left > 0) {
    d2dDrawRect(ctx, m->panelRect, 0, true, 1, 0, 0x000000);
    // Sends the queued background out now, so that it lies under the texts drawn after it.
    if (ctx) ctx->lineBatch.flush(ctx);
  }
  const auto h = static_cast<float>(getScaledMetric(p.dateAxis->labelHeightMetric));
  const float scale = currentUiScale();
  // Rounds the scaled 4 pixels to a whole number: scale 1 gives 4, scale 1.5 gives 6.
  const auto gap = static_cast<float>(static_cast<int32_t>(scale * 4 + 0.5f));
  const gfx::RectF inner = p.innerRect;
  const float x = static_cast<float>(static_cast<int32_t>(area.left)) + 20;
  const float middle = (area.top + area.bottom) / 2;
  float y = static_cast<float>(static_cast<int32_t>(p.valueAxis->valueToPixel(m->panelAnchorPrice, inner, p.valueEdge)));
  // An anchor price of 0 means not yet placed: the panel starts at the middle of the area and
  // takes the price found there, which it then follows when the axis moves.
  if (m->panelAnchorPrice == 0) {
    y = static_cast<float>(static_cast<int32_t>(middle));
    m->panelAnchorPrice = p.valueAxis->pixelToValue(y, inner, p.valueEdge);
  }
  // With the anchor out of view the panel is shown at the middle, but the anchor price is kept, so
  // the panel returns to it once it is visible again.
  if (y < area.top || y > area.bottom) y = static_cast<float>(static_cast<int32_t>(middle));
  // Must come after the placement above, since a drag overrides both the anchor and the fallback
  // to the middle.
  if (m->panelDragging) y = m->panelDragY;
  m->panelOrigin = {x, y};
  // With y = 100, gap = 4 and h = 20 the title row starts at 104, the control row at 126 and the
  // strategy rows at 148.
  const float top1 = y + gap, top2 = top1 + h + 2;

  // The model's flags serve until the status map has an entry for this auto-trade, and the entry
  // then wins. The values are copied out inside the callback, so no drawing happens under the
  // lock.
  bool enabled = m->autoTradeEnabled, running = m->autoTradeRunning, warmed = true;
  clientAutotradeStatusMap().withLocked([&](const auto& map) {
    const auto it = map.find(m->autoTradeId);
    if (it == map.end()) return;
    enabled = it->second.is_enabled != 0, running = it->second.is_can_open != 0, warmed = it->second.ready != 0;
  });

  const TextFormat* normal = contextTextFormat(ctx, 1);
  char text[320];
  const std::string kind = m->autoTradeType == 1 && !m->autoTradeFormula.empty() ? m->autoTradeFormula
                                                                                 : autotradeTypeName(m->autoTradeType);
  // snprintf cuts the title at 319 bytes plus the terminator, however long the formula is; the
  // whole text is then converted to UTF-8 at once.
  std::snprintf(text, sizeof text, "%lld-%s-%s-%s ", static_cast<long long>(m->autoTradeId), m->autoTradeContract.c_str(),
                periodLabel(m->autoTradePeriod), kind.c_str());
  const std::string title = acpToUtf8(text);
  // Equals the left edge of the second control button (x + gap - 5 + h + 4), so the title lines up
  // with it and the icon sits above the first button.
  const float titleX = x + h + gap - 1;
  d2dDrawTextWithBackground(ctx, title.c_str(), {titleX, top1 + h / 2}, 0xFFFFFF, 0x000000, normal, 1, false);
  const float titleRight = titleX + widthOf(ctx, normal, title.c_str()) + 18;

  char profit[32];
  std::snprintf(profit, sizeof profit, "%.2f", m->autoTradeProfit);
  const COLORREF profitColour = strategyProfitColour(m->autoTradeProfit);
  // Reserves at least the width of eight digits, so the panel does not change width as a short
  // profit gains or loses a digit.
  const float w = std::max(widthOf(ctx, normal, profit), widthOf(ctx, normal, "88888888"));

  const auto hoverFill = [&](const gfx::RectF& b) {
    if (inside(b, p.mouseX, p.mouseY)) d2dDrawRect(ctx, b, 0, true, 1, 0, kHover);
  };
  // The control row, left to right as the button table places it; the close button after the rows.
  const AutoTradePanelButton* closeButton = nullptr;
  std::vector<const AutoTradePanelButton*> controls;
  for (const AutoTradePanelButton& b : autoTradePanelButtons()) {
    if (b.rowSlot < 0) closeButton = &b;
    else controls.push_back(&b);
  }
  // Sorts by slot, since the table is in hit-test order.
  std::sort(controls.begin(), controls.end(), [](const auto* a, const auto* b) { return a->rowSlot < b->rowSlot; });
  float left = x + gap - 5;
  gfx::RectF last{};
  for (const AutoTradePanelButton* b : controls) {
    const gfx::RectF r{left, top2, left + h, top2 + h};
    b->rect(*m) = r;
    hoverFill(r);
    drawPanelGlyph(ctx, b->glyph, r, h, enabled, warmed, running);
    left = r.right + 4;
    last = r;
  }

  // Strategy rows.
  const TextFormat* italic = getItalicSerifTextFormat(ctx, 15);
  const float stWidth = widthOf(ctx, italic, "St");
  // The right limit of the content before the strategy rows: the title's end or the last button
  // plus 16 pixels and the profit, whichever reaches further.
  const float R1 = std::max(titleRight, last.right + 4 + 12 + w);
  float right = R1 + gap;
  const float top3 = top2 + h + 2;
  // Each row carries its index in held, because skipped strategies make the row number and that
  // index differ.
  std::vector<std::pair<size_t, Row>> rows;
  for (size_t i = 0; i < held.size(); ++i) {
    Row row;
    StrategyLegendText t;
    t.value = &row.value;
    // Fails when the strategy has left the map since it was collected.
    if (!formatStrategyProfit(held[i].id, &t)) continue;
    row.label = t.label;
    while (!row.label.empty() && row.label.back() == ' ') row.label.pop_back();  // "%d-%s"
    row.profit = t.profit;
    // Of the 40 pixels, 30 are the row's indent and 10 stay free between label and profit; gap is
    // the margin to the frame, taken off again for panelRight.
    right = std::max(right, x + widthOf(ctx, normal, row.label.c_str()) + widthOf(ctx, normal, row.profit.c_str()) +
                                stWidth + 4 + gap + 40);
    rows.emplace_back(i, row);
  }
  const float panelRight = std::max(R1, right - gap);
  for (size_t k = 0; k < rows.size(); ++k) {
    const auto& [index, row] = rows[k];
    const float yr = top3 + static_cast<float>(k) * (h + 2);
    const gfx::RectF r{x + 30, yr, panelRight, yr + h + 2};
    // Stored under the held index, not k, to match panelStrategyIds.
    m->strategyRowRects[index] = r;
    if (inside(r, p.mouseX, p.mouseY)) d2dDrawRect(ctx, r, 0, true, 1, 0, kHover);
    const float mid = (r.top + r.bottom) / 2;
    // Each row draws the trunk from the top down to its own middle, so the overlapping lines end
    // at the last row's branch.
    d2dDrawLine(ctx, {x + 10, top3}, {x + 10, mid}, kFrame, 1, 1, nullptr);
    d2dDrawLine(ctx, {x + 10, mid}, {x + 30, mid}, kFrame, 1, 1, nullptr);
    d2dDrawTextAt(ctx, "St", {x + 30, yr}, 0xFFFFFF, italic, 1, 1, 0);
    d2dDrawTextAt(ctx, row.label.c_str(), {x + 30 + stWidth + 4, yr}, 0xFFFFFF, normal, 1, 1, 0);
    d2dDrawTextAt(ctx, row.profit.c_str(), {panelRight, yr}, strategyProfitColour(row.value), normal, -1, 1, 0);
  }
  // Now the final rectangle is known; it also becomes the area the next draw blacks out.
  m->panelRect = {x - 5, y, right, top3 + static_cast<float>(rows.size()) * (h + 2)};
  d2dDrawRect(ctx, m->panelRect, 1, false, 1, kFrame, 0);
  const auto s = static_cast<float>(static_cast<int32_t>(chartTextHeight() * 0.6));
  if (closeButton != nullptr) closeButton->rect(*m) = drawCloseButton(p, ctx, {panelRight - s, top1 + (h - s) / 2}, s, 0);
  d2dDrawTextWithBackground(ctx, profit, {panelRight, top2 + h / 2}, profitColour, 0x000000, normal, -1, false);

  // The title icon: a lightning bolt in a black disc.
  const float u = h / 24, d = 0.7f * u;
  const gfx::PointF c{x - 5 + gap + h / 2, top1 + h / 2};
  d2dDrawEllipse(ctx, {c.x - 11.5f * d, c.y - 11.5f * d, c.x + 11.5f * d, c.y + 11.5f * d}, 0, true, 1, 0, 0x000000,
                 nullptr);
  // The seventh point repeats the first to close the outline.
  const gfx::PointF bolt[7] = {{c.x + d, c.y - 10 * d}, {c.x - 6 * d, c.y + d},     {c.x - d, c.y + d},
                               {c.x - 3 * d, c.y + 10 * d}, {c.x + 6 * d, c.y - 2 * d}, {c.x + d, c.y - 2 * d},
                               {c.x + d, c.y - 10 * d}};
  // The line never gets thinner than 1 pixel, a limit that applies when h is below 15.
  d2dDrawPolyline(ctx, bolt, 7, 0xFFFFFF, std::max(1.0f, 1.6f * u), 1, nullptr, 0, nullptr);
}

}  // namespace chart::engine
