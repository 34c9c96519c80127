// The chart view's toolbar layer: the top toolbar (contract or strategy, period, chart kind, formula,
// drawing, combination, new, and the link button at the right end) and the drawing-tool column with
// its tooltip. Every hit rectangle is rewritten here at each drawing.

#include <cstdio>
#include <cstring>
#include <string>

#include "app/ui_scale.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/period_name.h"
#include "transport/proxy/client_strategy_map.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// COLORREF keeps blue in the high byte and red in the low one, so 0x0000FF is red.
constexpr COLORREF kToolbarFill = 0x502822, kHoverFill = 0x808080, kColumnEdge = 0x464646;
constexpr COLORREF kToolHighlight = 0x403C3A;
// Indexed by link group modulo 9; entry 0 also serves negative groups.
constexpr COLORREF kLinkColours[9] = {0x808080, 0x0000FF, 0x00A5FF, 0x00FF00, 0xFF9966,
                                      0xFF901E, 0xDC46A0, 0xEBEBEB, 0xB469FF};
// Bitmap names of toolbar items 3 to 6, so item i takes entry i - 3.
constexpr const char* kIconItems[4] = {"formula", "draw_pen", "multileg", "new_add"};

int32_t roundPx(double v) { return static_cast<int32_t>(v + 0.5); }

// Points on an edge do not count, so two buttons that share an edge are never both hovered.
bool strictlyInside(const gfx::RectF& r, float x, float y) {
  return x > r.left && x < r.right && y > r.top && y < r.bottom;
}

// Each byte is widened on its own, which is right only for ASCII names such as those used here.
gfx::Bitmap* namedBitmap(D3DWindowContext* ctx, const std::string& name) {
  return ctx ? ctx->getBitmapByName(std::u16string(name.begin(), name.end())) : nullptr;
}

void drawBitmap(D3DWindowContext* ctx, gfx::Bitmap* bitmap, const gfx::RectF& dest) {
  // A bitmap that was not found is skipped, leaving the button's background without an icon.
  if (ctx && ctx->d2dContext && bitmap) ctx->d2dContext->DrawBitmap(*bitmap, dest, 1.0f, gfx::BitmapInterpolationMode::Linear);
}

// The contract's name as the toolbar shows it: the combined name of a multi-leg contract, else the
// instrument name, else the code (system code page).
const char* contractDisplayName(const tillerbay::ZRContract& c) {
  if (c.isMultiLeg && c.longName[0]) return c.longName;
  if (c.contractName[0]) return c.contractName;
  return c.contract;
}

std::string firstItemText(const ChartViewModel* model) {
  if (!model || !model->contract) return "选择合约";
  // Holds text in the system code page from any of the sources below; it is converted once at the
  // end. The fixed text above is already UTF-8 and skips that step.
  std::string gbk;
  if (model->strategyId != 0) {
    if (const auto strategy = getClientFutureStrategy(model->strategyId)) {
      // A valid leg with a name wins; an index out of range or an unnamed leg falls back to the
      // strategy's name.
      const int32_t leg = model->legIndex;
      if (leg >= 0 && leg < kStrategyMaxLegs && strategy->legs[leg].contract_name[0])
        gbk = strategy->legs[leg].contract_name;
      else
        gbk = strategy->strategy_name;
    }
  }
  // Reached without a strategy, with an id that is not found, or with an empty name, so the item
  // always falls back to the contract.
  if (gbk.empty()) gbk = contractDisplayName(*model->contract);
  char text[160];
  std::snprintf(text, sizeof text, "%s", acpToUtf8(gbk.c_str()));
  return text;
}

// The caller passes the model's chart type, so a long candle window drawn as a line still shows
// the candle icon. Unknown kinds fall to candles, as they do for the main renderer.
const char* chartKindIcon(int32_t kind) {
  switch (kind) {
    case 1: return "chart_line";
    case 2: return "chart_renko";
    default: return "chart_candle";
  }
}

}  // namespace

