// The body of the multi-leg property pane: the three header rows about the combination (name, remark,
// underlying with price, days left and volatility, combination type, chart buttons), the horizontal
// scroll bar when the table is wider than the view, the leg table and the payoff chart below it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contract/frontend_contract_tables.h"
#include "contract/value_helpers.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "panes/contracts/multileg/combination_type_choice.h"
#include "panes/contracts/multileg/greek_panel_choices.h"
#include "panes/contracts/multileg/multileg_paint_kit.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/option_comb_types.h"
#include "transport/proxy/client_strategy_map.h"

namespace panes::contracts::multileg_pane {

namespace gfx = platform::gfx;
namespace pui = platform::ui;

namespace {

// A COLORREF stores blue in the high byte and red in the low one, so kSelected is red 255, green
// 165, blue 0: an orange.
constexpr COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF, kHoverBox = 0x502822, kHoverButton = 0x808080, kSelected = 0x00A5FF;
constexpr int kChartIcon = 372;
constexpr std::int64_t kDay = 86400;

// The combination's type: the legs' own shape when every leg is known, else the strategy's classified,
// then its stored type, then the contract's class.
std::string combinationTypeText(const FutureStrategy* strategy, const tillerbay::ZRContract& contract) {
  CombinationTypeSources sources;
  if (strategy != nullptr) {
    sources.stored.push_back(strategy->combinationType);
    sources.stored.push_back(strategy->multileg_contract_class);
  }
  sources.stored.push_back(contract.multilegContractClass);
  const std::size_t legs = contract.legList.size();
  if (legs >= 1 && legs <= 4) {
    std::vector<NormalizedOptionLeg> normalized;
    for (const auto& leg : contract.legList) {
      // One unreadable leg ends the loop and leaves `normalized` shorter than the leg list, so a
      // shape is never classified from only some of the legs.
      if (!leg || leg->contract[0] == '\0') break;
      const tillerbay::ContractInfoRef info = tillerbay::findContractTradeInfo(
          leg->contract, leg->contractType, static_cast<int>(contract.exchange_type));
      if (!info) break;
      normalized.push_back(normalizedLegOf(*info, leg->direction == 1 ? 1 : -1, leg->num));
    }
    if (normalized.size() == legs) {
      sources.legsKnown = true;
      sources.legsType = classifyOptionLegs(normalized.data(), static_cast<int>(legs), contract.exchange_type == 3);
    }
  }
  const int id = chosenCombinationType(sources);
  return id >= 0 ? combinationTypeName(id) : std::string();
}

}  // namespace

bool CDockingMultiLegPropertyWnd::hovered(const RECT& r) const {
  // The bounds are open, as in the table's hit test, so an empty rectangle is never hovered.
  return mouseX > r.left && mouseX < r.right && mouseY > r.top && mouseY < r.bottom;
}

void CDockingMultiLegPropertyWnd::paintBody(gfx::DC& dc, RECT client) {
  // Cleared before anything is drawn, so a rectangle that this paint does not set again stays
  // empty instead of keeping its old place.
  for (RECT& r : greekSelectorRects) r = RECT{};
  greekSummaryRect = RECT{};
  if (!contract_) {
    if (scrollBar_.hwnd() != nullptr) pui::ShowWindow(scrollBar_.hwnd(), pui::SW_HIDE);
    scrollBarShown = false;
    return;
  }
  const PaintKit kit(dc);
  const int T = kit.textHeight, R = kit.rowHeight;
  const std::shared_ptr<FutureStrategy> record = strategy_ ? getClientFutureStrategy(strategy_->id) : nullptr;
  // The client's current record is preferred to the pane's own strategy object. `shown` is a raw
  // pointer, so `record` has to stay alive for the rest of the paint; it is null when there is no
  // strategy at all.
  const FutureStrategy* shown = record ? record.get() : strategy_.get();

  // Columns and the Greek block for this paint.
  measureTableColumns(dc);
  std::vector<double> multipliers;
  for (const auto& leg : contract_->legList)
    if (leg) multipliers.push_back(leg->multiplier);
  // The column switches must be set before the Greek columns are laid out, because the overflow
  // calculated there includes the multiplier and price basis widths.
  widths.multiplierColumn = contract_->legList.size() >= 2 && multileg::legMultipliersDiffer(multipliers);
  widths.priceBasisColumn = priceModeColumn;
  for (const auto& leg : contract_->legList)
    if (leg && leg->priceMode != 0) widths.priceBasisColumn = true;
  widths.greeksExpanded = greeksExpanded;
  const int W = std::max(1, static_cast<int>(client.right - client.left) - 5);
  if (greeksExpanded) {
    // Each row's cells are formatted once for this paint: their widths lay the columns out and
    // paintGreekRow draws the same texts.
    int cellWidths[multileg::kGreekCells] = {};
    // Row -1 is the combination and is stored at index 0, so leg 0 lands at index 1. The leg count
    // is capped at kLegSlots to bound the rows written to greekCellTexts_.
    for (int row = -1; row < static_cast<int>(std::min<std::size_t>(contract_->legList.size(), kLegSlots)); ++row) {
      const multileg::GreekRowCells cells = multileg::greekRowCells(greekDisplay, greekCache_, payoffModel_, row);
      for (int i = 0; i < multileg::kGreekCells; ++i) {
        // Inside this loop `shown` is the cell's text and hides the strategy pointer of the same
        // name.
        GreekCellText& shown = greekCellTexts_[row + 1][i];
        shown.gbk = PaintKit::gbkValue(multileg::formatGreekCell(greekDisplay, cells.cells[i], i));
        shown.colour = multileg::greekCellColour(greekDisplay, cells.cells[i], i);
        cellWidths[i] = std::max(cellWidths[i], kit.width(shown.gbk));
      }
    }
    multileg::layoutGreekColumns(widths, greekDisplay, cellWidths, W,
                                 [&](const std::string& utf8) { return kit.width(PaintKit::gbk(utf8.c_str())); });
  }

  // Horizontal scrolling of the header block and the table.
  const int content = multileg::legColumnRect(widths, RECT{0, 0, 0, 1}, multileg::kFirstGreekColumn).left +
                      multileg::greekBlockWidth(widths);
  // `content` is the left edge of Delta in a row of zero width, where no spare width is shared
  // out, plus the Greek block. With a view of 600 and a content of 750, M is 750 and the bar is
  // needed; with a content of 500, M stays 600.
  const int M = std::max(W, content);
  scrollBar_.setRange(M - 1, W);
  const bool needBar = M > W;
  // The window is shown or hidden only when the need changes, and scrollBarShown follows only when
  // the window exists, so a bar without a window never shifts the layout.
  if (needBar != scrollBarShown && scrollBar_.hwnd() != nullptr) {
    pui::ShowWindow(scrollBar_.hwnd(), needBar ? pui::SW_SHOWNOACTIVATE : pui::SW_HIDE);
    scrollBarShown = needBar;
  }
  const RECT unshifted = client;
  // Everything placed from L moves with the scroll position. The scroll bar and the payoff chart
  // use `unshifted` instead and stay where they are.
  const int L = client.left - (scrollBarShown ? scrollBar_.position() : 0);
  const int Rt = L + 5 + M;

  // Header block rows.
  const int y0 = client.top;
  // Half the height that a table row has over a header box, and at least 1: with T 16 and R 26 the
  // box is 20 high and the margin is 3.
  const int m = static_cast<int>(std::max(1.0, (R - (T + 4)) * 0.5));
  const RECT row1{L, y0 + m, Rt, y0 + m + T + 4};
  const RECT row2{L, y0 + R + 1, Rt, y0 + R + 1 + T + 4};
  const RECT row3{L, row2.top + T + 4, Rt, row2.top + 2 * (T + 4)};
  // One sample text sets the width of the label column, so the values of all three rows start at
  // the same x0.
  const int Wl = kit.width(PaintKit::gbk("三汉字:"));
  const int x0 = L + Wl + 15;
  auto label = [&](const RECT& row, const char* text) {
    const RECT r{L + 5, row.top, L + 5 + Wl, row.bottom};
    kit.box(r, PaintKit::gbk(text), kBlack, kWhite, 0, kAlignLeft);
    return r;
  };
  // The box is as wide as its text plus 10, and the returned rectangle is what later hover tests
  // and neighbouring items build on.
  auto value = [&](int left, const RECT& row, const std::string& gbk, bool hoverable) {
    const RECT r{left, row.top, left + kit.width(gbk) + 10, row.bottom};
    kit.box(r, gbk, hoverable && hovered(r) ? kHoverBox : kBlack, kWhite, 5, kAlignLeft);
    return r;
  };
  nameLabelRect = label(row1, "名称:");
  nameRect = value(x0, row1, shown != nullptr ? std::string(shown->strategy_name) : std::string(contract_->longName), true);
  label(row2, "备注:");
  remarkRect = value(x0, row2, shown != nullptr && shown->strategy_sub_name[0] != '\0' ? std::string(shown->strategy_sub_name) : PaintKit::gbk("无"), true);
  label(row3, "标的:");
  underlyingRect = value(x0, row3, contract_->underlyingName[0] != '\0' ? contract_->underlyingName : contract_->underlying, false);
  {
    // The underlying's own tick decides the decimals of its price; the combination's tick is used
    // only when no underlying information is attached.
    const double tick = contract_->underlyingInfo ? contract_->underlyingInfo->minTick : contract_->minTick;
    char format[32];
    tillerbay::priceFormatForTick(tick, format);
    char text[128];
    std::snprintf(text, sizeof text, format, underlyingPrice);
    underlyingPriceRect = value(underlyingRect.right + 10, row3, text, false);
  }
  const int Wc = Rt - L;
  // Places the label at half of the width left of the Greek block, but never before a quarter of
  // the row: with Wc 800, a block of 300 gives an offset of 250 and a block of 600 gives 200.
  const int leftLabel = L + std::max(Wc / 2, Wc - multileg::greekBlockWidth(widths)) / 2;
  const std::string& rest = PaintKit::gbk("剩余:");
  const RECT restLabel{leftLabel, row3.top, leftLabel + kit.width(rest) + 10, row3.bottom};
  kit.box(restLabel, rest, kBlack, kWhite, 5, kAlignRight);
  std::string expiryText;
  const std::int32_t expiry = contract_->expireDay();
  // An expiry below 1 means no date, and the box is then drawn with empty text, so expiryRect
  // still exists for the volatility label placed after it.
  if (expiry >= 1) {
    char date[11];
    formatDateInto(expiry, date);
    const int zone = contract_->exchange_type == 7 ? 0 : 28800;
    // Integer division drops a part day: 216000 seconds to expiry is 2.5 days and shows as 2.
    const long long days = (static_cast<long long>(expiry) - floorToHour(priceTime, zone)) / kDay;
    char text[64];
    std::snprintf(text, sizeof text, PaintKit::gbk("%s (%.0f天)").c_str(), date, static_cast<double>(days));
    expiryText = text;
  }
  expiryRect = value(restLabel.right + 10, row3, expiryText, false);

  // Chart buttons, volatility and the combination's type.
  auto chartButton = [&](const RECT& row) {
    // Taking column 12 of the table layout puts the button at the x position that the chart icon
    // has in a row of the same width.
    RECT r = multileg::legColumnRect(widths, RECT{L + 5, row.top, Rt, row.bottom}, 12);
    // A button that would pass the right edge is moved left by the excess and keeps its width.
    if (r.right > Rt) {
      r.left -= r.right - Rt;
      r.right = Rt;
    }
    if (hovered(r)) kit.fill(r, kHoverButton);
    kit.icon(r, kChartIcon, kit.scaled(16));
    return r;
  };
  underlyingChartButtonRect = chartButton(row3);
  comboChartButtonRect = chartButton(RECT{L, row2.top, Rt, row2.top + T + 4});
  {
    // The follow-chart toggle, left of the combination chart button.
    const std::string& text = PaintKit::gbk("跟随");
    const int w = kit.width(text) + 10;
    // The header's right side is built from right to left: the toggle is placed from the chart
    // button, and the type text from the toggle, so this order must be kept.
    followToggleRect = RECT{comboChartButtonRect.left - 2 - w, row2.top, comboChartButtonRect.left - 2, row2.bottom};
    // Hovering takes precedence over the selected colour, so an active toggle looks like an
    // inactive one while the mouse is over it.
    kit.box(followToggleRect, text, hovered(followToggleRect) ? kHoverButton : (followChartHover ? kSelected : kBlack),
            kWhite, 5, kAlignCentre);
  }
  const RECT volLabel{expiryRect.right + 20, row3.top, expiryRect.right + 20 + Wl + 10, row3.bottom};
  kit.box(volLabel, PaintKit::gbk("波动率:  "), kBlack, kWhite, 5, kAlignRight);
  {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", historicalVolatility);
    // The box ends 5 pixels left of the combination chart button and grows to the left with its
    // text. Despite the name ivRect, the number in it is the historical volatility.
    const int right = comboChartButtonRect.left - 5;
    ivRect = RECT{right - kit.width(text) - 10, row3.top, right, row3.bottom};
    kit.box(ivRect, text, kBlack, kWhite, 5, kAlignRight);
  }
  const std::string typeName = combinationTypeText(shown, *contract_);
  if (!typeName.empty()) {
    // The width comes from a fixed sample text, not from the type name, so the clickable area does
    // not change with the combination.
    groupCountRect = RECT{followToggleRect.left - 5 - kit.width(PaintKit::gbk("组合行情")) - 10, row2.top,
                          followToggleRect.left - 5, row2.bottom};
    std::string text = typeName;
    // The group count is added, and the hover fill drawn, only for a strategy with at least one
    // group; otherwise the bare type name appears.
    if (shown != nullptr && shown->combCount >= 1) {
      char buffer[80];
      std::snprintf(buffer, sizeof buffer, PaintKit::gbk("%s %d组").c_str(), typeName.c_str(), shown->combCount);
      text = buffer;
      if (hovered(groupCountRect)) kit.fill(groupCountRect, kHoverButton);
    }
    RECT r = groupCountRect;
    r.right -= 5;
    kit.line(r, text, kWhite, platform::gfx::DT_RIGHT);
  }

  // Below the header: the scroll bar, the Greek selectors, the table.
  int y = row3.top + T * 3 / 2;
  if (scrollBarShown) {
    const int B = std::max(1, static_cast<int>(16 * kit.scale + 0.5));
    const RECT bar{unshifted.left + 5, y, unshifted.right, y + B};
    // The child window is moved only when its rectangle differs from the last one applied, which
    // avoids moving and repainting it on every paint.
    if (std::memcmp(&bar, &scrollBarRect, sizeof bar) != 0 && scrollBar_.hwnd() != nullptr) {
      pui::MoveWindow(scrollBar_.hwnd(), bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, true);
      scrollBarRect = bar;
    }
    y += B + kit.scaled(2);
  } else if (scrollBar_.position() != 0) {
    // Once everything fits, a leftover scroll position is set back to 0, so the bar starts at the
    // left when it is next needed.
    scrollBar_.setPosition(0);
    if (scrollBar_.hwnd() != nullptr) pui::InvalidateRect(scrollBar_.hwnd(), nullptr, true);
  }
  if (greeksExpanded) paintGreekSummary(dc, RECT{L + 5, row3.top, Rt, row3.bottom});
  int combinationTop = 0, rowHeight = 0;
  // combinationTop and rowHeight are filled in by this call, and the chart's header and top edge
  // below depend on them, so the table has to be painted first.
  paintLegTable(dc, L, Rt, y, combinationTop, rowHeight);
  // The chart's axis selectors sit in the combination row, left of its values, scrolled with the table.
  payoffChart_.headerTop = combinationTop;
  payoffChart_.headerHeight = rowHeight;
  payoffChart_.headerLeft = L - unshifted.left;

  // The payoff chart over the whole width.
  const int chartTop = combinationTop + T + 2 + 5;
  // The simulation panel takes two text heights and two scaled gaps of 5 from the bottom; without
  // it the chart reaches the lower edge.
  const int chartBottom = simulationVisible ? unshifted.bottom - 2 * T - 2 * kit.scaled(5) : unshifted.bottom;
  chartRect = RECT{unshifted.left, chartTop, unshifted.right, chartBottom};
  // There are three cases: no strategy clears the P&L and lots, a strategy with a client record
  // refreshes them, and a strategy without a record leaves the model's earlier values in place.
  if (!strategy_) {
    payoffModel_.hasStrategyPnl = false;
    payoffModel_.strategyPnl = 0;
    payoffModel_.strategyLots = 0;
  } else if (record) {
    ClientStrategyAnnex annex;
    payoffModel_.hasStrategyPnl = true;
    // Without an annex the P&L is taken as 0 but still marked as present.
    payoffModel_.strategyPnl = clientStrategyAnnex(record->id, &annex) ? annex.floatProfitShown : 0;
    payoffModel_.strategyLots = record->accumulate_quantity;
  }
  // In a very short pane the chart's bottom can lie above its top; the chart is then skipped,
  // while the simulation panel is still painted.
  if (chartBottom > chartTop)
    payoffChart_.paint(dc, static_cast<float>(chartRect.left), static_cast<float>(chartRect.top),
                       static_cast<float>(chartRect.right), static_cast<float>(chartRect.bottom));
  if (simulationVisible) paintSimulationPanel(dc, RECT{chartRect.left, chartBottom, chartRect.right, unshifted.bottom});
}

}  // namespace panes::contracts::multileg_pane
