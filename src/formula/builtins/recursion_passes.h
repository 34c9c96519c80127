#pragma once
// First-order recursions of constant factors (EMA and SMA of literal lengths) as passes that the
// evaluator may put off and run together: each bar waits on the multiply and add of the bar before
// it, so one recursion alone leaves the processor idle for most of that wait; two independent ones
// run in one loop overlap their waits. Every bar gets the bits the recursion's own loop gives it.

#include <cstddef>
#include <climits>
#include <cstdint>

#include "formula/builtins/series_kernels.h"

struct ZRFormulaNode;

namespace zrformula {

// out[i] = x is NaN ? out[i-1] : keep * out[i-1] + take * x, with x = in[i], for from <= i < to
// (from >= 1: out[from-1] holds the value the recursion continues from). The factors are taken once
// per run (EMA's (N-1)/(N+1) and 2/(N+1), SMA's (N-M)/N and M/N): see recursionFactors.
struct RecursionPass {
    const double* in = nullptr;
    double* out = nullptr;
    std::int64_t from = 0;
    std::int64_t to = 0;
    double keep = 0;
    double take = 0;
    // The call whose result the pass writes: a run that stops before the pass ran leaves the node
    // to compute every bar on its next run.
    ZRFormulaNode* node = nullptr;
};

// The two factors of the recursion (kept * y + weight * x) / over, with the division taken once:
// the handlers' own loops and the passes use these.
struct RecursionFactors {
    double keep, take;
};
inline RecursionFactors recursionFactors(double kept, double weight, double over) {
    return {kept / over, weight / over};
}
inline double recursionStep(RecursionFactors f, double previous, double x) {
    return x != x ? previous : f.keep * previous + f.take * x;
}

// Runs the passes over their bars from `at` to `stop` - 1, two at a time in one loop over the bars
// they share. The passes must be independent: none reads what another writes. Run over one stretch
// after another, a pass continues where the last stretch left it.
void runRecursions(const RecursionPass* passes, std::size_t count, std::int64_t at = INT64_MIN,
                   std::int64_t stop = INT64_MAX);

// Runs the recursions of a tree of operators and its passes, so that the passes read and write the
// values while they are still in the cache: the passes that read no recursion's values (the
// recursions' inputs among them) before the recursions, the others after them, a stretch of
// `stretch` elements at a time (see kernels::runPassesByStretch), or, where every recursion and
// pass computes the same bars, in one loop with one or two recursions, sixteen bars at a time, the
// passes a block ahead and a block behind. Reorders `passes` so (each group keeps its order); a
// pass whose values a recursion reads writes its series instead of a slot.
void runTreeByStretch(const RecursionPass* recursions, std::size_t recursionCount, kernels::KernelPass* passes,
                      std::size_t passCount, std::int64_t stretch, double* scratch);

}  // namespace zrformula
