/*
 * Lays out, draws and scrolls an option table with calls on the left, strikes in the middle and
 * puts on the right. measureColumns computes the rectangles, visible rows and scroll ranges that
 * drawing and mouse handling read, so it has to run before them. Painting a bar stores its thumb
 * rectangle, which scrollBarHitTest uses later. Mouse moves update the hover state, a press acts
 * on it or starts a scroll, and a release ends the drag. Bars are numbered 0 for calls, 1 for puts
 * and 2 for the vertical one.
 */
#include "ui/controls/tables/option_t_view.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_services.h"
#include "contract/value_helpers.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "shared/records/qk_tick.h"
#include "ui/controls/tables/option_t_canvas.h"
#include "ui/controls/tables/self_scroll_bar.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;
using tillerbay::ZRContract;

namespace {
// COLORREF stores blue in the high byte and red in the low one, so kRise is a light red and kFall
// a green.
constexpr gfx::COLORREF kWhite = 0xFFFFFF, kGrey = 0x808080, kHover = 0x502822, kRise = 0x7171FF, kFall = 0x489838;
constexpr uint32_t kUtcExchangeKind = 7;
// Eight hours in seconds.
constexpr int kChinaOffset = 28800;

// "最新价", "   涨跌", "   买价", "   卖价", "   成交量", "   持仓量", "  涨跌%"
constexpr const char* kColumnTitles[7] = {"\xD7\xEE\xD0\xC2\xBC\xDB",         "   \xD5\xC7\xB5\xF8",
                                          "   \xC2\xF2\xBC\xDB",              "   \xC2\xF4\xBC\xDB",
                                          "   \xB3\xC9\xBD\xBB\xC1\xBF",      "   \xB3\xD6\xB2\xD6\xC1\xBF",
                                          "  \xD5\xC7\xB5\xF8%"};
constexpr const char* kCallTitle = "\xC8\xCF\xB9\xBA\xC6\xDA\xC8\xA8";  // "认购期权"
constexpr const char* kPutTitle = "\xC8\xCF\xB9\xC1\xC6\xDA\xC8\xA8";   // "认沽期权"
constexpr const char* kDaysLeft = "  -  \xCA\xA3\xD3\xE0%d\xCC\xEC";  // "  -  剩余%d天"
constexpr const char* kStrikeTitle = "\xD0\xD0\xC8\xA8\xBC\xDB";       // "行权价"

bool emptyRect(const gfx::RECT& r) { return rectEmpty(r); }
bool inRect(const gfx::RECT& r, gfx::POINT p) { return rectHolds(r, p); }
int mulDiv(int a, int b, int c) { return mulDivRounded(a, b, c); }
int dpiPixels(int px) { return systemDpiPixels(px); }
// DBL_MAX marks a price that is not there, and it counts as finite, so it needs its own test.
bool validPrice(double v) { return std::isfinite(v) && v != DBL_MAX; }
// Returns 0 when the slot has no font, which makes measured columns collapse but keeps the layout
// arithmetic valid.
int extentOf(const char* text, int32_t slot) {
  const gfx::HFONT* font = ce::getUIScaleFontSet()->slot(slot);
  return font != nullptr ? ce::getCachedTextExtent(&gfx::ScreenMeasuringDC(), text, *font).cx : 0;
}
int centreX(const gfx::RECT& r) { return (r.left + r.right) / 2; }
}  // namespace

bool SnapshotTickCache::find(const SnapshotTickCache* cache, const char* code, QKTick* out) {
  if (cache == nullptr || code == nullptr || *code == 0 || out == nullptr) return false;
  return cache->lookup(code, out);
}

ZROptionTTableView::ZROptionTTableView() {
  // The columns have width 0 and an empty key: the view places them by columnWidth, and
  // columnKeysValid refuses such a list.
  for (const char* t : kColumnTitles) columns.push_back(makeTableColumn(t, "", 0));
}

