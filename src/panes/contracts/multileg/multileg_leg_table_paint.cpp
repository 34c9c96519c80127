// The leg table of the multi-leg property pane: the header row with its toggles, a row per leg (code,
// prices, direction, price basis, units, position, P&L, multiplier, pick, lock and chart cells, the
// Greek cells) and the combination row with the simulation toggle. Column widths only grow while
// painting; they start again whenever the pane measures its fixed texts.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "chart/engine/draw/gdi_object_cache.h"
#include "contract/value_helpers.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "panes/contracts/multileg/multileg_paint_kit.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/gfx/gdi_text_layout.h"
#include "shared/records/qk_tick.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"

namespace panes::contracts::multileg_pane {

namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {

// COLORREF values hold blue in the high byte and red in the low one (0x00BBGGRR), so kSelected
// 0x00A5FF is red FF, green A5, blue 00: an orange, not a light blue.
constexpr COLORREF kHeaderCell = 0x4D2923, kSelected = 0x00A5FF, kHoverGrey = 0x808080, kHoverBox = 0x502822;
constexpr COLORREF kLong = 0x7171FF, kShort = 0x489838, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr COLORREF kExpired = 0xB4B4B4, kChanged = 0x0000FF, kProfit = 0x3232FF, kLoss = 0x35AC35, kYellow = 0x00FFFF;
constexpr COLORREF kLocked = 0x0000FF, kStrategyLocked = 0x00A5FF, kUnlocked = 0xD3D3D3;
constexpr int kChartIcon = 372, kPickIcon = 373, kPriceModeIcon = 392;

// File-level, so all panes of the process share it. paintLegTable hands it to
// firstInWallClockSecond before writing the NaN diagnosis, because painting can repeat many times
// while the price stays NaN.
std::atomic<std::int64_t> g_paintNanSecond{0};

struct ColumnTitle {
  const char* text;
  int align;
};
// The position in this array is the column number that the painting code uses directly: 5 units, 6
// position, 7 and 8 P&L, 9 multiplier, 10 pick, 11 lock, 12 chart, 18 price basis. Moving an entry
// means changing those numbers as well. Columns 10 and 12 have empty titles because the header
// draws its own buttons there.
const ColumnTitle kTitles[multileg::kLegTableColumns] = {
    {"腿", kAlignCentre},     {"合约", kAlignLeft},     {"最新价", kAlignRight}, {"成本价", kAlignRight},
    {"方向", kAlignCentre},   {"腿数", kAlignCentre},   {"持仓", kAlignCentre},  {"持盈", kAlignRight},
    {"浮盈", kAlignRight},    {"倍数", kAlignCentre},   {"", kAlignCentre},      {"", kAlignCentre},
    {"", kAlignCentre},       {"Delta", kAlignRight},   {"Gamma", kAlignRight},  {"Theta", kAlignRight},
    {"Vega", kAlignRight},    {"IV", kAlignRight},      {"取价", kAlignCentre}};

// The tick decides the number of decimals, so the same value can have different widths for
// different legs. Measuring and painting both come through here, which keeps the measured width
// true to the painted text. NaN is formatted as text too, not rejected.
std::string priceText(double value, double tick) {
  char format[512];
  tillerbay::priceFormatForTick(tick, format);
  char out[512];
  std::snprintf(out, sizeof out, format, value);
  return out;
}

std::string decimal(long long v) { return std::to_string(v); }

std::string twoDecimals(double v) {
  char out[64];
  std::snprintf(out, sizeof out, "%.2f", v);
  return out;
}

// The sign is tested on the unrounded value: 0.004 takes the profit colour although twoDecimals
// prints it as 0.00.
COLORREF pnlColour(double v) { return v > 0 ? kProfit : (v == 0 ? kWhite : kLoss); }

// Keeps left and right and replaces the vertical range, so a row built from another one has
// exactly the same column positions.
RECT moved(RECT r, int top, int bottom) {
  r.top = top;
  r.bottom = bottom;
  return r;
}


// A column without width counts as hidden. The cells guarded by this test skip their hover check
// as well as their painting.
bool visible(const RECT& r) { return r.right > r.left; }

// A small padlock: a body and a shackle, closed or lifted to the right.
void drawPadlock(gfx::DC& dc, int left, int top, int size, bool closed, COLORREF colour) {
  const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, colour));
  // Integer proportions of the size. With size 12 the body runs from y 5 to 12 and x 2 to 10, and
  // the shackle stands at x 4 and 8 with its top at y 1. When open, lift is 2 and both shackle
  // ends stop at y 3, clear of the body.
  const int bodyTop = top + size * 5 / 12;
  const RECT body{left + size / 6, bodyTop, left + size - size / 6, top + size};
  dc.MoveToEx(body.left, body.top, nullptr);
  dc.LineTo(body.right, body.top);
  dc.LineTo(body.right, body.bottom);
  dc.LineTo(body.left, body.bottom);
  dc.LineTo(body.left, body.top);
  const int l = left + size / 3, r = left + size - size / 3, lift = closed ? 0 : size / 6;
  dc.MoveToEx(l, closed ? bodyTop : bodyTop - lift, nullptr);
  dc.LineTo(l, top + size / 12);
  dc.LineTo(r, top + size / 12);
  dc.LineTo(r, bodyTop - lift);
  if (old) dc.SelectObject(old);
}

