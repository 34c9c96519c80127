#include "formula/pattern/pattern_pane.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/frontend_tasks.h"
#include "app/ui_scale.h"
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
#include "db/async_db_writer.h"
#include "formula/chart_link/pane_layer_surface.h"
#include "formula/pattern/pattern_search.h"
#include "formula/pattern/pattern_tasks.h"
#include "platform/os/clock.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/timers.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/popups/product_select_items.h"
#include "ui/controls/popups/product_select_wnd.h"
#include "ui/docking/pane_type_registry.h"

namespace tillerbay {

namespace {

namespace pui = platform::ui;
namespace ce = chart::engine;
using platform::gfx::PointF;
using platform::gfx::RectF;
using pui::COLORREF;
using pui::POINT;
using pui::RECT;
using pui::RGB;

const COLORREF kButton = RGB(52, 56, 64), kButtonHover = RGB(74, 80, 92), kActive = RGB(46, 92, 140),
               kBorder = RGB(90, 94, 100), kText = RGB(220, 220, 220), kDim = RGB(150, 150, 150),
               kRise = RGB(96, 200, 96), kFall = RGB(220, 96, 96), kBanner = RGB(96, 24, 24),
               kRebuild = RGB(96, 48, 40), kProgressFill = RGB(40, 100, 60), kGround = RGB(18, 18, 20);
constexpr int kHandleIcon = 399;
constexpr int kChartRow = 176, kChartCellHeight = 168, kChartHeight = 150;

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
POINT pointOf(pui::LPARAM l) { return POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)}; }
RectF rectF(const RECT& r) {
  return RectF{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
               static_cast<float>(r.bottom)};
}
bool executorReady() { return g_async_query_executor.load(std::memory_order_acquire) != nullptr; }