ZROptionTTableView::~ZROptionTTableView() {
  // The view owns its columns and the contracts in monthContracts. Entries of callContracts and
  // putContracts are not deleted here.
  for (TableColumn* c : columns) delete c;
  for (ZRContract* c : monthContracts) delete c;
}

// --- layout ------------------------------------------------------------------------------------------

ZROptionTTableView::RECT ZROptionTTableView::viewArea() const {
  // Without a host the client rectangle stays zero, and the margins alone determine the result.
  RECT c{};
  if (host != nullptr) pui::GetClientRect(host, &c);
  return RECT{c.left + margins.left, c.top + margins.top, c.right - margins.right, c.bottom - margins.bottom};
}

void ZROptionTTableView::measureColumns() {
  const RECT c = viewArea();
  columnWidth = extentOf("000000.000", measureFontSlot);
  // Half the width of the strike column, the average of two sample texts. Extents of 40 and 56
  // give 48, so the column reaches 48 pixels to each side of the middle.
  const int half = (extentOf("000\xC8\xD5", measureFontSlot) + extentOf("000.000", measureFontSlot)) / 2;  // "000日"
  const int R = rowHeight();
  const int m = (c.right + c.left) / 2;
  const int S = pui::GetSystemMetrics(pui::SM_CXVSCROLL), T = pui::GetSystemMetrics(pui::SM_CYHSCROLL);
  sideContentWidth = columnCount * columnWidth;
  bool vBar = false;
  // The first pass assumes no vertical bar. If the rows do not fit, the second pass takes the
  // bar's width off the put side, which may in turn call for a horizontal bar and leave fewer
  // visible rows.
  for (int pass = 0; pass < 2; ++pass) {
    const int right = c.right - (vBar ? S : 0);
    // The three bands are titles, column heads and quote rows, with one-pixel gaps between the
    // sides and above the lower bands. All are built from the same m, half and R, so they stay
    // aligned.
    callTitle = RECT{c.left, c.top, m - half - 1, c.top + R};
    strikeHeader = RECT{m - half, c.top, m + half, c.top + R};
    putTitle = RECT{m + half + 1, c.top, right, c.top + R};
    callHeads = RECT{c.left, c.top + R + 1, m - half - 1, c.top + 2 * R};
    strikeTitle = RECT{m - half, c.top + R + 1, m + half, c.top + 2 * R};
    putHeads = RECT{m + half + 1, c.top + R + 1, right, c.top + 2 * R};
    callRows = RECT{c.left, c.top + 2 * R + 1, m - half - 1, c.bottom};
    strikeRows = RECT{m - half, c.top + 2 * R + 1, m + half, c.bottom};
    putRows = RECT{m + half + 1, c.top + 2 * R + 1, right, c.bottom};
    bool anyBar = false;
    for (int s = 0; s < 2; ++s) {
      Side& side = sides[s];
      const RECT& rows = s == 0 ? callRows : putRows;
      side.visibleWidth = rows.right - rows.left;
      side.contentWidth = sideContentWidth;
      if (side.visibleWidth > 0 && side.visibleWidth < sideContentWidth) {
        side.barRect = RECT{rows.left, c.bottom - T, rows.right, c.bottom};
        // Content of 560 pixels in a visible 300 gives positions 0 to 260.
        const int maxPos = sideContentWidth - side.visibleWidth;
        if (s == 0) {
          // The call side is mirrored: its largest position shows the columns next to the strikes.
          // A new or invalid position therefore starts at the end, while the put side starts at 0.
          if (side.position < 0 || side.position > maxPos) side.position = maxPos;
        } else {
          side.position = std::clamp(side.position, 0, maxPos);
        }
        anyBar = true;
      } else {
        side.barRect = RECT{};
        // -1 marks a side that does not scroll. If it has to scroll later, the call side reads
        // this as invalid and starts at maxPos, and the put side clamps it to 0.
        side.position = -1;
      }
    }
    // One horizontal bar shortens all three areas, so calls, strikes and puts keep the same number
    // of rows.
    if (anyBar) {
      callRows.bottom -= T;
      strikeRows.bottom -= T;
      putRows.bottom -= T;
    }
    // Counts whole rows: 205 pixels with R = 20 give 10. A row height of zero gives no rows
    // instead of a division by zero.
    visibleRows = R > 0 ? std::max(0, strikeRows.bottom - strikeRows.top) / R : 0;
    const bool needed = visibleRows > 0 && visibleRows < rowCount;
    if (!needed || vBar) {
      vBar = needed;
      break;
    }
    vBar = true;
  }
  // Taken after the rows were shortened, so the vertical bar ends above the horizontal ones.
  vBarRect = vBar ? RECT{c.right - S, putRows.top, c.right, putRows.bottom} : RECT{};
  // Pulls the first row back when the list has become shorter or the view taller.
  vPosition = std::clamp(vPosition, 0, std::max(0, rowCount - visibleRows));
}