void D2DXYChartView::drawTopToolbar(D3DWindowContext* ctx, const gfx::RectF& r) {
  const float scale = currentUiScale();
  const auto h = static_cast<float>(getScaledMetric(toolbarHeightMetric));
  const int32_t rowHeight = getScaledMetric(UiMetric{RowHeight, 0});
  const TextFormat* normal = contextTextFormat(ctx, 1);
  toolbarRect = {r.left, r.top, r.right, r.top + h};
  d2dDrawRect(ctx, toolbarRect, 1, true, 1, kToolbarFill, kToolbarFill);

  const bool full = chartModel && chartModel->contract;
  const float pad = static_cast<float>(roundPx(20 * scale));
  // The side is cut to whole pixels: a row height of 25 gives 18.
  const auto iconSide = static_cast<float>(static_cast<int32_t>(rowHeight * 0.72));
  // All rectangles are emptied first, so items left out in this drawing keep no hit area from the
  // last one.
  toolbarItemRects.assign(toolbarItems.size(), gfx::RectF{});
  float x = 0;
  for (size_t i = 0; i < toolbarItems.size(); ++i) {
    std::string text;
    const char* icon = nullptr;
    if (i == 0) text = firstItemText(chartModel);
    else if (i == 1) text = acpToUtf8(periodName(chartModel->periodType));
    else if (i == 2) icon = chartKindIcon(chartModel->chartRenderType);
    else if (i < 7) icon = kIconItems[i - 3];
    // Icon items are squares of the toolbar's height; text items are as wide as their text plus
    // padding.
    const float width = icon ? h : static_cast<float>(measureTextCached(ctx, normal, text.c_str()).cx) + pad;
    const gfx::RectF item{x, 0, x + width, toolbarRect.bottom};
    toolbarItemRects[i] = item;
    const bool hover = strictlyInside(item, static_cast<float>(mouseX), static_cast<float>(mouseY));
    d2dDrawRect(ctx, item, 0, true, 1, 0, hover ? kHoverFill : kToolbarFill);
    if (icon) {
      const float left = (width - iconSide) / 2 + x, top = (h - iconSide) / 2;
      drawBitmap(ctx, namedBitmap(ctx, icon), gfx::RectF{left, top, left + iconSide, top + iconSide});
    } else {
      d2dDrawTextAt(ctx, text.c_str(), {(item.left + item.right) / 2, (item.top + item.bottom) / 2}, 0xFFFFFF, normal, 0,
                    0, 0);
    }
    // Leaves one pixel between neighbouring items.
    x += width + 1;
    // Without a contract only the first item is drawn. This also protects the items after it,
    // which read the model without testing it.
    if (!full) break;
  }

  // Cut to a whole pixel, so the button keeps sharp edges when the view's width is fractional.
  const auto x0 = static_cast<float>(static_cast<int32_t>(r.right - h));
  linkButtonRect = {x0, 0, x0 + h, h};
  d2dDrawRect(ctx, linkButtonRect, 0, true, 1, 0, kToolbarFill);
  if (strictlyInside(linkButtonRect, static_cast<float>(mouseX), static_cast<float>(mouseY)))
    d2dDrawRect(ctx, linkButtonRect, 0, true, 1, 0, kHoverFill);
  const float radius = static_cast<float>(rowHeight) * 0.21f;
  const gfx::PointF c{x0 + h / 2, h / 2};
  // The remainder keeps the sign of a negative group in C++, which is why the colour choice below
  // tests for less than zero.
  const int32_t group = pane ? pane->linkGroup() % 9 : 0;
  const COLORREF link = group < 0 ? kLinkColours[0] : kLinkColours[group];
  d2dDrawPieSlice(ctx, c, radius, static_cast<float>(rowHeight) * 0.05f, 0xEEE6E4, link, true, 1, 0, 360);
  if (chartModel && !chartModel->isHandleStrategy) {
    // With a radius of 10 each arm runs 7.5 across and 7.5 down, ending about 10.6 from the
    // centre, so the cross just passes the circle's edge.
    const float d = 0.75f * radius;
    d2dDrawLine(ctx, {c.x - d, c.y - d}, {c.x + d, c.y + d}, 0xFFFFFF, 1, 1, nullptr);
    d2dDrawLine(ctx, {c.x - d, c.y + d}, {c.x + d, c.y - d}, 0xFFFFFF, 1, 1, nullptr);
  }
  d2dDrawLine(ctx, {0, h}, {r.right - r.left + 500, h}, 0x808080, 1, 1, nullptr);
}