// What the strategy map holds of one leg of a strategy: its figures and locks.
struct LegFigures {
  // Set when the strategy record has this leg. While it is false the other figures are mere
  // defaults, and the table shows a dash or the contract's own value instead.
  bool present = false;
  int units = 0;
  int position = 0;
  // NaN means there is no held result: the held cell then shows a dash, even though the number it
  // would print comes from `held`.
  double guard = NAN;  // the leg's held offset P&L
  double held = 0;      // 持盈: the held position's result, as the chart's card shows it
  double floating = 0;  // 浮盈: the whole leg's result
  bool legLocked = false, strategyLocked = false;
};

// Whether the worker marked leg `leg` of the strategy expired (bit `leg` of its four-bit mask).
bool legExpired(const FutureStrategy* strategy, int leg) {
  // The range test comes before the shift, so a negative or too large leg never reaches it. A mask
  // of 5 (binary 0101) marks legs 0 and 2.
  return strategy != nullptr && leg >= 0 && leg < kLegSlots && ((strategy->blockedLegs >> leg) & 1) != 0;
}

// A leg's code as the table shows it: marked when the leg has expired.
std::string legCodeText(const char* code, bool expired) {
  return expired ? std::string(code) + PaintKit::gbk("(已到期)") : std::string(code);
}

LegFigures legFigures(const FutureStrategy* strategy, const ClientStrategyAnnex* annex, int leg) {
  LegFigures f;
  if (strategy == nullptr) return f;
  // Read before the leg bounds are tested, so a leg that the contract has but the record lacks
  // still shows the strategy's lock colour.
  f.strategyLocked = strategy->is_trade_locked != 0;
  if (leg >= strategy->leg_count || leg >= kLegSlots) return f;
  const FutureStrategyLeg& l = strategy->legs[leg];
  f.present = true;
  f.units = l.num;
  f.position = l.accumulate_quantity;
  f.guard = l.hold_offset_gain_loss;
  f.legLocked = l.is_trade_locked != 0;
  // Without an annex both results stay 0 while `present` is true, so they are treated as zeros and
  // not as missing.
  if (annex != nullptr) {
    f.held = annex->legShown[leg][0];
    f.floating = annex->legShown[leg][1];
  }
  return f;
}

}  // namespace

