/*
 * Supplies the surface views with their common drawing, menus and data preparation. The title bar
 * is drawn by hand from the rectangles of the bar's buttons, and a click is passed to the bar,
 * which reports the chosen button through a callback. For a history, every day and expiry goes
 * into a SortedValues, finish is called, and only then does each value become a point placed by
 * its index in those lists. The chain helpers return pointers into the chain, so their results
 * hold only while the chain keeps those entries.
 */
#include "options/overview/surface_view_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/render/d3d_window_context.h"
#include "contract/value_helpers.h"
#include "core/china_time.h"
#include "options/overview/overview_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace options {

namespace ce = chart::engine;
namespace pui = platform::ui;
using platform::gfx::PointF;
using platform::gfx::RectF;

// All four edges count as inside, so a point on the line shared by two bands, such as the bottom
// of the title band and the top of the chart, is in both.
bool insideEdges(const SubViewRect& r, SubViewPoint p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

ViewBands splitViewBands(const SubViewRect& c, float h) {
    return {{c.left, c.top, c.right, c.top + h}, {c.left, c.top + h, c.right, c.bottom}};
}

std::unique_ptr<ui::docking::CPaneHeaderBar> makeViewTitleBar(CDockingOptionUnderlyingOverviewWnd* pane,
                                                               const std::vector<std::string>& texts,
                                                               std::function<void(int)> onButton) {
    auto bar = ui::docking::CPaneHeaderBar::create(pane != nullptr ? pane->hwnd() : nullptr, texts,
                                                   [onButton](std::uint32_t id, const char*) { onButton(static_cast<int>(id)); });
    bar->selected = 0;
    return bar;
}

void drawViewTitleBar(tillerbay::D3DWindowContext* ctx, ui::docking::CPaneHeaderBar* bar, const SubViewRect& header,
                      SubViewPoint cursor) {
    if (bar != nullptr) {
        bar->originX = static_cast<std::int32_t>(std::lround(header.left));
        bar->originY = static_cast<std::int32_t>(std::lround(header.top));
        for (const auto& b : bar->buttons()) {
            if (!b->visible) continue;
            // The hit area takes its width from the button but its height from the band, so a
            // button lights up over the band's full height.
            const SubViewRect r{static_cast<float>(b->rect.left + bar->originX), header.top,
                                static_cast<float>(b->rect.right + bar->originX), header.bottom};
            const bool hot = insideEdges(r, cursor);
            ce::d2dDrawTextAt(ctx, b->text.c_str(), PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2},
                              b->id == bar->selected || hot ? b->activeColour : b->normalColour, ctx->bodyFormat.get(), 0, 0, 0);
        }
    }
    ce::d2dDrawLine(ctx, PointF{header.left, header.bottom}, PointF{header.right, header.bottom}, 0x808080, 1.0f, 1.0f, nullptr);
}

void clickViewTitleBar(ui::docking::CPaneHeaderBar* bar, SubViewPoint point) {
    if (bar != nullptr) bar->hitTestClick(pui::POINT{static_cast<int>(point.x), static_cast<int>(point.y)});
}

void drawViewButton(tillerbay::D3DWindowContext* ctx, const SubViewRect& r, const char* utf8, bool hovered,
                    std::uint32_t textColour) {
    ce::d2dDrawRect(ctx, RectF{r.left, r.top, r.right, r.bottom}, 0, true, 1.0f, 0, hovered ? 0x808080 : 0x000000);
    ce::d2dDrawTextAt(ctx, utf8, PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, textColour, ctx->bodyFormat.get(),
                      0, 0, 0);
}

void showChoiceMenu(CDockingOptionUnderlyingOverviewWnd* pane, const SubViewRect& button,
                    const std::vector<std::pair<int, const char*>>& items, int checked, std::function<void(int)> onChoice) {
    if (pane == nullptr || pane->hwnd() == nullptr) return;
    std::vector<ui::controls::CPopupMenuWndItem> menu;
    for (const auto& [id, utf8] : items) {
        ui::controls::CPopupMenuWndItem item;
        item.id = id;
        std::snprintf(item.text, sizeof item.text, "%s", platform::os::utf8ToGbk(utf8).c_str());
        item.ticked = id == checked;
        menu.push_back(item);
    }
    pui::POINT at{static_cast<int>(button.left), static_cast<int>(button.bottom)};
    pui::ClientToScreen(pane->hwnd(), &at);
    ui::controls::CPopupMenuWnd::show(at, menu, [onChoice](int id, char*) { onChoice(id); });
}

