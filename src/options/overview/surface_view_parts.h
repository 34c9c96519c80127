#pragma once
// What the overview's surface views share: their title bar drawn on the pane's window context, the
// flat buttons beside it, the day-count and side menus, the call-or-put menu of a picked point, the
// sorted value lists that give the surface its positions, and the point texts. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contract/frontend_contract_tables.h"
#include "options/chain/option_chain.h"
#include "options/pricing/black_scholes.h"
#include "options/chain/option_sub_view.h"
#include "options/plot/iv_plot.h"
#include "options/surface/surface_geometry.h"
#include "ui/docking/pane_header_bar.h"

namespace options {

bool insideEdges(const SubViewRect& r, SubViewPoint p);

// The view's title band and the content below it, H = the pane header height.
struct ViewBands {
    SubViewRect header, chart;
};
ViewBands splitViewBands(const SubViewRect& content, float headerHeight);

// A title bar of text buttons for a view of the pane (its clicks also reach the pane as 0xC10).
std::unique_ptr<ui::docking::CPaneHeaderBar> makeViewTitleBar(CDockingOptionUnderlyingOverviewWnd* pane,
                                                               const std::vector<std::string>& texts,
                                                               std::function<void(int index)> onButton);
// The bar's buttons in the header band, the selected one and the one under the cursor highlighted,
// and the grey line along the band's bottom.
void drawViewTitleBar(tillerbay::D3DWindowContext* ctx, ui::docking::CPaneHeaderBar* bar, const SubViewRect& header,
                      SubViewPoint cursor);
// A click on the bar at the point (whole pixels).
void clickViewTitleBar(ui::docking::CPaneHeaderBar* bar, SubViewPoint point);
// A flat button: grey under the cursor, else black; its text centred.
void drawViewButton(tillerbay::D3DWindowContext* ctx, const SubViewRect& r, const char* utf8, bool hovered,
                    std::uint32_t textColour = 0xFFFFFF);

// The popup menu below a button of the pane (client rectangle), one choice by id.
void showChoiceMenu(CDockingOptionUnderlyingOverviewWnd* pane, const SubViewRect& button,
                    const std::vector<std::pair<int, const char*>>& items, int checked, std::function<void(int)> onChoice);
// The day-count menu: "5日", "10日", "20日".
void showDayCountMenu(CDockingOptionUnderlyingOverviewWnd* pane, const SubViewRect& button, int dayCount,
                      std::function<void(int)> onChoice);
// A picked point: with both codes the "认购"/"认沽" menu at (x + 10, y), with one code that option at
// once, with none nothing. `dragging` is cleared when the menu opens.
void linkPickedPoint(CDockingOptionUnderlyingOverviewWnd* pane, const SurfacePoint& point, float x, float y, bool& dragging);

// Sorted values kept once; the position of a value, -1 when absent.
class SortedValues {
public:
    void add(double v) { values_.push_back(v); }
    void finish();
    int positionOf(double v) const;
    std::size_t size() const { return values_.size(); }

private:
    std::vector<double> values_;
};

// An expiry of the chain with day bars (more than one) and calls; its puts when it has any.
struct ExpiryBars {
    const tillerbay::ZRContract* underlying;
    std::string key;
    const tillerbay::ZROHLCDataSerial* bars;
    const std::vector<std::unique_ptr<tillerbay::ZRContract>>* calls;
    const std::vector<std::unique_ptr<tillerbay::ZRContract>>* puts;  // null without puts
};
std::vector<ExpiryBars> expiriesWithBars(const OptionChain& chain);
// The bar times of the last min(days, count) bars of a series, the newest first.
std::vector<std::int32_t> lastBarTimes(const tillerbay::ZROHLCDataSerial& bars, int days);

// Each expiry's state with a valid live smile (null for the others) and its plot label "yyyymm\n<n>天"
// (system code page; empty for an expiry without one), one per underlying in the chain's order.
struct ExpirySlots {
    std::vector<const DynamicSkewState*> states;
    std::vector<std::string> labels;
};
ExpirySlots expirySlots(const OptionChain& chain);
// The plot's tooltip text "<chain key>: <value>" of slot p of series s, empty outside.
std::string slotTooltip(const OptionChain* chain, const OptionIVPlot* plot, int s, int p, const char* valueFormat);

// A point of a history by trading day (x) and expiry (z): positions in the lists, times as dates, the
// value printed in the format; no option codes.
SurfacePoint dayExpiryPoint(std::int32_t day, double expiry, double value, const SortedValues& days,
                            const SortedValues& expiries, const char* valueFormat);

// The pricing record of an option for its implied-volatility solve: the underlying's price, the
// strike, the chain's rate, sigma 0.1, the rate as yield for a commodity option, T; d1 and d2 set.
BlackScholesModel strikeModel(double S, const tillerbay::ZRContract& option, double rate, double T);
// The contract-table record of an option on exchange kinds 0..7 (it gives the price tick), or null.
tillerbay::ContractInfoRef optionTradeInfo(const tillerbay::ZRContract& option);

// "YYYY-MM-DD" of an epoch time in China time.
void formatSurfaceDate(std::int64_t t, char out[64]);
// The strike printed with the price format of the option's tick.
void formatSurfaceStrike(double strike, double tick, char out[64]);

}  // namespace options
