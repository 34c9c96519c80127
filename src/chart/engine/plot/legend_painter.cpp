/*
 * Writes the value legend of a plot as running text that wraps at a right limit, and draws the
 * small more and close buttons, the subplot's button pair and the indicator notes near the bottom.
 * The legend walks series and renderers in step, picks one bar for each series through
 * legendBarIndex, and formats its value by series type, contract kind or tick size. The button
 * helpers return the rectangle to be clicked, which their callers store in the plot. A series that
 * was released is counted and traced by its serial number instead of being read.
 */
#include "chart/engine/plot/legend_painter.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ui_scale.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/value_helpers.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/period_name.h"
#include "core/trace_print.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// Counts every meeting, also those that print nothing; atomic, so it can be read from any thread.
std::atomic<int64_t> g_danglingSeries{0};

bool contains(const gfx::RectF& r, double x, double y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// A bar value in the plot's price format: rounded to the tick, or truncated for a tick of 1.
std::string priceText(const ZRXYPlot& p, double v) {
  const double tick = p.valueAxis ? p.valueAxis->tickSize : 0;
  // With tick 0.5, 10.3 becomes round(20.6) × 0.5 = 10.5; with tick 1, 10.9 becomes 10. Without an
  // axis the tick is 0 and the value stays as it is.
  if (tick > 0 && tick != 1) v = std::round(v / tick) * tick;
  else if (tick == 1) v = std::trunc(v);
  char out[64];
  // priceFormat is used as the format string itself, so it must hold exactly one conversion for a
  // double; drawLegend sets it before it calls this.
  std::snprintf(out, sizeof out, p.priceFormat, v);
  return out;
}

// Only the released series' number is known: its memory is not read.
void traceDangling(size_t i, size_t n, std::uint64_t serial, const ZRRender* r) {
  const int64_t count = ++g_danglingSeries;
  if ((count & (count - 1)) != 0) return;  // at 1, 2, 4, 8, ... meetings
  char render[128];
  std::snprintf(render, sizeof render, "%s", r ? r->name : "(render=null)");
  char line[512];
  std::snprintf(line, sizeof line, "[LEGEND-AV] 悬垂序列 槽%d/%d ds=#%llu render=%s —— 拿到本行请交分析\n",
                static_cast<int>(i), static_cast<int>(n), static_cast<unsigned long long>(serial), render);
  TracePrint("%s", utf8ToAcp(line));
}

}  // namespace

// Gives the bar under the crosshair, or the last bar when the mouse is away, in the right space,
// or over a time the series has no bar for. An empty series gives −1, so callers check count()
// before they use the result as an index.
int32_t legendBarIndex(const ZRXYPlot& p, const ZRBaseDataSerial& s, const gfx::RectF& area) {
  int32_t index = -1;
  if (p.hasMousePosition && p.crosshairVisible && p.mouseX < area.right - p.rightSpaceInner - p.rightSpaceOuter &&
      p.dateAxis) {
    const int32_t key = p.dateAxis->pixelToTime(p.mouseX, p.dataRect);
    if (key >= 0) index = s.indexOf(key);
  }
  return index < 0 || index >= s.count() ? s.count() - 1 : index;
}

int64_t legendDanglingSeriesCount() { return g_danglingSeries.load(); }

int32_t chartTextHeight() { return getScaledMetric(UiMetric{TextHeight, 0}); }
int32_t chartLineHeight() {
  // Three quarters of the text height, but at least 12: a height of 20 gives 15, and 14 gives 10,
  // which is raised to 12.
  const int32_t q = chartTextHeight() * 3 / 4;
  return q < 13 ? 12 : q;
}

gfx::RectF drawMoreButton(ZRXYPlot& p, D3DWindowContext* ctx, gfx::PointF o, float size, bool highlightAllowed) {
  const gfx::RectF R{o.x, o.y, o.x + size, o.y + size};
  const bool hover = highlightAllowed && contains(R, p.mouseX, p.mouseY);
  if (hover) d2dDrawRect(ctx, gfx::RectF{R.left + 5, R.top + 5, R.right - 5, R.bottom - 5}, 0, true, 1, 0, 0x808080);
  const float cy = (R.top + R.bottom) / 2;
  for (int k = 1; k <= 3; ++k) {
    // The dots sit at the quarters of the box less 5 pixels on either side, each 2 pixels wide:
    // for size 30 they start at 9, 14 and 19 from the left, even about the centre.
    const float xk = R.left + 5 + (R.right - R.left - 10) * 0.25f * static_cast<float>(k) - 1;
    d2dDrawLine(ctx, {xk, cy}, {xk + 2, cy}, hover ? 0xFFFFFF : 0xD3D3D3, 1, 1, nullptr);
  }
  // The whole box is returned, although the highlight is 5 pixels smaller on each side.
  return R;
}