void showDayCountMenu(CDockingOptionUnderlyingOverviewWnd* pane, const SubViewRect& button, int dayCount,
                      std::function<void(int)> onChoice) {
    // The ids are the day counts themselves, so the chosen id goes to the callback unchanged and
    // the tick falls on the current count.
    showChoiceMenu(pane, button, {{5, "5日"}, {10, "10日"}, {20, "20日"}}, dayCount, std::move(onChoice));
}

void linkPickedPoint(CDockingOptionUnderlyingOverviewWnd* pane, const SurfacePoint& point, float x, float y, bool& dragging) {
    if (pane == nullptr) return;
    // Copies, because the menu's callback may use the codes after the referenced point is gone.
    const std::string call = point.host.callCode, put = point.host.putCode;
    const auto kind = static_cast<std::uint32_t>(point.host.contractKind);
    if (call.empty()) {
        if (!put.empty()) pane->linkOptionContract(put.c_str(), kind);
        return;
    }
    if (put.empty()) {
        pane->linkOptionContract(call.c_str(), kind);
        return;
    }
    dragging = false;
    // showChoiceMenu reads only the left and bottom of the rectangle, so an empty one at x + 10
    // places the menu's corner there. The checked id 0 matches neither item, so nothing is ticked.
    const SubViewRect at{x + 10, y, x + 10, y};
    showChoiceMenu(pane, at, {{1, "认购"}, {2, "认沽"}}, 0, [pane, call, put, kind](int id) {
        pane->linkOptionContract(id == 1 ? call.c_str() : put.c_str(), kind);
    });
}

// Sorting has to come first, because std::unique drops only equal neighbours: 20, 5, 20 becomes 5,
// 20. Call this after the last add and before positionOf, whose binary search needs the order.
void SortedValues::finish() {
    std::sort(values_.begin(), values_.end());
    values_.erase(std::unique(values_.begin(), values_.end()), values_.end());
}

// The match is exact, so look up the same double that was added. In the list 5, 20 the value 20
// gives 1 and 7 gives -1.
int SortedValues::positionOf(double v) const {
    const auto it = std::lower_bound(values_.begin(), values_.end(), v);
    return it != values_.end() && *it == v ? static_cast<int>(it - values_.begin()) : -1;
}

std::vector<ExpiryBars> expiriesWithBars(const OptionChain& chain) {
    std::vector<ExpiryBars> out;
    for (const tillerbay::ZRContract* u : chain.underlyings) {
        if (u == nullptr) continue;
        const std::string key = chainKeyOf(*u);
        auto bars = chain.seriesByCode.find(key);
        auto calls = chain.callsByKey.find(key);
        // This test leaves at least two bars and the next one at least one call, so users of the
        // result may read the last bar and calls->front() without testing again.
        if (bars == chain.seriesByCode.end() || !bars->second || bars->second->count() <= 1) continue;
        if (calls == chain.callsByKey.end() || calls->second.empty()) continue;
        auto puts = chain.putsByKey.find(key);
        out.push_back({u, key, bars->second.get(), &calls->second,
                       puts != chain.putsByKey.end() && !puts->second.empty() ? &puts->second : nullptr});
    }
    return out;
}

std::vector<std::int32_t> lastBarTimes(const tillerbay::ZROHLCDataSerial& bars, int days) {
    std::vector<std::int32_t> out;
    // With 5 days asked for and 3 bars held, the loop reads bars 2, 1, 0. A day count of zero or
    // less gives an empty list.
    const int n = std::min(days, bars.count());
    for (int i = 0; i < n; ++i) out.push_back(bars.timeAt(bars.count() - 1 - i));
    return out;
}

