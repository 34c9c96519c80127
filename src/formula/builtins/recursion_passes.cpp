#include "formula/builtins/recursion_passes.h"

#include <algorithm>

namespace zrformula {
namespace {

// A pass's factors, held apart from the pass so that the loop's stores cannot touch them.
struct Factors {
    double kept, weight, over;
    explicit Factors(const RecursionPass& p) : kept(p.kept), weight(p.weight), over(p.over) {}
    // The recursion's step; the same expression as the handler's own loop, so the same bits.
    double step(double previous, double x) const { return x != x ? previous : (kept * previous + weight * x) / over; }
};

void runAlone(const RecursionPass& p, std::int64_t from, std::int64_t to) {
    if (to <= from) return;
    const Factors f(p);
    const double* in = p.in;
    double* out = p.out;
    double previous = out[from - 1];
    for (std::int64_t i = from; i < to; ++i) {
        previous = f.step(previous, in[i]);
        out[i] = previous;
    }
}

// The bars both passes compute run in one loop: the two dependency chains overlap.
// Each pass runs over [from, to) here: its own bars within the stretch.
void runPair(const RecursionPass& a, std::int64_t fromA, std::int64_t toA, const RecursionPass& b, std::int64_t fromB,
             std::int64_t toB) {
    const std::int64_t lo = std::max(fromA, fromB), hi = std::min(toA, toB);
    if (hi <= lo) {
        runAlone(a, fromA, toA);
        runAlone(b, fromB, toB);
        return;
    }
    runAlone(a, fromA, lo);
    runAlone(b, fromB, lo);
    const Factors fa(a), fb(b);
    const double *inA = a.in, *inB = b.in;
    double *outA = a.out, *outB = b.out;
    double previousA = outA[lo - 1], previousB = outB[lo - 1];
    for (std::int64_t i = lo; i < hi; ++i) {
        previousA = fa.step(previousA, inA[i]);
        previousB = fb.step(previousB, inB[i]);
        outA[i] = previousA;
        outB[i] = previousB;
    }
    runAlone(a, hi, toA);
    runAlone(b, hi, toB);
}

}  // namespace

void runRecursions(const RecursionPass* passes, std::size_t count, std::int64_t at, std::int64_t stop) {
    const auto from = [at](const RecursionPass& p) { return std::max(p.from, at); };
    const auto to = [stop](const RecursionPass& p) { return std::min(p.to, stop); };
    std::size_t k = 0;
    for (; k + 1 < count; k += 2) {
        const RecursionPass &a = passes[k], &b = passes[k + 1];
        runPair(a, from(a), to(a), b, from(b), to(b));
    }
    if (k < count) runAlone(passes[k], from(passes[k]), to(passes[k]));
}

void runTreeByStretch(const RecursionPass* recursions, std::size_t recursionCount, const kernels::KernelPass* passes,
                      std::size_t passCount, std::int64_t stretch, double* scratch) {
    if (recursionCount == 0 || passCount == 0 || stretch <= 0) {
        runRecursions(recursions, recursionCount);
        kernels::runPassesByStretch(passes, passCount, stretch, kernels::KernelPath::Auto, scratch);
        return;
    }
    std::int64_t first = passes[0].from, end = passes[0].to;
    for (std::size_t k = 1; k < passCount; ++k) {
        first = std::min(first, passes[k].from);
        end = std::max(end, passes[k].to);
    }
    for (std::size_t k = 0; k < recursionCount; ++k) {
        first = std::min(first, recursions[k].from);
        end = std::max(end, recursions[k].to);
    }
    for (std::int64_t at = first; at < end; at += stretch) {
        const std::int64_t stop = end - at > stretch ? at + stretch : end;
        runRecursions(recursions, recursionCount, at, stop);
        kernels::runPassesOver(passes, passCount, at, stop, stretch, kernels::KernelPath::Auto, scratch);
    }
}

}  // namespace zrformula
