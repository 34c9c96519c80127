// Drawing of the generator view: the name and underlying lines with their open icons, the leg table
// with one strike ladder per leg, the underlying price marker and the payoff chart below. Every paint
// records the rectangles the pointer handling tests.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/value_helpers.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "panes/contracts/combination_generator_view.h"
#include "panes/contracts/leg_table_style.h"
#include "platform/ui/geometry.h"

namespace panes::contracts {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
namespace ce = chart::engine;
using tillerbay::ZRContract;

namespace {

using namespace leg_table;

// Bundles what the drawing helpers need for the length of one paint. It holds references, so it
// must not outlive the device context or the font set. Widths are measured with `font`, but text
// is drawn with the font selected into the context, so the two must be the same; paint() selects
// it before anything is drawn.
struct Painter {
  gfx::DC& dc;
  const gfx::HFONT& font;
  int textHeight;
  int width(const std::string& gbk) const { return ce::getCachedTextExtent(&dc, gbk.c_str(), font).cx; }
  void text(int x, int y, const std::string& gbk, gfx::COLORREF colour) const {
    dc.SetTextColor(colour);
    dc.TextOutA(x, y, gbk.c_str(), static_cast<int>(gbk.size()));
  }
  void right(int rightEdge, int y, const std::string& gbk, gfx::COLORREF colour) const {
    text(rightEdge - width(gbk), y, gbk, colour);
  }
  void fill(const gfx::RECT& r, gfx::COLORREF colour) const {
    ce::fillRectAlpha(&dc, r, ce::getCachedPen(1, colour), ce::getCachedSolidBrush(colour), 1.0);
  }
  // The previous pen is put back, and the cached pen is not deleted because the cache keeps it for
  // later calls. LineTo leaves out the end point itself.
  void line(gfx::COLORREF colour, int x0, int y0, int x1, int y1) const {
    const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, colour));
    dc.MoveToEx(x0, y0, nullptr);
    dc.LineTo(x1, y1);
    if (old) dc.SelectObject(old);
  }
  void box(const gfx::RECT& r, const std::string& gbk) const {
    ce::drawFramedTextBox(&dc, r, gbk.c_str(), font, ce::getCachedPen(1, kFrame), ce::getCachedSolidBrush(0),
                          kWhite, textHeight, 4, 1);
  }
  // A filled box with its text centred; the left alignment of the other texts is kept.
  void label(const gfx::RECT& r, const std::string& gbk, gfx::COLORREF fillColour) const {
    const gfx::UINT align = dc.GetTextAlign();
    ce::drawFilledCenteredText(&dc, gbk.c_str(), r, font, ce::getCachedPen(1, fillColour),
                               ce::getCachedSolidBrush(fillColour), textHeight);
    dc.SetTextAlign(align);
  }
  // The hover colour goes down first so that the icon is drawn on top of it.
  void icon(const gfx::RECT& r, bool hovered, int size) const {
    if (hovered) fill(r, kHover);
    ce::drawIconGdiplus(&dc, r, kOpenIcon, size, 1.0f);
  }
};

std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

// Zero and NaN both show as a dash. NaN needs its own test because it compares unequal to 0. A
// tick that is zero or negative is replaced by 1 before the format is chosen.
std::string priceText(double price, double tick) {
  if (!(price != 0) || std::isnan(price)) return "-";
  char format[8];
  tillerbay::priceFormatForTick(tick > 0 ? tick : 1, format);
  char text[64];
  std::snprintf(text, sizeof text, format, price);
  return text;
}

}  // namespace

// The left edge of the cell for strike index k, counted from the first visible strike. With the
// ladder at 300, the first visible index 10 and cells 20 wide, index 12 starts at 340.
int CMultilegStrategyGenerateView::cellLeft(int k) const { return ladderLeft_ + (k - firstVisible_) * cellWidth_; }

// Holds the lock for the whole drawing, paintBody included, so legs, prices and rectangles belong
// to one state. The scale scope has to stand before the font set is fetched, since the fonts
// depend on the scale.
void CMultilegStrategyGenerateView::paint(gfx::DC& dc, const RECT& area) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Drawn at the scale of the host's screen, also when the paint reaches it outside a message of its own.
  const UiScaleScope scale(host);
  view_ = area;
  const ce::UiScaleFontSet* set = ce::getUIScaleFontSet();
  const Painter p{dc, set->fonts[ce::Normal], set->metrics[ce::TextHeight]};
  const gfx::HGDIOBJ oldFont = dc.SelectObject(p.font);
  dc.SetBkMode(gfx::TRANSPARENT);
  if (!combination_) {
    p.text(area.left + 4, area.top + 4, gbk(kNoCombinationText), kWhite);
  } else {
    paintBody(dc, area);
  }
  // Puts the caller's font back, so the context does not keep a font of the cached set selected.
  if (oldFont) dc.SelectObject(oldFont);
}