// --- quotes and titles ---------------------------------------------------------------------------

int32_t ZROptionTTableView::daysLeft(int64_t expiry, uint32_t exchangeKind) const {
  // A set clock replaces the system time, so the caller can fix the moment the days are counted
  // from.
  const int64_t now = clock ? clock() : static_cast<int64_t>(std::time(nullptr));
  const int64_t hour = ::floorToHour(now, exchangeKind == kUtcExchangeKind ? 0 : kChinaOffset);
  // Whole days plus one, so the day under way counts. An expiry 183600 seconds after the rounded
  // hour gives 2 + 1 = 3; one 10800 seconds after it gives 1.
  return static_cast<int32_t>((expiry - hour) / 86400) + 1;
}

std::string ZROptionTTableView::sideTitle(bool call) const {
  const std::vector<ZRContract*>& list = call ? callContracts : putContracts;
  std::string title = call ? kCallTitle : kPutTitle;
  // The first contract supplies the expiry for the whole side. Without one the title carries no
  // day count.
  if (list.empty() || list[0] == nullptr) return title;
  char buf[64];
  std::snprintf(buf, sizeof buf, kDaysLeft, daysLeft(list[0]->expireDate, list[0]->exchange_type));
  return title + buf;
}

ZROptionTTableView::Quote ZROptionTTableView::quoteOf(const ZRContract* contract) const {
  Quote q;
  if (contract == nullptr) return q;
  QKTick tick;
  std::memset(&tick, 0, sizeof tick);
  bool found = false;
  // The proxy is asked first; the snapshot cache fills in when there is no proxy or it does not
  // know the contract.
  if (tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy())
    found = proxy->findContract(contract->exchange_type, contract->contract, tick);
  if (!found) found = SnapshotTickCache::find(snapshotCache, contract->contract, &tick);
  char format[16];
  tillerbay::priceFormatForTick(contract->minTick, format);
  char buf[64];
  // Change and percentage need both the last and the previous close price. Either one missing
  // leaves q.colour at its default.
  const bool both = found && validPrice(tick.lastPrice) && validPrice(tick.preClosePrice);
  double change = 0, percent = 0;
  if (both) {
    change = tick.lastPrice - tick.preClosePrice;
    // A previous close of zero would divide by zero, so the percentage is shown as 0. A last price
    // of 10.5 against 10 gives 0.5, 5.00% and the rising colour.
    percent = tick.preClosePrice == 0 ? 0 : 100 * change / tick.preClosePrice;
    q.colour = change > 0 ? kRise : change < 0 ? kFall : kWhite;
  }
  if (found && validPrice(tick.lastPrice)) {
    std::snprintf(buf, sizeof buf, format, tick.lastPrice);
    q.text[0] = buf;
  } else {
    q.text[0] = "-";
  }
  // With no tick at all, the first column shows "-" and the others stay empty, which draw skips.
  if (!found) return q;
  if (both) {
    std::snprintf(buf, sizeof buf, format, change);
    q.text[1] = buf;
    std::snprintf(buf, sizeof buf, "%.2f%%", percent);
    q.text[6] = buf;
  } else {
    q.text[1] = q.text[6] = "-";
  }
  // A missing bid or ask leaves the cell empty, unlike the "-" for last price and change.
  if (tick.bidPrice1 != DBL_MAX) {
    std::snprintf(buf, sizeof buf, format, tick.bidPrice1);
    q.text[2] = buf;
  }
  if (tick.askPrice1 != DBL_MAX) {
    std::snprintf(buf, sizeof buf, format, tick.askPrice1);
    q.text[3] = buf;
  }
  std::snprintf(buf, sizeof buf, "%d", tick.volume);
  q.text[4] = buf;
  std::snprintf(buf, sizeof buf, "%d", tick.openInterest);
  q.text[5] = buf;
  return q;
}

