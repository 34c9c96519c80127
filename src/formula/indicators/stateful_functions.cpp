// The five built-in functions that keep an indicator core between runs: XTREND, WTBOLL, KAMA and
// CLUSTERAI hold theirs on the call node, CHANLUN on the formula instance (shared by every CHANLUN
// call of the formula). An incremental run updates the core where it can; the last argument picks
// the core series the call returns, as a clone that becomes the node's result.

#include "db/zr_formula.h"
#include "formula/builtins/family_handlers.h"
#include "formula/indicators/kama_core.h"
#include "formula/indicators/wtboll_core.h"
#include "formula/indicators/xtrend_core.h"

#include <algorithm>
#include <memory>

namespace zrformula {
namespace {

using tillerbay::ZROHLCDataSerial;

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
    int32_t length = -1;
    double power = 0.0;
};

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
    if (selected) result.reset(selected->clone());
    else result = std::make_shared<Series>("CLOSE", bars.period, bars.count(), bars.times, bars.closes);
    node.result = result;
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
    if (context.start >= 0 && existed && highWindow == state->highWindow && lowWindow == state->lowWindow &&
        core.close) {
        core.update(context.bars, 1);
    } else {
        core.highWindow = state->highWindow = highWindow;
        core.lowWindow = state->lowWindow = lowWindow;
        core.calculate(context.bars);
    }
    const Series* selected = selector == 1 ? core.dsTrend.get() : selector == 2 ? core.dsLineHT.get() : nullptr;
    return resultOf(node, *context.bars, selected);
}

SeriesPtr wtboll(const FormulaRunContext& context, ZRFormulaNode& node, const Series* a2) {
    if (!a2 || !context.bars) return nullptr;
    const int32_t selector = std::clamp(argumentOf(*a2), 1, 5);
    const bool existed = dynamic_cast<WtBollState*>(node.state.get()) != nullptr;
    tillerbay::WtBollCore& core = stateOf<WtBollState>(node)->core;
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
    if (context.start >= 0 && existed && length == state->length && power == state->power && core.line1.kama) {
        core.calculateIncremental(*context.bars, 1);
    } else {
        core.n1 = core.n2 = state->length = length;
        core.power1 = core.power2 = state->power = power;
        core.calculateKAMACoreFull(*context.bars);
    }
    return resultOf(node, *context.bars, core.line1.kama.get());
}

}  // namespace

SeriesPtr statefulFunction(FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* a1,
                           const Series* a2, const Series* a3) {
    switch (subCode) {
    case 0:
        return xtrend(context, node, a1, a2, a3);
    case 1:
        return wtboll(context, node, a2);
    case 2:
        return kama(context, node, a2, a3);
    default:
        return nullptr;
    }
}

}  // namespace zrformula
