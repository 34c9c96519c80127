// The order ladder's picture: the grid, the rows (book colours, volumes, prices, position), the line
// summaries of the cancel column, the column-title and footer bars, the lock veil and the header bar
// with its five buttons and the link-group dot. Colours are COLORREF (0x00BBGGRR). With batching on,
// the cells and lines of the grid and rows go to the context's line batch and every text to its glyph
// atlas; the ladder's fixed Chinese labels are queued for the atlas on the pane's first frame.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ui_scale.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/glyph_atlas.h"
#include "chart/engine/render/line_batch.h"
#include "contract/zr_contract.h"
#include "core/number_format.h"
#include "formula/chart_link/pane_layer_surface.h"
#include "panes/chart/dom/dom_hotkey_target.h"
#include "panes/chart/dom/dom_pane.h"
#include "platform/os/clock.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/docking/batch_render_stats.h"

namespace panes::chart::dom {

namespace ce = ::chart::engine;
namespace pui = platform::ui;
using platform::gfx::PointF;
using platform::gfx::RectF;
using tillerbay::D3DWindowContext;

namespace {

using COLORREF = pui::COLORREF;
// Byte order is blue, green, red, so 0x3232FF is a bright red (red 255, green 50, blue 50) and
// 0x35AC35 a green: the bid side is red, the ask side green.
constexpr COLORREF kGrid = 0x313131, kGrey = 0x808080, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr COLORREF kAskFar = 0x216D12, kAskNear = 0x35AC35, kBidFar = 0x0E0E96, kBidNear = 0x3232FF;
constexpr COLORREF kHoverDark = 0x4D2923, kHoverBid = 0x7171FF, kHoverAsk = 0x489838, kOrange = 0x00A5FF;
constexpr COLORREF kYellow = 0x00FFFF, kTitleCell = 0x28201E, kLabel = 0xDCD0CA, kFooterCell = 0x784840;
constexpr COLORREF kHeaderBar = 0x502822, kActive = 0xD47800, kActiveHover = 0xEB8C1E, kDotOutline = 0xEEE6E4;
// Indexed by link group. The dot at the end of renderContent accepts groups 0 to 8, so that bound
// must change together with the number of entries here.
constexpr COLORREF kLinkColours[] = {0x808080, 0x0000FF, 0x00A5FF, 0x00FF00, 0xFF9966,
                                     0xFF901E, 0xDC46A0, 0xEBEBEB, 0xB469FF};

// Queues the characters of the fixed labels that lie outside printable ASCII for the glyph atlas of
// the body font (the atlas skips those it holds or has queued); they are rendered with the next frame.
void queueLabelGlyphs(tillerbay::GlyphAtlas& atlas) {
  // The same font index that beforeDirectText passes to ensureGlyphs; glyphs queued under another
  // index would not serve its lookups.
  constexpr int kBodyFont = 1;
  // Goes one UTF-16 unit at a time, which suffices because each of these characters fits in a
  // single unit; a character needing a surrogate pair would have to be passed as two units
  // together.
  for (const char16_t c : platform::os::utf8ToUtf16("挂触可撤主卖买价格持仓")) {
    if (c >= 32 && c <= 126) continue;
    const auto ch = static_cast<std::uint16_t>(c);
    atlas.ensureGlyphs(&ch, 1, kBodyFont);
  }
}

// The batches a frame draws through while batching is on, flushed on demand and left inactive.
class FrameBatches {
 public:
  // The switch is read once, so a frame stays in one mode even if the setting changes while it is
  // drawn. With batching off the active pointers are not set here and every flush below does
  // nothing.
  explicit FrameBatches(D3DWindowContext* ctx) : ctx_(ctx), on_(ui::docking::batchRenderingOn()) {
    if (on_) {
      ctx_->activeLineBatch = &ctx_->lineBatch;
      ctx_->activeGlyphAtlas = &ctx_->glyphAtlas;
    }
  }
  // Draws the texts still queued when renderContent returns, which are those of the header bar,
  // then detaches both batches. Only glyphs are flushed, so queued cells and lines must have gone
  // out through flushShapes before this runs.
  ~FrameBatches() {
    flushGlyphs();
    ctx_->activeLineBatch = nullptr;
    ctx_->activeGlyphAtlas = nullptr;
  }
  FrameBatches(const FrameBatches&) = delete;
  FrameBatches& operator=(const FrameBatches&) = delete;
  // The queued cells and lines, then the texts over them; later cells draw directly.
  void flushShapes() {
    if (!on_) return;
    ctx_->lineBatch.flush(ctx_);
    flushGlyphs();
    // From here on beforeDirectText returns at once and flushQueued does nothing. The glyph atlas
    // stays active, so later texts are still queued and need flushGlyphs or the destructor.
    ctx_->activeLineBatch = nullptr;
  }
  void flushGlyphs() {
    if (on_) ctx_->glyphAtlas.flush();
  }
  // What is queued so far, so that a cell can cover it; batching goes on.
  void flushQueued() {
    if (!on_ || ctx_->activeLineBatch == nullptr) return;
    ctx_->lineBatch.flush(ctx_);
    flushGlyphs();
  }
  // A text the atlas cannot draw yet is drawn at once, so the cells queued before it go first.
  void beforeDirectText(const char* utf8) {
    // Null when batching is off or after flushShapes; no cells are then waiting, so there is
    // nothing to put in order.
    if (ctx_->activeLineBatch == nullptr) return;
    bool ascii = true;
    for (const char* c = utf8; *c != '\0' && ascii; ++c) ascii = static_cast<unsigned char>(*c) < 0x80;
    const tillerbay::GlyphAtlas& atlas = ctx_->glyphAtlas;
    // Plain ASCII needs no lookup once the atlas is ready. "125" returns here, while "挂3" goes on
    // to ensureGlyphs.
    if (atlas.ready && ascii) return;
    if (atlas.ready) {
      const std::u16string wide = platform::os::utf8ToUtf16(utf8);
      if (ctx_->glyphAtlas.ensureGlyphs(reinterpret_cast<const std::uint16_t*>(wide.data()), static_cast<int>(wide.size()), 1))
        return;
    }
    // Reached when the atlas is not ready or lacks a glyph. Without this flush the cell queued
    // behind the text would be drawn later and hide it.
    ctx_->lineBatch.flush(ctx_);
  }

