#pragma once
// The protocol every built-in handler follows to compute its result over the bound bar series, in
// full or only from the run's start bar, reusing the call node's result series from run to run.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/builtins/recursion_passes.h"
#include "formula/builtins/series_kernels.h"
#include "formula/formula_node.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

class ZRFormula;

namespace zrformula {

using SeriesPtr = std::shared_ptr<tillerbay::ZRXYDataSeries>;

// What a handler reads of the run: the bound bars (null: every bar-dependent node yields none), the
// run's start bar (-1 for a full run; a handler may lower it for the rest of the run) and the formula.
// `recursions`, when given, takes the recursion of an EMA or SMA of literal lengths instead of the
// handler running it: the call's result is made and its bookkeeping done, and its values are
// computed when the evaluator runs the passes there (a call read only by operators, whose passes
// wait for their tree anyway). The evaluator may leave the passes that make such a call's first
// argument (ABS, MAX or MIN of a tree) to that tree too: the argument's series then holds its values
// up to its first valid bar only, which is all a handler that leaves its recursion reads.
struct FormulaRunContext {
    tillerbay::ZROHLCDataSerial* bars = nullptr;
    int32_t start = -1;
    ZRFormula* formula = nullptr;
    std::vector<RecursionPass>* recursions = nullptr;
    // `passes`, when given, takes the pass of an element-wise call (ABS, MAX or MIN against a
    // number) whose first argument is a tree of operators that has not run yet: the call's pass
    // joins that tree, so that the tree's values stay in the cache, and the evaluator runs them all
    // once the call has filed its pass. `argumentFirstValid` is then the first valid bar of the
    // first argument, whose series does not hold its values.
    std::vector<kernels::KernelPass>* passes = nullptr;
    int32_t argumentFirstValid = -1;
};

// The node cache rule: makes the node's result series hold `n` values over the reference keys and
// returns the first bar to compute. Incremental (returns the start bar s) when s >= 0, the node has a
// result and its recorded bar count r satisfies s <= r <= n, and `mayContinue` holds; the keys are
// then copied from s on. Otherwise the series is made (name, period, n NaN values) or resized and all
// keys are copied; returns 0. Resizing takes the series' lock.
// `inputsChangedFrom` is the first bar at which an input changed in this run (see
// ZRFormulaNode::changedFrom); an incremental run starts there when it is before s. Returns -1, and
// the handler yields none, when the series cannot grow.
int32_t prepareResult(const FormulaRunContext& context, ZRFormulaNode& node, const char* name, int32_t period,
                      int32_t n, const int32_t* times, int32_t inputsChangedFrom = INT32_MAX, bool mayContinue = true);

// The earliest changedFrom of a call's arguments.
int32_t argumentsChangedFrom(const ZRFormulaNode& call);

// Records the bar count and the key of the last reference bar on the node.
void finishResult(ZRFormulaNode& node, int32_t n, const int32_t* times);

// An operand of an operator: the series a child evaluated to, or a literal child (a number or a
// parameter) that stands for its value at every bar of the bound bars and gets no series of its own.
struct OperatorOperand {
    const tillerbay::ZRXYDataSeries* series = nullptr;
    ZRFormulaNode* literal = nullptr;
    double value = 0;
};

// The operator handler: out[i] = kernel(L[i], R[i]) into the node's series "EW" over L's bars; none
// when either operand is none (a literal is none without bars). Sub-codes 0 to 12 of the kernels.
// A literal operand keeps the bookkeeping of constantSeries on its node. With `deferred`, the
// result is made and its bookkeeping done, but its values are computed only when the caller runs
// the pass appended there: the evaluator runs the passes of a whole tree of operators together, a
// stretch of bars at a time, so that each node's values are read again while still in the cache.
// The result is the node's own series (node.result), returned without a share of it.
tillerbay::ZRXYDataSeries* binaryOperator(const FormulaRunContext& context, ZRFormulaNode& node, const OperatorOperand& left,
                         const OperatorOperand& right, int32_t subCode,
                         std::vector<kernels::KernelPass>* deferred = nullptr);

// The stretch of bars the evaluator runs a tree's operator passes over at a time: 2,048 bars keep a
// tree's values of one stretch in the core's second-level cache.
inline constexpr int64_t kOperatorStretch = 2048;

// Fuses the passes of one tree of operators (its root's result at rootOut) before they run: the
// values of an operator inside the tree, which only its parent reads, stay in a slot of `scratch`
// for the stretch being run instead of going to its series, and every pass runs from the earliest
// bar any of them starts at (the operators are element-wise, so the values are the same), so that
// no pass reads a value the run did not make; a pass that keeps its first element (keepsFrom, a
// call's own pass on its argument's tree) only reads what the others make. The series of the inner operators then do not hold
// their values; `fused` (kept on the root) says so, and a tree that cannot be fused after one that
// was (passes that end at different bars) runs every pass from bar 0, which makes them again.
// Returns the scratch to run the passes with, or null when none is used.
double* fuseOperatorTree(kernels::KernelPass* passes, std::size_t count, const double* rootOut, bool& fused,
                         std::vector<double>& scratch);

// A numeric literal: the value at every bar of the bound bars, in the node's series "CLOSE"; none
// without bars.
SeriesPtr constantSeries(const FormulaRunContext& context, ZRFormulaNode& node, double value);

// A number or a parameter read as a function's argument: the node's LiteralSeries shows the value at
// every bar of the bound bars, filled again only when the value changes; none without bars.
SeriesPtr literalArgument(const FormulaRunContext& context, ZRFormulaNode& node, double value);

// A variable read as an operand or an argument, when its series was filed earlier in this run and
// nothing of the run writes it again: the node yields the variable's own series instead of a copy.
SeriesPtr sharedSeries(const FormulaRunContext& context, ZRFormulaNode& node, const SeriesPtr& source,
                       int32_t sourceChangedFrom);

// The values of another series copied into the node's own series (a variable reference), reusing
// it from run to run; none when the source is none.
SeriesPtr copiedSeries(const FormulaRunContext& context, ZRFormulaNode& node, const tillerbay::ZRXYDataSeries* source,
                       int32_t sourceChangedFrom);

// The dispatch of a call node by its function id; arguments in source order (null where missing).
SeriesPtr dispatchBuiltin(FormulaRunContext& context, ZRFormulaNode& call, const SeriesPtr& first,
                          const SeriesPtr& second, const SeriesPtr& third);

}  // namespace zrformula

