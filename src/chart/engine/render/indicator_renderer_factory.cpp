/*
 * Turns a study's internal name into a new renderer by scanning one constant table. A row pairs
 * the name with a function that constructs the renderer's type, plus the settings copied into the
 * result. Supporting another study takes one more row, with its class's header included here; the
 * lookup itself stays as it is.
 */
#include "chart/engine/render/indicator_renderer_factory.h"

#include <cstring>

#include "chart/engine/render/chanlun_renderer.h"
#include "chart/engine/render/fractal_renderer.h"
#include "chart/engine/render/indicator_band_renderers.h"
#include "chart/engine/render/line_break_renderer.h"
#include "chart/engine/render/pattern_channel_renderer.h"
#include "chart/engine/render/renko_renderer.h"

namespace chart::engine {

namespace {

// Gives the constructors of unrelated renderer classes one common signature, so that a plain
// function pointer in the table can stand for a type.
template <class R>
std::unique_ptr<ZRRender> make() {
  return std::make_unique<R>();
}

struct Entry {
  const char* name;
  std::unique_ptr<ZRRender> (*make)();
  bool affectsRange;
  int32_t colourScheme;  // SuperTrend renderers; 0 for the others
};

// The first matching row wins, so names must stay unique. The SuperTrend suffix counts from 0 but
// its scheme from 1: ClusterSupertrendRender2 gets scheme 3.
const Entry kEntries[] = {
    {"render_weightbool", make<WeightBoolRender>, false, 0},
    {"internal_kamacore", make<KamaRender>, true, 0},
    {"internal_EMACor", make<ZREMARender>, false, 0},
    {"internal_XTrendCore", make<ZRXTrendCoreRender>, false, 0},
    {"internal_PhiSmootherCore", make<ZRPhiSmootherCoreRender>, false, 0},
    {"internal_trendchannelcore", make<ZRTrendChannelRender>, false, 0},
    {"ClusterSupertrendRender0", make<ClusterSupertrendRender>, false, 1},
    {"ClusterSupertrendRender1", make<ClusterSupertrendRender>, false, 2},
    {"ClusterSupertrendRender2", make<ClusterSupertrendRender>, false, 3},
    {"ClusterSupertrendRender3", make<ClusterSupertrendRender>, false, 4},
    {"ClusterSupertrendRender4", make<ClusterSupertrendRender>, false, 5},
    {"internal_Chanlun", make<ChanlunRender>, false, 0},
    {"internal_FenxinCore", make<FenxinRender>, false, 0},
    {"internal_linebreakcore", make<ZRTrendLineBreakRender>, false, 0},
    {"internal_PatternChannelCore", make<ZRPatternChannelCoreRender>, false, 0},
    {"internal_LorentzianDistanceCore", make<LorentzianDistanceRender>, false, 0},
};

}  // namespace

std::unique_ptr<ZRRender> createIndicatorRenderer(const char* internalName) {
  if (internalName == nullptr) return nullptr;
  // The match is exact, including case.
  for (const Entry& e : kEntries) {
    if (std::strcmp(e.name, internalName) != 0) continue;
    std::unique_ptr<ZRRender> r = e.make();
    r->setName(e.name);
    r->affectsRange = e.affectsRange;
    // The type decides who gets a scheme, so the 0 in other rows is never read.
    if (auto* st = dynamic_cast<ClusterSupertrendRender*>(r.get())) st->colorScheme = e.colourScheme;
    return r;
  }
  return nullptr;
}

}  // namespace chart::engine