// --- paint ---------------------------------------------------------------------------------------

namespace {
// The pane's DC, in the view's font and with a transparent background; the pane gets its DC back as
// it was (font, text alignment and colour, background mode), so what it draws afterwards is its own.
class GdiCanvas final : public OptionTCanvas {
 public:
  // The DC state is saved before the font and background mode change, so the destructor can put
  // everything back with one RestoreDC.
  explicit GdiCanvas(gfx::DC& dc) : dc_(dc), level_(dc.SaveDC()) {
    if (const gfx::HFONT* font = ce::getUIScaleFontSet()->slot(ce::Normal)) dc.SelectObject(*font);
    dc.SetBkMode(gfx::TRANSPARENT);
  }
  ~GdiCanvas() override { dc_.RestoreDC(level_); }
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;
  void fill(const gfx::RECT& r, gfx::COLORREF colour) override { dc_.FillRect(r, ce::getCachedSolidBrush(colour)); }
  void frame(const gfx::RECT& r, gfx::COLORREF colour) override { dc_.FrameRect(r, ce::getCachedSolidBrush(colour)); }
  void text(int x, int y, const std::string& s, gfx::COLORREF colour, int hAlign) override {
    // Colour and alignment are set for each text, because popClip restores an earlier DC state and
    // undoes them as well.
    dc_.SetTextColor(colour);
    dc_.SetTextAlign(hAlign == 1 ? gfx::TA_LEFT : hAlign == 0 ? gfx::TA_CENTER : gfx::TA_RIGHT);
    dc_.TextOutA(x, y, s.c_str(), static_cast<int>(s.size()));
  }
  void pushClip(const gfx::RECT& r) override {
    // Each push remembers its own save level, so the matching pop returns to the clip that was
    // active before it. Pops must pair with pushes: back() needs a non-empty list.
    saved_.push_back(dc_.SaveDC());
    dc_.IntersectClipRect(r.left, r.top, r.right, r.bottom);
  }
  void popClip() override {
    dc_.RestoreDC(saved_.back());
    saved_.pop_back();
  }

 private:
  gfx::DC& dc_;
  const int level_;
  std::vector<int> saved_;
};
}  // namespace

void ZROptionTTableView::paint(gfx::DC* hdc) {
  if (hdc == nullptr) return;
  GdiCanvas canvas(*hdc);
  draw(canvas);
}

