/*
 * Turns option bars into the points of a 3-D volatility scene and handles the buttons over it.
 * Choosing an expiry or a day count leads through rebuildGuarded() to rebuild(), which solves call
 * and put volatility per strike and day and hands the points to surface_. New data arrives through
 * recompute(), which also lays the view out again. The chain pointer is set by the pane and may be
 * null, so the methods that read it test it first. selectedExpiry_ is 1-based while the title bar
 * and the pane count from 0.
 */
#include "options/overview/iv_smile_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/code_page.h"
#include "options/chain/option_chain.h"
#include "options/overview/overview_pane.h"
#include "options/overview/surface_view_parts.h"
#include "options/pricing/black_scholes.h"

namespace options {

using tillerbay::ZRContract;

namespace {
// A side's solve counts above this volatility.
constexpr double kMinimumSolve = 0.001;
}  // namespace

void COptionSubView_IVSmile::buildTitleButtons(const ZRContract* product) {
    if (product == nullptr || chain == nullptr) {
        headerBar_.reset();
        return;
    }
    std::vector<std::string> keys;
    // A null underlying still adds an empty key, so that button i stays underlying i; dropping it
    // would make showExpiry() open the wrong expiry for the buttons after it.
    for (const ZRContract* u : chain->underlyings) {
        const char* utf8 = u != nullptr ? acpToUtf8(chainKeyOf(*u).c_str()) : "";
        keys.emplace_back(utf8 != nullptr ? utf8 : "");
    }
    headerBar_ = makeViewTitleBar(hostPane, keys, [this](int i) { showExpiry(i); });
    // With no expiry selected this gives -1, which matches no button index.
    headerBar_->selected = selectedExpiry_ - 1;
}

void COptionSubView_IVSmile::layout(tillerbay::D3DWindowContext* ctx, const SubViewRect& content) {
    SurfacePlotView::layout(ctx, content);
    dayButtonRect_ = {content.right - 100, content.top, content.right, headerRect_.bottom - 1};
    surfaceButtonRect_ = {chartRect_.left + 10, chartRect_.top + 8, chartRect_.left + 74, chartRect_.top + 32};
    scatterButtonRect_ = {chartRect_.left + 82, chartRect_.top + 8, chartRect_.left + 146, chartRect_.top + 32};
}

// The pane calls this twice for a frame: with direct3D true for the scene itself, then with false
// for the title, the buttons and the surface's overlay on top.
void COptionSubView_IVSmile::paint(tillerbay::D3DWindowContext* ctx, const SubViewRect&, bool direct3D) {
    const bool shown = selectedExpiry_ > 0 && surface_;
    if (direct3D) {
        if (shown) surface_->render();
        return;
    }
    paintTitleAndPlot(ctx);
    drawDayButton(ctx);
    // Mode 0 is the surface and 1 the spheres; without a surface_ the spheres button is the one
    // highlighted.
    const int mode = surface_ ? surface_->mode : 1;
    drawViewButton(ctx, surfaceButtonRect_, "曲面", insideEdges(surfaceButtonRect_, lastMouse_), mode == 0 ? 0xFF9966 : 0xFFFFFF);
    drawViewButton(ctx, scatterButtonRect_, "散点", insideEdges(scatterButtonRect_, lastMouse_), mode == 1 ? 0xFF9966 : 0xFFFFFF);
    if (shown) surface_->drawOverlay();
}

void COptionSubView_IVSmile::onMouseMove(std::uint32_t keys, SubViewPoint p) {
    if (selectedExpiry_ > 0) {
        SurfacePlotView::onMouseMove(keys, p);
        return;
    }
    lastMouse_ = p;
}

void COptionSubView_IVSmile::onButtonDown(std::uint32_t, SubViewPoint p) {
    pressed(p);
    // The mode buttons lie inside the chart, so they are tested before the surface sees the click;
    // returning here keeps a mode change from also picking a point behind the button.
    for (const auto& [rect, mode] : {std::pair{surfaceButtonRect_, 0}, std::pair{scatterButtonRect_, 1}}) {
        if (!insideEdges(rect, p)) continue;
        dragging_ = false;
        if (surface_) surface_->mode = mode;
        if (hostPane != nullptr) hostPane->repaint();
        return;
    }
    if (selectedExpiry_ > 0 && insideEdges(dayButtonRect_, p)) {
        dragging_ = false;
        showDayCountMenu(hostPane, dayButtonRect_, dayCount_, [this](int n) { setDayCount(n); });
    }
    if (surface_) surface_->onClick(p.x, p.y);
}

void COptionSubView_IVSmile::recompute(bool) {
    rebuildGuarded();
    relayout();
}

void COptionSubView_IVSmile::rebuildGuarded() {
    // A call that arrives while a rebuild is running is dropped, not queued, so rebuild() never
    // runs nested inside itself.
    if (busy_) return;
    busy_ = true;
    rebuild();
    busy_ = false;
}

void COptionSubView_IVSmile::showExpiry(int index) {
    selectedExpiry_ = index + 1;
    if (headerBar_) headerBar_->selected = index;
    // The pane is told first, so the data source knows the chosen expiry before the points are
    // built from its bars.
    if (hostPane != nullptr) hostPane->selectExpiry(index);
    rebuildGuarded();
    if (hostPane != nullptr) hostPane->repaint();
}

void COptionSubView_IVSmile::setDayCount(int days) {
    dayCount_ = days;
    rebuildGuarded();
}

void COptionSubView_IVSmile::rebuild() {
    // The early returns leave the surface's former points in place; setData() at the end is the
    // one step that replaces them.
    if (chain == nullptr || selectedExpiry_ < 1 || selectedExpiry_ > static_cast<int>(chain->underlyings.size())) return;
    const ZRContract* u = chain->underlyings[static_cast<std::size_t>(selectedExpiry_ - 1)];
    if (u == nullptr) return;
    const std::string key = chainKeyOf(*u);
    const std::vector<ExpiryBars> expiryBars = expiriesWithBars(*chain);
    const auto shown = std::find_if(expiryBars.begin(), expiryBars.end(), [&](const ExpiryBars& e) { return e.key == key; });
    if (shown == expiryBars.end() || shown->puts == nullptr) return;

    // Strikes and days of every expiry with bars, so positions are shared across expiries.
    SortedValues days, strikes;
    // The scales take in the other expiries too, so a strike or day keeps its position when the
    // user switches expiry. Both must be finished before positionOf() is asked below.
    for (const ExpiryBars& e : expiryBars) {
        for (const auto& c : *e.calls) strikes.add(c->strikePrice);
        for (std::int32_t t : lastBarTimes(*e.bars, dayCount_)) days.add(t);
    }
    days.finish();
    strikes.finish();
    auto seriesOf = [&](const char* code) -> const tillerbay::ZROHLCDataSerial* {
        auto it = chain->seriesByCode.find(code);
        return it != chain->seriesByCode.end() ? it->second.get() : nullptr;
    };
    auto points = std::make_unique<std::vector<SurfacePoint>>();
    const std::vector<std::int32_t> times = lastBarTimes(*shown->bars, dayCount_);
    // Calls and puts are paired by index, which needs both lists in the same strike order; a
    // longer list's tail is ignored.
    for (std::size_t j = 0; j < shown->calls->size() && j < shown->puts->size(); ++j) {
        const ZRContract& C = *(*shown->calls)[j];
        const ZRContract& P = *(*shown->puts)[j];
        const tillerbay::ContractInfoRef info = optionTradeInfo(C);
        const tillerbay::ZROHLCDataSerial* callBars = seriesOf(C.contract);
        const tillerbay::ZROHLCDataSerial* putBars = seriesOf(P.contract);
        if (!info || callBars == nullptr || putBars == nullptr) continue;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const std::int32_t t = times[i];
            // Pairs times[i] with the bar i places before the last, so lastBarTimes() must give
            // one time per bar, newest first. With 60 bars, i = 0 reads bar 59 and i = 2 reads bar
            // 57.
            const double S = shown->bars->valueAt(shown->bars->count() - 1 - static_cast<int>(i));
            // Whole days left, as a fraction of a 365-day year: 30.6 days become 30 / 365, about
            // 0.082, and less than one day becomes 0.
            const double T = std::floor(std::max(0.0, (static_cast<double>(C.expireDate) - t) / 86400)) / 365;
            // On the expiry day (or past it) no volatility is left to solve for.
            if (!(T > 0)) continue;
            const int ci = callBars->indexOf(static_cast<double>(t));
            const int pi = putBars->indexOf(static_cast<double>(t));
            // Both options need a bar at exactly this time, even though one solved side would be
            // enough for a point.
            if (ci < 0 || pi < 0) continue;
            BlackScholesModel m = strikeModel(S, C, chain->rate, T);
            const double vc = m.impliedVolatility(C.callOrPut, callBars->valueAt(ci), 1e-6);
            const double vp = m.impliedVolatility(P.callOrPut, putBars->valueAt(pi), 1e-6);
            // With 0.24 and 0.26 the point is 0.25; if the put's solve gives 0, the call's 0.24
            // stands alone. A NaN side fails its comparison and counts as unsolved.
            double value = 0;
            if (vc > kMinimumSolve && vp > kMinimumSolve)
                value = (vc + vp) / 2;
            else if (vc > kMinimumSolve)
                value = vc;
            else if (vp > kMinimumSolve)
                value = vp;
            else
                continue;
            if (std::isnan(value)) continue;
            SurfacePoint p;
            p.x = static_cast<float>(days.positionOf(t));
            p.xValue = static_cast<float>(t);
            formatSurfaceDate(t, p.xText);
            p.z = static_cast<float>(strikes.positionOf(C.strikePrice));
            p.zValue = static_cast<float>(C.strikePrice);
            formatSurfaceStrike(C.strikePrice, info->minTick, p.zText);
            p.y = static_cast<float>(value);
            std::snprintf(p.yText, sizeof p.yText, "%.4f", value);
            std::snprintf(p.host.callCode, sizeof p.host.callCode, "%s", C.contract);
            std::snprintf(p.host.putCode, sizeof p.host.putCode, "%s", P.contract);
            p.host.contractKind = static_cast<std::int32_t>(C.contractType);
            points->push_back(p);
        }
    }
    char title[96];
    std::snprintf(title, sizeof title, "%s\n购沽平均-隐含波动率", key.c_str());
    if (surface_) surface_->setData("交易日", title, "行权价", std::move(points));
}

}  // namespace options
