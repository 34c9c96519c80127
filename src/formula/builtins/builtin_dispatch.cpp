/*
 * Routes a built-in call to the handler of its family, using the catalogue entry of its function
 * id. The caller passes up to three argument series, already evaluated, and gets back the result
 * series or null when there is none. Two small families, the empty drawing line and the phi
 * smoother, are computed here; like the other handlers they record on the node from which bar
 * their result changed.
 */
#include "db/zr_formula.h"
#include "formula/builtins/builtin_catalogue.h"
#include "formula/builtins/family_handlers.h"
#include "formula/builtins/handler_protocol.h"
#include "formula/indicators/phi_smoother_core.h"

#include <cmath>
#include <limits>

using tillerbay::ZRXYDataSeries;

namespace zrformula {
namespace {

// DRAWNULL: a line of NaN over the bars, kept while the bar count stays.
SeriesPtr drawNull(const FormulaRunContext& context, ZRFormulaNode& node) {
    const tillerbay::ZROHLCDataSerial* bars = context.bars;
    if (!bars) return nullptr;
    const int32_t n = bars->count();
    // The earlier line can serve again when the count matches. INT32_MAX lies beyond any bar
    // index, so it marks that no bar changed.
    if (node.result && node.result->count() == n) {
        node.changedFrom = INT32_MAX;
        return node.result;
    }
    auto series = std::make_shared<ZRXYDataSeries>("DRAWNULL", bars->period, n, bars->times);
    // Gives up before the node is marked, so a series that did not reach n bars leaves no trace on
    // it.
    if (series->count() != n) return nullptr;
    node.changedFrom = 0;
    finishResult(node, n, bars->times);
    return series;
}

// PHISMOOTH(X, K): a fresh core over X on every run; a copy of smoother K (1 to 21; K read on bar 0).
SeriesPtr phiSmooth(ZRFormulaNode& node, const ZRXYDataSeries* x, const ZRXYDataSeries* k) {
    if (!x || !k) return nullptr;
    tillerbay::PhiSmootherCore core;
    core.calculate(*x);
    // An empty K counts as NaN, which leaves index 0, the first smoother.
    const double chosen = k->count() > 0 ? k->values[0] : std::numeric_limits<double>::quiet_NaN();
    int32_t index = 0;
    if (!std::isnan(chosen)) {
        // K counts from 1 and the list from 0. With 21 smoothers, K = 3.7 gives 2.7, cut to index
        // 2; K = 0 gives index 0 and K = 50 gives index 20. The limits are tested on the double
        // because converting one that does not fit into int32_t is undefined.
        const double truncated = std::trunc(chosen - 1);
        index = truncated <= 0 ? 0 : truncated >= core.lengthCount - 1 ? core.lengthCount - 1 : static_cast<int32_t>(truncated);
    }
    // The core and its smoothers end with this function, so the result has to be a copy of its
    // own.
    SeriesPtr copy(core.smooth[index]->clone());
    // The core starts anew on each run, so every bar counts as changed.
    node.changedFrom = 0;
    finishResult(node, copy->count(), copy->times);
    return copy;
}

}  // namespace

// The context is not const because the stateful family takes it as changeable. The raw pointers
// below borrow from the caller's shared pointers and may be null, which the handlers must expect.
SeriesPtr dispatchBuiltin(FormulaRunContext& context, ZRFormulaNode& call, const SeriesPtr& first, const SeriesPtr& second,
                          const SeriesPtr& third) {
    const BuiltinEntry& entry = builtinEntry(call.functionId);
    const int32_t sub = entry.subCode;
    const Series* a = first.get();
    const Series* b = second.get();
    const Series* c = third.get();
    switch (entry.family) {
    case BuiltinFamily::BarField:
        // Bar fields are served by the formula itself, so context.formula must be set.
        return context.formula->priceSeries(&call, entry.subCode);
    case BuiltinFamily::DrawNull:
        return drawNull(context, call);
    case BuiltinFamily::TimeField:
        return timeFunction(context, call, sub, a);
    case BuiltinFamily::LastBar:
        return lastBarFlag(context, call);
    case BuiltinFamily::Window:
        return windowFunction(context, call, sub, a, b);
    case BuiltinFamily::ForwardRef:
        return forwardReference(context, call, a, b);
    case BuiltinFamily::Recursive:
        return recursiveFunction(context, call, sub, a, b, c);
    case BuiltinFamily::Math1:
        return mathFunction(context, call, sub, a);
    case BuiltinFamily::MathN:
        return valueFunction(context, call, sub, a, b, c);
    case BuiltinFamily::Cross:
        return crossFunction(context, call, sub, a, b, c);
    case BuiltinFamily::BarCount:
        return barCountFunction(context, call, sub, a, b, c);
    case BuiltinFamily::BackSet:
        return backSet(context, call, a, b);
    case BuiltinFamily::Filter:
        return filterSignals(context, call, a, b);
    case BuiltinFamily::BarsSinceN:
        return barsSinceN(context, call, a, b);
    case BuiltinFamily::Std:
        return standardDeviation(context, call, a, b);
    case BuiltinFamily::RealizedVol:
        return realizedVolatility(context, call, a, b);
    case BuiltinFamily::Atr:
        return averageTrueRange(context, call, a);
    case BuiltinFamily::Sar:
        return parabolicSar(context, call, a, b, c);
    case BuiltinFamily::PhiSmooth:
        return phiSmooth(call, first.get(), second.get());
    case BuiltinFamily::Stateful:
        return statefulFunction(context, call, sub, a, b, c);
    default:
        // Reached by family None, which is what an id without a row or outside the table gets. A
        // new family needs its own case above, or its calls end here with no result.
        return nullptr;
    }
}

}  // namespace zrformula