// Draws from stored layout only and does not measure. Order matters, since later output covers
// earlier: the hover band goes under the texts, and the frame comes last, over the title fills.
void ZROptionTTableView::draw(OptionTCanvas& canvas) {
  if (selectedMonth < 0) selectedMonth = 0;
  const int R = rowHeight();
  if (!monthContracts.empty()) {
    POINT cursor{0, 0};
    // The pointer is read at paint time, so the month cell's highlight does not depend on
    // hoverRow.
    pui::GetCursorPos(&cursor);
    if (host != nullptr) pui::ScreenToClient(host, &cursor);
    canvas.fill(strikeHeader, inRect(strikeHeader, cursor) ? kGrey : kHover);
    // An index past the end leaves the month cell without text.
    if (selectedMonth < static_cast<int32_t>(monthContracts.size()))
      canvas.text(centreX(strikeHeader), strikeHeader.top + 5,
                  monthContracts[static_cast<size_t>(selectedMonth)]->contractMonth, kWhite, 0);
    canvas.fill(callTitle, kRise);
    canvas.text(centreX(callTitle), callTitle.top + 5, sideTitle(true), kWhite, 0);
    canvas.fill(putTitle, kFall);
    canvas.text(centreX(putTitle), putTitle.top + 5, sideTitle(false), kWhite, 0);
  }
  const int last = std::min(rowCount, vPosition + visibleRows);
  for (int i = vPosition; i < last; ++i)
    if (i == hoverRow - 1) {
      const int top = callRows.top + (i - vPosition) * R;
      // One band from the calls' left edge to the puts' right edge, so the strike is highlighted
      // too.
      canvas.fill(RECT{callRows.left, top, putRows.right, top + R}, kHover);
    }
  // Distance scrolled away from the strikes. Content 560, visible 300 and position 260 give 0;
  // position 200 gives 60, moving the columns right so that outer ones come into view.
  const int callOffset = !emptyRect(sides[0].barRect) && sides[0].position >= 0
                             ? sideContentWidth - sides[0].visibleWidth - sides[0].position
                             : 0;
  const int putOffset = !emptyRect(sides[1].barRect) && sides[1].position >= 0 ? sides[1].position : 0;
  canvas.text(centreX(strikeTitle), strikeTitle.top + 5, kStrikeTitle, kWhite, 0);
  canvas.pushClip(callHeads);
  for (int j = 0; j < columnCount; ++j)
    canvas.text(strikeTitle.left + callOffset - j * columnWidth, callHeads.top + 5, columns[static_cast<size_t>(j)]->title,
                kGrey, -1);
  canvas.popClip();
  canvas.pushClip(putHeads);
  for (int j = 0; j < columnCount; ++j)
    canvas.text(strikeTitle.right + (j + 1) * columnWidth - putOffset, putHeads.top + 5,
                columns[static_cast<size_t>(j)]->title, kGrey, -1);
  canvas.popClip();
  for (int side = 0; side < 2; ++side) {
    const std::vector<ZRContract*>& list = side == 0 ? callContracts : putContracts;
    if (list.empty()) continue;
    if (side == 0) {
      // Strikes are taken from the call list and drawn outside the side clips. A put appears on
      // the row of its own index, so both lists need the same strike order.
      for (int i = vPosition; i < last && i < static_cast<int>(list.size()); ++i) {
        const ZRContract* c = list[static_cast<size_t>(i)];
        if (c == nullptr) continue;
        char format[16], buf[64];
        tillerbay::priceFormatForTick(c->minTick, format);
        std::snprintf(buf, sizeof buf, format, c->strikePrice);
        canvas.text(centreX(strikeTitle), strikeTitle.bottom + (i - vPosition) * R + 5, buf, kWhite, 0);
      }
    }
    const RECT& rows = side == 0 ? callRows : putRows;
    // Keeps scrolled columns from running over the strike column or past the side.
    canvas.pushClip(rows);
    // A side may hold fewer contracts than rowCount; its remaining rows stay blank. A null entry
    // yields an empty quote.
    for (int i = vPosition; i < last && i < static_cast<int>(list.size()); ++i) {
      const Quote q = quoteOf(list[static_cast<size_t>(i)]);
      const int y = rows.top + (i - vPosition) * R + 5;
      for (int j = 0; j < columnCount; ++j) {
        if (q.text[j].empty()) continue;
        const int x = side == 0 ? strikeTitle.left + callOffset - j * columnWidth
                                : strikeTitle.right + (j + 1) * columnWidth - putOffset;
        // The "-" for a missing last price is white; the other texts take the colour of the
        // change.
        canvas.text(x, y, q.text[j], j == 0 && q.text[0] == "-" ? kWhite : q.colour, -1);
      }
    }
    canvas.popClip();
  }
  canvas.frame(RECT{callTitle.left, callTitle.top, putTitle.right, putTitle.bottom}, kGrey);
}

