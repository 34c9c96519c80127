#include "formula/builtins/handler_protocol.h"

#include "formula/builtins/literal_series.h"
#include "formula/builtins/series_kernels.h"
#include "formula/builtins/shared_keys.h"
#include "formula/formula_parser.h"
#include "db/zr_formula.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

using tillerbay::ZRXYDataSeries;

namespace zrformula {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool resize(ZRXYDataSeries& series, int32_t n) {
    if (KeyedSeries* keyed = asKeyed(&series)) return keyed->grow(n);
    std::lock_guard<tillerbay::SeriesMutex> lock(series.mutex);
    return series.reserve(n);
}

// The formula's block of the bars' keys when it covers a series of n values over `times`, else null.
const SharedKeys* sharedKeysFor(const FormulaRunContext& context, const int32_t* times, int32_t n) {
    if (!context.formula || !context.formula->parser()) return nullptr;
    const SharedKeys& keys = context.formula->parser()->sharedKeys;
    return keys.covers(times, n) ? &keys : nullptr;
}

// Gives the node's series its keys from `from` on: the formula's block when it covers them, else a
// copy (of every key when the series had shown a block until now).
void giveKeys(const FormulaRunContext& context, ZRXYDataSeries& series, int32_t n, const int32_t* times, int32_t from) {
    KeyedSeries* keyed = asKeyed(&series);
    if (keyed) {
        const SharedKeys* shared = sharedKeysFor(context, times, n);
        if (shared && keyed->show(shared->block())) return;
        keyed->ownKeys();
        from = 0;
    }
    if (n > from) std::memcpy(series.times + from, times + from, sizeof(int32_t) * (n - from));
}

}  // namespace

int32_t prepareResult(const FormulaRunContext& context, ZRFormulaNode& node, const char* name, int32_t period,
                      int32_t n, const int32_t* times, int32_t inputsChangedFrom, bool mayContinue) {
    const int32_t s = context.start;
    const int32_t r = node.recordedCount;
    if (s >= 0 && node.result && r >= 0 && s <= r && r <= n && mayContinue) {
        const int32_t from = std::max(0, std::min(s, inputsChangedFrom));
        // Most runs after the first: the series already shows the block, which holds the new keys.
        KeyedSeries* keyed = asKeyed(node.result.get());
        const SharedKeys* shared = keyed ? sharedKeysFor(context, times, n) : nullptr;
        if (!shared || !keyed->extend(*shared->block(), n)) {
            if (!resize(*node.result, n)) return -1;
            giveKeys(context, *node.result, n, times, from);
        }
        node.changedFrom = from;
        return from;
    }
    if (!node.result) {
        // A series over the bars' keys shows the formula's block of them; any other has a copy.
        if (sharedKeysFor(context, times, n)) node.result = std::make_shared<KeyedSeries>(name, period, n);
        else node.result = std::make_shared<ZRXYDataSeries>(name, period, n, times);
        if (node.result->count() != n) {
            node.result.reset();
            return -1;
        }
        if (asKeyed(node.result.get())) giveKeys(context, *node.result, n, times, 0);
    } else {
        if (!resize(*node.result, n)) return -1;
        giveKeys(context, *node.result, n, times, 0);
    }
    node.changedFrom = 0;
    return 0;
}

void finishResult(ZRFormulaNode& node, int32_t n, const int32_t* times) {
    node.recordedCount = n;
    node.recordedLastTime = n > 0 ? times[n - 1] : 0;
}

int32_t argumentsChangedFrom(const ZRFormulaNode& call) {
    int32_t from = INT32_MAX;
    for (const ZRFormulaNode* a = call.children[0].get(); a; a = a->next.get()) from = std::min(from, a->changedFrom);
    return from;
}

namespace {

// What constantSeries records on a literal's node, without the series: the bars from the run's
// start on are new when it continues, else every bar.
void noteLiteral(const FormulaRunContext& context, ZRFormulaNode& node, int32_t n, const int32_t* times) {
    const int32_t s = context.start;
    const int32_t r = node.recordedCount;
    node.changedFrom = s >= 0 && r >= 0 && s <= r && r <= n ? s : 0;
    finishResult(node, n, times);
}

}  // namespace