gfx::RectF drawCloseButton(ZRXYPlot& p, D3DWindowContext* ctx, gfx::PointF o, float size, float inset) {
  // Edges are cut to whole pixels. The returned box is the inset one: size 20 with inset 5 at x
  // 100 gives 105 to 115.
  const gfx::RectF R{static_cast<float>(static_cast<int>(o.x + inset)), static_cast<float>(static_cast<int>(o.y + inset)),
                     static_cast<float>(static_cast<int>(o.x + size - inset)),
                     static_cast<float>(static_cast<int>(o.y + size - inset))};
  d2dDrawRect(ctx, R, 1, true, 1, 0xD3D3D3, contains(R, p.mouseX, p.mouseY) ? 0x808080 : 0x000000);
  d2dDrawLine(ctx, {R.right - 1, R.bottom - 1}, {R.left + 1, R.top + 1}, 0xD3D3D3, 1, 1, nullptr);
  d2dDrawLine(ctx, {R.left + 1, R.bottom - 1}, {R.right - 1, R.top + 1}, 0xD3D3D3, 1, 1, nullptr);
  return R;
}

void drawSubplotButtons(ZRXYPlot& p, D3DWindowContext* ctx) {
  const auto s = static_cast<float>(chartTextHeight());
  // With a text height of 20 and a right edge at 800, the close box spans 775 to 785 and the more
  // box 750 to 770, so they do not overlap.
  const gfx::RectF c = drawCloseButton(p, ctx, {p.dataRect.right - 30, p.dataRect.top}, s, 5);
  const gfx::RectF m = drawMoreButton(p, ctx, {p.dataRect.right - 30 - s, p.dataRect.top}, s, p.hasMousePosition);
  const auto store = [](int32_t out[4], const gfx::RectF& r) {
    out[0] = static_cast<int32_t>(r.left), out[1] = static_cast<int32_t>(r.top);
    out[2] = static_cast<int32_t>(r.right), out[3] = static_cast<int32_t>(r.bottom);
  };
  store(p.closeButtonRect, c);
  store(p.moreButtonRect, m);
}

void drawIndicatorNotes(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area) {
  // An area narrower than 500 shows no notes.
  if (!p.showIndicatorNotes || !p.chartModel || area.right - area.left < 500) return;
  const PlotChartModel::IndicatorNotes& n = p.chartModel->indicatorNotes;
  const auto period = [](int32_t code) { return std::string(code == 0 ? "当前周期" : acpToUtf8(periodName(code))); };
  std::vector<std::string> lines;
  char text[256];
  if (n.kamaShown) {
    std::snprintf(text, sizeof text, "kama: %s FastN:%d, SlowN:%d, FastPower:%.2f, SlowPower:%.2f",
                  period(n.kamaPeriod).c_str(), n.kamaFastN, n.kamaSlowN, n.kamaFastPower, n.kamaSlowPower);
    lines.push_back(text);
  }
  if (n.clusterShown) {
    static const char* const kNames[5] = {"当前周期", "1分钟", "5分钟", "15分钟", "30分钟"};
    std::string periods;
    for (int b = 0; b < 5; ++b)
      if (n.clusterPeriods & (1 << b)) periods += (periods.empty() ? "" : "+") + std::string(kNames[b]);
    std::snprintf(text, sizeof text, "ClusterTrendAI: %s%s", periods.c_str(), n.clusterCloud == 1 ? " 云图" : "");
    lines.push_back(text);
  }
  if (n.bollShown) {
    std::snprintf(text, sizeof text, "WT_BOLL: %s", period(n.bollPeriod).c_str());
    lines.push_back(text);
  }
  if (n.emaShown) {
    std::snprintf(text, sizeof text, "EMA: %s, N1:%d, N2:%d", period(n.emaPeriod).c_str(), n.emaN1, n.emaN2);
    lines.push_back(text);
  }
  const int32_t textHeight = chartTextHeight(), rowH = textHeight + 2;
  // The first note is the lowest and later ones go up by a fixed 20 pixels: with a text height of
  // 18 they start at 21 and 41 above the bottom.
  const float y0 = area.bottom - static_cast<float>(rowH) - 2;
  const auto xRight = static_cast<float>(static_cast<int32_t>(area.right - p.rightSpaceInner - p.rightSpaceOuter - 2) - 190);
  for (size_t k = 0; k < lines.size(); ++k)
    d2dDrawTextWithBackground(ctx, lines[k].c_str(),
                              {xRight, static_cast<float>((rowH - textHeight) / 2) + y0 - 20 * static_cast<float>(k)},
                              0xFFFFFF, 0x000000, contextTextFormat(ctx, 1), -1, true);
}