// --- scroll bars ---------------------------------------------------------------------------------

ZROptionTTableView::RECT ZROptionTTableView::thumbOf(int bar) const {
  const RECT b = barOf(bar);
  if (emptyRect(b)) return RECT{};
  const bool vertical = bar == 2;
  // During a drag the thumb follows the pointer by pixels, not the rounded scroll position, so it
  // does not jump between rows.
  if (pressedPart == 3 && pressedSide == bar) return dragThumbRect;
  const int M = pui::GetSystemMetrics(vertical ? pui::SM_CYVSCROLL : pui::SM_CXHSCROLL);
  // Track length without the two arrow buttons. A track too short for a thumb gets an empty
  // rectangle, which the hit test reports as part 4.
  const int Ln = (vertical ? b.bottom - b.top : b.right - b.left) - 2 * M;
  if (Ln <= dpiPixels(4)) return RECT{};
  int t, start;
  if (vertical) {
    // The thumb's share of the track equals the visible share of the rows, with a minimum size. A
    // track of 200 with 10 of 40 rows visible gives 50; at vPosition 15 of 30 it starts at 150 *
    // 15 / 30 = 75.
    t = std::max(mulDiv(Ln, visibleRows, std::max(1, rowCount)), dpiPixels(8));
    start = mulDiv(Ln - t, vPosition, std::max(1, rowCount - visibleRows));
  } else {
    const Side& s = sides[bar];
    t = std::max(mulDiv(Ln, s.visibleWidth, std::max(1, s.contentWidth)), dpiPixels(8));
    const int free = s.contentWidth - s.visibleWidth;
    // A side whose content fits has nothing to scroll, so the division by free is avoided.
    start = free < 1 ? 0 : mulDiv(Ln - t, s.position, free);
  }
  if (t > Ln) return RECT{};
  return vertical ? RECT{b.left, b.top + M + start, b.right, b.top + M + start + t}
                  : RECT{b.left + M + start, b.top, b.left + M + start + t, b.bottom};
}

// Returns 0 for no bar, 1 and 2 for the arrows, 3 for the thumb, 5 and 6 for the track before and
// after it, and 4 when the thumb is not usable. It also sets hoverSide to the bar found, or -1;
// callers read that field afterwards.
int32_t ZROptionTTableView::scrollBarHitTest(POINT p) {
  hoverSide = -1;
  for (int bar : {2, 0, 1}) {
    const RECT b = barOf(bar);
    if (!inRect(b, p)) continue;
    hoverSide = bar;
    const bool vertical = bar == 2;
    const int len = vertical ? b.bottom - b.top : b.right - b.left;
    // On a bar shorter than two arrows, each arrow takes half.
    const int a = std::min(pui::GetSystemMetrics(vertical ? pui::SM_CYVSCROLL : pui::SM_CXHSCROLL), len / 2);
    const int along = vertical ? p.y - b.top : p.x - b.left;
    if (along < a) return 1;
    if (along >= len - a) return 2;
    // Uses the thumb as last painted, so the test matches what is on screen. With length 234,
    // arrows of 17 and a thumb from 92 to 142, offset 60 is part 5, 100 is part 3 and 220 is part
    // 2.
    const RECT t = vertical ? vThumbRect : sides[bar].thumbRect;
    const int ts = vertical ? t.top - b.top : t.left - b.left, te = vertical ? t.bottom - b.top : t.right - b.left;
    if (emptyRect(t) || ts < a || te > len - a) return 4;
    if (along >= ts && along < te) return 3;
    return along < ts ? 5 : 6;
  }
  return 0;
}

