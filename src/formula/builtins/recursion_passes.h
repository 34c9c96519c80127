#pragma once
// First-order recursions of constant factors (EMA and SMA of literal lengths) as passes that the
// evaluator may put off and run together: each bar waits on the division of the bar before it, so
// one recursion alone leaves the processor idle for most of that wait; two independent ones run in
// one loop overlap their waits. Every bar gets the bits the recursion's own loop gives it.

#include <cstddef>
#include <cstdint>

struct ZRFormulaNode;

namespace zrformula {

// out[i] = x is NaN ? out[i-1] : (kept * out[i-1] + weight * x) / over, with x = in[i], for
// from <= i < to (from >= 1: out[from-1] holds the value the recursion continues from).
struct RecursionPass {
    const double* in = nullptr;
    double* out = nullptr;
    std::int64_t from = 0;
    std::int64_t to = 0;
    double kept = 0;
    double weight = 0;
    double over = 1;
    // The call whose result the pass writes: a run that stops before the pass ran leaves the node
    // to compute every bar on its next run.
    ZRFormulaNode* node = nullptr;
};

// Runs the passes, two at a time in one loop over the bars they share. The passes must be
// independent: none reads what another writes.
void runRecursions(const RecursionPass* passes, std::size_t count);

}  // namespace zrformula
