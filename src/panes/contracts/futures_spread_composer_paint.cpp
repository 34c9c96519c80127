// Drawing of the spread composer: the name line with the time left and the build icon, the header,
// the four leg rows with their arrows, direction, ratio, open and delete icons, and the hint below.
// Every paint records the hit rectangles the clicks test.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_contract_tables.h"
#include "contract/value_helpers.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "panes/contracts/futures_spread_composer.h"
#include "panes/contracts/leg_table_style.h"
#include "platform/ui/geometry.h"
#include "shared/records/contract_trade_info.h"

namespace panes::contracts {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
namespace ce = chart::engine;
using tillerbay::ZRContract;

namespace {

using namespace leg_table;

// Pen and brush share the colour, so the rectangle shows no border of its own.
void fill(gfx::DC& dc, const gfx::RECT& r, gfx::COLORREF colour) {
  ce::fillRectAlpha(&dc, r, ce::getCachedPen(1, colour), ce::getCachedSolidBrush(colour), 1.0);
}

}  // namespace

// Draws a shaft over the full height and a filled triangle at one end. For size 12 centred on y
// 10, the shaft runs from 4 to 16 and half is 4, so an up arrow has its tip at 4 and the base of
// its head at 8.
void FuturesSpreadComposer::drawArrowGlyph(gfx::DC& dc, const RECT& box, bool up, int size, gfx::COLORREF colour) {
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const int top = cy - size / 2, bottom = top + size;
  int half = size * 2 / 5;
  if (half < 3) half = 2;
  const gfx::HGDIOBJ oldPen = dc.SelectObject(ce::getCachedPen(std::max(1, size / 8), colour));
  const gfx::HGDIOBJ oldBrush = dc.SelectObject(ce::getCachedSolidBrush(colour));
  dc.MoveToEx(cx, top, nullptr);
  dc.LineTo(cx, bottom);
  const int tip = up ? top : bottom, back = up ? top + half : bottom - half;
  const gfx::POINT head[3] = {{cx, tip}, {cx - half, back}, {cx + half, back}};
  dc.Polygon(head, 3);
  // The previous objects go back so that the cached pen and brush, which this method doesn't own,
  // are not left selected in the caller's DC.
  if (oldBrush) dc.SelectObject(oldBrush);
  if (oldPen) dc.SelectObject(oldPen);
}

// Lays out and draws in one pass, from measured text widths, and stores each clickable rectangle
// as it is placed, so onLButtonUp tests the same geometry the user sees.
void FuturesSpreadComposer::paint(gfx::DC& dc) {
  // Cleared before the early return: a composer without an area must not answer clicks at its
  // former place.
  buildIcon = RECT{};
  hits = {};
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  // Stands before the scale and the font set are read, so that both are taken within this scope.
  const UiScaleScope scale(host != nullptr ? host->composerWindow() : nullptr);
  const float s = currentUiScale();
  const ce::UiScaleFontSet* set = ce::getUIScaleFontSet();
  const gfx::HFONT& font = set->fonts[ce::Normal];
  const int th = set->metrics[ce::TextHeight];
  const int pad = scaled(6, s), iconSize = scaled(16, s), rowHeight = th + scaled(8, s);
  const gfx::HGDIOBJ oldFont = dc.SelectObject(font);
  dc.SetBkMode(gfx::TRANSPARENT);
  // Both lambdas take text in the ANSI code page, as TextOutA expects. UTF-8 literals therefore
  // pass through utf8ToAcpString first, while contract names and codes are used as they are.
  auto width = [&](const std::string& gbk) { return ce::getCachedTextExtent(&dc, gbk.c_str(), font).cx; };
  auto text = [&](int x, int y, const std::string& gbk, gfx::COLORREF colour) {
    dc.SetTextColor(colour);
    dc.TextOutA(x, y, gbk.c_str(), static_cast<int>(gbk.size()));
  };
  auto hovered = [&](const RECT& r) { return pui::PtInRect(r, pointer) != 0; };
  auto icon = [&](const RECT& r, int id, float opacity, bool hover) {
    if (hover) fill(dc, r, kHover);
    ce::drawIconGdiplus(&dc, r, id, iconSize, opacity);
  };
  const int left = rect.left + pad, right = rect.right - pad;

  // Line 1: the name, the time left and the build icon.
  name_ = composeName();
  const int y1 = rect.top + scaled(4, s);
  const int ty1 = y1 + (rowHeight - th) / 2;
  const std::string label = utf8ToAcpString("名称：");
  text(left, ty1, label, kWhite);
  text(left + width(label), ty1, name_, kWhite);
  // Centred in the line: at scale 1 with a text height of 16, rowHeight is 24 and the icon spans
  // y1 + 4 to y1 + 20.
  const RECT build{right - iconSize, y1 + (rowHeight - iconSize) / 2, right, y1 + (rowHeight + iconSize) / 2};
  const bool buildable = filledSlots() >= 2;
  icon(build, kOpenIcon, buildable ? 1.0f : 0.35f, buildable && hovered(build));
  // Below two legs the icon is drawn pale and its rectangle stays empty, so a click on it does
  // nothing.
  if (buildable) buildIcon = build;
  // Zero means no expiry found yet. The spread lasts only as long as its first leg to expire, so
  // the smallest date wins.
  int32_t earliest = 0;
  for (const Slot& slot : slots_) {
    if (!slot.contract) continue;
    const tillerbay::ContractInfoRef info = tillerbay::findContractTradeInfo(
        slot.contract->contract, tillerbay::kContractFuture, static_cast<int>(slot.contract->exchange_type));
    // The trade record's date is preferred; a missing record or a date below 1 falls back to the
    // contract's own, and a leg with neither is passed over.
    int32_t expiry = info && info->expireDate >= 1 ? info->expireDate : slot.contract->expireDate;
    if (expiry >= 1 && (earliest == 0 || expiry < earliest)) earliest = expiry;
  }
  if (earliest > 0) {
    const int kind = host != nullptr ? host->composerExchangeType() : 0;
    // Cutting the time to the hour keeps the day count steady between repaints within one hour.
    // The offset is 28800 seconds, eight hours, except for kind 7.
    const int64_t now = floorToHour(clock ? clock() : nowSeconds(), kind == 7 ? 0 : 28800);
    char date[11];
    formatDateInto(earliest, date);
    char days[32];
    // Whole days only: 36 hours left are 129600 seconds and show as 1, less than a day shows as 0.
    std::snprintf(days, sizeof days, " (%ld", static_cast<long>((earliest - now) / 86400));
    const std::string left2 = utf8ToAcpString("剩余: ") + date + days + utf8ToAcpString("天)");
    text(build.left - pad - width(left2), ty1, left2, kWhite);
  }

  // Columns.
  const int arrows = 2 * iconSize + pad;
  const int colNumber = left, colArrows = colNumber + width("4") + 2 * pad;
  // The sample text sets the least width. A longer name widens the column and moves everything
  // from the price on to the right, in all rows alike.
  int contractWidth = width(utf8ToAcpString("黄金2610黄金"));
  for (const Slot& slot : slots_)
    if (slot.contract)
      contractWidth = std::max(contractWidth, width(slot.contract->contractName[0] ? slot.contract->contractName
                                                                                 : slot.contract->contract));
  const int colContract = colArrows + arrows + pad;
  // Fixed by a sample, so changing prices don't shift the columns; the prices are aligned to its
  // right edge.
  const int priceWidth = width("999999.99");
  const int colPrice = colContract + contractWidth + 2 * pad;
  const int directionWidth = std::max(width(utf8ToAcpString("方向")), th + 2 * pad);
  const int colDirection = colPrice + priceWidth + 2 * pad;
  const int colRatio = colDirection + directionWidth + 2 * pad;
  const int ratioWidth = std::max(width(utf8ToAcpString("腿数")), width("100") + 2 * pad);
  const int colIcons = colRatio + ratioWidth + 2 * pad;

  const int headerTop = y1 + rowHeight + scaled(4, s);
  fill(dc, RECT{rect.left, headerTop, rect.right, headerTop + rowHeight}, kHeader);
  const int hy = headerTop + (rowHeight - th) / 2;
  text(colNumber, hy, utf8ToAcpString("腿"), kWhite);
  text(colContract, hy, utf8ToAcpString("合约"), kWhite);
  const std::string last = utf8ToAcpString("最新价");
  text(colPrice + priceWidth - width(last), hy, last, kWhite);
  const std::string direction = utf8ToAcpString("方向"), ratio = utf8ToAcpString("腿数");
  text(colDirection + (directionWidth - width(direction)) / 2, hy, direction, kWhite);
  text(colRatio + (ratioWidth - width(ratio)) / 2, hy, ratio, kWhite);

  const int used = usedRows();
  for (int i = 0; i < kSlots; ++i) {
    const Slot& slot = slots_[static_cast<std::size_t>(i)];
    RowHits& h = hits[static_cast<std::size_t>(i)];
    // The header takes the first step, hence i + 1: with headerTop 40 and rowHeight 24, row 0
    // starts at 64 and row 3 at 136.
    const int top = headerTop + rowHeight * (i + 1);
    const RECT row{rect.left, top, rect.right, top + rowHeight};
    // Recorded for empty rows as well, since an empty row has to be selectable before it can be
    // filled.
    h.row = row;
    // Same limit as the click test: a row that can't be selected gives no hover.
    const bool hover = hovered(row) && (i < used || i == used);
    // Selection wins over hover, and hover over the shading of every second row.
    if (i == selected_)
      fill(dc, row, kSelected);
    else if (hover)
      fill(dc, row, kHover);
    else if (i == 1 || i == 3)
      fill(dc, row, kShade);
    const int ty = top + (rowHeight - th) / 2;
    text(colNumber, ty, std::to_string(i + 1), kWhite);
    // An empty row shows just its number, and its other hit rectangles stay empty.
    if (!slot.contract) continue;
    const RECT up{colArrows, top + (rowHeight - iconSize) / 2, colArrows + iconSize, top + (rowHeight + iconSize) / 2};
    const RECT down{up.right + pad, up.top, up.right + pad + iconSize, up.bottom};
    // The first row can't move up nor the last down. Those arrows are still drawn, in grey, but
    // get no hit rectangle.
    if (i > 0) {
      h.up = up;
      if (hovered(up)) fill(dc, up, kHover);
    }
    if (i < kSlots - 1) {
      h.down = down;
      if (hovered(down)) fill(dc, down, kHover);
    }
    drawArrowGlyph(dc, up, true, iconSize * 3 / 4, i > 0 ? kWhite : kGrey);
    drawArrowGlyph(dc, down, false, iconSize * 3 / 4, i < kSlots - 1 ? kWhite : kGrey);
    const ZRContract& c = *slot.contract;
    text(colContract, ty, c.contractName[0] ? c.contractName : c.contract, kWhite);
    double price = 0;
    // DBL_MAX stands for no price; the cell is then left blank, as it is when the host has none.
    if (host != nullptr && host->composerLastPrice(c, price) && price != DBL_MAX) {
      char format[8], value[64];
      // The tick decides the format, and a tick of zero or less is replaced by 1.
      tillerbay::priceFormatForTick(c.minTick > 0 ? c.minTick : 1, format);
      std::snprintf(value, sizeof value, format, price);
      text(colPrice + priceWidth - width(value), ty, value, kWhite);
    }
    // Two pixels less at top and bottom keep the coloured boxes of neighbouring rows four pixels
    // apart.
    h.direction = RECT{colDirection, top + 2, colDirection + directionWidth, top + rowHeight - 2};
    const gfx::COLORREF side = slot.direction == 1 ? kBuy : kSell;
    // Saved and put back around the centred drawing, because the text lambda relies on the DC's
    // alignment when it places text by its left edge.
    const gfx::UINT align = dc.GetTextAlign();
    ce::drawFilledCenteredText(&dc, utf8ToAcpString(slot.direction == 1 ? "多" : "空").c_str(), h.direction, font,
                               ce::getCachedPen(1, side), ce::getCachedSolidBrush(side), th);
    dc.SetTextAlign(align);
    h.ratio = RECT{colRatio, top + 2, colRatio + ratioWidth, top + rowHeight - 2};
    if (hovered(h.ratio)) fill(dc, h.ratio, kHover);
    const std::string lots = std::to_string(slot.ratio);
    text(colRatio + (ratioWidth - width(lots)) / 2, ty, lots, kWhite);
    h.open = RECT{colIcons, top + (rowHeight - iconSize) / 2, colIcons + iconSize, top + (rowHeight + iconSize) / 2};
    h.remove = RECT{h.open.right + pad, h.open.top, h.open.right + pad + iconSize, h.open.bottom};
    icon(h.open, kOpenIcon, 1.0f, hovered(h.open));
    icon(h.remove, kDeleteIcon, 1.0f, hovered(h.remove));
  }
  // kSlots + 1 steps clear the header and all four rows, whether filled or not, so the hint
  // doesn't move as legs come and go.
  const int hintTop = headerTop + rowHeight * (kSlots + 1) + (rowHeight - th) / 2;
  text(left, hintTop,
       utf8ToAcpString(selected_ >= 0 ? "已选中一条腿: 点左侧合约可替换该腿; 再点该腿取消选中"
                                      : "先点选一条腿, 再点左侧合约填入该腿"),
       kGrey);
  // The font belongs to the shared font set, so the DC gets its former one back.
  if (oldFont) dc.SelectObject(oldFont);
}

}  // namespace panes::contracts