 private:
  D3DWindowContext* ctx_;
  bool on_;
};

// The drawing shorthand of one frame. It owns nothing: context, format and batches are borrowed
// from renderContent and must outlive it. All its texts pass through beforeDirectText, which keeps
// them above the queued cells.
struct Painter {
  D3DWindowContext* ctx;
  const platform::gfx::TextFormat* format;
  FrameBatches* batches;

  void cell(const RectF& r, COLORREF c) const { ce::d2dDrawRect(ctx, r, 1.0f, true, 1.0f, c, c); }
  void line(float x1, float y1, float x2, float y2, COLORREF c, float w = 1.0f) const {
    ce::d2dDrawLine(ctx, PointF{x1, y1}, PointF{x2, y2}, c, w, 1.0f, nullptr);
  }
  // The point is the text's middle with hAlign 0, as centred relies on; the order-price label
  // passes -1 to have its text end at x.
  void text(const char* utf8, float x, float y, COLORREF c, int hAlign = 0) const {
    batches->beforeDirectText(utf8);
    ce::d2dDrawTextAt(ctx, utf8, PointF{x, y}, c, format, hAlign, 0, 0.0f);
  }
  void centred(const char* utf8, const RectF& r, COLORREF c) const {
    text(utf8, (r.left + r.right) / 2, (r.top + r.bottom) / 2, c);
  }
  void rounded(const RectF& r, COLORREF c) const { ce::d2dDrawRoundedRect(ctx, r, 3.0f, 1.0f, true, 1.0f, c, c); }
};

// What the rows need from the strategy, copied out once before the loop. An average of 0 means
// that no position line is drawn.
struct StrategyView {
  bool present = false;
  int32_t net = 0, leg = 0, direction = 0;
  double average = 0;
};

// Joins the resting and trigger volumes of one side: 3 and 2 give "挂3-触2", 3 and 0 give "挂3", 0
// and 2 give "触2". With neither above zero the result is empty.
std::string joinSummary(int32_t resting, int32_t trigger) {
  char text[64] = "";
  if (resting > 0 && trigger > 0)
    std::snprintf(text, sizeof text, "挂%d-触%d", resting, trigger);
  else if (resting > 0)
    std::snprintf(text, sizeof text, "挂%d", resting);
  else if (trigger > 0)
    std::snprintf(text, sizeof text, "触%d", trigger);
  return text;
}

}  // namespace

void CDockingContractDOMWnd::paintDirect2D(ui::docking::D2DHwndSurface& target, const pui::RECT& client, bool d3dPass) {
  // Columns, rows and contract may not match each other during these phases, so nothing is drawn.
  // The pane is marked dirty to be painted later, and outside the D3D pass the present is
  // suppressed too.
  if (settingContract_ || layoutInProgress_) {
    setDirty();
    presentSuppressed = !d3dPass;
    return;
  }
  // Created on the first paint. The callback captures this pane and runs renderContent, so the
  // surface must not be used after the pane is gone.
  if (!surface_) surface_ = std::make_unique<tillerbay::PaneLayerSurface>([this](D3DWindowContext* ctx) { renderContent(ctx); });
  // A failed paint suppresses the present only outside the D3D pass; in the D3D pass the result is
  // ignored.
  if (!surface_->paint(hwnd(), client, d3dPass, target.target()) && !d3dPass) presentSuppressed = true;
}

void CDockingContractDOMWnd::renderContent(D3DWindowContext* ctx) {
  if (ctx == nullptr || !ctx->d2dContext || !ctx->bodyFormat) return;
  lastPaintMs_ = static_cast<uint64_t>(platform::os::steadyMs());
  refreshTitleText();
  const auto measure = [ctx](const std::string& utf8) {
    return static_cast<float>(ce::measureTextCached(ctx, ctx->bodyFormat.get(), utf8.c_str()).cx);
  };
  // The header layout depends on the title's width in the body font, so it is redone only when
  // that width differs from the one last laid out. This happens before the mutex is taken.
  if (measure(titleText_) != laidOutTitleWidth_) layoutHeaderBar(measure);
  // Held until the function returns, so rows, quotes, hover state and settings are read under one
  // lock for the whole frame.
  std::lock_guard lock(mutex_);
  ++paintedFrames_;
  if (!glyphsRegistered_) {
    glyphsRegistered_ = true;
    queueLabelGlyphs(ctx->glyphAtlas);
    // The queued glyphs become available with the next frame, so one more paint is requested; the
    // flag keeps this from repeating on every frame.
    setDirty();
  }
  const float w = static_cast<float>(pui::Width(clientRect_)), h = static_cast<float>(pui::Height(clientRect_));
  const float b = static_cast<float>(barHeight());
  const float scale = currentUiScale();
  const RectF area = ladderArea();
  const int rowPx = ladder_.rowPx;
  ce::d2dDrawRect(ctx, RectF{0, 0, w, h}, 1.0f, true, 1.0f, kBlack, kBlack);  // before any batch
  FrameBatches batches(ctx);
  const Painter p{ctx, ctx->bodyFormat.get(), &batches};
  // Row 1 starts right below the two bars plus the scroll offset, and row 0 one row higher, to
  // fill the gap when the ladder is shifted down. With b 20, offset 5 and rows of 18, row 0 starts
  // at 27 and row 1 at 45.
  auto rowTop = [&](int i) { return static_cast<float>(ladder_.offsetPx) + 2 * b + static_cast<float>((i - 1) * rowPx); };
  // Leaves one pixel free on each side so that the grid lines stay visible: edges 60 and 120 with
  // y 45 and rows of 18 give 61, 46, 119, 62. It reads edge c + 1, so there must be one more edge
  // than columns.
  auto colRect = [&](int c, float y) {
    return RectF{static_cast<float>(columns_.x[c] + 1), y + 1, static_cast<float>(columns_.x[c + 1] - 1),
                 y + static_cast<float>(rowPx) - 1};
  };
  // Keeps partly scrolled rows out of the bars. It must be matched by the pop below on every path,
  // so no return may be added in between.
  ctx->d2dContext->PushAxisAlignedClip(area, platform::gfx::AntialiasMode::Aliased);
  // The grid.
  for (int i = 0; i < ladder_.total; ++i) p.line(0, rowTop(i), w, rowTop(i), kGrid);
  {
    // Running sum of the column shares, so each line stands at the end of its column. With w 303
    // and shares 0.2 and 0.3 the lines fall at 60 and 150; the last column gets none.
    float sum = 0;
    for (int c = 0; c + 1 < columns_.count(); ++c) {
      sum += columns_.fractions[static_cast<std::size_t>(c)];
      const float x = std::floor((w - 3) * sum);
      p.line(x, area.top, x, area.bottom, kGrid);
    }
  }
  // The rows.
  const double tick = tickSize();
  // Also rejects NaN, since NaN > 0 is false. The divisions and price texts below rely on this
  // check; without a valid tick size a notice replaces the rows.
  const bool tickValid = tick > 0 && std::isfinite(tick);
  // Stays -1 unless a row matches the average price, so no line is drawn when that price lies off
  // the ladder.
  float positionLineY = -1;
  if (lastTickTime_ != 0 && contractHasTick_ && !tickValid) {
    p.centred("合约信息未就绪(最小变动价位缺失)", area, kGrey);
  } else if (lastTickTime_ != 0 && contractHasTick_ && !ladder_.rowTicks.empty()) {
    StrategyView sv;
    if (strategyId_ != 0)
      if (const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(strategyId_)) {
        sv.present = true;
        sv.net = s->accumulate_quantity;
        // The leg index is checked against the strategy's own leg count; an index outside it
        // leaves the leg quantity at 0 and the position cell empty.
        if (legIndex_ >= 0 && legIndex_ < s->leg_count) sv.leg = s->legs[legIndex_].accumulate_quantity;
        // Only a single-leg strategy with a direction gets an average price, as one ladder shows
        // the prices of one contract.
        if (s->is_multi_leg == 0 && s->direction != 0) {
          sv.direction = s->direction;
          sv.average = s->average_cost_price;
        }
      }
    // Rounds the average to the nearest price step: 100.26 with a tick of 0.05 is 2005.2 steps, so
    // the line belongs to row 2005.
    const int64_t averageTick = sv.average != 0 ? std::llrint(sv.average / tick) : 0;
    const int cCancel = columns_.index(DomColumn::Cancel), cBid = columns_.index(DomColumn::Bid),
              cAsk = columns_.index(DomColumn::Ask), cPrice = columns_.index(DomColumn::Price),
              cPos = columns_.index(DomColumn::Position);
    // Row highlighting is switched off while the pointer is over a footer cell.
    const bool hoverRows = hover_.inside && hover_.row >= 0 &&
                           std::none_of(hover_.footer.begin(), hover_.footer.end(), [](bool f) { return f; });
    const bool stock = contract_->contractType == tillerbay::kContractStock;
    for (int i = 0; i < ladder_.total; ++i) {
      const double d = ladder_.rowTicks[static_cast<std::size_t>(i)];
      const float y = rowTop(i);
      // Rows are matched to quotes by whole tick numbers, which avoids comparing floating-point
      // prices. The unrounded value is kept for the price text.
      const int64_t di = std::llround(d);
      // Ask cells are dark below the best ask and bright from it upwards; bid cells are dark above
      // the best bid and bright from it downwards. With a best ask of 101, row 100 is dark and row
      // 101 bright.
      if (cAsk >= 0) p.cell(colRect(cAsk, y), di < book_.askTick[0] ? kAskFar : kAskNear);
      if (cBid >= 0) p.cell(colRect(cBid, y), di > book_.bidTick[0] ? kBidFar : kBidNear);
      // Matched by price rather than by row index. The highlight is painted over the cells just
      // drawn, so it has to follow them and precede the texts.
      if (hoverRows && std::llround(hover_.tick) == di) {
        if (cCancel >= 0) p.cell(colRect(cCancel, y), kHoverDark);
        if (cBid >= 0) p.cell(colRect(cBid, y), kHoverBid);
        if (cAsk >= 0) p.cell(colRect(cAsk, y), kHoverAsk);
        if (cPrice >= 0) p.cell(colRect(cPrice, y), kHoverDark);
      }
      // One line runs under the best ask row and one above the best bid row, marking the edges of
      // the spread.
      if (di == book_.askTick[0]) p.line(0, y + rowPx, w, y + rowPx, kHoverBid);
      if (di == book_.bidTick[0]) p.line(0, y, w, y, kHoverAsk);
      // Records where the centre row ends as a by-product of painting; the old value remains when
      // that row is not on the ladder.
      if (std::llround(ladder_.centreTick) == di) centreRowBottom_ = y + static_cast<float>(rowPx);
      // With direction 1 the line lies on the row's top edge, otherwise on its bottom edge.
      if (averageTick != 0 && di == averageTick) positionLineY = sv.direction == 1 ? y : y + rowPx;
      char text[32];
      for (int level = 0; level < 5; ++level) {
        // A tick of 0 marks an empty level; without the second test a row at price 0 would show
        // that level's volume.
        if (cBid >= 0 && di == book_.bidTick[level] && book_.bidTick[level] != 0) {
          // Stock volumes are shown in hundreds with the remainder dropped: 2350 appears as 23 and
          // 99 as 0. Other contracts show the volume unchanged.
          std::snprintf(text, sizeof text, "%d", stock ? book_.bidVolume[level] / 100 : book_.bidVolume[level]);
          p.centred(text, colRect(cBid, y), kWhite);
        }
        if (cAsk >= 0 && di == book_.askTick[level] && book_.askTick[level] != 0) {
          std::snprintf(text, sizeof text, "%d", stock ? book_.askVolume[level] / 100 : book_.askVolume[level]);
          p.centred(text, colRect(cAsk, y), kWhite);
        }
      }
      if (cPrice >= 0) p.centred(formatPriceByTick(d * tick, tick, text), colRect(cPrice, y), kWhite);
      if (cPos >= 0 && sv.present && di == book_.positionTick) {
        const bool leg = legIndex_ >= 0;
        const int32_t shown = leg ? sv.leg : sv.net;
        if (shown != 0) {
          p.cell(colRect(cPos, y), kHoverDark);
          std::snprintf(text, sizeof text, "%d", shown);
          // Zero is excluded above, so "shown < 1" means a negative quantity and gives green, a
          // positive one red. A leg's quantity is orange whatever its sign.
          p.centred(text, colRect(cPos, y), leg ? kOrange : shown < 1 ? kAskNear : kBidNear);
        }
      }
    }
    // The line summaries in the cancel column.
    for (int i = 0; cCancel >= 0 && i < ladder_.total; ++i) {
      const DomRowOrders& o = ladder_.rowOrders[static_cast<std::size_t>(i)];
      if (!o.any()) continue;
      RectF r = colRect(cCancel, rowTop(i));
      // Two pixels smaller on each side than the column cell, so the hover colour remains visible
      // as a frame around the summary.
      r = RectF{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
      // A single suspended order on the row turns the text of both sides orange.
      const COLORREF textColour = o.suspended != 0 ? kOrange : kWhite;
      if (o.restingBuy + o.triggerBuy >= 1) {
        p.cell(r, kHoverBid);
        p.centred(joinSummary(o.restingBuy, o.triggerBuy).c_str(), r, textColour);
      }
      if (o.restingSell + o.triggerSell > 0) {
        // Both summaries use the same rectangle. Queued texts are drawn after all queued cells, so
        // without this flush the buy text would end up on top of the sell cell.
        if (o.restingBuy + o.triggerBuy >= 1) batches.flushQueued();  // the sell cell covers the buy text
        const bool hovered = hover_.inside && hover_.row == i && hover_.column == cCancel;
        p.cell(r, hovered ? kHoverAsk : kAskNear);
        p.centred(joinSummary(o.restingSell, o.triggerSell).c_str(), r, textColour);
      }
    }
    // Drawn after the row loops, so that no cell of a later row covers it.
    if (positionLineY >= 0) p.line(0, positionLineY, w, positionLineY, kYellow);
  }
  // The order matters: queued shapes reach the context only at the flush, so it has to happen
  // while the clip is still set.
  batches.flushShapes();
  ctx->d2dContext->PopAxisAlignedClip();
  // The column-title bar.
  p.cell(RectF{0, b, w, 2 * b}, kBlack);
  for (int c = 0; c < columns_.count(); ++c) {
    const RectF r{static_cast<float>(columns_.x[c] + 1), b + 1, static_cast<float>(columns_.x[c + 1] - 1), 2 * b - 1};
    p.cell(r, kTitleCell);
    p.centred(columns_.titles[static_cast<std::size_t>(c)].c_str(), r, kWhite);
  }
  p.line(0, 2 * b, w, 2 * b, kGrey);
  // The order-price label.
  if (const int cPos = columns_.index(DomColumn::Position); cPos >= 0) {
    char label[48];
    // The sign is always printed, so an offset of 2 gives "+2" and 0 gives "+0".
    std::snprintf(label, sizeof label, settings_.priceMode == 1 ? "挂单价%+d" : "对手价%+d", settings_.addTick);
    const float right = static_cast<float>(columns_.x[cPos + 1] - 1);
    const float width = static_cast<float>(ce::measureTextCached(ctx, p.format, label).cx);
    // The backing is 8 scaled pixels wider than the text, 4 on each side: with right 300, width 50
    // and scale 1 it spans 242 to 300 and the text 246 to 296. It overlaps the top of the ladder,
    // so it must come after the rows.
    p.cell(RectF{right - 8 * scale - width, 2 * b + 1, right, 3 * b - 1}, kBlack);
    p.text(label, right - 4 * scale, 2 * b + b / 2, kLabel, -1);
  }
  // The footer.
  const float ft = h - b;
  p.cell(RectF{0, ft, w, h}, kBlack);
  // Paints the footer cell of one column and returns its rectangle for further drawing. A column
  // that is not shown yields an empty rectangle; a null text leaves the cell blank.
  auto footerCell = [&](DomColumn role, COLORREF normal, COLORREF hovered, const char* text, COLORREF textColour) {
    const int c = columns_.index(role);
    if (c < 0) return RectF{};
    const RectF r{static_cast<float>(columns_.x[c] + 1), ft + 1, static_cast<float>(columns_.x[c + 1] - 1), ft + b};
    p.cell(r, hover_.footer[static_cast<int>(role)] ? hovered : normal);
    if (text != nullptr) p.centred(text, r, textColour);
    return r;
  };
  footerCell(DomColumn::Bid, kBidFar, kHoverBid, "市价买", kWhite);
  footerCell(DomColumn::Ask, kAskFar, kHoverAsk, "市价卖", kWhite);
  const RectF cancel = footerCell(DomColumn::Cancel, kFooterCell, kGrey, nullptr, kWhite);
  // The width test skips the empty rectangle returned for a hidden cancel column.
  if (strategyId_ != 0 && cancel.right > cancel.left) {
    char n[24];
    const float cw = cancel.right - cancel.left, cy = (cancel.top + cancel.bottom) / 2;
    std::snprintf(n, sizeof n, "%d", ladder_.totalBuyVolume);
    // Buy total, bar and sell total sit near the quarter, half and three-quarter points, the
    // numbers moved 5 pixels inwards: a width of 80 gives 25, 40 and 55.
    p.text(n, cancel.left + cw / 4 + 5, cy, kBidNear);
    p.text("|", cancel.left + cw / 2, cy, kWhite);
    std::snprintf(n, sizeof n, "%d", ladder_.totalSellVolume);
    p.text(n, cancel.left + cw * 3 / 4 - 5, cy, kAskNear);
  }
  static const char* const kOffsetNames[] = {"自动", "开仓", "平仓", "平今"};
  // The clamp keeps a setting outside 0 to 3 from reading past the four names.
  footerCell(DomColumn::Price, kFooterCell, kGrey, kOffsetNames[std::clamp(settings_.offsetMode, 0, 3)], kWhite);
  {
    // Looked up again because the copy above exists only while rows are drawn. The footer shows
    // the whole strategy's quantity even when a leg is selected, and nothing when it is 0.
    const std::shared_ptr<FutureStrategy> s = strategyId_ != 0 ? getClientFutureStrategy(strategyId_) : nullptr;
    char n[24] = "";
    if (s && s->accumulate_quantity != 0) std::snprintf(n, sizeof n, "%d", s->accumulate_quantity);
    footerCell(DomColumn::Position, kFooterCell, kGrey, n,
               hover_.footer[static_cast<int>(DomColumn::Position)] ? kBidNear : kAskNear);
  }
  p.line(0, ft, w, ft, kGrid);
  // Texts queued since the rows, the order-price label among them, must be drawn before the veil;
  // otherwise they would appear on top of it undimmed.
  batches.flushGlyphs();
  // The lock veil.
  if (isTradeLocked()) {
    // First a black fill at 35 percent opacity that leaves the ladder readable, then an opaque
    // outline.
    ce::d2dDrawRect(ctx, area, 0.0f, true, 0.35f, kBlack, kBlack);
    ce::d2dDrawRect(ctx, area, 1.0f, false, 1.0f, kBlack, kBlack);
  }
  // The header bar.
  p.cell(header_.bar, kHeaderBar);
  p.cell(header_.name, hover_.header == kZoneName ? kGrey : kHeaderBar);
  // With batching on, header texts that are queued stay so until the FrameBatches destructor runs,
  // above the header cells drawn directly before then.
  p.centred(elidedTitle_.c_str(), header_.name, kWhite);
  p.line(header_.name.right + 4, header_.name.top, header_.name.right + 4, header_.name.bottom, kGrey);
  p.cell(header_.quantity, hover_.header == kZoneQuantity ? kGrey : kHeaderBar);
  {
    char n[24];
    std::snprintf(n, sizeof n, "%d", settings_.quantity);
    p.centred(n, header_.quantity, kWhite);
  }
  p.line(header_.quantity.right + 4, header_.quantity.top, header_.quantity.right + 4, header_.quantity.bottom, kGrey);
  const bool locked = isTradeLocked();
  for (int i = 0; i < 5; ++i) {
    const RectF& r = header_.buttons[i];
    // A button without width was given no room in the layout and is skipped.
    if (r.right <= r.left) continue;
    // Button 0 is lit while this pane is the hotkey target, button 2 while trading is locked.
    const bool active = (i == 0 && hotkeyTarget() == this) || (i == 2 && locked);
    // Relies on the five button zones having consecutive values from kZoneButton0.
    const bool hovered = hover_.header == kZoneButton0 + i;
    if (active)
      p.rounded(r, hovered ? kActiveHover : kActive);
    else if (hovered)
      p.rounded(r, kGrey);
    const COLORREF ic = active ? kWhite : kLabel;
    const RectF in{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
    // Half the icon size: 30 percent of the inner height, at most 7 scaled pixels. At scale 1 a
    // height of 20 gives 6, a height of 30 gives 7 instead of 9.
    const float m = std::min(0.3f * (in.bottom - in.top), 7 * scale), lw = 1.5f * scale;
    const float cx = (in.left + in.right) / 2, cy = (in.top + in.bottom) / 2;
    switch (i) {
      case 0:
        // A keyboard: an outline with three keys and a space bar.
        ce::d2dDrawRoundedRect(ctx, RectF{cx - m, cy - 0.62f * m, cx + m, cy + 0.62f * m}, 2.0f, lw, false, 1.0f, ic, ic);
        for (float k : {-0.5f, 0.0f, 0.5f})
          p.cell(RectF{cx + k * m - 1, cy - 0.26f * m - 1, cx + k * m + 1, cy - 0.26f * m + 1}, ic);
        p.line(cx - 0.45f * m, cy + 0.26f * m, cx + 0.45f * m, cy + 0.26f * m, ic, lw);
        break;
      case 1: {
        p.line(cx - m, cy, cx + m, cy, ic, lw);
        // The arrowheads point towards the middle line with auto-centring on and away from it when
        // off. With cy 20 and m 10, the upper one has its ends at 11 and tip at 16.5 when on, and
        // the reverse when off.
        const float a1 = settings_.autoCenter ? cy - 0.9f * m : cy - 0.35f * m, a2 = settings_.autoCenter ? cy - 0.35f * m : cy - 0.9f * m;
        p.line(cx - 0.5f * m, a1, cx, a2, ic, lw);
        p.line(cx + 0.5f * m, a1, cx, a2, ic, lw);
        const float b1 = settings_.autoCenter ? cy + 0.9f * m : cy + 0.35f * m, b2 = settings_.autoCenter ? cy + 0.35f * m : cy + 0.9f * m;
        p.line(cx - 0.5f * m, b1, cx, b2, ic, lw);
        p.line(cx + 0.5f * m, b1, cx, b2, ic, lw);
        // Three strokes form a small triangle at the lower right, the usual hint of a menu.
        p.line(cx + 0.55f * m, cy + 0.85f * m, cx + 1.05f * m, cy + 0.85f * m, ic, 1.0f);
        p.line(cx + 1.05f * m, cy + 0.85f * m, cx + 0.8f * m, cy + 1.1f * m, ic, 1.0f);
        p.line(cx + 0.8f * m, cy + 1.1f * m, cx + 0.55f * m, cy + 0.85f * m, ic, 1.0f);
        break;
      }
      case 2:
        ce::d2dDrawEllipse(ctx, RectF{cx - 0.8f * m, cy - 0.8f * m, cx + 0.8f * m, cy + 0.8f * m}, lw, false, 1.0f, ic, ic,
                           nullptr);
        p.line(cx - 0.57f * m, cy - 0.57f * m, cx + 0.57f * m, cy + 0.57f * m, ic, lw);
        break;
      case 3:
        // Draws the upright of the plus sign and falls through to case 4 for the crossbar, which
        // alone is the minus sign.
        p.line(cx, cy - 0.6f * m, cx, cy + 0.6f * m, ic, lw);
        [[fallthrough]];
      case 4:
        p.line(cx - 0.6f * m, cy, cx + 0.6f * m, cy, ic, lw);
        break;
      default:
        break;
    }
  }
  p.line(header_.buttons[4].right + 4, header_.name.top, header_.buttons[4].right + 4, header_.name.bottom, kGrey);
  if (hover_.header == kZoneLinkDot) p.rounded(header_.link, kGrey);
  {
    const float cx = (header_.link.left + header_.link.right) / 2, cy = (header_.link.top + header_.link.bottom) / 2;
    const float r = 0.21f * b;
    const int32_t group = getPaneRef().linkGroup;
    // A group outside the table gets grey, the same colour as group 0.
    const COLORREF fill = group >= 0 && group <= 8 ? kLinkColours[group] : kGrey;
    ce::d2dDrawEllipse(ctx, RectF{cx - r, cy - r, cx + r, cy + r}, 0.05f * b, true, 1.0f, kDotOutline, fill, nullptr);
  }
  // Drawn last so that no header cell covers the bar's lower edge.
  p.line(0, b, w + 500, b, kGrey);
}

}  // namespace panes::chart::dom