// Lays out from top to bottom, each part placed from the one before it. It expects what paint()
// has arranged: the lock held, the font selected and combination_ not null.
void CMultilegStrategyGenerateView::paintBody(gfx::DC& dc, const RECT& area) {
  const float s = currentUiScale();
  const ce::UiScaleFontSet* set = ce::getUIScaleFontSet();
  const int th = set->metrics[ce::TextHeight];
  const Painter p{dc, set->fonts[ce::Normal], th};
  // Rows follow the text height. At scale 1 a text height of 16 gives rows of 24, in which a 16
  // pixel icon has 4 pixels above and below.
  const int pad = scaled(6, s), iconSize = scaled(16, s), rowHeight = th + scaled(8, s);
  const int left = area.left + pad, right = area.right - pad;
  auto iconAt = [&](int y) { return RECT{right - iconSize, y + (rowHeight - iconSize) / 2, right, y + (rowHeight + iconSize) / 2}; };
  // Tested against rectangles worked out in this same paint, so the highlight fits the layout now
  // shown and not the previous one.
  auto hovered = [&](const RECT& r) { return pui::PtInRect(r, mouse_) != 0; };

  p.line(kSeparator, area.left, area.top, area.right, area.top);
  // Line 1: the name.
  const int y1 = area.top + scaled(4, s);
  const std::string nameLabel = gbk("名称：");
  p.text(left, y1 + (rowHeight - th) / 2, nameLabel, kWhite);
  combinationIcon_ = iconAt(y1);
  nameBox_ = RECT{left + p.width(nameLabel), y1 + 1, combinationIcon_.left - pad, y1 + rowHeight - 1};
  p.box(nameBox_, combination_->longName);
  p.icon(combinationIcon_, hovered(combinationIcon_), iconSize);

  // Line 2: the underlying, its price and the time left.
  const int y2 = y1 + rowHeight + scaled(2, s);
  const std::string underlyingLabel = gbk("标的：");
  p.text(left, y2 + (rowHeight - th) / 2, underlyingLabel, kWhite);
  std::string shownName = "-";
  // For exchange type 3 the product name is preferred; otherwise, or when that is empty, the
  // contract name is used, and the contract code when that is empty too.
  if (underlying_) shownName = pageExchangeType_ == 3 && underlying_->productName[0] ? underlying_->productName
                               : underlying_->contractName[0]                    ? underlying_->contractName
                                                                                  : underlying_->contract;
  const int nameLeft = left + p.width(underlyingLabel);
  // The box grows with its text but stays at least 90 scaled pixels wide, so a short name still
  // leaves something to click.
  underlyingBox_ = RECT{nameLeft, y2 + 1, nameLeft + std::max(p.width(shownName) + 12, scaled(90, s)), y2 + rowHeight - 1};
  p.box(underlyingBox_, shownName);
  int x = underlyingBox_.right + pad;
  const std::string price = priceText(underlyingPrice_, underlying_ ? underlying_->minTick : 1);
  p.text(x, y2 + (rowHeight - th) / 2, price, kWhite);
  x += p.width(price) + 2 * pad;
  const int32_t expiry = combination_->expireDay();
  if (expiry > 0) {
    // Whole days, with the started day cut off: 250000 seconds are 2.89 days and show as 2. The
    // expiry is widened to 64 bits before the subtraction.
    const double days = std::trunc(static_cast<double>(static_cast<int64_t>(expiry) - valuationTime_) / 86400.0);
    char date[11];
    formatDateInto(expiry, date);
    char count[32];
    std::snprintf(count, sizeof count, " (%.0f", days);
    const std::string text = gbk("剩余: ") + date + count + gbk("天)");
    p.text(x, y2 + (rowHeight - th) / 2, text, kWhite);
  }
  underlyingIcon_ = iconAt(y2);
  p.icon(underlyingIcon_, hovered(underlyingIcon_), iconSize);

  // The leg table's columns.
  const int headerTop = y2 + static_cast<int>(std::lround(1.2 * th)) + rowHeight / 2;
  const int colLeg = left;
  const int colContract = colLeg + p.width(gbk("腿")) + 2 * pad;
  int contractWidth = p.width(gbk("合约"));
  // The column is as wide as the longest leg name, so the ladder's left edge moves when the legs
  // change.
  for (const GeneratedLeg& leg : legs_) contractWidth = std::max(contractWidth, p.width(leg.contract->contractName[0] ? leg.contract->contractName : leg.contract->contract));
  const int colPrice = colContract + contractWidth + 2 * pad;
  // Measured from a sample number and the heading, not from the prices, so a changing price does
  // not shift the columns to its right.
  const int priceWidth = std::max(p.width("99999.9"), p.width(gbk("当前价格")));
  const int colDirection = colPrice + priceWidth + 2 * pad;
  const int colRatio = colDirection + p.width(gbk("方向")) + 2 * pad;
  const int separatorX = colRatio + p.width(gbk("腿数")) + 2 * pad;
  ladderLeft_ = separatorX + pad;
  tableHeader_ = RECT{area.left, headerTop, area.right, headerTop + rowHeight};
  p.fill(tableHeader_, kHeader);
  const int headerText = headerTop + (rowHeight - th) / 2;
  p.text(colLeg, headerText, gbk("腿"), kWhite);
  p.text(colContract, headerText, gbk("合约"), kWhite);
  p.right(colPrice + priceWidth, headerText, gbk("当前价格"), kWhite);
  p.text(colDirection, headerText, gbk("方向"), kWhite);
  p.text(colRatio, headerText, gbk("腿数"), kWhite);

  // Ladder window.
  const int n = static_cast<int>(nearCalls_.size());
  // A count outside 1 to n means all strikes, and with more than four strikes at least five are
  // shown. With n = 20, a count of 3 and a first index of 18, the count becomes 5 and the first
  // index 15, so the window ends on the last strike. Both values are written back for the next
  // paint and for cellLeft.
  int v = visibleCount_;
  if (v < 1 || v > n) v = n;
  if (n > 4) v = std::max(v, 5);
  v = std::min(v, n);
  firstVisible_ = std::clamp(firstVisible_, 0, std::max(0, n - v));
  visibleCount_ = v;
  // Whole pixels only: 403 free pixels over 10 strikes give cells of 40 and leave 3 blank at the
  // right. A cell is at least 1 pixel wide however narrow the view is, and without strikes the
  // division is skipped.
  cellWidth_ = v > 0 ? std::max(1, (area.right - ladderLeft_ - kLadderRightMargin - 5) / v) : 0;
  const int ladderRight = ladderLeft_ + cellWidth_ * v;
  ladderHeader_ = RECT{ladderLeft_, headerTop, ladderRight, headerTop + rowHeight};
  const int rowsTop = headerTop + rowHeight;
  const int rowsBottom = rowsTop + rowHeight * static_cast<int>(legs_.size());
  p.line(kGrey, separatorX, headerTop, separatorX, rowsBottom);
  // Guards the indexing below, which would reach outside an empty strike list.
  if (v > 0) {
    for (int k = firstVisible_; k < firstVisible_ + v; ++k) {
      const int cx = cellLeft(k) + cellWidth_ / 2;
      p.line(kGrey, cx, ladderHeader_.bottom - scaled(3, s), cx, ladderHeader_.bottom);
    }
    char lo[32], hi[32];
    std::snprintf(lo, sizeof lo, "%g", nearCalls_[static_cast<std::size_t>(firstVisible_)]->strikePrice);
    std::snprintf(hi, sizeof hi, "%g", nearCalls_[static_cast<std::size_t>(firstVisible_ + v - 1)]->strikePrice);
    p.text(ladderLeft_, headerText, lo, kWhite);
    p.right(ladderRight, headerText, hi, kWhite);
  }
  legsArea_ = RECT{area.left, rowsTop, area.right, rowsBottom};

  // Draws four legs at most, although the height of the legs area counts all of them.
  for (std::size_t i = 0; i < legs_.size() && i < 4; ++i) {
    const int top = rowsTop + rowHeight * static_cast<int>(i);
    const GeneratedLeg& leg = legs_[i];
    const RECT row{area.left, top, area.right, top + rowHeight};
    if (i == 1 || i == 3) p.fill(row, kShade);
    const int ty = top + (rowHeight - th) / 2;
    p.text(colLeg, ty, std::to_string(i + 1), kWhite);
    p.text(colContract, ty, leg.contract->contractName[0] ? leg.contract->contractName : leg.contract->contract, kWhite);
    p.right(colPrice + priceWidth, ty, priceText(legPrices_[i], leg.contract->minTick), kWhite);
    const RECT direction{colDirection, top + 2, colDirection + p.width(gbk("方向")), top + rowHeight - 2};
    p.label(direction, gbk(leg.direction > 0 ? "多" : "空"), leg.direction > 0 ? kBuy : kSell);
    p.text(colRatio, ty, std::to_string(leg.ratio), kWhite);
    // Centred in the margin to the right of the ladder: in a margin of 30 a 16 pixel icon runs
    // from 7 to 23.
    legIcons_[i] = RECT{area.right - kLadderRightMargin + (kLadderRightMargin - iconSize) / 2, top + (rowHeight - iconSize) / 2,
                        area.right - kLadderRightMargin + (kLadderRightMargin + iconSize) / 2, top + (rowHeight + iconSize) / 2};
    p.icon(legIcons_[i], hovered(legIcons_[i]), iconSize);
    // Recorded before the skip below, so a leg without a strike gets its ladder rectangle as well.
    legLadders_[i] = RECT{ladderLeft_, top, ladderRight, top + rowHeight};
    // A strike of 0 marks a leg in the underlying future; it has no chain to choose from, so a
    // note replaces the cells.
    if (leg.strike == 0) {
      p.text(ladderLeft_, ty, gbk("标的期货(不参与档位)"), kGrey);
      continue;
    }
    const ContractList& chain = chainOf(leg);
    // The window is sized by nearCalls_, while this leg may use another chain, so the index is
    // also held below that chain's own length.
    for (int k = firstVisible_; k < firstVisible_ + v && k < static_cast<int>(chain.size()); ++k) {
      const double strike = chain[static_cast<std::size_t>(k)]->strikePrice;
      const RECT cell{cellLeft(k), top, cellLeft(k) + cellWidth_, top + rowHeight};
      // Only the shown number is scaled and rounded; the comparisons below use the strike as it is
      // stored.
      const long long shown = std::llround(strike * displayFactor());
      // Only a strike this leg may take reacts to the pointer. Its value appears in the header
      // above the cell, where it covers the tick and any end label beneath it.
      if (strikeAllowed(leg, strike) && pui::PtInRect(cell, mouse_)) {
        p.fill(cell, kHover);
        const std::string label = std::to_string(shown);
        const int w = p.width(label) + 6;
        const RECT tag{cell.left + cellWidth_ / 2 - w / 2, ladderHeader_.top + 1, cell.left + cellWidth_ / 2 + w / 2,
                       ladderHeader_.bottom - 1};
        p.label(tag, label, kGrey);
      }
      // An exact comparison of doubles, so leg.strike has to be the very value held in the chain;
      // a recomputed one could miss and leave the leg without its mark.
      if (strike == leg.strike) {
        const gfx::COLORREF colour = leg.direction > 0 ? kBuy : kSell;
        const std::string label = std::to_string(shown) + (leg.contract->callOrPut == -1 ? " P" : " C");
        const int w = p.width(label) + 6;
        const int cx = cell.left + cellWidth_ / 2;
        // Runs from this row up to the header, over the rows of earlier legs that are already
        // painted; for the first leg it has no length. The box is drawn afterwards and stays on
        // top.
        p.line(colour, cx, top, cx, ladderHeader_.bottom);
        const RECT mark{cx - w / 2, top + 2, cx + w / 2, top + rowHeight - 2};
        p.label(mark, label, colour);
      }
    }
  }

  // The underlying price marker.
  if (underlyingPrice_ > 0 && n > 1) {
    // The price as a fractional strike index. It stays -1 when no pair of neighbouring strikes
    // encloses the price, and the test below then fails because firstVisible_ is never negative.
    double e = -1;
    for (int i = 0; i + 1 < n; ++i) {
      const double a = nearCalls_[static_cast<std::size_t>(i)]->strikePrice;
      const double b = nearCalls_[static_cast<std::size_t>(i + 1)]->strikePrice;
      // Requiring a < b skips equal neighbours, which would divide by zero.
      if (a <= underlyingPrice_ && underlyingPrice_ <= b && a < b) {
        // With 100 at index 3, 110 at index 4 and a price of 104 this gives 3.4.
        e = i + (underlyingPrice_ - a) / (b - a);
        break;
      }
    }
    if (e >= firstVisible_ && e <= firstVisible_ + v - 1) {
      // The added half moves from a cell's left edge to its centre, where the strike ticks are.
      // With e = 3.4, a first index of 2 and cells of 40 the line stands 1.9 * 40 = 76 pixels
      // right of the ladder's edge.
      const int mx = ladderLeft_ + static_cast<int>(std::lround((e - firstVisible_ + 0.5) * cellWidth_));
      p.line(kWhite, mx, ladderHeader_.top, mx, rowsBottom);
    }
  }

  // The payoff chart fills the rest.
  chartArea_ = RECT{area.left, rowsBottom + 7, area.right, area.bottom};
  // The area is recorded either way, but the chart is painted only when some height is left under
  // the table and a payoff model exists.
  if (chartArea_.bottom > chartArea_.top && payoffChart_.payoffModel != nullptr) {
    payoffChart_.owner = host;
    payoffChart_.paint(dc, static_cast<float>(chartArea_.left), static_cast<float>(chartArea_.top),
                       static_cast<float>(chartArea_.right), static_cast<float>(chartArea_.bottom));
  }
}

}  // namespace panes::contracts
