// The five built-in functions that keep an indicator core between runs: XTREND, WTBOLL, KAMA and
// CLUSTERAI hold theirs on the call node, CHANLUN on the formula instance (shared by every CHANLUN
// call of the formula). An incremental run updates the core where it can; the last argument picks
// the core series the call returns, as a clone that becomes the node's result.

#include "db/zr_formula.h"
#include "formula/builtins/family_handlers.h"
#include "formula/indicators/chanlun_core.h"
#include "formula/indicators/cluster_band_core.h"
#include "formula/indicators/kama_core.h"
#include "formula/indicators/wtboll_core.h"
#include "formula/indicators/xtrend_core.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zrformula {
namespace {

using tillerbay::ZROHLCDataSerial;

// Holds the core of one XTREND call together with the windows of its last full calculation. xtrend
// compares them with the current arguments: if one differs, the stored bars were computed with
// other windows and cannot be extended.
class XTrendState : public FuncState {
public:
    ~XTrendState() override { core.reset(); }
    tillerbay::XTrendCore core;
    int32_t highWindow = -1;
    int32_t lowWindow = -1;
};

class WtBollState : public FuncState {
public:
    ~WtBollState() override { core.reset(); }
    tillerbay::WtBollCore core;
};

class KamaFuncState : public FuncState {
public:
    ~KamaFuncState() override { core.reset(); }
    tillerbay::KamaCore core;
    // The length after it was raised to at least 2, so arguments of 0 and 2 count as the same
    // setting.
    int32_t length = -1;
    double power = 0.0;
};

class ClusterAiState : public FuncState {
public:
    ~ClusterAiState() override { core.reset(); }
    tillerbay::ClusterAiCore core;
};

class ChanlunFuncState : public FuncState {
public:
    ~ChanlunFuncState() override { core.reset(); }
    tillerbay::ChanlunCore core;
    // Bar count and last bar time of the bars last passed to computeSegments; a change in either
    // makes chanlun compute again.
    int32_t count = -1;
    int32_t lastTime = 0;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An argument's value: its first element truncated to int32 (NaN reads 0).
int32_t argumentOf(const Series& s) { return truncatedAt(s, 0); }

template <class State>
State* stateOf(ZRFormulaNode& node) {
    auto* state = dynamic_cast<State*>(node.state.get());
    if (state) return state;
    node.state = std::make_unique<State>();
    return static_cast<State*>(node.state.get());
}

// The node's result: a clone of `selected`, else the bars' closes as "CLOSE".
SeriesPtr resultOf(ZRFormulaNode& node, const ZROHLCDataSerial& bars, const Series* selected) {
    node.result.reset();
    SeriesPtr result;
    // The clone gives the node a series of its own: clusterAi overwrites values in it, while the
    // core's series must stay intact for the next incremental run.
    if (selected) result.reset(selected->clone());
    else result = std::make_shared<Series>("CLOSE", bars.period, bars.count(), bars.times, bars.closes);
    node.result = result;
    // The whole series is replaced, so the change starts at bar 0 even when the core itself only
    // extended its last bars.
    node.changedFrom = 0;
    finishResult(node, bars.count(), bars.times);
    return result;
}

SeriesPtr xtrend(const FormulaRunContext& context, ZRFormulaNode& node, const Series* a1, const Series* a2,
                 const Series* a3) {
    if (!a1 || !a2 || !a3 || !context.bars) return nullptr;
    const int32_t highWindow = argumentOf(*a1), lowWindow = argumentOf(*a2), selector = argumentOf(*a3);
    const bool existed = dynamic_cast<XTrendState*>(node.state.get()) != nullptr;
    XTrendState* state = stateOf<XTrendState>(node);
    tillerbay::XTrendCore& core = state->core;
    // An update builds on the values of earlier bars, so it needs the same windows and series left
    // by an earlier calculation. A CHANLUN call that ran before in the same run has set start to
    // -1, which leads to the full branch.
    if (context.start >= 0 && existed && highWindow == state->highWindow && lowWindow == state->lowWindow &&
        core.close) {
        core.update(context.bars, 1);
    } else {
        // The windows must be in the core before calculate, which reads them from its fields; the
        // copies in the state serve the comparison of the next run.
        core.highWindow = state->highWindow = highWindow;
        core.lowWindow = state->lowWindow = lowWindow;
        core.calculate(context.bars);
    }
    // Selector 1 gives the trend state and 2 the trailing line; any other number leaves null, for
    // which resultOf returns the closes.
    const Series* selected = selector == 1 ? core.dsTrend.get() : selector == 2 ? core.dsLineHT.get() : nullptr;
    return resultOf(node, *context.bars, selected);
}

SeriesPtr wtboll(const FormulaRunContext& context, ZRFormulaNode& node, const Series* a2) {
    if (!a2 || !context.bars) return nullptr;
    // Out-of-range selectors are pulled to the nearest valid one: 0 returns yhat and 9 returns
    // down3. This also keeps the array index below within 0 to 4.
    const int32_t selector = std::clamp(argumentOf(*a2), 1, 5);
    const bool existed = dynamic_cast<WtBollState*>(node.state.get()) != nullptr;
    tillerbay::WtBollCore& core = stateOf<WtBollState>(node)->core;
    // No settings are compared here because this function sets none on the core. The full branch
    // fills the bands for the last 1000 bars only: with 1500 bars they are NaN before bar 500.
    if (context.start >= 0 && existed && core.yhat) core.update(context.bars, 1);
    else core.calculate(context.bars, context.bars->count() - 1, 1000);
    const Series* const bySelector[] = {core.yhat.get(), core.upper2.get(), core.upper3.get(), core.down2.get(),
                                        core.down3.get()};
    return resultOf(node, *context.bars, bySelector[selector - 1]);
}

SeriesPtr kama(const FormulaRunContext& context, ZRFormulaNode& node, const Series* a2, const Series* a3) {
    if (!a2 || !a3 || !context.bars) return nullptr;
    const int32_t length = std::max(2, argumentOf(*a2));
    const double power = firstValue(*a3);
    const bool existed = dynamic_cast<KamaFuncState*>(node.state.get()) != nullptr;
    KamaFuncState* state = stateOf<KamaFuncState>(node);
    tillerbay::KamaCore& core = state->core;
    // The power is compared exactly, so a NaN power never matches and every run takes the full
    // branch.
    if (context.start >= 0 && existed && length == state->length && power == state->power && core.line1.kama) {
        core.calculateIncremental(*context.bars, 1);
    } else {
        // Both of the core's parameter pairs get the same length and power; the call returns line1
        // only.
        core.n1 = core.n2 = state->length = length;
        core.power1 = core.power2 = state->power = power;
        core.calculateKAMACoreFull(*context.bars);
    }
    return resultOf(node, *context.bars, core.line1.kama.get());
}

SeriesPtr clusterAi(const FormulaRunContext& context, ZRFormulaNode& node, const Series* a2) {
    if (!a2 || !context.bars) return nullptr;
    const int32_t selector = std::clamp(argumentOf(*a2), 1, 5);
    const bool existed = dynamic_cast<ClusterAiState*>(node.state.get()) != nullptr;
    tillerbay::ClusterAiCore& core = stateOf<ClusterAiState>(node)->core;
    // Unlike the other cores, this one is told the bar to start from rather than whether to
    // include the last bar.
    if (existed && context.start >= 0 && core.os) core.update(context.bars, context.start);
    else core.calculate(context.bars);
    // If any of the three series is missing after the run, each selector falls back to the closes;
    // the code below can then read them without further tests.
    if (!core.os || !core.upper || !core.lower) return resultOf(node, *context.bars, nullptr);
    switch (selector) {
    case 1: {
        // The active trailing line: the lower band while the state is up, else the upper band.
        SeriesPtr result = resultOf(node, *context.bars, core.upper.get());
        // The clone of the upper band only supplies the length and times; every value is
        // rewritten. State 1 takes the lower band, another number the upper, and a bar with a NaN
        // state or beyond the end of os gets NaN.
        for (int32_t i = 0; i < result->count(); ++i) {
            const double state = i < core.os->count() ? core.os->values[i] : kNaN;
            result->values[i] = std::isnan(state) ? kNaN : state == 1 ? core.lower->values[i] : core.upper->values[i];
        }
        return result;
    }
    case 2:
        return resultOf(node, *context.bars, core.os.get());
    case 3:
        return resultOf(node, *context.bars, core.upper.get());
    case 4:
        return resultOf(node, *context.bars, core.lower.get());
    default: {
        SeriesPtr result = resultOf(node, *context.bars, core.perfIndex.get());
        if (!core.perfIndex) return result;
        for (int32_t i = 0; i < result->count(); ++i) {
            double& v = result->values[i];
            // Turns the index into whole tenths, not below 0: 0.75 becomes 7.5 and then 7, and
            // -0.3 becomes 0. NaN bars stay NaN.
            if (!std::isnan(v)) v = std::max(0.0, std::trunc(v * 10));
        }
        return result;
    }
    }
}

// Finds the formula's shared state or installs a new one, replacing a state of another type. The
// deleter is handed over with the pointer.
ChanlunFuncState* chanlunState(ZRFormula& formula) {
    if (auto* state = dynamic_cast<ChanlunFuncState*>(formula.state.get())) return state;
    formula.state = {new ChanlunFuncState, [](FuncState* s) { delete s; }};
    return static_cast<ChanlunFuncState*>(formula.state.get());
}

// Selectors 10 to 49: per bar, a content (units digit) of the zones of one level (tens digit).
void fillZoneContent(const tillerbay::ChanlunCore& core, int32_t level, int32_t unit, Series& out) {
    const int32_t n = out.count();
    // Indexed by level: 0 is swing, 1 bi, 2 duan and 3 duan2. Selectors 10 to 49 give exactly
    // these four levels.
    const tillerbay::ZRXYDataSeries* const lowerLevel[] = {core.swing.get(), core.bi.get(), core.duan.get(),
                                                           core.duan2.get()};
    std::vector<tillerbay::ChanlunPivot> zones;
    // Zones that reach outside the output or end before they start are dropped here, so the writes
    // below need no bounds checks.
    for (const auto& z : core.pivots[level])
        if (z.first >= 0 && z.last < n && z.last >= z.first) zones.push_back(z);
    if (unit == 6 || unit == 7) {
        // Sorting by first and then last bar puts equal ranges side by side for unique and makes
        // zones[k + 1] the next zone in time. Being stable, it keeps the zone that came first in
        // the list among equals.
        std::stable_sort(zones.begin(), zones.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.last < b.last;
        });
        zones.erase(std::unique(zones.begin(), zones.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first && a.last == b.last; }),
                    zones.end());
        const tillerbay::ZRXYDataSeries* marks = lowerLevel[level];
        if (!marks) return;
        const int32_t wanted = unit == 6 ? -1 : 1;
        for (std::size_t k = 0; k < zones.size(); ++k) {
            // The search for a zone stops before the next one starts: with a zone ending at bar 20
            // and the next starting at 35, bars 21 to 34 are looked at. Overlapping zones leave an
            // empty range.
            const int32_t end = k + 1 < zones.size() ? zones[k + 1].first : n;
            for (int32_t i = zones[k].last + 1; i < end && i < marks->count(); ++i) {
                if (marks->values[i] != wanted) continue;
                // Only the first wanted mark after the zone counts. It is flagged if the bar lies
                // wholly above zg (unit 6) or below zd (unit 7); otherwise the zone gets no flag,
                // as the break follows either way.
                if (unit == 6 ? core.bars->lows[i] > zones[k].zg : zones[k].zd > core.bars->highs[i]) out.values[i] = 1;
                break;
            }
        }
        return;
    }
    for (const auto& z : zones) {
        if (unit == 3) {
            // The start is written before the end, so a zone of a single bar shows 2.
            out.values[z.first] = 1;
            out.values[z.last] = 2;
            continue;
        }
        const double value = unit == 1 ? z.zg : unit == 2 ? z.zd : unit == 4 ? z.gg : unit == 5 ? z.dd : kNaN;
        if (std::isnan(value)) return;  // units 0, 8 and 9 fill nothing
        // Both ends belong to the zone. Where zones overlap, the later one in the list overwrites
        // the earlier.
        for (int32_t i = z.first; i <= z.last; ++i) out.values[i] = value;
    }
}