// Measures the variable texts with the same formats the cells use. It only raises stored widths;
// the contract must be set, while a strategy is optional.
void CDockingMultiLegPropertyWnd::measureTableColumns(gfx::DC& dc) {
  const PaintKit kit(dc);
  auto grow = [&](int& stored, const std::string& text) {
    // The 16 units of slack are added only when a column grows, so that it does not move with
    // every new digit. At scale 1 a stored width of 60 holds for a 50 pixel text; a 51 pixel text
    // makes it 77, and texts up to 67 then fit without another change.
    const int w = kit.width(text);
    if (w + kit.scaled(10) > stored) stored = w + kit.scaled(10) + kit.scaled(16);
  };
  double largestTick = 0;
  // The per-leg arrays are indexed by slot, so a longer leg list is cut to kLegSlots here and in
  // the painting.
  const int legs = std::min(static_cast<int>(contract_->legList.size()), kLegSlots);
  for (int i = 0; i < legs; ++i) {
    const tillerbay::ZRContractLeg* leg = contract_->legList[i].get();
    if (leg == nullptr) continue;
    grow(widths.priceColumnWidth, priceText(legPrices[i], leg->minTick));
    grow(widths.priceColumnWidth, priceText(legSimulatedCosts[i], leg->minTick));
    grow(widths.countColumnWidth, decimal(leg->num + simConfigIncrements[i]));
    largestTick = std::max(largestTick, leg->minTick);
  }
  grow(widths.priceColumnWidth, priceText(contract_->comboPrice, contract_->minTick));
  if (!strategy_) return;
  // The record is fetched again by id, not taken from strategy_, so the widths follow the map's
  // present copy. The shared pointer keeps that copy alive for the whole measurement.
  const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(strategy_->id);
  if (!s) return;
  ClientStrategyAnnex annex;
  const bool haveAnnex = clientStrategyAnnex(s->id, &annex);
  // The average cost spans several legs, so it has no tick of its own and takes the largest leg
  // tick for its format.
  grow(widths.priceColumnWidth, priceText(s->average_cost_price, largestTick));
  grow(widths.countColumnWidth, decimal(s->accumulate_quantity));
  if (haveAnnex) {
    grow(widths.priceColumnWidth, multileg::formatRounded(annex.closeProfitShown, 2));
    grow(widths.priceColumnWidth, multileg::formatRounded(annex.floatProfitShown, 2));
  }
  for (int i = 0; i < std::min(s->leg_count, kLegSlots); ++i) {
    grow(widths.countColumnWidth, decimal(simConfigIncrements[i] + s->legs[i].num));
    grow(widths.countColumnWidth, decimal(simPositionIncrements[i] + s->legs[i].accumulate_quantity));
    if (haveAnnex) {
      grow(widths.priceColumnWidth, multileg::formatRounded(annex.legShown[i][1], 2));
      grow(widths.priceColumnWidth, multileg::formatRounded(annex.legShown[i][0], 2));
    }
    // The record and the contract can have different leg counts, so the contract's leg is looked
    // up with its own bound. Only the longer, marked code of an expired leg is measured here.
    const tillerbay::ZRContractLeg* leg = i < legs ? contract_->legList[i].get() : nullptr;
    if (leg != nullptr && legExpired(s.get(), i)) grow(widths.legCodeWidth, legCodeText(leg->contract, true));
  }
}