void text(D3DWindowContext* ctx, const std::string& utf8, float x, float y, COLORREF colour, int hAlign = 1) {
  ce::d2dDrawTextAt(ctx, utf8.c_str(), PointF{x, y}, colour, ctx->bodyFormat.get(), hAlign, 0, 0.0f);
}
float textWidth(D3DWindowContext* ctx, const std::string& utf8) {
  return static_cast<float>(ce::measureTextCached(ctx, ctx->bodyFormat.get(), utf8.c_str()).cx);
}
void button(D3DWindowContext* ctx, const RECT& r, COLORREF fill, const std::string& label, COLORREF labelColour) {
  ce::d2dDrawRect(ctx, rectF(r), 0.0f, true, 1.0f, fill, fill);
  ce::d2dDrawRect(ctx, RectF{r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f}, 1.0f, false, 1.0f, kBorder,
                  kBorder);
  if (!label.empty()) text(ctx, label, (r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f, labelColour, 0);
}
std::string gbkToUtf8(const std::string& gbk) { return acpToUtf8(gbk.c_str()); }
std::string productOfContract(const std::string& contract) {
  std::string out;
  for (char c : contract) {
    if (std::isdigit(static_cast<unsigned char>(c))) break;
    out += c;
  }
  return out;
}
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

CDockingPatternMatchWnd::CDockingPatternMatchWnd() = default;

CDockingPatternMatchWnd::~CDockingPatternMatchWnd() { qk_frontend_tasks::joinJobsOf(this, false); }

void CDockingPatternMatchWnd::repaint() {
  setDirty();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

pui::LRESULT CDockingPatternMatchWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  startTrackedTimer(kPatternLinkTimer, 1000);
  return 0;
}

void CDockingPatternMatchWnd::onDestroy() {
  if (hwnd() != nullptr) pui::KillTimer(hwnd(), kPatternLinkTimer);
  link.paneDestroyed();
  charts_.clear();
}

void CDockingPatternMatchWnd::dropQueryResult() {
  result = PatternQueryResult{};
  charts_.clear();
  chartsDirty = false;
}

// --- jobs ---------------------------------------------------------------------------------------

void CDockingPatternMatchWnd::setProduct(const std::string& p) {
  if (p.empty() || hwnd() == nullptr) return;
  product = lower(p);
  productMinTick = tillerbay::productMinTick(product);
  saveWindowState();
  statusLines.clear();
  lastMessage.clear();
  startLibraryTask(kPatternTaskStatistics);
}

void CDockingPatternMatchWnd::startLibraryTask(int type) {
  if (busy || product.empty() || !executorReady()) return;
  const std::vector<std::string> contracts = productContracts(product);
  busy = true;
  statusText = utf8ToAcpString("任务排队中…");
  progress = -1;
  repaint();
  const pui::HWND window = hwnd();
  const std::string p = product;
  const double tick = productMinTick;
  if (qk_frontend_tasks::post(this, [window, type, p, contracts, tick] {
        runPatternLibraryTask(window, type, p, contracts, tick);
      }) != qk_frontend_tasks::PostResult::Posted) {
    busy = false;
    statusText.clear();
    lastMessage = utf8ToAcpString("任务队列已满, 稍后重试");
    repaint();
  }
}

void CDockingPatternMatchWnd::startQuery() {
  if (busy || link.contract.empty() || !executorReady()) return;
  busy = true;
  link.lastQueryTick = static_cast<std::uint64_t>(platform::os::steadyMs());
  const pui::HWND window = hwnd();
  const std::string contract = link.contract, p = productOfContract(link.contract);
  const double tick = link.minTick;
  const std::int32_t horizon = forwardN, k = topK;
  const std::int64_t anchor = link.anchorX;
  if (qk_frontend_tasks::post(this, [window, contract, p, tick, horizon, k, anchor] {
        runPatternQuery(window, contract, p, tick, horizon, k, anchor);
      }) != qk_frontend_tasks::PostResult::Posted)
    busy = false;
}

void CDockingPatternMatchWnd::onLinkTimer() {
  link.check(static_cast<std::uint64_t>(platform::os::steadyMs()));
}

void CDockingPatternMatchWnd::onProgress(ProgressMessage* p) {
  std::unique_ptr<ProgressMessage> owned(p);
  if (!owned) return;
  statusText = owned->text;
  progress = owned->progress;
  repaint();
}

void CDockingPatternMatchWnd::onTaskResult(LibraryTaskResult* r) {
  std::unique_ptr<LibraryTaskResult> owned(r);
  busy = false;
  statusText.clear();
  progress = -1;
  if (owned) {
    lastMessage = owned->message;
    if (!owned->statusLines.empty()) statusLines = owned->statusLines;
  }
  repaint();
}

void CDockingPatternMatchWnd::onQueryResult(PatternQueryResult* r) {
  std::unique_ptr<PatternQueryResult> owned(r);
  busy = false;
  if (owned && owned->contract == link.contract) {
    result.contract = owned->contract;
    result.layers = owned->layers;
    result.matches = std::move(owned->matches);
    result.ok = owned->ok;
    chartsDirty = true;
  }
  repaint();
}

// --- mini charts ------------------------------------------------------------------------------------

void CDockingPatternMatchWnd::rebuildMiniCharts() {
  charts_.clear();
  chartsDirty = false;
  for (const PatternMatchInfo& m : result.matches) {
    if (static_cast<int>(charts_.size()) >= kPatternMaxMiniCharts) break;
    if (m.layer < 0 || m.layer >= kPatternLayerCount) continue;
    const PatternLayer& layer = patternLayer(m.layer);
    if (layer.period < 0) continue;
    ZRContract contract(m.symbol, kContractFuture);
    std::unique_ptr<ZROHLCDataSerial> bars = KlineDiskCache::instance().loadSeries(contract, layer.period);
    if (!bars || bars->count() <= 59) continue;
    std::int32_t n = -1;
    for (std::int32_t i = bars->count() - 1; i >= 0; --i)
      if (bars->times[i] == m.time) {
        n = i;
        break;
      }
    if (n <= 58) continue;
    const std::int32_t last = std::min(n + forwardN, bars->count() - 1);
    bars->updateRange(n - 59, last);
    auto valueAxis = ce::createValueAxis(false);
    valueAxis->tickSize = link.minTick > 0 ? link.minTick : 1;
    auto dateAxis = ce::createDateAxis(bars.get(), n - 59, last);
    auto candles = std::make_unique<ce::ZRCandlestickRenderer>();
    candles->affectsRange = true;
    auto plot = std::make_unique<ce::ZRXYPlot>("pattern", bars.get(), std::move(valueAxis), std::move(dateAxis),
                                               std::move(candles));
    plot->showLegend = false;
    plot->showTitle = false;
    auto combined = std::make_unique<ce::ZRCombinedDomainXYPlot>();
    combined->addSubplot(std::move(plot), 100);
    combined->subplots.front()->valueAxis->autoRange();
    MiniChart chart;
    char title[128];
    std::snprintf(title, sizeof title, "%s %s  d=%.3f  ", m.symbol, formatCompactDateTime(static_cast<std::int32_t>(m.time)),
                  m.distance);
    chart.title = title;
    char outcome[64];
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
  if (scrollIndex > std::max(0, filteredChartCount() - 1)) scrollIndex = 0;
}

int CDockingPatternMatchWnd::filteredChartCount() const {
  return static_cast<int>(std::count_if(charts_.begin(), charts_.end(), [this](const MiniChart& c) {
    return layerFilter < 0 || c.layer == layerFilter;
  }));
}

// --- paint ----------------------------------------------------------------------------------------

void CDockingPatternMatchWnd::paintDirect2D(ui::docking::D2DHwndSurface& surface, const RECT& client, bool d3dPass) {
  if (!surface_) surface_ = std::make_unique<PaneLayerSurface>([this](D3DWindowContext* ctx) { paint(ctx); });
  if (!surface_->paint(hwnd(), client, d3dPass, surface.target()) && !d3dPass) presentSuppressed = true;
}

void CDockingPatternMatchWnd::paint(D3DWindowContext* ctx) {
  if (ctx == nullptr || !ctx->d2dContext || !ctx->bodyFormat) return;
  if (chartsDirty) rebuildMiniCharts();
  RECT r{};
  pui::GetClientRect(hwnd(), &r);
  hitRects.fill(RECT{});
  ce::d2dDrawRect(ctx, rectF(r), 0.0f, true, 1.0f, kGround, kGround);
  const char* tabs[2] = {"监控", "历史数据"};
  for (int i = 0; i < 2; ++i) {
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
  const PatternWarning warning = patternWarning(result.layers, alertPct);
  if (warning.layer >= 0) {
    const RECT banner{r.left + 12, y, r.right - 12, y + 22};
    ce::d2dDrawRect(ctx, rectF(banner), 0.0f, true, 1.0f, kBanner, kBanner);
    text(ctx, patternWarningText(warning), static_cast<float>(banner.left + 8), (banner.top + banner.bottom) / 2.0f, kText);
    y += 26;
  }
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
    const COLORREF colour = !l.valid || l.total < 1 ? kDim : l.down * 100 / l.total >= alertPct ? kFall : kText;
    text(ctx, gbkToUtf8(l.text), static_cast<float>(line.left + 4), (line.top + line.bottom) / 2.0f, colour);
  }
  y += 20 * kPatternLayerCount + 8;
  if (charts_.empty()) return;
  if (filteredChartCount() == 0) {
    text(ctx, "该周期暂无相似片段小图(tick 层只出概率不画图)", static_cast<float>(r.left + 12), y + 9.0f, kDim);
    return;
  }
  const int width = (r.right - r.left - 32) / 2;
  int shown = 0, skipped = 0;
  for (const MiniChart& c : charts_) {
    if (layerFilter >= 0 && c.layer != layerFilter) continue;
    if (skipped++ < scrollIndex) continue;
    const int x = r.left + 12 + (shown % 2) * (width + 8), top = y + (shown / 2) * kChartRow;
    if (top + kChartCellHeight > r.bottom) break;
    ++shown;
    const RECT tag{x, top, x + 44, top + 16};
    ce::d2dDrawRect(ctx, rectF(tag), 0.0f, true, 1.0f, kActive, kActive);
    text(ctx, c.layerName, (tag.left + tag.right) / 2.0f, (tag.top + tag.bottom) / 2.0f, kText, 0);
    const float titleX = static_cast<float>(tag.right + 6);
    text(ctx, c.title, titleX, (tag.top + tag.bottom) / 2.0f, kText);
    const COLORREF outcomeColour = c.outcome > 0.0001f ? kRise : c.outcome < -0.0001f ? kFall : kDim;
    text(ctx, c.outcomeText, titleX + textWidth(ctx, c.title), (tag.top + tag.bottom) / 2.0f, outcomeColour);
    const RectF area{static_cast<float>(x), static_cast<float>(top + 18), static_cast<float>(x + width),
                     static_cast<float>(top + 18 + kChartHeight)};
    c.plot->calculateSubplotAreas(ctx, area);
    c.plot->drawAll(ctx, area, 1);
    c.plot->drawAll(ctx, area, 2);
    if (c.plot->subplots.empty() || !c.plot->subplots[0]->dateAxis) continue;
    const ce::ZRXYPlot& sub = *c.plot->subplots[0];
    const RectF data = sub.dataRect;
    const float mx = sub.dateAxis->timeToPixel(c.bars->times[c.matchBar], data);
    if (mx > data.left && mx < data.right - 2) {
      const COLORREF shade = c.outcome > 0.0001f ? kRise : c.outcome < -0.0001f ? kFall : kDim;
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
    std::snprintf(tick, sizeof tick, "minTick=%g", productMinTick);
    if (productMinTick > 0)
      text(ctx, tick, productButton.right + 12.0f, y + 12.0f, kDim);
    else
      text(ctx, "minTick未知(tick层跳过)", productButton.right + 12.0f, y + 12.0f, kFall);
  }
  y += 30;
  if (!statusLines.empty()) {
    for (const std::string& line : statusLines) {
      text(ctx, gbkToUtf8(line), static_cast<float>(x), y + 9.0f, kText);
      y += 22;
    }
  } else {
    text(ctx, product.empty() ? "先选择品种" : "统计加载中…", static_cast<float>(x), y + 9.0f, kDim);
    y += 22;
  }
  const bool idle = !busy && !product.empty();
  const struct {
    int hit, width;
    const char* label;
    COLORREF colour;
  } tasks[] = {{kHitDownload, 130, "下载/补齐数据", kActive}, {kHitScan, 100, "扫描建库", kButton},
               {kHitRebuild, 100, "全量重建", kRebuild}};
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
    if (progress >= 0) {
      const float filled = frame.left + (frame.right - frame.left) * std::min(progress, 100) / 100.0f;
      ce::d2dDrawRect(ctx, RectF{static_cast<float>(frame.left), static_cast<float>(frame.top), filled,
                                 static_cast<float>(frame.bottom)},
                      0.0f, true, 1.0f, kProgressFill, kProgressFill);
    }
    ce::d2dDrawRect(ctx, RectF{frame.left + 0.5f, frame.top + 0.5f, frame.right - 0.5f, frame.bottom - 0.5f}, 1.0f, false,
                    1.0f, kBorder, kBorder);
    text(ctx, gbkToUtf8(statusText), static_cast<float>(x), y + 28.0f + 9.0f, kText);
  } else if (!lastMessage.empty()) {
    const bool failed = lastMessage.find(utf8ToAcpString("失败")) != std::string::npos;
    text(ctx, gbkToUtf8(lastMessage), static_cast<float>(x), y + 9.0f, failed ? kFall : kRise);
  }
}

// --- mouse and menu -----------------------------------------------------------------------------

int CDockingPatternMatchWnd::hoverAt(POINT p) const {
  for (int i : {kHitMonitorTab, kHitHistoryTab})
    if (inside(hitRects[static_cast<std::size_t>(i)], p)) return i;
  if (page == 1) {
    for (int i : {kHitProduct, kHitDownload, kHitScan, kHitRebuild})
      if (inside(hitRects[static_cast<std::size_t>(i)], p)) return i;
    return -1;
  }
  if (inside(hitRects[kHitTarget], p)) return kHitTarget;
  if (inside(hitRects[kHitToggle], p)) return kHitToggle;
  if (link.anchorX != 0 && inside(hitRects[kHitBackToLatest], p)) return 8;
  return -1;
}

bool CDockingPatternMatchWnd::onLButtonDown(POINT p) {
  for (int i : {kHitMonitorTab, kHitHistoryTab})
    if (inside(hitRects[static_cast<std::size_t>(i)], p)) {
      page = i;
      saveWindowState();
      repaint();
      return true;
    }
  if (page == 1) {
    if (inside(hitRects[kHitProduct], p)) {
      if (busy) return true;
      std::vector<ui::controls::ProductSelectItem> items = ui::controls::buildExchangeSelectItems(false, nullptr);
      if (items.empty()) return true;
      const RECT b = hitRects[kHitProduct];
      POINT anchor{b.left, b.bottom};
      pui::ClientToScreen(hwnd(), &anchor);
      const ui::docking::PaneRef self = getPaneRef();
      const int32_t kind = items.front().exchangeKind;
      ui::controls::CPopupProductSelectWnd::show(this, "patternProduct", anchor, std::move(items), kind,
                                                 nullptr, nullptr, product.c_str(),
                                                 [self](int32_t, const char* code, const char*, const char*, const char*) {
                                                   if (auto* pane = dynamic_cast<CDockingPatternMatchWnd*>(self.resolve()))
                                                     pane->setProduct(code != nullptr ? code : "");
                                                 });
      return true;
    }
    if (inside(hitRects[kHitRebuild], p)) {
      // The rebuild deletes the product's libraries first: only after a confirmation.
      if (busy || product.empty()) return true;
      const ui::docking::PaneRef self = getPaneRef();
      char question[256];
      std::snprintf(question, sizeof question, "全量重建将删除 %s 的全部模式库后重新扫描, 确定吗?", product.c_str());
      ui::controls::CPopupConfirmWnd* confirm = ui::controls::CPopupConfirmWnd::show(
          utf8ToAcp("全量重建"), utf8ToAcpString(question).c_str(), 1, [self](int32_t answer) {
            if (answer != ui::controls::ConfirmOk) return;
            if (auto* pane = dynamic_cast<CDockingPatternMatchWnd*>(self.resolve())) pane->startLibraryTask(kPatternTaskRebuild);
          });
      rebuildConfirm = confirm != nullptr ? confirm->hwnd() : nullptr;
      return true;
    }
    const int tasks[2][2] = {{kHitDownload, kPatternTaskDownload}, {kHitScan, kPatternTaskScan}};
    for (const auto& t : tasks)
      if (inside(hitRects[static_cast<std::size_t>(t[0])], p)) {
        startLibraryTask(t[1]);
        return true;
      }
    return false;
  }
  if (inside(hitRects[kHitTarget], p)) {
    link.beginDrag();
    repaint();
    return true;
  }
  bool changed = false;
  if (inside(hitRects[kHitToggle], p)) {
    link.followMode = !link.followMode;
    changed = true;
  } else if (link.anchorX != 0 && inside(hitRects[kHitBackToLatest], p)) {
    link.backToLatest();
    changed = true;
  } else {
    for (int i = 0; i < kPatternLayerCount && !changed; ++i)
      if (inside(hitRects[static_cast<std::size_t>(kHitLayer0 + i)], p)) {
        layerFilter = layerFilter == i ? -1 : i;
        scrollIndex = 0;
        changed = true;
      }
  }
  if (!changed) return false;
  saveWindowState();
  repaint();
  return true;
}

bool CDockingPatternMatchWnd::onRButtonUp(POINT p) {
  if (page != 0) return false;
  std::vector<ui::controls::CPopupMenuWndItem> items;
  auto add = [&](int id, const std::string& utf8, bool ticked) {
    ui::controls::CPopupMenuWndItem item;
    item.id = id;
    std::snprintf(item.text, sizeof item.text, "%s", utf8ToAcpString(utf8).c_str());
    item.ticked = ticked;
    items.push_back(item);
  };
  char label[64];
  for (int n : {3, 5, 10, 20}) {
    std::snprintf(label, sizeof label, "未来 %d 根", n);
    add(100 + n, label, n == forwardN);
  }
  add(0, "-", false);
  for (int k : {10, 20, 50}) {
    std::snprintf(label, sizeof label, "样本 top%d", k);
    add(200 + k, label, k == topK);
  }
  add(0, "-", false);
  for (int pct : {50, 60, 70}) {
    std::snprintf(label, sizeof label, "警示阈值 %d%%", pct);
    add(300 + pct, label, pct == alertPct);
  }
  POINT screen = p;
  pui::ClientToScreen(hwnd(), &screen);
  const ui::docking::PaneRef self = getPaneRef();
  ui::controls::CPopupMenuWnd::show(screen, items, [self](int id, char*) {
    if (auto* pane = dynamic_cast<CDockingPatternMatchWnd*>(self.resolve())) pane->onMenuCommand(id);
  });
  return true;
}

void CDockingPatternMatchWnd::onMenuCommand(int id) {
  if (id < 100) return;
  if (id < 200) {
    forwardN = id - 100;
    link.lastQueryTick = 0;
  } else if (id < 300) {
    topK = id - 200;
    link.lastQueryTick = 0;
  } else {
    alertPct = id - 300;
  }
  saveWindowState();
  chartsDirty = true;
  repaint();
}

void CDockingPatternMatchWnd::onMouseMove(POINT p) {
  const int h = hoverAt(p);
  if (h != hover) {
    hover = h;
    repaint();
  }
  if (hover >= 0 && !leaveTracking_) {
    pui::TRACKMOUSEEVENT tme;
    tme.dwFlags = pui::TME_LEAVE;
    tme.hwndTrack = hwnd();
    leaveTracking_ = pui::TrackMouseEvent(&tme);
  }
}

bool CDockingPatternMatchWnd::onWheel(int delta) {
  if (page != 0 || charts_.empty()) return false;
  const int count = filteredChartCount();
  scrollIndex = std::clamp(scrollIndex + (delta < 0 ? 1 : -1), 0, std::max(0, count - 1));
  repaint();
  return true;
}

// --- state ----------------------------------------------------------------------------------------

PatternPaneSettings CDockingPatternMatchWnd::settings() const {
  PatternPaneSettings s;
  s.page = page;
  s.product = product;
  s.followMode = link.followMode;
  s.layerFilter = layerFilter;
  s.forwardN = forwardN;
  s.topK = topK;
  s.alertPct = alertPct;
  s.anchorX = link.anchorX;
  s.contract = link.contract;
  s.chartWorkspaceKey = link.linkWorkspaceKey;
  s.chartPaneId = link.linkPaneId;
  return s;
}

void CDockingPatternMatchWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  state["pattern"] = patternStateJson(settings(), link.paneWorkspaceKey());
}

void CDockingPatternMatchWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  PatternPaneSettings s = settings();
  if (state.isObject()) readPatternState(state["pattern"], link.paneWorkspaceKey(), s);
  page = s.page;
  product = s.product;
  link.followMode = s.followMode;
  layerFilter = s.layerFilter;
  forwardN = s.forwardN;
  topK = s.topK;
  alertPct = s.alertPct;
  link.anchorX = s.anchorX;
  link.contract = s.contract;
  link.linkWorkspaceKey = s.chartWorkspaceKey;
  link.linkPaneId = s.chartPaneId;
  productMinTick = tillerbay::productMinTick(product);
  repaint();
}