SeriesPtr chanlun(FormulaRunContext& context, ZRFormulaNode& node, const Series* a2) {
    const ZROHLCDataSerial* bars = context.bars;
    if (!a2 || !bars || !context.formula || bars->count() <= 2) return nullptr;
    // What follows this call in the run recomputes every bar.
    context.start = -1;
    const int32_t selector = argumentOf(*a2);
    const int32_t n = bars->count();
    ChanlunFuncState* state = chanlunState(*context.formula);
    const int32_t lastTime = bars->times[n - 1];
    // The first CHANLUN call of a run does the work; further calls over the same bars find count
    // and time equal and only pick another series from the shared core.
    if (n != state->count || lastTime != state->lastTime || !state->core.bars) {
        state->core.computeSegments(bars);
        state->count = n;
        state->lastTime = lastTime;
    }
    const tillerbay::ChanlunCore& core = state->core;
    const Series* const marks[] = {core.swing.get(), core.bi.get(), core.duan.get(), core.duan2.get()};
    if (selector >= 1 && selector <= 4) return resultOf(node, *bars, marks[selector - 1]);
    node.result.reset();
    // Starts at 0 on every bar, which is also the whole result for a selector that none of the
    // branches takes.
    auto result = std::make_shared<Series>("CHANLUN", bars->period, n, bars->times, 0.0);
    if (selector >= 91 && selector <= 93) {
        std::fill(result->values, result->values + n, static_cast<double>(core.pivots[selector - 91].size()));
    } else if (selector >= 94 && selector <= 96) {
        // Length in bars with both ends counted: a zone from bar 10 to 14 is 5 long. Without zones
        // the result is 0 throughout.
        int32_t longest = 0;
        for (const auto& z : core.pivots[selector - 94]) longest = std::max(longest, z.last - z.first + 1);
        std::fill(result->values, result->values + n, static_cast<double>(longest));
    } else if (selector >= 10 && selector <= 49 && core.bars) {
        // Selector 23, for example, splits into level 1 and unit 3: the start and end marks of the
        // second level's zones.
        fillZoneContent(core, selector / 10 - 1, selector % 10, *result);
    }
    node.result = result;
    node.changedFrom = 0;
    finishResult(node, n, bars->times);
    return result;
}

}  // namespace

// Routes a call by its sub-code and passes on only the arguments that function reads; a1 reaches
// XTREND alone. An unknown sub-code gives null, as do missing arguments or bars.
SeriesPtr statefulFunction(FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* a1,
                           const Series* a2, const Series* a3) {
    switch (subCode) {
    case 0:
        return xtrend(context, node, a1, a2, a3);
    case 1:
        return wtboll(context, node, a2);
    case 2:
        return kama(context, node, a2, a3);
    case 3:
        return clusterAi(context, node, a2);
    case 4:
        return chanlun(context, node, a2);
    default:
        return nullptr;
    }
}

}  // namespace zrformula