tillerbay::ZRXYDataSeries* binaryOperator(const FormulaRunContext& context, ZRFormulaNode& node, const OperatorOperand& left,
                         const OperatorOperand& right, int32_t subCode, std::vector<kernels::KernelPass>* deferred) {
    const tillerbay::ZROHLCDataSerial* bars = context.bars;
    for (const OperatorOperand* side : {&left, &right}) {
        if (!side->literal) continue;
        if (!bars) return nullptr;
        noteLiteral(context, *side->literal, bars->count(), bars->times);
    }
    if ((!left.literal && !left.series) || (!right.literal && !right.series)) return nullptr;
    // The result lies on the left operand's bars; a literal's are the bound bars.
    const int32_t n = left.literal ? bars->count() : left.series->count();
    const int32_t* times = left.literal ? bars->times : left.series->times;
    const int32_t period = left.literal ? bars->period : left.series->period;
    int32_t inputs = INT32_MAX;
    for (const auto& child : node.children)
        if (child) inputs = std::min(inputs, child->changedFrom);
    const int32_t from = prepareResult(context, node, "EW", period, n, times, inputs);
    if (from < 0) return nullptr;
    const int32_t both = std::min(n, right.literal ? bars->count() : right.series->count());
    // A deferred pass is filed even when it has no bar to compute, so that the tree's root can
    // widen it (see fuseOperatorTree).
    if (both > from || deferred) {
        // The pass is written field by field where it is kept: a copy of one built on the stack
        // would read it back in wider pieces than it was written, which waits for the writes.
        kernels::KernelPass alone;
        kernels::KernelPass& pass = deferred ? deferred->emplace_back() : alone;
        pass.op = static_cast<kernels::BinaryOp>(subCode);
        pass.a.values = left.literal ? nullptr : left.series->values;
        pass.a.value = left.value;
        pass.b.values = right.literal ? nullptr : right.series->values;
        pass.b.value = right.value;
        pass.out = node.result->values;
        pass.from = std::min(from, both);
        pass.to = both;
        if (!deferred) kernels::runPassesByStretch(&pass, 1, both - from);
    }
    for (int32_t i = std::max(from, both); i < n; ++i) node.result->values[i] = kNaN;
    finishResult(node, n, times);
    return node.result.get();
}

double* fuseOperatorTree(kernels::KernelPass* passes, std::size_t count, const double* rootOut, bool& fused,
                         std::vector<double>& scratch) {
    if (count == 0) return nullptr;
    bool sameEnd = true;
    int64_t from = passes[0].from;
    for (std::size_t k = 0; k < count; ++k) {
        sameEnd = sameEnd && passes[k].to == passes[0].to;
        from = std::min(from, passes[k].from);
    }
    if (count < 2 || !sameEnd) {
        if (fused)
            for (std::size_t k = 0; k < count; ++k)
                if (!passes[k].keepsFrom) passes[k].from = 0;
        fused = false;
        return nullptr;
    }
    int32_t slots = 0;
    for (std::size_t k = 0; k < count; ++k) {
        kernels::KernelPass& pass = passes[k];
        if (!pass.keepsFrom) pass.from = from;
        if (pass.out == rootOut) continue;
        bool read = false;
        for (std::size_t j = k + 1; j < count; ++j) {
            if (passes[j].a.values == pass.out) passes[j].aSlot = slots, read = true;
            if (passes[j].b.values == pass.out) passes[j].bSlot = slots, read = true;
        }
        if (read) pass.outSlot = slots++;
    }
    fused = slots > 0;
    if (!fused) return nullptr;
    const std::size_t room = static_cast<std::size_t>(slots) * static_cast<std::size_t>(kOperatorStretch);
    if (scratch.size() < room) scratch.resize(room);
    return scratch.data();
}

