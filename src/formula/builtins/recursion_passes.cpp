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
void runPair(const RecursionPass& a, const RecursionPass& b) {
    const std::int64_t lo = std::max(a.from, b.from), hi = std::min(a.to, b.to);
    if (hi <= lo) {
        runAlone(a, a.from, a.to);
        runAlone(b, b.from, b.to);
        return;
    }
    runAlone(a, a.from, lo);
    runAlone(b, b.from, lo);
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
    runAlone(a, hi, a.to);
    runAlone(b, hi, b.to);
}

}  // namespace

void runRecursions(const RecursionPass* passes, std::size_t count) {
    std::size_t k = 0;
    for (; k + 1 < count; k += 2) runPair(passes[k], passes[k + 1]);
    if (k < count) runAlone(passes[k], passes[k].from, passes[k].to);
}

}  // namespace zrformula
