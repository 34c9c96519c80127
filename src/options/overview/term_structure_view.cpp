/*
 * Shows one option chain in five modes: mode 0 plots three volatility lines over the expiries,
 * modes 1 to 3 fill the 3-D surface with a history by day and expiry, and mode 4 fills it by
 * expiry and strike. The title bar and the menus change mode_, dayCount_ or side_ and then rebuild
 * the data. Both surface builders first gather the axis values, then look up each point's position
 * in them. A volatility that cannot be had is NaN and leaves a gap instead of a point.
 */
#include "options/overview/term_structure_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "chart/engine/render/d3d_window_context.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "options/chain/chain_measures.h"
#include "options/chain/option_chain.h"
#include "options/overview/overview_pane.h"
#include "options/overview/surface_view_parts.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"
#include "platform/os/code_page.h"

namespace options {

using tillerbay::ZRContract;
using tillerbay::ZRDoubleXYDataSeries;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Solves at or below this failed (the solver answers 0.0001 for a quote it refuses).
constexpr double kFailedSolve = 0.0002;

// Indexed by mode: the button's index goes to selectMode as it is, so the order here must follow
// the mode numbers.
const char* const kModeTitles[] = {"全部", "25D-Call", "ATM", "25D-Put", "波动率曲面"};

}  // namespace

void COptionSubView_TermStructure::buildTitleButtons(const ZRContract* product) {
    if (product == nullptr) {
        // The plot goes before the series because makeExpiryPlot was given raw pointers to them.
        plot_.reset();
        atmSeries_.reset();
        call25Series_.reset();
        put25Series_.reset();
        headerBar_.reset();
        return;
    }
    // An existing bar is kept, so a change of product leaves the selected title alone.
    if (headerBar_) return;
    headerBar_ = makeViewTitleBar(hostPane, {std::begin(kModeTitles), std::end(kModeTitles)}, [this](int i) { selectMode(i); });
}

void COptionSubView_TermStructure::layout(tillerbay::D3DWindowContext* ctx, const SubViewRect& content) {
    // The base call comes first because it sets headerRect_, which the next line reads. With a
    // right edge of 900 the button spans 780 to 900 and stops one pixel above the band's bottom
    // line.
    SurfacePlotView::layout(ctx, content);
    sideButtonRect_ = {content.right - 120, content.top, content.right, headerRect_.bottom - 1};
}

void COptionSubView_TermStructure::paint(tillerbay::D3DWindowContext* ctx, const SubViewRect&, bool direct3D) {
    // The 3-D pass draws the surface alone; the title, buttons and overlay belong to the 2-D pass.
    if (direct3D) {
        if (mode_ != 0 && surface_) surface_->render();
        return;
    }
    paintTitleAndPlot(ctx);
    if (mode_ == 0) return;
    if (mode_ <= 3)
        drawDayButton(ctx);
    else
        drawViewButton(ctx, sideButtonRect_, side_ == 0 ? "购沽平均" : side_ == 1 ? "认购" : "认沽",
                       insideEdges(sideButtonRect_, lastMouse_));
    if (surface_) surface_->drawOverlay();
}

void COptionSubView_TermStructure::onButtonDown(std::uint32_t, SubViewPoint p) {
    pressed(p);
    if (mode_ >= 1 && mode_ <= 3 && insideEdges(dayButtonRect_, p)) {
        // pressed has just started a drag; left set, it could keep the surface turning while the
        // menu is open.
        dragging_ = false;
        showDayCountMenu(hostPane, dayButtonRect_, dayCount_, [this](int n) { setDayCount(n); });
    } else if (mode_ == 4 && insideEdges(sideButtonRect_, p)) {
        dragging_ = false;
        // The ids are the values of side_: 0 the mean, 1 the calls, -1 the puts.
        showChoiceMenu(hostPane, sideButtonRect_, {{0, "购沽平均"}, {1, "认购"}, {-1, "认沽"}}, side_,
                       [this](int s) { setSide(s); });
    }
    if (surface_) surface_->onClick(p.x, p.y);
}

void COptionSubView_TermStructure::recompute(bool) {
    rebuild();
    relayout();
}

void COptionSubView_TermStructure::selectMode(int mode) {
    mode_ = mode;
    if (headerBar_) headerBar_->selected = mode;
    if (mode_ > 0 && hostPane != nullptr) hostPane->selectExpiry(-1);
    if (mode_ >= 1 && mode_ <= 3) rebuildHistory();
    if (mode_ == 4) rebuildVolSurface();
    if (hostPane != nullptr) hostPane->repaint();
}