ScrollBarLook ZROptionTTableView::barLook(int bar) const {
  // State belonging to another bar counts as none, so one bar lights up at a time for hover and
  // one for press.
  const int hover = hoverSide == bar ? hoverPart : 0, press = pressedSide == bar ? pressedPart : 0;
  ScrollBarLook look;
  look.firstHot = hover == 1;
  look.firstPressed = press == 1;
  look.secondHot = hover == 2;
  look.secondPressed = press == 2;
  // A held thumb stays lit even when the pointer has left it.
  look.thumbHot = hover == 3 || press == 3;
  look.thumbPressed = press == 3;
  look.beforeHot = press == 5 || hover == 5;
  look.afterHot = press == 6 || hover == 6;
  return look;
}

// Paints the bar and keeps the returned thumb rectangle for the next hit test and for starting a
// drag.
void ZROptionTTableView::paintBar(gfx::DC& dc, int bar) {
  const RECT b = barOf(bar);
  if (emptyRect(b)) return;
  const bool vertical = bar == 2;
  const ScrollBarLook look = barLook(bar);
  const int arrow = pui::GetSystemMetrics(vertical ? pui::SM_CYVSCROLL : pui::SM_CXHSCROLL);
  (vertical ? vThumbRect : sides[bar].thumbRect) = paintSelfScrollBar(dc, b, arrow, vertical, thumbOf(bar), look, false);
}

void ZROptionTTableView::paintHScrollBar(gfx::DC* dc, int side) {
  if (dc != nullptr && (side == 0 || side == 1)) paintBar(*dc, side);
}
void ZROptionTTableView::paintVScrollBar(gfx::DC* dc) {
  if (dc != nullptr) paintBar(*dc, 2);
}

// --- mouse ---------------------------------------------------------------------------------------

void ZROptionTTableView::redrawNow() {
  if (host != nullptr && pui::IsWindow(host))
    pui::RedrawWindow(host, nullptr, pui::RDW_UPDATENOW | pui::RDW_ERASE | pui::RDW_INVALIDATE);
}

void ZROptionTTableView::handleMouseMove(POINT p) {
  // Leave and hover tracking starts after the first press in the view.
  if (pressedOnce && !trackingMouse && host != nullptr) {
    pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE | pui::TME_HOVER, host, 10};
    trackingMouse = pui::TrackMouseEvent(&tme);
  }
  if (pressedOnce && pressedPart == 3 && pressedSide >= 0) {
    const int bar = pressedSide;
    const bool vertical = bar == 2;
    const RECT b = barOf(bar);
    const int M = pui::GetSystemMetrics(vertical ? pui::SM_CYVSCROLL : pui::SM_CXHSCROLL);
    // Computed from the thumb and pointer as they were at the press, not from the previous move,
    // so rounding errors do not add up.
    const RECT t = draggedThumb(pressThumbRect, thumbPressPoint, p, b, M, vertical, 149);
    // Small moves that leave the thumb where it is need no repaint. A thumb that moved is redrawn
    // even if the scroll position stays the same.
    if (std::memcmp(&t, &dragThumbRect, sizeof t) != 0) {
      dragThumbRect = t;
      const int range = vertical ? rowCount - visibleRows : sides[bar].contentWidth - sides[bar].visibleWidth;
      const int pos = draggedThumbOffset(t, b, M, vertical, range);
      if (pos != lastThumbPosition) {
        lastThumbPosition = pos;
        (vertical ? vPosition : sides[bar].position) = pos;
      }
      redrawNow();
    }
    // Hover state stays frozen during a drag.
    return;
  }
  mousePoint = p;
  const int R = rowHeight();
  const RECT c = viewArea();
  hoverRow = -1;
  // Row 0 is the title band, without its top 4 pixels.
  if (p.y - c.top > 4 && p.y - c.top <= R) hoverRow = 0;
  const int last = std::min(rowCount, vPosition + visibleRows);
  for (int row = vPosition + 1, top = callRows.top; row <= last; ++row, top += R)
    if (top <= p.y && p.y <= top + R) {
      hoverRow = row;
      break;
    }
  // Rows are found by height alone, so a pointer over the vertical bar has to be taken out again;
  // otherwise the bar test below would be skipped.
  if (inRect(vBarRect, p)) hoverRow = -1;
  // 1 for calls, -1 for puts, 0 for the strike column and elsewhere.
  hoverRowSide = inRect(callRows, p) ? 1 : inRect(putRows, p) ? -1 : 0;
  if (hoverRow == -1) {
    const int part = scrollBarHitTest(p);
    if (part != hoverPart) {
      hoverPart = part;
      redrawNow();
    }
  }
  if (host != nullptr) pui::InvalidateRect(host, nullptr, true);
}