double drawLegend(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area, const float titleBox[4]) {
  // titleBox: x after the title, top, height, legend start y.
  if (!p.showLegend) return titleBox[3] + 5;  // the y below the title
  // Must run before any priceText call, which reads this format.
  tillerbay::priceFormatForTick(p.valueAxis ? p.valueAxis->tickSize : 0, p.priceFormat);
  // The two lists are emptied and filled together, so the same index in both belongs to the same
  // indicator.
  p.legendMoreButtons.clear();
  p.legendCloseButtons.clear();
  const float scale = currentUiScale();
  const auto margin8 = static_cast<float>(static_cast<int32_t>(8 * scale + 0.5f));
  const TextFormat* normal = contextTextFormat(ctx, 1);
  const auto lineHeight = static_cast<float>(chartLineHeight());
  const float lineX = titleBox[0];
  float x = lineX;
  auto y = static_cast<float>(static_cast<int32_t>(titleBox[3]));
  // Text wraps left of the toolbar, or at two thirds of area.right when toolbarLeft is not set;
  // the reversed label can only tighten this. With area.right 1200, no toolbar, a label at 700 and
  // scale 1, the limit is 692.
  float limit = p.toolbarLeft > 0 ? p.toolbarLeft - margin8 : area.right * 2 / 3;
  if (p.reversedLabelLeft > 0 && limit > p.reversedLabelLeft - margin8) limit = p.reversedLabelLeft - margin8;
  const auto width = [&](const std::string& t) { return static_cast<float>(measureTextCached(ctx, normal, t.c_str()).cx); };
  const auto newLine = [&] {
    y += lineHeight;
    x = lineX;
  };

  uint32_t kind = 0;
  if (p.chartModel && p.chartModel->contract) kind = p.chartModel->contract->exchange_type;
  if (kind > 7) kind = 0;
  if (kind >= 5) kind -= 5;  // kinds 5 to 7 show their values as kinds 0 to 2

  const size_t n = std::min(p.series.size(), p.renderers.size());
  for (size_t i = 0; i < n; ++i) {
    const ZRBaseDataSerial* s = p.series[i];
    ZRRender* r = p.renderers[i].get();
    // A null pointer alone may be an unused slot; released() picks out those whose series is gone,
    // and they are skipped before any access.
    if (s == nullptr && p.series[i].released()) {
      traceDangling(i, n, p.series[i].serial(), r);
      continue;
    }
    // The count test has to come before legendBarIndex, whose result for an empty series is −1. On
    // the price plot titled series are left out, as drawIndicatorRows gives them their own rows.
    if (!s || s->count() <= 0 || !r || !r->showInLegend || (p.isPricePlot && !r->title.empty())) continue;
    const int32_t index = legendBarIndex(p, *s, area);
    const auto* bars = dynamic_cast<const tillerbay::ZROHLCDataSerial*>(s);
    const double v = s->valueAt(index);
    if (std::isnan(v)) continue;

    if (r->lineIndex == 0) {
      const std::string title = std::string(acpToUtf8(r->title.c_str())) + r->periodSuffix;
      // The extra gap of 10 separates this title from the indicator before it and is dropped at
      // the start of a line.
      const float tx = x > lineX ? x + 10 : x;
      d2dDrawTextWithBackground(ctx, title.c_str(), {tx, y}, 0xFFFFFF, 0x000000, normal, 1, true);
      x = tx + width(title) + 5;
    }
    char text[256];
    // Only the bars in slot 0 show open, high, low and close; bars in any other slot show a single
    // value.
    if (bars && i == 0) {
      const char* labels[4] = {"开:%s ", "高:%s ", "低:%s ", "收:%s "};
      const double values[4] = {bars->opens[index], bars->highs[index], bars->lows[index], bars->closes[index]};
      for (int k = 0; k < 4; ++k) {
        std::snprintf(text, sizeof text, labels[k], priceText(p, values[k]).c_str());
        const float w = width(text);
        // Wraps before drawing, but only when the line already holds something; a text wider than
        // the whole line would otherwise leave an empty line above it.
        if (x + w > limit && x > lineX) newLine();
        d2dDrawTextWithBackground(ctx, text, {x, y}, r->color, 0x000000, normal, 1, true);
        x += w + 1;
      }
    } else {
      const char* name = acpToUtf8(s->name);
      // The order decides: bars use the plot's price format even for kind 3, and kind 3 goes
      // before the renderer's own tick size.
      if (bars) {
        std::snprintf(text, sizeof text, "%s: %s ", name, priceText(p, v).c_str());
      } else if (kind == 3) {
        std::snprintf(text, sizeof text, "%s: %.4f ", name, v);
      } else if (r->valueTickSize > 0) {
        char format[16], value[64];
        tillerbay::priceFormatForTick(r->valueTickSize, format);
        std::snprintf(value, sizeof value, format, v);
        std::snprintf(text, sizeof text, "%s: %s ", name, value);
      } else {
        std::snprintf(text, sizeof text, "%s: %.2f ", name, v);
      }
      d2dDrawTextAt(ctx, text, {x, y}, r->color, normal, 1, 1, 0);
      x += width(text) + 1;
    }
    if (r->isLastLine) {
      const auto s2 = static_cast<float>(chartTextHeight());
      p.legendMoreButtons.push_back(drawMoreButton(p, ctx, {x, y}, s2, p.hasMousePosition));
      p.legendCloseButtons.push_back(drawCloseButton(p, ctx, {x + s2, y}, s2, 5));
      // Moves past both buttons, which take 2 × s2 together, as long as s2 is at most 45.
      x += s2 + 45;
    }
    // Checked after drawing, so one entry can run past the limit. The last slot never wraps, which
    // keeps the returned y from including an empty line.
    if (i + 1 < n && x > limit) newLine();
  }
  return y + lineHeight;
}

}  // namespace chart::engine