ExpirySlots expirySlots(const OptionChain& chain) {
    ExpirySlots out;
    for (const tillerbay::ZRContract* u : chain.underlyings) {
        // A null underlying takes the same path as a missing state: both lists still get an entry,
        // which keeps slot i in step with underlying i.
        auto it = u != nullptr ? chain.statesByKey.find(chainKeyOf(*u)) : chain.statesByKey.end();
        if (it == chain.statesByKey.end() || !it->second.live.valid) {
            out.states.push_back(nullptr);
            out.labels.emplace_back();
            continue;
        }
        char label[64];
        // An expiry of 20250117 with 12 days left reads 202501 over 12天.
        std::snprintf(label, sizeof label, "%d\n%d天", it->second.expiryYmd / 100, it->second.daysToExpiry);
        out.states.push_back(&it->second);
        out.labels.push_back(platform::os::utf8ToGbk(label));
    }
    return out;
}

std::string slotTooltip(const OptionChain* chain, const OptionIVPlot* plot, int s, int p, const char* valueFormat) {
    if (chain == nullptr || plot == nullptr || p < 0 || p >= static_cast<int>(chain->underlyings.size()) || s < 0 ||
        s >= static_cast<int>(plot->series.size()) || chain->underlyings[static_cast<std::size_t>(p)] == nullptr)
        return {};
    char value[64];
    std::snprintf(value, sizeof value, valueFormat, plot->series[static_cast<std::size_t>(s)]->valueAt(p));
    return chainKeyOf(*chain->underlyings[static_cast<std::size_t>(p)]) + ": " + value;
}

SurfacePoint dayExpiryPoint(std::int32_t day, double expiry, double value, const SortedValues& days,
                            const SortedValues& expiries, const char* valueFormat) {
    SurfacePoint p;
    // Both lists must be finished and contain these values, or the position is -1. The float
    // fields round an epoch time between 2^30 and 2^31 to a multiple of 128 seconds, so the texts
    // are made from the arguments and not from the fields.
    p.x = static_cast<float>(days.positionOf(day));
    p.xValue = static_cast<float>(day);
    formatSurfaceDate(day, p.xText);
    p.z = static_cast<float>(expiries.positionOf(expiry));
    p.zValue = static_cast<float>(expiry);
    formatSurfaceDate(static_cast<std::int64_t>(expiry), p.zText);
    p.y = static_cast<float>(value);
    std::snprintf(p.yText, sizeof p.yText, valueFormat, value);
    return p;
}

BlackScholesModel strikeModel(double S, const tillerbay::ZRContract& option, double rate, double T) {
    BlackScholesModel m{};
    m.S = S;
    m.K = option.strikePrice;
    m.r = rate;
    m.sigma = 0.1;
    // For a futures option the yield equals the rate, so the cost of carry is zero, as in the
    // Black model for futures.
    m.q = option.contractType == tillerbay::kContractFutureOption ? rate : 0;
    m.T = T;
    // d1 depends on the fields above, so they are set first. d2 is d1 less sigma times the root of
    // T: at T = 0.25 the gap is 0.1 * 0.5 = 0.05.
    m.d1 = m.computeD1();
    m.d2 = m.d1 - 0.1 * std::sqrt(T);
    return m;
}

tillerbay::ContractInfoRef optionTradeInfo(const tillerbay::ZRContract& option) {
    if (option.exchange_type >= 8) return nullptr;
    return tillerbay::findContractTradeInfo(option.contract, static_cast<int>(option.contractType),
                                            static_cast<int>(option.exchange_type));
}

void formatSurfaceDate(std::int64_t t, char out[64]) {
    // Room for the ten characters of the date and the terminator. The time is narrowed to 32 bits,
    // so it has to fit there.
    char date[11];
    std::snprintf(out, 64, "%s", formatDateInto(static_cast<std::int32_t>(t), date));
}

void formatSurfaceStrike(double strike, double tick, char out[64]) {
    char format[16];
    std::snprintf(out, 64, tillerbay::priceFormatForTick(tick, format), strike);
}

}  // namespace options