void ZROptionTTableView::handleLButtonDown(POINT p) {
  pressedOnce = true;
  pressPoint = p;
  if (inRect(strikeHeader, p)) {  // the month menu's cell is no quote cell
    if (callback != nullptr) {
      // The lower left corner of the month cell, passed to the callback as an anchor point.
      POINT anchor{strikeHeader.left, strikeHeader.bottom};
      callback->onStrikeHeaderClick(this, 0, 0, &anchor);
    }
    return;
  }
  // Relies on the row found by the last mouse move, not on p. Row 0, the title band, is reported
  // as well.
  if (hoverRow >= 0) {
    pressedRow = hoverRow;
    if (callback != nullptr) callback->onQuoteCellClick(this, hoverRow, hoverRowSide);
  }
  const int part = scrollBarHitTest(p);
  if (part == 0 || hoverSide < 0) return;
  // Capture keeps moves and the release coming when the pointer leaves the window during a drag.
  if (host != nullptr) pui::SetCapture(host);
  pressedSide = hoverSide;
  if (part == 3) {
    thumbPressPoint = p;
    // The press rectangle stays fixed as the base for the drag, while dragThumbRect moves with the
    // pointer and is what thumbOf returns.
    pressThumbRect = dragThumbRect = pressedSide == 2 ? vThumbRect : sides[pressedSide].thumbRect;
    lastThumbPosition = pressedSide == 2 ? vPosition : sides[pressedSide].position;
    pressedPart = 3;
  } else {
    pressedPart = part;
    if (pressedSide == 2) {
      // An arrow moves one row and the track one page. With 10 visible rows of 40, a click below
      // the thumb at position 25 asks for 35 and is clamped to 30. Part 4 does not move.
      const int step = part == 1 ? -1 : part == 2 ? 1 : part == 5 ? -visibleRows : part == 6 ? visibleRows : 0;
      vPosition = std::clamp(vPosition + step, 0, std::max(0, rowCount - visibleRows));
    } else {
      Side& s = sides[pressedSide];
      const int cx = pui::GetSystemMetrics(pui::SM_CXHSCROLL);
      // Horizontal arrows step by the width of an arrow button, the track by the visible width.
      const int step = part == 1 ? -cx : part == 2 ? cx : part == 5 ? -s.visibleWidth : part == 6 ? s.visibleWidth : 0;
      s.position = std::clamp(s.position + step, 0, std::max(0, s.contentWidth - s.visibleWidth));
    }
  }
  redrawNow();
}

void ZROptionTTableView::handleLButtonUp(POINT p) {
  // Releases the capture only if the host still holds it, so another window's capture is left
  // alone.
  if (host != nullptr && pui::GetCapture() == host) pui::ReleaseCapture();
  thumbPressPoint = POINT{0, 0};
  // Ends the drag: thumbOf stops returning dragThumbRect, and the thumb settles at the place
  // computed from the scroll position.
  pressedSide = -1;
  const int part = scrollBarHitTest(p);
  // A release with nothing pressed and the same hovered part needs no repaint.
  if (pressedPart != 0 || part != hoverPart) {
    hoverPart = part;
    pressedPart = 0;
    redrawNow();
  }
}

}  // namespace ui::controls
