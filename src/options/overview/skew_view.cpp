/*
 * Turns an option chain into two pictures of its skew, a line over the expiries and a surface over
 * days and expiries, with mode_ choosing the one shown. recompute refills the line in either mode
 * but the surface only outside mode 0, then lays the view out again. Because of that, selectMode
 * rebuilds the surface on entering mode 1, and setDayCount does so after a new day count is picked
 * from the menu.
 */
#include "options/overview/skew_view.h"

#include <cmath>
#include <cstdio>

#include "chart/engine/render/d3d_window_context.h"
#include "core/trace_print.h"
#include "options/chain/chain_measures.h"
#include "options/chain/option_chain.h"
#include "options/overview/overview_pane.h"
#include "options/overview/surface_view_parts.h"
#include "platform/os/code_page.h"

namespace options {

using tillerbay::ZRDoubleXYDataSeries;

void COptionSubView_Skew::buildTitleButtons(const tillerbay::ZRContract* product) {
    if (product == nullptr) {
        // The plot was given the series by raw pointer, so it goes first.
        plot_.reset();
        skewSeries_.reset();
        headerBar_.reset();
        return;
    }
    headerBar_ = makeViewTitleBar(hostPane, {"期限结构", "动态偏度曲面"}, [this](int i) { selectMode(i); });
    headerBar_->selected = mode_;
}

void COptionSubView_Skew::paint(tillerbay::D3DWindowContext* ctx, const SubViewRect&, bool direct3D) {
    // The 3-D pass draws the surface alone; title bar, day button and surface overlay wait for the
    // 2-D pass.
    if (direct3D) {
        if (mode_ == 1 && surface_) surface_->render();
        return;
    }
    paintTitleAndPlot(ctx);
    if (mode_ != 1) return;
    drawDayButton(ctx);
    if (surface_) surface_->drawOverlay();
}

void COptionSubView_Skew::onButtonDown(std::uint32_t, SubViewPoint p) {
    pressed(p);
    if (mode_ == 1 && insideEdges(dayButtonRect_, p)) {
        // pressed() has just started a drag; ending it keeps mouse moves after the menu from
        // counting as one.
        dragging_ = false;
        showDayCountMenu(hostPane, dayButtonRect_, dayCount_, [this](int n) { setDayCount(n); });
    }
}

void COptionSubView_Skew::recompute(bool) {
    // A call arriving during a rebuild skips the rebuilding and only lays out.
    if (!busy_) {
        busy_ = true;
        rebuildTermStructure();
        rebuildSurface();
        busy_ = false;
    }
    relayout();
}

void COptionSubView_Skew::selectMode(int mode) {
    // Set before rebuildSurface, which returns at once in mode 0.
    mode_ = mode;
    if (headerBar_) headerBar_->selected = mode;
    if (mode_ > 0 && hostPane != nullptr) hostPane->selectExpiry(-1);
    if (mode_ == 1) rebuildSurface();
    if (hostPane != nullptr) hostPane->repaint();
}

void COptionSubView_Skew::setDayCount(int days) {
    dayCount_ = days;
    rebuildSurface();
}

void COptionSubView_Skew::rebuildTermStructure() {
    if (chain == nullptr) return;
    const auto n = static_cast<std::int32_t>(chain->underlyings.size());
    skewSeries_ = std::make_unique<ZRDoubleXYDataSeries>(platform::os::utf8ToGbk("偏度").c_str(), 16, n);
    ExpirySlots slots = expirySlots(*chain);
    for (std::int32_t i = 0; i < n; ++i) {
        const DynamicSkewState* s = slots.states[static_cast<std::size_t>(i)];
        // Index and x are both the expiry's slot, so a missing or NaN skew leaves its slot
        // unwritten without shifting the others: with slot 1 of 3 missing, 0 and 2 keep their
        // places.
        if (s != nullptr && !std::isnan(s->live.skew)) skewSeries_->setAt(i, i, s->live.skew);
    }
    if (n > 1) skewSeries_->updateRange();
    skewSeries_->dump();
    makeExpiryPlot({{skewSeries_.get(), 0xD47800, 2}}, std::move(slots.labels), "%.4f");
}

void COptionSubView_Skew::rebuildSurface() {
    if (chain == nullptr || mode_ == 0 || !surface_) return;
    const std::vector<ExpiryBars> expiryBars = expiriesWithBars(*chain);
    // Both axes are collected over all expiries first, since placing a point needs the finished
    // day and expiry lists.
    SortedValues days, expiries;
    for (const ExpiryBars& e : expiryBars) {
        for (const auto& c : *e.calls) expiries.add(c->expireDate);
        for (std::int32_t t : lastBarTimes(*e.bars, dayCount_)) days.add(t);
    }
    days.finish();
    expiries.finish();
    auto points = std::make_unique<std::vector<SurfacePoint>>();
    for (const ExpiryBars& e : expiryBars) {
        // The first call's date stands for the whole expiry, so the call list must not be empty
        // here.
        const double E = e.calls->front()->expireDate;
        const std::vector<std::int32_t> times = lastBarTimes(*e.bars, dayCount_);
        for (std::size_t i = 0; i < times.size(); ++i) {
            const std::int32_t t = times[i];
            // Past days from their own bars; only the newest day from the live quotes.
            const bool live = i == 0;
            computeOptionGreeksAt(*chain, *e.underlying, t);
            const double c = delta25Vol(*chain, *e.underlying, t, 1, live);
            const double p = delta25Vol(*chain, *e.underlying, t, -1, live);
            // In percentage points: call vol 0.22 and put vol 0.25 give -3. NaN on either side
            // drops the point, though its day and expiry stay in the axis lists.
            const double skew = (c - p) * 100;
            if (std::isnan(skew)) continue;
            const SurfacePoint point = dayExpiryPoint(t, E, skew, days, expiries, "%.2f");
            TracePrint("strkie: %s, days: %s, skew: %f\n", point.xText, point.zText, skew);
            points->push_back(point);
        }
    }
    surface_->setData("交易日", "偏度", "到期日", std::move(points));
}

}  // namespace options