SeriesPtr constantSeries(const FormulaRunContext& context, ZRFormulaNode& node, double value) {
    const tillerbay::ZROHLCDataSerial* bars = context.bars;
    if (!bars) return nullptr;
    const int32_t n = bars->count();
    const int32_t from = prepareResult(context, node, "CLOSE", bars->period, n, bars->times);
    if (from < 0) return nullptr;
    // An unchanged literal on unchanged bars changes nothing: only the bars from the start are new.
    std::fill(node.result->values + from, node.result->values + n, value);
    finishResult(node, n, bars->times);
    return node.result;
}

SeriesPtr literalArgument(const FormulaRunContext& context, ZRFormulaNode& node, double value) {
    const tillerbay::ZROHLCDataSerial* bars = context.bars;
    if (!bars) return nullptr;
    LiteralSeries* literal = asLiteral(node.result.get());
    if (!literal) {
        auto made = std::make_shared<LiteralSeries>(bars->period);
        literal = made.get();
        node.result = std::move(made);
        node.recordedCount = -1;
    }
    const bool kept = literal->show(*bars, value);
    // As for a filled series: an unchanged value on unchanged bars changes only the bars from the start.
    const int32_t n = bars->count();
    const int32_t s = context.start;
    const int32_t r = node.recordedCount;
    node.changedFrom = kept && s >= 0 && r >= 0 && s <= r && r <= n ? s : 0;
    finishResult(node, n, bars->times);
    return node.result;
}

SeriesPtr sharedSeries(const FormulaRunContext& context, ZRFormulaNode& node, const SeriesPtr& source,
                       int32_t sourceChangedFrom) {
    if (!source) return nullptr;
    const int32_t n = source->count();
    const int32_t s = context.start;
    const int32_t r = node.recordedCount;
    // The bars a copy would have taken again: those from the run's start or the source's change.
    node.changedFrom = node.result == source && s >= 0 && r >= 0 && s <= r && r <= n
                           ? std::max(0, std::min(s, sourceChangedFrom))
                           : 0;
    node.result = source;
    finishResult(node, n, source->times);
    return source;
}

SeriesPtr copiedSeries(const FormulaRunContext& context, ZRFormulaNode& node, const ZRXYDataSeries* source,
                       int32_t sourceChangedFrom) {
    if (!source) return nullptr;
    const int32_t n = source->count();
    const int32_t from = prepareResult(context, node, source->name, source->period, n, source->times, sourceChangedFrom);
    if (from < 0) return nullptr;
    if (n > from) std::memcpy(node.result->values + from, source->values + from, sizeof(double) * (n - from));
    finishResult(node, n, source->times);
    return node.result;
}

}  // namespace zrformula

namespace zrformula {

HandlerRun beginRun(const FormulaRunContext& context, ZRFormulaNode& node, const char* name, int32_t period, int32_t n,
                    const int32_t* times, int32_t f, int32_t margin, bool mayContinue) {
    FormulaRunContext local = context;
    if (local.start >= 0) local.start = std::min(local.start, argumentsChangedFrom(node));
    const int32_t s = local.start;
    const int32_t r = node.recordedCount;
    const bool continues = mayContinue && s >= 0 && node.result && r >= 0 && s <= r && r <= n &&
                           node.recordedFirstValid == f && static_cast<int64_t>(s) >= static_cast<int64_t>(f) + margin;
    HandlerRun run;
    run.from = prepareResult(local, node, name, period, n, times, INT32_MAX, continues);
    run.incremental = continues && run.from >= 0;
    if (!run.incremental && run.from >= 0) {
        // A full run starts over: the bars before the first valid one hold no value; the handler
        // writes every later bar.
        std::fill(node.result->values, node.result->values + std::clamp(f, 0, n), kNaN);
    }
    return run;
}

void finishRun(ZRFormulaNode& node, int32_t n, int32_t f, const int32_t* times) {
    finishResult(node, n, times);
    node.recordedFirstValid = f;
}

double firstValue(const ZRXYDataSeries& series) { return series.count() > 0 ? series.values[0] : kNaN; }

}  // namespace zrformula
