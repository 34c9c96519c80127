/*
 * Builds and draws the row above one account's strategies. strategyGroupHeader() reduces the
 * strategies to ready texts, with the profit's text and colour from groupTotalCell(), and
 * drawStrategyGroupHeader() lays them out from left to right without reading strategy data. The
 * caller can therefore build under its lock and paint outside it. The returned rectangle is for
 * the caller's hit test.
 */
#include "panes/trading/strategies/strategy_group_header.h"

#include <cmath>
#include <cstdio>

#include "chart/engine/draw/gdi_object_cache.h"
#include "core/code_page.h"
#include "platform/gfx/gdi_objects.h"
#include "shared/strategy_model/future_strategy.h"
#include "ui/docking/pane_header_bar.h"

namespace panes::trading {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
using pui::RGB;

namespace {

constexpr int kTextSlot = 2;
constexpr pui::COLORREF kBar = RGB(40, 50, 70);
constexpr pui::COLORREF kMark = RGB(200, 200, 200);
constexpr pui::COLORREF kLabel = RGB(180, 180, 180);
constexpr pui::COLORREF kWhite = RGB(255, 255, 255);
constexpr pui::COLORREF kAddFill = RGB(60, 120, 200);
constexpr pui::COLORREF kAddFrame = RGB(40, 90, 160);

// Scales a layout length to whole pixels, halves away from zero: 22 at scale 1.25 is 27.5 and
// gives 28.
int px(int length, float scale) { return static_cast<int>(std::lround(static_cast<float>(length) * scale)); }

// Draws `text` in the box [x, x + width) of the row and gives the box's right edge.
int boxText(gfx::DC& dc, const pui::RECT& row, int x, int width, const std::string& text, pui::COLORREF colour,
            unsigned align) {
  pui::RECT box{x, row.top, x + width, row.bottom};
  dc.SetTextColor(colour);
  // DT_NOPREFIX draws an ampersand in an account name as it is instead of underlining the next
  // character.
  dc.DrawTextA(text.c_str(), -1, &box, align | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
  return x + width;
}

}  // namespace

StrategyCell groupTotalCell(double sum) {
  if (!std::isfinite(sum)) return {"-", kWhite};
  char text[48];
  // The magnitude decides, so losses change units too: 123456789 gives "+1.2346亿" and -250000000
  // gives "-2.5000亿".
  if (std::fabs(sum) >= 100000000.0)
    std::snprintf(text, sizeof text, "%+.4f%s", sum / 100000000.0, utf8ToAcp("亿"));
  else
    std::snprintf(text, sizeof text, "%+.2f", sum);
  // The band around zero keeps the tiny residue of summed doubles white.
  return {text, sum > 0.001 ? RGB(120, 230, 120) : sum < -0.001 ? RGB(230, 120, 120) : kWhite};
}

StrategyGroupHeader strategyGroupHeader(const std::string& displayName, bool folded,
                                        const std::vector<StrategyRef>& strategies) {
  StrategyGroupHeader h;
  h.fold = folded ? "[+]" : "[-]";
  h.name = displayName.empty() ? utf8ToAcpString("(空账户)") : displayName;
  int running = 0;
  double sum = 0;
  // One infinite or NaN figure carries through the sum, and the whole total then reads "-".
  for (const StrategyRef& s : strategies) {
    const StrategyDisplay d = readDisplayValues(*s);
    if (d.status == 1) ++running;
    // A strategy's whole result (its closed lots and the held ones) is its floating column; the held
    // part is already inside it, so adding the position column would count the open lots twice.
    sum += d.floatingProfit;  // 0 for a strategy the cache does not hold
  }
  h.count = std::to_string(strategies.size());
  h.running = std::to_string(running);
  const StrategyCell total = groupTotalCell(sum);
  h.total = total.text;
  h.totalColour = total.colour;
  return h;
}

pui::RECT drawStrategyGroupHeader(gfx::DC& dc, const pui::RECT& row, const StrategyGroupHeader& h, float scale) {
  dc.FillRect(row, chart::engine::getCachedSolidBrush(kBar));
  const gfx::HGDIOBJ oldFont = dc.SelectObject(ui::docking::uiSlotFont(kTextSlot));
  dc.SetBkMode(gfx::TRANSPARENT);
  // boxText() returns the box's right edge, from which the next box starts. At scale 1 with
  // row.left 0 the fold mark starts at 8, the name at 36, the first label at 312 and its value at
  // 370.
  int x = row.left + px(8, scale);
  x = boxText(dc, row, x, px(24, scale), h.fold, kMark, gfx::DT_LEFT) + px(4, scale);
  x = boxText(dc, row, x, px(256, scale), h.name, kWhite, gfx::DT_LEFT | gfx::DT_END_ELLIPSIS) + px(20, scale);
  const struct {
    const char* label;
    int labelWidth;
    const std::string& value;
    int valueWidth;
    pui::COLORREF colour;
  } figures[] = {{"策略数", 52, h.count, 48, kWhite},
                 {"运行中", 52, h.running, 48, kWhite},
                 {"合计盈亏", 68, h.total, 110, h.totalColour}};
  for (const auto& f : figures) {
    x = boxText(dc, row, x, px(f.labelWidth, scale), utf8ToAcpString(f.label), kLabel, gfx::DT_LEFT) + px(6, scale);
    x = boxText(dc, row, x, px(f.valueWidth, scale), f.value, f.colour, gfx::DT_RIGHT) + px(20, scale);
  }
  // The button is placed from the right edge and centred in height: in a row from 0 to 30 at scale
  // 1 its top is (0 + 30 - 22) / 2 = 4.
  const int side = px(22, scale);
  const int right = row.right - px(10, scale);
  const int top = (row.top + row.bottom - side) / 2;
  const pui::RECT add{right - side, top, right, top + side};
  dc.FillRect(add, chart::engine::getCachedSolidBrush(kAddFill));
  dc.FrameRect(add, chart::engine::getCachedSolidBrush(kAddFrame));
  boxText(dc, pui::RECT{add.left, add.top, add.right, add.bottom}, add.left, side, "+", kWhite, gfx::DT_CENTER);
  // The DC is the caller's, so its former font goes back before the return.
  dc.SelectObject(oldFont);
  return add;
}

}  // namespace panes::trading
