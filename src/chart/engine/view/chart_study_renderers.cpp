// The chart view's built-in study renderers: each goes over the price plot's first series under its
// internal name, bound to the chart model's record of its study; turning one off removes it by name.

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "chart/engine/render/chanlun_renderer.h"
#include "chart/engine/render/fractal_renderer.h"
#include "chart/engine/render/indicator_band_renderers.h"
#include "chart/engine/render/line_break_renderer.h"
#include "chart/engine/render/pattern_channel_renderer.h"
#include "chart/engine/render/indicator_renderer_factory.h"
#include "chart/engine/view/d2d_xy_chart_view.h"

namespace chart::engine {

namespace {

// The price plot when the view has one.
ZRXYPlot* pricePlotOf(ZRCombinedDomainXYPlot* plot) {
  // The pointer is borrowed from the plot tree and ends with it, so it must not be kept across a
  // chart build.
  return plot && !plot->subplots.empty() ? plot->subplots.front().get() : nullptr;
}

// Adds the study renderer of that name over the plot's first series; the added renderer, for binding.
template <class R>
R* addStudy(ZRXYPlot& price, const char* name) {
  // The name selects the renderer in the factory and the cast checks its type. On a mismatch or an
  // unknown name the result is null, and whatever was made is destroyed here.
  std::unique_ptr<ZRRender> made = createIndicatorRenderer(name);
  // Taken before ownership moves to the plot; callers use it right away to bind the study.
  auto* renderer = dynamic_cast<R*>(made.get());
  if (!renderer) return nullptr;
  price.addRenderer(price.series.empty() ? nullptr : price.series.front(), std::move(made));
  return renderer;
}

// Off removes the renderer; on adds it and binds its study with `bind`.
template <class R, class Bind>
void toggleStudy(ZRCombinedDomainXYPlot* plot, const ChartViewModel* model, const char* name, bool on, Bind&& bind) {
  // Without a plot or model nothing happens; the model's switch is not changed here. Turning on
  // does not look for an earlier renderer of the same name, so call it on a fresh plot or after
  // turning off.
  ZRXYPlot* price = pricePlotOf(plot);
  if (!price || !model) return;
  if (!on) return price->removeRenderer(name);
  // The binding runs at once, inside this call, so the callers' lambdas may capture by reference.
  if (R* r = addStudy<R>(*price, name)) bind(*r);
}

// Ties one bit of the model's mask to the period whose state is shown and to the renderer name it
// is added under.
struct SupertrendCandidate {
  int32_t bit;
  int32_t period;  // 0: the chart's own
  const char* name;
};
// The bits can be combined: a mask of 5 picks the first and third entries, that is the chart's own
// period and period 8.
constexpr SupertrendCandidate kSupertrends[] = {
    {1, 0, "ClusterSupertrendRender0"},  {2, 6, "ClusterSupertrendRender1"},  {4, 8, "ClusterSupertrendRender2"},
    {8, 10, "ClusterSupertrendRender3"}, {16, 11, "ClusterSupertrendRender4"},
};

}  // namespace

void D2DXYChartView::addWeightBoolRenderer(bool on) {
  // The same string serves as factory key and as the name for removal, so it has to agree with the
  // name the renderer carries.
  toggleStudy<WeightBoolRender>(plot.get(), chartModel, "render_weightbool", on,
                                [&](WeightBoolRender& r) { r.core = chartModel->weightBoolState; });
}

void D2DXYChartView::addSupertrendRenderers(bool on) {
  ZRXYPlot* price = pricePlotOf(plot.get());
  if (!price || !chartModel) return;
  if (!on) {
    // All names are removed whatever the mask now holds, so a mask changed since the renderers
    // were added leaves none behind.
    for (const SupertrendCandidate& c : kSupertrends) price->removeRenderer(c.name);
    return;
  }
  struct Chosen {
    int32_t period;
    const char* name;
  };
  // Period 0 is replaced by the chart's own. A mask of 11 on a chart of period 8 gives periods 8,
  // 6 and 10, added in the order 6, 8, 10.
  std::vector<Chosen> chosen;
  for (const SupertrendCandidate& c : kSupertrends)
    if ((chartModel->supertrendMask & c.bit) != 0) chosen.push_back({c.period ? c.period : chartModel->periodType, c.name});
  // Equal periods, as when the chart's own is also a fixed one, keep their table order because the
  // sort is stable.
  std::stable_sort(chosen.begin(), chosen.end(), [](const Chosen& a, const Chosen& b) { return a.period < b.period; });
  bool first = true;
  for (const Chosen& c : chosen) {
    auto* r = addStudy<ClusterSupertrendRender>(*price, c.name);
    if (!r) continue;
    const auto state = chartModel->supertrendStates.find(c.period);
    // Without a state for the period the renderer is still added, and a later rebind can supply
    // one.
    if (state != chartModel->supertrendStates.end()) r->core = state->second;
    // Only the lowest period is marked to shape the value range. The flag is cleared after a
    // renderer has really been added, so a failed one passes the role on to the next.
    r->affectsRange = first;
    first = false;
  }
}

void D2DXYChartView::addKamaRenderer(bool on) {
  toggleStudy<KamaRender>(plot.get(), chartModel, "internal_kamacore", on, [&](KamaRender& r) { r.core = chartModel->kamaState; });
}

void D2DXYChartView::addLineBreakRenderer(bool on) {
  toggleStudy<ZRTrendLineBreakRender>(plot.get(), chartModel, "internal_linebreakcore", on, [&](ZRTrendLineBreakRender& r) { r.study = chartModel->lineBreakState; });
}

void D2DXYChartView::addTrendChannelRenderer(bool on) {
  // This renderer draws from two records, and both have to be set here and again when studies are
  // rebound.
  toggleStudy<ZRTrendChannelRender>(plot.get(), chartModel, "internal_trendchannelcore", on, [&](ZRTrendChannelRender& r) {
    r.mainStudy = chartModel->trendChannelState;
    r.secondStudy = chartModel->trendChannelSecondState;
  });
}

void D2DXYChartView::addPatternChannelRenderer(bool on) {
  toggleStudy<ZRPatternChannelCoreRender>(plot.get(), chartModel, "internal_PatternChannelCore", on,
                                          [&](ZRPatternChannelCoreRender& r) { r.study = chartModel->patternChannelState; });
}

void D2DXYChartView::addEmaRenderer(bool on) {
  toggleStudy<ZREMARender>(plot.get(), chartModel, "internal_EMACor", on, [&](ZREMARender& r) { r.core = chartModel->emaState; });
}

void D2DXYChartView::addFenxinRenderer(bool on) {
  toggleStudy<FenxinRender>(plot.get(), chartModel, "internal_FenxinCore", on, [&](FenxinRender& r) { r.study = chartModel->fractalState; });
}

void D2DXYChartView::addLorentzianRenderer(bool on) {
  // Nothing is bound to this renderer, and rebinding has no case for it either.
  toggleStudy<LorentzianDistanceRender>(plot.get(), chartModel, "internal_LorentzianDistanceCore", on,
                                        [](LorentzianDistanceRender&) {});
}

void D2DXYChartView::addXTrendRenderer(bool on) {
  toggleStudy<ZRXTrendCoreRender>(plot.get(), chartModel, "internal_XTrendCore", on,
                                  [&](ZRXTrendCoreRender& r) { r.core = chartModel->xtrendState; });
}

void D2DXYChartView::addPhiSmootherRenderer(bool on) {
  toggleStudy<ZRPhiSmootherCoreRender>(plot.get(), chartModel, "internal_PhiSmootherCore", on,
                                       [&](ZRPhiSmootherCoreRender& r) { r.core = chartModel->phiSmootherState; });
}

void D2DXYChartView::addChanlunRenderer(bool on) {
  toggleStudy<ChanlunRender>(plot.get(), chartModel, "internal_Chanlun", on, [&](ChanlunRender& r) { r.study = chartModel->chanlunState; });
}

// Points the renderers already on the price plot at the model's current study records, without
// removing or adding any. A new study with a record needs a case here as well as its add method.
void D2DXYChartView::rebindStudies() {
  ZRXYPlot* price = pricePlotOf(plot.get());
  if (!price || !chartModel) return;
  const ChartViewModel& m = *chartModel;
  for (const auto& r : price->renderers) {
    ZRRender* const any = r.get();
    // The chain stops at the first type that fits, so a renderer class derived from another listed
    // one would have to be tested before its base.
    if (auto* w = dynamic_cast<WeightBoolRender*>(any)) w->core = m.weightBoolState;
    else if (auto* k = dynamic_cast<KamaRender*>(any)) k->core = m.kamaState;
    else if (auto* e = dynamic_cast<ZREMARender*>(any)) e->core = m.emaState;
    else if (auto* x = dynamic_cast<ZRXTrendCoreRender*>(any)) x->core = m.xtrendState;
    else if (auto* ph = dynamic_cast<ZRPhiSmootherCoreRender*>(any)) ph->core = m.phiSmootherState;
    else if (auto* t = dynamic_cast<ZRTrendChannelRender*>(any)) {
      t->mainStudy = m.trendChannelState;
      t->secondStudy = m.trendChannelSecondState;
    } else if (auto* st = dynamic_cast<ClusterSupertrendRender*>(any)) {
      for (const SupertrendCandidate& c : kSupertrends) {
        // All these renderers share one type, so the name decides which table entry, and so which
        // period, applies.
        if (std::string_view(c.name) != any->name) continue;
        const auto state = m.supertrendStates.find(c.period ? c.period : m.periodType);
        // A missing state sets null, so the renderer does not hold on to the record of an earlier
        // period.
        st->core = state != m.supertrendStates.end() ? state->second : nullptr;
      }
    } else if (auto* f = dynamic_cast<FenxinRender*>(any)) f->study = m.fractalState;
    else if (auto* c = dynamic_cast<ChanlunRender*>(any)) c->study = m.chanlunState;
    else if (auto* l = dynamic_cast<ZRTrendLineBreakRender*>(any)) l->study = m.lineBreakState;
    else if (auto* pc = dynamic_cast<ZRPatternChannelCoreRender*>(any)) pc->study = m.patternChannelState;
  }
}

}  // namespace chart::engine