namespace zrformula {

// How a family handler's run goes: the first bar it recomputes, and whether it continues the last
// run (incremental) or starts over (full; the result then holds n slots with the reference keys).
struct HandlerRun {
    int32_t from = -1;  // -1: the result could not be made; the handler yields none
    bool incremental = false;
};

// The protocol with a handler's own continuation rule: the run continues when the run's start bar
// (lowered to the first bar an argument changed) is at least `f + margin`, the recorded first valid
// index equals `f` and `mayContinue` holds, besides the node cache rule of prepareResult. A full run
// sets the bars before `f` to NaN; the handler writes every bar from `f` on.
HandlerRun beginRun(const FormulaRunContext& context, ZRFormulaNode& node, const char* name, int32_t period, int32_t n,
                    const int32_t* times, int32_t f, int32_t margin, bool mayContinue = true);

// Records the bar count, the first valid index and the last key on the node.
void finishRun(ZRFormulaNode& node, int32_t n, int32_t f, const int32_t* times);

// A per-bar parameter truncated toward zero to int32 (NaN and out-of-range values give 0 and the
// nearest bound); bars past the series' end read 0.
inline int32_t truncatedAt(const tillerbay::ZRXYDataSeries& series, int32_t i) {
    if (i < 0 || i >= series.dataCount) return 0;  // the field, not the virtual count(): read per bar
    const double v = series.values[i];
    if (!(v == v)) return 0;  // NaN
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The first value of a series read as a parameter (NaN when the series is empty).
double firstValue(const tillerbay::ZRXYDataSeries& series);

}  // namespace zrformula