void COptionSubView_TermStructure::setDayCount(int days) {
    dayCount_ = days;
    if (mode_ >= 1 && mode_ <= 3) rebuildHistory();
    if (mode_ == 4) rebuildVolSurface();
}

void COptionSubView_TermStructure::setSide(int side) {
    side_ = side;
    rebuild();
}

void COptionSubView_TermStructure::rebuild() {
    // Tested before the lock, so a nested call on this thread returns instead of locking the mutex
    // a second time, which std::mutex does not allow.
    if (busy_) return;
    std::lock_guard<std::mutex> lock(rebuildMutex_);
    busy_ = true;
    rebuildPlot();
    if (mode_ >= 1 && mode_ <= 3) rebuildHistory();
    if (mode_ == 4) rebuildVolSurface();
    busy_ = false;
}

void COptionSubView_TermStructure::rebuildPlot() {
    if (chain == nullptr) return;
    const auto n = static_cast<std::int32_t>(chain->underlyings.size());
    atmSeries_ = std::make_unique<ZRDoubleXYDataSeries>("ATM", 16, n);
    call25Series_ = std::make_unique<ZRDoubleXYDataSeries>("25D-Call", 16, n);
    put25Series_ = std::make_unique<ZRDoubleXYDataSeries>("25D-Put", 16, n);
    // One label per expiry, empty where the smile is not valid, so each slot keeps its category.
    ExpirySlots slots = expirySlots(*chain);
    for (std::int32_t i = 0; i < n; ++i) {
        const DynamicSkewState* s = slots.states[static_cast<std::size_t>(i)];
        if (s == nullptr) continue;
        // The put of delta -0.25 is asked for by the call delta of the same strike, 1 - 0.25 =
        // 0.75.
        const double values[3] = {s->live.atmVol, smileVolAtDelta(s->live, s->T, chain->rate, 0.25),
                                  smileVolAtDelta(s->live, s->T, chain->rate, 0.75)};
        ZRDoubleXYDataSeries* out[3] = {atmSeries_.get(), call25Series_.get(), put25Series_.get()};
        // The expiry's index is both slot and key, and a NaN is not written, so a missing value
        // leaves its slot open without shifting the others.
        for (int k = 0; k < 3; ++k)
            if (!std::isnan(values[k])) out[k]->setAt(i, i, values[k]);
    }
    for (ZRDoubleXYDataSeries* s : {atmSeries_.get(), call25Series_.get(), put25Series_.get()}) {
        if (n > 1) s->updateRange();
        s->dump();
    }
    makeExpiryPlot({{call25Series_.get(), 255, 1}, {atmSeries_.get(), 0xFFFFFF, 1}, {put25Series_.get(), 0x00FF00, 2}},
                   std::move(slots.labels), "%.2f");
}

void COptionSubView_TermStructure::rebuildHistory() {
    if (chain == nullptr || mode_ == 0 || !surface_) return;
    const std::vector<ExpiryBars> expiryBars = expiriesWithBars(*chain);
    SortedValues days, expiries;
    for (const ExpiryBars& e : expiryBars) {
        expiries.add(e.calls->front()->expireDate);
        for (std::int32_t t : lastBarTimes(*e.bars, dayCount_)) days.add(t);
    }
    // Both lists must be complete before a point is placed. If one expiry has days 1 to 3 and
    // another 2 to 4, the axis holds 1 to 4 and the second expiry starts at position 1.
    days.finish();
    expiries.finish();
    auto points = std::make_unique<std::vector<SurfacePoint>>();
    for (const ExpiryBars& e : expiryBars) {
        const double E = e.calls->front()->expireDate;
        for (std::int32_t t : lastBarTimes(*e.bars, dayCount_)) {
            computeOptionGreeksAt(*chain, *e.underlying, t);
            const double vol = mode_ == 1   ? delta25Vol(*chain, *e.underlying, t, 1, false)
                               : mode_ == 2 ? atmVolAt(*chain, *e.underlying, t)
                                            : delta25Vol(*chain, *e.underlying, t, -1, false);
            // The day stays on the axis, so the other points keep their positions.
            if (std::isnan(vol)) continue;
            const SurfacePoint p = dayExpiryPoint(t, E, vol, days, expiries, "%.4f");
            TracePrint("strkie: %s, days: %s, vol: %f\n", p.xText, p.zText, vol);
            points->push_back(p);
        }
    }
    const char* titles[] = {"", "25D-Call隐含波动率", "ATM隐含波动率", "25D-Put隐含波动率"};
    surface_->setData("交易日", titles[mode_ <= 3 ? mode_ : 0], "到期日", std::move(points));
}

