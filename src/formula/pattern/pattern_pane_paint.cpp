// The pattern pane's picture: the page tabs; the monitor page's target, toggle, link text and
// return button, the warning banner, the layer lines and the mini charts of the nearest matches (built
// from the K-line cache once per result); the history page's product button, statistics, task
// buttons and progress.

#include <algorithm>
#include <cstdio>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "formula/chart_link/pane_layer_surface.h"
#include "formula/pattern/pattern_pane.h"
#include "formula/pattern/pattern_search.h"
#include "platform/ui/geometry.h"

namespace tillerbay {

namespace {

namespace pui = platform::ui;
namespace ce = chart::engine;
using platform::gfx::PointF;
using platform::gfx::RectF;
using pui::COLORREF;
using pui::RECT;
using pui::RGB;

// Rise is green and fall is red here. Red text also marks a failed task, an unknown price tick and
// a layer that reaches the alert threshold.
const COLORREF kButton = RGB(52, 56, 64), kButtonHover = RGB(74, 80, 92), kActive = RGB(46, 92, 140),
               kBorder = RGB(90, 94, 100), kText = RGB(220, 220, 220), kDim = RGB(150, 150, 150),
               kRise = RGB(96, 200, 96), kFall = RGB(220, 96, 96), kBanner = RGB(96, 24, 24),
               kRebuild = RGB(96, 48, 40), kProgressFill = RGB(40, 100, 60), kGround = RGB(18, 18, 20);
constexpr int kHandleIcon = 399;
// A cell is an 18 pixel tag and title strip plus the 150 pixel chart, 168 in all; the row step
// adds a gap of 8.
constexpr int kChartRow = 176, kChartCellHeight = 168, kChartHeight = 150;

RectF rectF(const RECT& r) {
  return RectF{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
               static_cast<float>(r.bottom)};
}
// With the default alignment the text starts at x; button passes 0 to centre it on x. In both
// cases y is the middle of the line.
void text(D3DWindowContext* ctx, const std::string& utf8, float x, float y, COLORREF colour, int hAlign = 1) {
  ce::d2dDrawTextAt(ctx, utf8.c_str(), PointF{x, y}, colour, ctx->bodyFormat.get(), hAlign, 0, 0.0f);
}
// Measures with the same font that text draws with, so a second string can be placed straight
// behind the first.
float textWidth(D3DWindowContext* ctx, const std::string& utf8) {
  return static_cast<float>(ce::measureTextCached(ctx, ctx->bodyFormat.get(), utf8.c_str()).cx);
}
// The border is inset by half a pixel so that its one pixel stroke falls on whole pixels. An empty
// label draws none, which leaves room for an icon.
void button(D3DWindowContext* ctx, const RECT& r, COLORREF fill, const std::string& label, COLORREF labelColour) {
  ce::d2dDrawRect(ctx, rectF(r), 0.0f, true, 1.0f, fill, fill);
  ce::d2dDrawRect(ctx, RectF{r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f}, 1.0f, false, 1.0f, kBorder,
                  kBorder);
  if (!label.empty()) text(ctx, label, (r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f, labelColour, 0);
}
std::string gbkToUtf8(const std::string& gbk) { return acpToUtf8(gbk.c_str()); }

}  // namespace

// --- mini charts ------------------------------------------------------------------------------------

void CDockingPatternMatchWnd::rebuildMiniCharts() {
  charts_.clear();
  // Cleared before the work, so a result without a usable match is not loaded again on every
  // paint.
  chartsDirty = false;
  for (const PatternMatchInfo& m : result.matches) {
    // The cap counts charts built, not matches looked at; skipped matches use up none of it.
    if (static_cast<int>(charts_.size()) >= kPatternMaxMiniCharts) break;
    // The index is checked before it is used to look up the layer. A layer with a negative period
    // has no bars to load and gets no chart.
    if (m.layer < 0 || m.layer >= kPatternLayerCount) continue;
    const PatternLayer& layer = patternLayer(m.layer);
    if (layer.period < 0) continue;
    ZRContract contract(m.symbol, kContractFuture);
    std::unique_ptr<ZROHLCDataSerial> bars = KlineDiskCache::instance().loadSeries(contract, layer.period);
    // The picture needs 60 bars up to and including the match, so a shorter series cannot supply
    // one.
    if (!bars || bars->count() <= 59) continue;
    std::int32_t n = -1;
    // Looks for the exact time of the match, newest bar first. When the cache lacks that bar, n
    // stays -1 and the test below drops the match; the same test keeps n - 59 from going negative.
    for (std::int32_t i = bars->count() - 1; i >= 0; --i)
      if (bars->times[i] == m.time) {
        n = i;
        break;
      }
    if (n <= 58) continue;
    // The window is the 60 bars ending at the match plus up to forwardN bars after it. With n =
    // 200 and forwardN = 5 it covers 141 to 205; if the series has only 203 bars it ends at 202.
    const std::int32_t last = std::min(n + forwardN, bars->count() - 1);
    bars->updateRange(n - 59, last);
    auto valueAxis = ce::createValueAxis(false);
    // The tick is that of the linked contract, not of the matched one; 1 stands in while it is
    // unknown.
    valueAxis->tickSize = link.minTick > 0 ? link.minTick : 1;
    auto dateAxis = ce::createDateAxis(bars.get(), n - 59, last);
    auto candles = std::make_unique<ce::ZRCandlestickRenderer>();
    candles->affectsRange = true;
    // The axis and the plot keep working on the raw series pointer, so the series must outlive
    // them. MiniChart declares bars before plot, and members are destroyed in reverse order, so
    // the plot goes first. Keep that order.
    auto plot = std::make_unique<ce::ZRXYPlot>("pattern", bars.get(), std::move(valueAxis), std::move(dateAxis),
                                               std::move(candles));
    plot->showLegend = false;
    plot->showTitle = false;
    auto combined = std::make_unique<ce::ZRCombinedDomainXYPlot>();
    combined->addSubplot(std::move(plot), 100);
    // The plot has been moved into the combined plot by now, so its axis has to be reached through
    // subplots.
    combined->subplots.front()->valueAxis->autoRange();
    MiniChart chart;
    char title[128];
    // The two trailing spaces are the gap before the outcome, which is painted directly behind the
    // title.
    std::snprintf(title, sizeof title, "%s %s  d=%.3f  ", m.symbol, formatCompactDateTime(static_cast<std::int32_t>(m.time)),
                  m.distance);
    chart.title = title;
    char outcome[64];
    // The outcome is a fraction: 0.0123 reads "+1.23%". forwardN is fixed into this text and into
    // the bar window, so a new horizon shows only after a rebuild.
    std::snprintf(outcome, sizeof outcome, "后续%d根%+.2f%%", forwardN, static_cast<double>(m.outcome) * 100);
    chart.outcomeText = outcome;
    chart.outcome = m.outcome;
    chart.matchBar = n;
    chart.layer = m.layer;
    chart.layerName = layer.displayName;
    chart.bars = std::move(bars);
    chart.plot = std::move(combined);
    charts_.push_back(std::move(chart));
  }
  // Runs after the charts are complete, as it depends on how many pass the filter. With 12 of them
  // an index of 11 stays and 12 returns to 0; an empty result also gives 0.
  if (scrollIndex > std::max(0, filteredChartCount() - 1)) scrollIndex = 0;
}

// Uses the same filter test as the drawing loop in paintMonitor. Change both together, or the
// scroll reset and the "no charts" notice will disagree with what is drawn.
int CDockingPatternMatchWnd::filteredChartCount() const {
  return static_cast<int>(std::count_if(charts_.begin(), charts_.end(), [this](const MiniChart& c) {
    return layerFilter < 0 || c.layer == layerFilter;
  }));
}

// --- paint ----------------------------------------------------------------------------------------

void CDockingPatternMatchWnd::paintDirect2D(ui::docking::D2DHwndSurface& surface, const RECT& client, bool d3dPass) {
  // The surface is made on the first paint. Its callback captures this, which holds because the
  // pane owns the surface.
  if (!surface_) surface_ = std::make_unique<PaneLayerSurface>([this](D3DWindowContext* ctx) { paint(ctx); });
  // A paint that returns false outside the d3d pass sets presentSuppressed; during the d3d pass
  // the result changes nothing.
  if (!surface_->paint(hwnd(), client, d3dPass, surface.target()) && !d3dPass) presentSuppressed = true;
}

void CDockingPatternMatchWnd::paint(D3DWindowContext* ctx) {
  // Returning here leaves chartsDirty set, so the charts are still built by the first paint that
  // has a usable context.
  if (ctx == nullptr || !ctx->d2dContext || !ctx->bodyFormat) return;
  if (chartsDirty) rebuildMiniCharts();
  RECT r{};
  pui::GetClientRect(hwnd(), &r);
  // Emptied on each paint and filled again only for what is drawn, so the other page's buttons and
  // a hidden return button leave no old rectangle behind.
  hitRects.fill(RECT{});
  ce::d2dDrawRect(ctx, rectF(r), 0.0f, true, 1.0f, kGround, kGround);
  const char* tabs[2] = {"监控", "历史数据"};
  for (int i = 0; i < 2; ++i) {
    // Tabs are 84 wide and start 90 apart. The index i serves as page number and as hit index, so
    // the tabs must stay the first two entries of PatternHit.
    const RECT tab{r.left + 12 + 90 * i, r.top + 8, r.left + 96 + 90 * i, r.top + 32};
    hitRects[static_cast<std::size_t>(i)] = tab;
    button(ctx, tab, page == i ? kActive : hover == i ? kButtonHover : kButton, tabs[i], kText);
  }
  if (page == 0)
    paintMonitor(ctx, r, r.top + 42);
  else
    paintHistory(ctx, r, r.top + 42);
}

void CDockingPatternMatchWnd::paintMonitor(D3DWindowContext* ctx, const RECT& r, int y) {
  const int H = ce::getUIScaleFontSet()->metrics[ce::RowHeight];
  const RECT target{r.left + 12, y, r.left + 52, y + H - 2};
  hitRects[kHitTarget] = target;
  button(ctx, target, link.dragging ? kActive : hover == kHitTarget ? kButtonHover : kButton, "", kText);
  ce::d2dDrawIcon(ctx, target, kHandleIcon, static_cast<int>(H * 0.72), 1.0f);
  const RECT toggle{target.right + 8, y, target.right + 72, y + H - 2};
  hitRects[kHitToggle] = toggle;
  // The label names the current mode; followMode set means locked, despite its name.
  button(ctx, toggle, hover == kHitToggle ? kButtonHover : kButton, link.followMode ? "锁定" : "跟随", kText);
  const float middle = (target.top + target.bottom) / 2.0f;
  const int linkX = toggle.right + 12;
  text(ctx, patternLinkText(link.linked(), link.contract, link.anchorX), static_cast<float>(linkX), middle,
       link.linked() ? kText : kDim);
  if (link.anchorX != 0) {
    const RECT back{linkX + 320, y, linkX + 384, y + H - 2};
    hitRects[kHitBackToLatest] = back;
    button(ctx, back, hover == 8 ? kButtonHover : kButton, "回最新", kText);
  }
  y += 30;
  // Worked out on each paint from the stored result, so a changed threshold shows without a new
  // query.
  const PatternWarning warning = patternWarning(result.layers, alertPct);
  if (warning.layer >= 0) {
    const RECT banner{r.left + 12, y, r.right - 12, y + 22};
    ce::d2dDrawRect(ctx, rectF(banner), 0.0f, true, 1.0f, kBanner, kBanner);
    text(ctx, patternWarningText(warning), static_cast<float>(banner.left + 8), (banner.top + banner.bottom) / 2.0f, kText);
    // Only a banner that is drawn pushes the rest down: 22 pixels plus a gap of 4.
    y += 26;
  }
  // Any layer text is the sign that a result has arrived. Until then only a waiting line is drawn,
  // and the layer lines get no hit rectangles.
  const bool anyLayer = std::any_of(result.layers.begin(), result.layers.end(), [](const LayerResult& l) {
    return !l.text.empty();
  });
  if (!anyLayer) {
    const char* waiting = !link.linked() ? "关联图表窗后自动开始监控" : busy ? "查询中…" : "等待首次查询…";
    text(ctx, waiting, static_cast<float>(r.left + 12), y + 9.0f, kDim);
    return;
  }
  for (int i = 0; i < kPatternLayerCount; ++i) {
    const LayerResult& l = result.layers[static_cast<std::size_t>(i)];
    const RECT line{r.left + 12, y + 20 * i, r.left + 432, y + 20 * i + 18};
    hitRects[static_cast<std::size_t>(kHitLayer0 + i)] = line;
    if (layerFilter == i) ce::d2dDrawRect(ctx, rectF(line), 0.0f, true, 1.0f, kActive, kActive);
    // The same whole-percent share as in patternWarning, so a line turns red exactly when its
    // layer qualifies for the banner. Testing the total first avoids a division by zero.
    const COLORREF colour = !l.valid || l.total < 1 ? kDim : l.down * 100 / l.total >= alertPct ? kFall : kText;
    text(ctx, gbkToUtf8(l.text), static_cast<float>(line.left + 4), (line.top + line.bottom) / 2.0f, colour);
  }
  y += 20 * kPatternLayerCount + 8;
  // Two different cases: no charts at all draws nothing more, while charts hidden by the layer
  // filter get a notice.
  if (charts_.empty()) return;
  if (filteredChartCount() == 0) {
    text(ctx, "该周期暂无相似片段小图(tick 层只出概率不画图)", static_cast<float>(r.left + 12), y + 9.0f, kDim);
    return;
  }
  // 32 is a margin of 12 on each side and 8 between the two columns. A pane 632 wide gives charts
  // of 300, at 12 and 320 from its left edge.
  const int width = (r.right - r.left - 32) / 2;
  int shown = 0, skipped = 0;
  for (const MiniChart& c : charts_) {
    if (layerFilter >= 0 && c.layer != layerFilter) continue;
    // scrollIndex counts single charts that pass the filter, not rows. At 2 the third such chart
    // takes the top left cell; an odd index moves charts to the other column.
    if (skipped++ < scrollIndex) continue;
    const int x = r.left + 12 + (shown % 2) * (width + 8), top = y + (shown / 2) * kChartRow;
    // Only whole cells are drawn. Stopping at the first that does not fit loses nothing, since
    // later cells lie in the same row or lower.
    if (top + kChartCellHeight > r.bottom) break;
    ++shown;
    const RECT tag{x, top, x + 44, top + 16};
    ce::d2dDrawRect(ctx, rectF(tag), 0.0f, true, 1.0f, kActive, kActive);
    text(ctx, c.layerName, (tag.left + tag.right) / 2.0f, (tag.top + tag.bottom) / 2.0f, kText, 0);
    const float titleX = static_cast<float>(tag.right + 6);
    text(ctx, c.title, titleX, (tag.top + tag.bottom) / 2.0f, kText);
    // Moves within 0.01% either way count as flat and stay dim.
    const COLORREF outcomeColour = c.outcome > 0.0001f ? kRise : c.outcome < -0.0001f ? kFall : kDim;
    text(ctx, c.outcomeText, titleX + textWidth(ctx, c.title), (tag.top + tag.bottom) / 2.0f, outcomeColour);
    const RectF area{static_cast<float>(x), static_cast<float>(top + 18), static_cast<float>(x + width),
                     static_cast<float>(top + 18 + kChartHeight)};
    // The layout step comes first: the drawing and the data rectangle read below depend on it.
    c.plot->calculateSubplotAreas(ctx, area);
    c.plot->drawAll(ctx, area, 1);
    c.plot->drawAll(ctx, area, 2);
    if (c.plot->subplots.empty() || !c.plot->subplots[0]->dateAxis) continue;
    const ce::ZRXYPlot& sub = *c.plot->subplots[0];
    const RectF data = sub.dataRect;
    // matchBar is an index into the loaded series, not into the drawn window.
    const float mx = sub.dateAxis->timeToPixel(c.bars->times[c.matchBar], data);
    // Shades from the match bar to the right edge, the part that shows what followed. A match
    // outside the plot, or within 2 pixels of the right edge, gets no shade.
    if (mx > data.left && mx < data.right - 2) {
      const COLORREF shade = c.outcome > 0.0001f ? kRise : c.outcome < -0.0001f ? kFall : kDim;
      // Painted over the finished chart, so the low opacity is what keeps the candles visible.
      ce::d2dDrawRect(ctx, RectF{mx, data.top, data.right, data.bottom}, 0.0f, true, 0.12f, shade, shade);
    }
  }
}

void CDockingPatternMatchWnd::paintHistory(D3DWindowContext* ctx, const RECT& r, int y) {
  const int x = r.left + 12;
  const RECT productButton{x, y, x + 150, y + 24};
  hitRects[kHitProduct] = productButton;
  button(ctx, productButton, hover == kHitProduct ? kButtonHover : kButton, std::string("品种: ") + (product.empty() ? "(点击选择)" : product),
         kText);
  if (!product.empty()) {
    char tick[64];
    // This is the pane's own field; inside the class it hides the free function of that name, so
    // painting does not walk the contract tables.
    std::snprintf(tick, sizeof tick, "minTick=%g", productMinTick);
    if (productMinTick > 0)
      text(ctx, tick, productButton.right + 12.0f, y + 12.0f, kDim);
    else
      text(ctx, "minTick未知(tick层跳过)", productButton.right + 12.0f, y + 12.0f, kFall);
  }
  y += 30;
  // Each statistics line moves the task buttons down by 22. The placeholder takes one such line,
  // so the buttons sit where a single line would put them.
  if (!statusLines.empty()) {
    for (const std::string& line : statusLines) {
      text(ctx, gbkToUtf8(line), static_cast<float>(x), y + 9.0f, kText);
      y += 22;
    }
  } else {
    text(ctx, product.empty() ? "先选择品种" : "统计加载中…", static_cast<float>(x), y + 9.0f, kDim);
    y += 22;
  }
  // This affects only the colours. The hit rectangles below are recorded whether idle or not, so
  // dimming by itself does not block a click.
  const bool idle = !busy && !product.empty();
  const struct {
    int hit, width;
    const char* label;
    COLORREF colour;
  } tasks[] = {{kHitDownload, 130, "下载/补齐数据", kActive}, {kHitScan, 100, "扫描建库", kButton},
               {kHitRebuild, 100, "全量重建", kRebuild}};
  // Buttons follow each other with a gap of 8, which puts them at 0, 138 and 246 pixels from x.
  int bx = x;
  for (const auto& t : tasks) {
    const RECT b{bx, y, bx + t.width, y + 24};
    hitRects[static_cast<std::size_t>(t.hit)] = b;
    button(ctx, b, idle ? (hover == t.hit ? kButtonHover : t.colour) : kButton, t.label, idle ? kText : kDim);
    bx = b.right + 8;
  }
  y += 30;
  if (busy) {
    const RECT frame{x, y, r.right - 12, y + 14};
    // A negative progress means no known share: the frame stays empty and only the status text
    // tells what is running.
    if (progress >= 0) {
      // Capped at 100 so the fill cannot leave the frame. In a frame 400 wide, progress 25 fills
      // 100 pixels.
      const float filled = frame.left + (frame.right - frame.left) * std::min(progress, 100) / 100.0f;
      ce::d2dDrawRect(ctx, RectF{static_cast<float>(frame.left), static_cast<float>(frame.top), filled,
                                 static_cast<float>(frame.bottom)},
                      0.0f, true, 1.0f, kProgressFill, kProgressFill);
    }
    ce::d2dDrawRect(ctx, RectF{frame.left + 0.5f, frame.top + 0.5f, frame.right - 0.5f, frame.bottom - 0.5f}, 1.0f, false,
                    1.0f, kBorder, kBorder);
    text(ctx, gbkToUtf8(statusText), static_cast<float>(x), y + 28.0f + 9.0f, kText);
  } else if (!lastMessage.empty()) {
    // The message is kept in GBK, so the search word is converted before the bytes are compared;
    // the UTF-8 literal would not match. A message without that word is shown as a success.
    const bool failed = lastMessage.find(utf8ToAcpString("失败")) != std::string::npos;
    text(ctx, gbkToUtf8(lastMessage), static_cast<float>(x), y + 9.0f, failed ? kFall : kRise);
  }
}

}  // namespace tillerbay