// Besides drawing, this rebuilds the pane's hit rectangles, hover flags and legHoldsPosition, so
// they describe the latest paint. contract_ must be set. combinationTop and rowHeight are results
// for the caller.
void CDockingMultiLegPropertyWnd::paintLegTable(gfx::DC& dc, int left, int right, int y, int& combinationTop,
                                                int& rowHeight) {
  const PaintKit kit(dc);
  const int T = kit.textHeight;
  // Null both for a pane without a strategy and for a strategy the map does not hold. Later cells
  // tell the two apart by testing strategy_ as well.
  const std::shared_ptr<FutureStrategy> record = strategy_ ? getClientFutureStrategy(strategy_->id) : nullptr;
  ClientStrategyAnnex annex;
  const bool haveAnnex = record && clientStrategyAnnex(record->id, &annex);
  auto column = [&](const RECT& row, int c) { return multileg::legColumnRect(widths, row, c); };

  // Header row.
  headerRowRect = RECT{left + 5, y, right, y + T + 4};
  for (int c = 0; c < multileg::kLegTableColumns; ++c) {
    const RECT cell = column(headerRowRect, c);
    if (!visible(cell)) continue;
    // Greek headings depend on greekDisplay, so they come from greekHeading and the names in
    // kTitles are not painted. The subtraction turns the table column into an index that starts at
    // 0.
    if (c >= multileg::kFirstGreekColumn && c < multileg::kPriceBasisColumn) {
      const multileg::GreekHeading h = multileg::greekHeading(greekDisplay, c - multileg::kFirstGreekColumn);
      kit.valueCell(cell, PaintKit::gbk(h.name.c_str()), kHeaderCell, kHeaderCell, kWhite);
      continue;
    }
    COLORREF fill = kHeaderCell;
    // The units and position headers act as a pair of radio buttons over usePosition, so one of
    // them is highlighted. The hover test comes last and therefore covers the selected colour.
    if (c == 5) {
      legCountHeaderRect = cell;
      if (!usePosition) fill = kSelected;
      if (hovered(cell)) fill = kHoverGrey;
    } else if (c == 6) {
      positionHeaderRect = cell;
      if (usePosition) fill = kSelected;
      if (hovered(cell)) fill = kHoverGrey;
    }
    kit.box(cell, PaintKit::gbk(kTitles[c].text), fill, kWhite, 5, kTitles[c].align);
    if (c == 1) {
      // The price basis toggle: its label and icon at the cell's right end, the whole of it a button.
      const int d = kit.scaled(12);
      const int cy = (cell.top + cell.bottom) / 2 + 1;
      const std::string label = PaintKit::gbk("取价");
      // Counts back from the right edge: icon, gaps, label. At scale 1, a cell from 0 to 120 with
      // a 24 pixel label gives 120 - 2 - 12 - 4 - 24 - 4 = 74. The max keeps the button inside a
      // narrow cell. It is painted after the title box, so it lies on top of it.
      const int left = std::max(cell.left + 1, cell.right - 2 - d - kit.scaled(4) - kit.width(label) - 4);
      priceColumnToggleRect = RECT{left, cell.top + 1, cell.right - 1, cell.bottom - 1};
      const COLORREF fill = hovered(priceColumnToggleRect) ? kHoverGrey : (priceModeColumn ? kSelected : kHeaderCell);
      kit.box(priceColumnToggleRect, label, fill, kWhite, 2, kAlignLeft);
      kit.icon(RECT{cell.right - d - 2, cy - d / 2, cell.right - 2, cy + d / 2}, kPriceModeIcon, d);
    }
  }
  // Uses the chart column's header cell. The simulation toggle in the combination row later takes
  // its left and right from this rectangle.
  greeksToggleRect = column(headerRowRect, 12);
  kit.box(greeksToggleRect, PaintKit::gbk("Δ"), hovered(greeksToggleRect) ? kHoverGrey : (greeksExpanded ? kSelected : kHeaderCell),
          kWhite, 5, kAlignCentre);
  const int legCount = static_cast<int>(contract_->legList.size());
  if (legCount < kLegSlots) {
    addLegRect = column(headerRowRect, 10);
    kit.box(addLegRect, "+", hovered(addLegRect) ? kHoverGrey : kHeaderCell, kWhite, 5, kAlignCentre);
  } else {
    // With all slots filled there is no add button, and the empty rectangle stops the place of an
    // earlier one from being hit.
    addLegRect = RECT{};
  }
  // The row loop only sets flags to true for what it finds under the pointer, and skips slots
  // without a leg. Without this reset, old hovers and holdings would remain.
  for (int k = 0; k < kLegSlots; ++k) {
    legHoverFlags[k] = LegHover{};
    legHoldsPosition[k] = false;
  }
  y += T + 5;

  // Leg rows.
  double largestStrategyTick = 0;
  if (record)
    for (int i = 0; i < std::min(record->leg_count, kLegSlots); ++i) largestStrategyTick = std::max(largestStrategyTick, record->legs[i].mintick);
  for (int k = 0; k < kLegSlots; ++k) {
    if (k >= std::min(legCount, kLegSlots)) {
      // Clears the rectangle of a slot that is no longer used, so a removed leg's row does not
      // stay behind.
      legRowRects[k] = RECT{};
      continue;
    }
    const RECT row{left + 5, y, right, y + T + 4};
    legRowRects[k] = row;
    kit.box(column(row, 0), decimal(k + 1), kBlack, kWhite, 5, kAlignCentre);
    // A slot may hold a null leg. Its row still gets a number and a working pick cell; the cells
    // that need leg data are left out.
    const tillerbay::ZRContractLeg* leg = contract_->legList[k].get();
    const LegFigures f = legFigures(record.get(), haveAnnex ? &annex : nullptr, k);
    if (leg != nullptr) {
      const bool expired = legExpired(record.get(), k);
      kit.box(column(row, 1), legCodeText(leg->contract, expired), kBlack, expired ? kExpired : kWhite, 5, kAlignLeft);
      kit.box(column(row, 2), priceText(legPrices[k], leg->minTick), kBlack, kWhite, 5, kAlignRight);
      // The average cost decides whether there is a cost to show, but the number printed is the
      // simulated cost.
      kit.box(column(row, 3), legAverageCosts[k] != 0 ? priceText(legSimulatedCosts[k], leg->minTick) : "-", kBlack, kWhite,
              5, kAlignRight);
      // Used further down as a block: a leg with a position gets a grey price basis without hover
      // box, and a dimmed pick cell.
      legHoldsPosition[k] = f.present && f.position != 0;
      const RECT dir = column(row, 4);
      const bool dirHover = hovered(dir);
      legHoverFlags[k].direction = dirHover;
      const COLORREF dirFill = leg->direction == 1 ? kLong : kShort;
      kit.framedBox(dir, PaintKit::gbk(leg->direction == 1 ? "多" : "空"), dirHover ? kHoverGrey : dirFill, dirFill,
                    dirHover && !strategy_ ? kBlack : kWhite, 5, kAlignCentre);
      const RECT basis = column(row, multileg::kPriceBasisColumn);
      if (visible(basis)) {
        const bool h = hovered(basis);
        legHoverFlags[k].priceBasis = h;
        const char* text = leg->priceMode == 1 ? "买1价" : (leg->priceMode == 2 ? "卖1价" : "收盘价");
        // Grey for a held position comes first, then white for mode 0 and yellow for the other
        // modes.
        const COLORREF colour = legHoldsPosition[k] ? kHoverGrey : (leg->priceMode == 0 ? kWhite : kYellow);
        kit.box(basis, PaintKit::gbk(text), h && !legHoldsPosition[k] ? kHoverBox : kBlack, colour, 5, kAlignCentre);
      }
      const RECT units = column(row, 5);
      legHoverFlags[k].units = hovered(units);
      // The record's units take precedence over the contract's. With 2 recorded units and a
      // simulated increment of 1 the cell shows 3 in the changed colour.
      kit.box(units, decimal(simConfigIncrements[k] + (f.present ? f.units : leg->num)),
              legHoverFlags[k].units ? kHoverBox : kBlack, simConfigIncrements[k] != 0 ? kChanged : kWhite, 5, kAlignCentre);
      const RECT position = column(row, 6);
      legHoverFlags[k].position = hovered(position);
      kit.box(position, f.present ? decimal(f.position + simPositionIncrements[k]) : "-", kBlack,
              simPositionIncrements[k] != 0 ? kChanged : kWhite, 5, kAlignCentre);
      const std::string held = !f.present ? "-" : (std::isnan(f.guard) ? "-" : twoDecimals(f.held));
      kit.box(column(row, 7), held, kBlack, f.present ? pnlColour(f.held) : kWhite, 5, kAlignRight);
      const std::string floating = !f.present || std::isnan(f.floating) ? "-" : twoDecimals(f.floating);
      kit.box(column(row, 8), floating, kBlack, f.present ? pnlColour(f.floating) : kWhite, 5, kAlignRight);
      if (greeksExpanded) paintGreekRow(dc, row, k);
    }
    const RECT pick = column(row, 10);
    if (hovered(pick)) {
      // The flag is set even when the leg holds a position; only the highlight is withheld, so
      // code reading the flag has to look at legHoldsPosition too.
      legHoverFlags[k].contractPick = true;
      if (!legHoldsPosition[k]) kit.fill(pick, kHoverBox);
    }
    kit.icon(pick, kPickIcon, kit.scaled(20));
    // Must follow the icon: the partly opaque black dims what is already drawn.
    if (legHoldsPosition[k]) kit.fill(pick, kBlack, 0.55);
    if (leg != nullptr) {
      const RECT multiplier = column(row, 9);
      if (visible(multiplier)) {
        char text[64];
        // %g drops trailing zeros, so 300.0 prints as 300 and 0.1 as 0.1.
        std::snprintf(text, sizeof text, "%g", leg->multiplier);
        kit.box(multiplier, text, kBlack, kWhite, 5, kAlignCentre);
      }
      const RECT lock = column(row, 11);
      if (hovered(lock)) {
        legHoverFlags[k].lock = true;
        kit.fill(lock, kHoverBox);
      }
      const int g = kit.scaled(12);
      // The leg's own lock wins over the strategy's. Only the leg's lock closes the shackle, so a
      // leg locked through its strategy alone shows an open padlock in orange.
      const COLORREF pen = f.legLocked ? kLocked : (f.strategyLocked ? kStrategyLocked : kUnlocked);
      drawPadlock(dc, lock.left + (lock.right - lock.left - g) / 2, lock.top + (lock.bottom - lock.top - g) / 2, g,
                  f.legLocked, pen);
      const RECT chart = column(row, 12);
      if (hovered(chart)) {
        legHoverFlags[k].chart = true;
        kit.fill(chart, kHoverGrey);
      }
      kit.icon(chart, kChartIcon, kit.scaled(16));
    }
    y += T + 4;
  }

  // Separator and combination row.
  tableBottomY = y + 1;
  {
    const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, kHoverGrey));
    dc.MoveToEx(left, tableBottomY, nullptr);
    dc.LineTo(right, tableBottomY);
    if (old) dc.SelectObject(old);
  }
  combinationTop = tableBottomY + 2;
  rowHeight = legRowRects[0].bottom - legRowRects[0].top;
  totalRowRect = RECT{legRowRects[0].left, combinationTop, legRowRects[0].right, combinationTop + rowHeight};
  if (legCount >= 2) {
    // Built from the first leg row so the combined figures line up under the leg columns.
    const RECT row = moved(legRowRects[0], combinationTop, combinationTop + rowHeight);
    const std::string price = priceText(contract_->comboPrice, contract_->minTick);
    kit.box(column(row, 2), price, kBlack, kWhite, 5, kAlignRight);
    // The NaN test stands first, so a valid price does not touch the shared second. The lines that
    // follow record whether each leg had a tick, which helps to tell missing quotes from a failed
    // calculation.
    if (std::isnan(contract_->comboPrice) && firstInWallClockSecond(g_paintNanSecond)) {
      TracePrintUtf8("[nan-diag] 渲染 price=nan obj=%p mult=%f strike=%f tickReady=%d legs=%d ex=%d minTick=%f 文本='%s'\n",
                     static_cast<const void*>(contract_.get()), contract_->multiplier, contract_->strikePrice,
                     contract_->hasTick() ? 1 : 0, legCount, static_cast<int>(contract_->exchange_type),
                     contract_->minTick, price.c_str());
      QKClientProxy* proxy = clientProxy();
      for (int i = 0; i < legCount; ++i) {
        const tillerbay::ZRContractLeg* leg = contract_->legList[i].get();
        if (leg == nullptr) continue;
        // Zeroed first, so a leg without a tick logs zeros beside hit=0 and not leftover memory.
        QKTick tick{};
        const bool hit =
            proxy != nullptr && proxy->ticks().getLatestTick(static_cast<int>(contract_->exchange_type), leg->contract, tick);
        TracePrintUtf8("[nan-diag]   腿%d %s hit=%d last=%f bid=%f ask=%f c=%p mult=%f\n", i, leg->contract, hit ? 1 : 0,
                       tick.lastPrice, tick.bidPrice1, tick.askPrice1, static_cast<const void*>(leg->contractInfo.get()),
                       leg->contractInfo ? leg->contractInfo->multiplier : -1.0);
      }
    }
    const bool holding = record && record->accumulate_quantity != 0;
    kit.box(column(row, 3), holding ? priceText(record->average_cost_price, largestStrategyTick) : "-", kBlack, kWhite, 5,
            kAlignRight);
    // A bound strategy that the map does not hold shows 0; a dash is kept for a pane with no
    // strategy.
    kit.box(column(row, 6), strategy_ ? decimal(record ? record->accumulate_quantity : 0) : "-", kBlack, kWhite, 5,
            kAlignCentre);
    const double held = haveAnnex ? annex.floatProfitShown : 0, floating = haveAnnex ? annex.closeProfitShown : 0;
    kit.box(column(row, 7), strategy_ ? twoDecimals(held) : "-", kBlack, strategy_ ? pnlColour(held) : kWhite, 5,
            kAlignRight);
    kit.box(column(row, 8), strategy_ ? twoDecimals(floating) : "-", kBlack, strategy_ ? pnlColour(floating) : kWhite, 5,
            kAlignRight);
    // Index -1 asks for the combination's Greeks instead of a leg's.
    if (greeksExpanded) paintGreekRow(dc, row, -1);
  }
  // Outside the two-leg branch, so a single leg can be simulated as well. It is painted last, over
  // the row's chart column.
  simulationToggleRect = RECT{greeksToggleRect.left, combinationTop, greeksToggleRect.right, combinationTop + rowHeight};
  kit.box(simulationToggleRect, PaintKit::gbk("Σ"),
          hovered(simulationToggleRect) ? kHoverGrey : (simulationVisible ? kSelected : kBlack), kWhite, 5, kAlignCentre);
}

}  // namespace panes::contracts::multileg_pane