// --- messages --------------------------------------------------------------------------------------

pui::LRESULT CDockingPatternMatchWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_DESTROY:
      onDestroy();
      break;
    case pui::WM_TIMER:
      if (w == kPatternLinkTimer) {
        onLinkTimer();
        return 0;
      }
      break;
    case kPatternProgressMessage:
      onProgress(reinterpret_cast<ProgressMessage*>(l));
      return 0;
    case kPatternTaskResultMessage:
      onTaskResult(reinterpret_cast<LibraryTaskResult*>(l));
      return 0;
    case kPatternQueryMessage:
      onQueryResult(reinterpret_cast<PatternQueryResult*>(l));
      return 0;
    case pui::WM_LBUTTONDOWN:
      if (onLButtonDown(pointOf(l))) return 0;
      break;
    case pui::WM_LBUTTONUP:
      if (link.dragging) {
        link.drop(pointOf(l));
        return 0;
      }
      break;
    case pui::WM_RBUTTONUP:
      if (onRButtonUp(pointOf(l))) return 0;
      break;
    case pui::WM_MOUSEMOVE:
      if (link.dragging) {
        link.dragMove(pointOf(l));
        return 0;
      }
      onMouseMove(pointOf(l));
      break;
    case pui::WM_MOUSEWHEEL:
      if (onWheel(pui::GET_WHEEL_DELTA_WPARAM(w))) return 0;
      break;
    case pui::WM_MOUSELEAVE:
      leaveTracking_ = false;
      if (hover != -1) {
        hover = -1;
        repaint();
      }
      break;
    case pui::WM_CAPTURECHANGED:
      link.endDrag();
      break;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerPatternPaneType() {
  ui::docking::registerPaneType(kPatternPaneType, [] { return new CDockingPatternMatchWnd; }, true, false);
  registerPatternQueryReleaser();
  registerPatternTaskReleasers();
}

}  // namespace tillerbay