void COptionSubView_TermStructure::rebuildVolSurface() {
    if (chain == nullptr || mode_ == 0 || !surface_) return;
    SortedValues expiries, strikes;
    // The axes take in every call of the chain, also those of expiries the loop below skips, so a
    // position may have no point.
    for (const auto& [key, calls] : chain->callsByKey)
        for (const auto& c : calls) {
            expiries.add(c->expireDate);
            strikes.add(c->strikePrice);
        }
    expiries.finish();
    strikes.finish();
    auto points = std::make_unique<std::vector<SurfacePoint>>();
    for (const ExpiryBars& e : expiriesWithBars(*chain)) {
        // Without puts the expiry is left out even when only the calls are shown.
        if (e.puts == nullptr) continue;
        const ContractList* calls = e.calls;
        const ContractList* puts = e.puts;
        const std::int32_t t = e.bars->timeAt(e.bars->count() - 1);
        const double S = e.bars->valueAt(e.bars->count() - 1);
        // Calls and puts are paired by index, which relies on both lists holding the same strikes
        // in the same order; the shorter list ends the loop.
        for (std::size_t j = 0; j < calls->size() && j < puts->size(); ++j) {
            const ZRContract& C = *(*calls)[j];
            const ZRContract& P = *(*puts)[j];
            const tillerbay::ContractInfoRef info = optionTradeInfo(C);
            if (!info) continue;
            // Built from the call but used for both options, since the pair shares strike and
            // expiry.
            BlackScholesModel m = strikeModel(S, C, chain->rate, yearFractionToExpiry(t, C.expireDate));
            auto solve = [&](const ZRContract& o) {
                auto q = chain->quotesByCode.find(o.contract);
                if (q == chain->quotesByCode.end()) return kNaN;
                const double v = m.impliedVolatility(o.callOrPut, q->second.lastPrice, 1e-6);
                return v > kFailedSolve ? v : kNaN;
            };
            const double vc = side_ >= 0 ? solve(C) : kNaN;
            const double vp = side_ <= 0 ? solve(P) : kNaN;
            double vol = kNaN;
            // For the mean, 0.20 and 0.24 give 0.22; with one side missing the other stands alone,
            // and with both missing the NaN drops the point.
            if (side_ == 1) vol = vc;
            else if (side_ == -1) vol = vp;
            else vol = std::isnan(vc) ? vp : std::isnan(vp) ? vc : (vc + vp) / 2;
            if (std::isnan(vol)) continue;
            SurfacePoint p;
            p.x = static_cast<float>(expiries.positionOf(C.expireDate));
            p.xValue = static_cast<float>(C.expireDate);
            formatSurfaceDate(C.expireDate, p.xText);
            p.z = static_cast<float>(strikes.positionOf(C.strikePrice));
            p.zValue = static_cast<float>(C.strikePrice);
            formatSurfaceStrike(C.strikePrice, info->minTick, p.zText);
            p.y = static_cast<float>(vol);
            std::snprintf(p.yText, sizeof p.yText, "%.4f", vol);
            // The codes stored here decide what a pick does in linkPickedPoint: one code opens
            // that option at once, both bring up the menu.
            if (side_ >= 0) std::snprintf(p.host.callCode, sizeof p.host.callCode, "%s", C.contract);
            if (side_ <= 0) std::snprintf(p.host.putCode, sizeof p.host.putCode, "%s", P.contract);
            p.host.contractKind = static_cast<std::int32_t>(C.contractType);
            TracePrintUtf8("到期日: %s, 行权价: %s, vol: %f\n", p.xText, p.zText, vol);
            points->push_back(p);
        }
    }
    const char* title = side_ == 0 ? "购沽平均隐含波动率" : side_ == 1 ? "认购隐含波动率" : "认沽隐含波动率";
    surface_->setData("到期日", title, "行权价", std::move(points));
}

}  // namespace options