void D2DXYChartView::drawToolColumn(D3DWindowContext* ctx) {
  const gfx::RectF L = leftToolbarRect;
  if (L.right - L.left <= 0 || L.bottom - L.top <= 0) {
    // With no room for the column, old rectangles and hover indices are cleared so that a hidden
    // button cannot be hit.
    toolRects.clear();
    extraToolRects.clear();
    hoveredTool = hoveredExtraTool = -1;
    return;
  }
  const float scale = currentUiScale();
  d2dDrawRect(ctx, gfx::RectF{L.right - 1, L.top, L.right, L.bottom}, 1, true, 1, kColumnEdge, kColumnEdge);
  const auto s = static_cast<float>(toolButtonSize);
  const auto x = static_cast<float>(static_cast<int32_t>(L.left));
  auto y = static_cast<float>(static_cast<int32_t>(L.top));
  const auto mx = static_cast<float>(mouseX), my = static_cast<float>(mouseY);
  // Draws one button at the running y, records its rectangle, moves y down and reports hover. The
  // rectangle is stored whether or not the icon exists, so positions in the list match the tool
  // indices.
  const auto button = [&](const std::string& icon, bool highlighted, std::vector<gfx::RectF>& rects) {
    const gfx::RectF b{x, y, x + s, y + s};
    rects.push_back(b);
    const bool hover = strictlyInside(b, mx, my);
    if (hover || highlighted)
      d2dDrawRoundedRect(ctx, gfx::RectF{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2}, 5, 0, true, 1, 0,
                         kToolHighlight);
    drawBitmap(ctx, namedBitmap(ctx, icon), gfx::RectF{x + 1, y + 1, x + s - 1, y + s - 1});
    y += s;
    return hover;
  };

  extraToolRects.clear();
  hoveredExtraTool = -1;
  for (size_t i = 0; i < extraToolIcons.size(); ++i)
    if (button(extraToolIcons[i], false, extraToolRects)) hoveredExtraTool = static_cast<int32_t>(i);
  if (!extraToolIcons.empty()) {
    d2dDrawRect(ctx, gfx::RectF{x + 3, y + 4, x + s - 3, y + 5}, 0, true, 1, 0, kColumnEdge);
    // Four pixels, a one-pixel divider and four more make up the 9.
    y += 9;
  }
  toolRects.clear();
  hoveredTool = -1;
  for (int32_t i = 0; i < 12; ++i) {
    // The selected tool is highlighted, but entries 8 to 10 show the state of their switches
    // instead and entry 11 is never highlighted. Without a model, entries 9 and 10 fall back to
    // the selection.
    bool on = selectedTool == i;
    if (i == 8) on = magnetOn;
    if (i == 9 && chartModel) on = chartModel->overlaysLocked;
    if (i == 10 && chartModel) on = chartModel->overlaysHidden;
    if (i == 11) on = false;
    if (button(kChartTools[i].icon, on, toolRects)) hoveredTool = i;
  }

  std::u16string tip;
  gfx::RectF anchor{};
  // There may be fewer tips than extra icons; an icon without one simply shows no tooltip.
  if (hoveredExtraTool >= 0 && static_cast<size_t>(hoveredExtraTool) < extraToolTips.size()) {
    tip = extraToolTips[static_cast<size_t>(hoveredExtraTool)];
    anchor = extraToolRects[static_cast<size_t>(hoveredExtraTool)];
  } else if (hoveredTool >= 0) {
    const std::string utf8 = kChartTools[hoveredTool].tooltip;
    tip = utf8ToCString(utf8);
    anchor = toolRects[static_cast<size_t>(hoveredTool)];
  }
  // Leaving here is harmless to hit testing, since all rectangles and hover indices are already
  // set.
  if (tip.empty() || !ctx || !ctx->d2dContext) return;
  const int32_t t = getScaledMetric(UiMetric{TextHeight, 0});
  const int32_t H = t + roundPx(6 * scale);
  // The width is estimated, not measured: one text height per UTF-16 unit. At scale 1 with a
  // height of 12, four characters give 12 + 48 = 60, enough for full-width characters.
  const int32_t W = roundPx(12 * scale) + t * static_cast<int32_t>(tip.size());
  const auto left = static_cast<float>(static_cast<int32_t>(anchor.right) + roundPx(6 * scale));
  // Centres the box on the button: a 30 pixel button and an 18 pixel box start it 6 pixels down.
  const auto top = static_cast<float>(static_cast<int32_t>(anchor.top) + (toolButtonSize - H) / 2);
  const gfx::RectF box{left, top, left + static_cast<float>(W), top + static_cast<float>(H)};
  d2dDrawRoundedRect(ctx, box, 4, 1, true, 1, 0x4C4846, 0x2E2A28);
  gfx::TextFormat* format = ctx->bodyFormat.get();
  gfx::SolidColorBrush* brush = ctx->getSolidBrush(0xEBEBEB, 1);
  if (!format || !brush) return;
  // This text format belongs to the window context and is used by others, so its alignment and
  // wrapping are saved here and put back after the text is drawn.
  const auto para = format->GetParagraphAlignment();
  const auto wrap = format->GetWordWrapping();
  format->SetParagraphAlignment(gfx::ParagraphAlignment::Center);
  // The box is one line high, so a tip wider than the estimate must not break onto a second line.
  format->SetWordWrapping(gfx::WordWrapping::NoWrap);
  ctx->d2dContext->DrawText(tip, *format, gfx::RectF{left + static_cast<float>(roundPx(6 * scale)), top, box.right, box.bottom},
                            *brush);
  format->SetParagraphAlignment(para);
  format->SetWordWrapping(wrap);
}

}  // namespace chart::engine
