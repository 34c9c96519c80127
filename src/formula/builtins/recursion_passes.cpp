#include "formula/builtins/recursion_passes.h"

#include "core/cpu_features.h"
#include "formula/builtins/kernel_ops.h"

#include <algorithm>

namespace zrformula {
namespace {

// A pass's factors, held apart from the pass so that the loop's stores cannot touch them.
struct Factors {
    RecursionFactors f;
    explicit Factors(const RecursionPass& p) : f{p.keep, p.take} {}
    // The recursion's step; the same expression as the handler's own loop, so the same bits.
    double step(double previous, double x) const { return recursionStep(f, previous, x); }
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

namespace {

// Whether the pass reads what `out` points at.
bool reads(const kernels::KernelPass& pass, const double* out) {
    return out && (pass.a.values == out || pass.b.values == out);
}

// Whether the pass reads what `writer` writes, in its series or its slot.
bool readsPass(const kernels::KernelPass& pass, const kernels::KernelPass& writer) {
    if (writer.outSlot >= 0 && (pass.aSlot == writer.outSlot || pass.bSlot == writer.outSlot)) return true;
    return reads(pass, writer.out);
}

// Puts the passes that read no recursion's values, directly or through another pass, first, in their
// order, and the others after them, in theirs; returns how many come first. A pass whose values a
// recursion reads writes its series (the recursions read no slot).
std::size_t splitAroundRecursions(const RecursionPass* recursions, std::size_t recursionCount,
                                  kernels::KernelPass* passes, std::size_t passCount) {
    std::size_t before = 0;
    for (std::size_t k = 0; k < passCount; ++k) {
        kernels::KernelPass& pass = passes[k];
        bool after = false;
        for (std::size_t r = 0; r < recursionCount && !after; ++r) after = reads(pass, recursions[r].out);
        for (std::size_t j = before; j < k && !after; ++j) after = readsPass(pass, passes[j]);
        bool readByRecursion = false;
        for (std::size_t r = 0; r < recursionCount; ++r)
            readByRecursion = readByRecursion || recursions[r].in == pass.out;
        if (readByRecursion && pass.outSlot >= 0) {
            for (std::size_t j = k + 1; j < passCount; ++j) {
                if (passes[j].aSlot == pass.outSlot) passes[j].aSlot = -1;
                if (passes[j].bSlot == pass.outSlot) passes[j].bSlot = -1;
            }
            pass.outSlot = -1;
        }
        if (after) continue;
        // Moved in front of the passes after the recursions met so far, keeping both orders.
        const kernels::KernelPass moved = pass;
        for (std::size_t j = k; j > before; --j) passes[j] = passes[j - 1];
        passes[before++] = moved;
    }
    return before;
}

// The passes before the recursions, the recursions and the passes after them over the elements
// from `at` to `stop` - 1, a stretch at a time.
void runByStretch(const RecursionPass* recursions, std::size_t recursionCount, const kernels::KernelPass* passes,
                  std::size_t beforeCount, std::size_t passCount, std::int64_t at, std::int64_t stop,
                  std::int64_t stretch, double* scratch) {
    for (; at < stop; at += stretch) {
        const std::int64_t end = stop - at > stretch ? at + stretch : stop;
        kernels::runPassesOver(passes, beforeCount, at, end, stretch, kernels::KernelPath::Auto, scratch);
        runRecursions(recursions, recursionCount, at, end);
        kernels::runPassesOver(passes + beforeCount, passCount - beforeCount, at, end, stretch,
                               kernels::KernelPath::Auto, scratch);
    }
}

#if KS_FORMULA_X86

using kernels::BinaryOp;

// The slots of the blocked run: a ring of 64 elements each, four blocks of 16, of which three are
// in use at a time (the block whose passes run ahead of the recursions, the recursions' block and
// the one behind). A step is chosen once a block and runs over its 16 elements four at a time:
// choosing it costs about what the arithmetic of four elements does.
constexpr int kRingSlots = 16;
constexpr std::int64_t kBlock = 16;
constexpr std::int64_t kRing = 64;
constexpr std::size_t kMaxSteps = 24;

// Where an operand or a result of a step lies: a series (read at the element), a ring (at the
// element's place in it) or a literal (the same values at every block).
enum Place : std::int32_t { InSeries = 0, InRing = 1, Literal = 2 };

// A pass as the blocked loop runs it: an operand's four elements are at its pointer plus the
// offset its place gives (the element for a series, less a copy's shift; the place in the ring).
struct Step {
    BinaryOp op = BinaryOp::Add;
    Place aPlace = InSeries, bPlace = InSeries, outPlace = InSeries;
    const double* a = nullptr;
    const double* b = nullptr;
    double* out = nullptr;
    // How far back a series operand is read (REF's copy, or a copy read in its place).
    std::int64_t aShift = 0, bShift = 0;
};

struct Blocks {
    // The tree's slots, then one for each recursion's input.
    alignas(32) double rings[kRingSlots + 2][kRing];
    alignas(32) double literals[kMaxSteps][2][kBlock];
    Step steps[kMaxSteps];
};

// The step of pass `k`, its literals and rings in `blocks`.
void makeStep(const kernels::KernelPass& p, std::size_t k, Blocks& blocks) {
    Step& step = blocks.steps[k];
    step.op = p.op;
    const auto operand = [&](const kernels::KernelOperand& o, std::int32_t slot, int side, Place& place,
                             const double*& at) {
        if (slot >= 0) {
            place = InRing;
            at = blocks.rings[slot];
        } else if (o.values) {
            place = InSeries;
            at = o.values;
        } else {
            place = Literal;
            std::fill(blocks.literals[k][side], blocks.literals[k][side] + kBlock, o.value);
            at = blocks.literals[k][side];
        }
    };
    operand(p.a, p.aSlot, 0, step.aPlace, step.a);
    if (p.op == BinaryOp::Copy) {
        step.aShift = static_cast<std::int64_t>(p.b.value);
        step.bPlace = step.aPlace;
        step.b = step.a;
        step.bShift = step.aShift;
    } else {
        operand(p.b, p.bSlot, 1, step.bPlace, step.b);
    }
    step.outPlace = p.outSlot >= 0 ? InRing : InSeries;
    step.out = p.outSlot >= 0 ? blocks.rings[p.outSlot] : p.out;
}

// One step over the block of kBlock elements from `i`, four at a time.
template <BinaryOp Op>
KS_AVX [[gnu::always_inline]] inline void runStep(const double* a, const double* b, double* out) {
    for (std::int64_t j = 0; j < kBlock; j += 4) {
        const __m256d x = _mm256_loadu_pd(a + j);
        const __m256d y = _mm256_loadu_pd(b + j);
        if constexpr (Op == BinaryOp::Copy) _mm256_storeu_pd(out + j, x);
        else _mm256_storeu_pd(out + j, kernels::ops::avxOp<Op>(x, y));
    }
}

// The steps over the block of kBlock elements from `i`, at `position` in the rings. Inside the
// blocked loop, so that the recursions' values stay in their registers across it.
KS_AVX [[gnu::always_inline]] inline void runSteps(const Step* steps, std::size_t count, std::int64_t i,
                                                   std::int64_t position) {
    const std::int64_t offsets[3] = {i, position, 0};
    for (std::size_t k = 0; k < count; ++k) {
        const Step& p = steps[k];
        const double* a = p.a + (offsets[p.aPlace] - p.aShift);
        const double* b = p.b + (offsets[p.bPlace] - p.bShift);
        double* out = p.out + offsets[p.outPlace];
        switch (p.op) {
        case BinaryOp::Add: runStep<BinaryOp::Add>(a, b, out); break;
        case BinaryOp::Subtract: runStep<BinaryOp::Subtract>(a, b, out); break;
        case BinaryOp::Multiply: runStep<BinaryOp::Multiply>(a, b, out); break;
        case BinaryOp::Divide: runStep<BinaryOp::Divide>(a, b, out); break;
        case BinaryOp::And: runStep<BinaryOp::And>(a, b, out); break;
        case BinaryOp::Or: runStep<BinaryOp::Or>(a, b, out); break;
        case BinaryOp::Equal: runStep<BinaryOp::Equal>(a, b, out); break;
        case BinaryOp::NotEqual: runStep<BinaryOp::NotEqual>(a, b, out); break;
        case BinaryOp::GreaterEqual: runStep<BinaryOp::GreaterEqual>(a, b, out); break;
        case BinaryOp::LessEqual: runStep<BinaryOp::LessEqual>(a, b, out); break;
        case BinaryOp::Less: runStep<BinaryOp::Less>(a, b, out); break;
        case BinaryOp::Greater: runStep<BinaryOp::Greater>(a, b, out); break;
        case BinaryOp::Maximum: runStep<BinaryOp::Maximum>(a, b, out); break;
        case BinaryOp::Minimum: runStep<BinaryOp::Minimum>(a, b, out); break;
        case BinaryOp::Absolute: runStep<BinaryOp::Absolute>(a, b, out); break;
        default: runStep<BinaryOp::Copy>(a, b, out); break;  // the copy; no remainder comes here
        }
    }
}

// One or two recursions over the bars from `lo` to `hi` - 1 (a whole number of blocks), every
// recursion and pass computing every one of them: block by block, the passes before the
// recursions one block ahead of them and the passes after them one block behind, all in one loop,
// so that the element-wise work fills the time each bar of the recursions waits on the one before.
// A recursion reads its input from a ring when a pass before it makes that input (RingA, RingB):
// the input's series is then not written at these bars, which nothing reads again (an
// element-wise pass makes a bar's value from the same bar of its operands on every run).
// The same arithmetic as the recursions' and passes' own loops, so the same bits.
template <int Count, bool RingA, bool RingB>
KS_AVX void runBlocked(const RecursionPass* recursions, Blocks& blocks, std::size_t beforeCount, std::size_t passCount,
                       std::int64_t lo, std::int64_t hi) {
    const Step* before = blocks.steps;
    const Step* after = blocks.steps + beforeCount;
    const std::size_t afterCount = passCount - beforeCount;
    const RecursionPass& a = recursions[0];
    const RecursionPass& b = recursions[Count - 1];
    const RecursionFactors factorsA{a.keep, a.take}, factorsB{b.keep, b.take};
    const double* inA = RingA ? blocks.rings[kRingSlots] : a.in;
    const double* inB = RingB ? blocks.rings[kRingSlots + 1] : b.in;
    double *outA = a.out, *outB = b.out;
    double previousA = outA[lo - 1], previousB = outB[lo - 1];
    runSteps(before, beforeCount, lo, 0);
    for (std::int64_t i = lo; i < hi; i += kBlock) {
        const std::int64_t position = (i - lo) & (kRing - 1);
        if (i + kBlock < hi) runSteps(before, beforeCount, i + kBlock, (position + kBlock) & (kRing - 1));
        for (std::int64_t k = 0; k < kBlock; ++k) {
            const double xa = inA[RingA ? position + k : i + k];
            previousA = recursionStep(factorsA, previousA, xa);
            outA[i + k] = previousA;
            if constexpr (Count == 2) {
                const double xb = inB[RingB ? position + k : i + k];
                previousB = recursionStep(factorsB, previousB, xb);
                outB[i + k] = previousB;
            }
        }
        if (i > lo) runSteps(after, afterCount, i - kBlock, (position - kBlock) & (kRing - 1));
    }
    runSteps(after, afterCount, hi - kBlock, (hi - kBlock - lo) & (kRing - 1));
    kernels::ops::leaveAvx();
}

// Whether two steps give the same values: the same operation of the same operands.
bool sameStep(const Step& x, const Step& y) {
    return x.op == y.op && x.aPlace == y.aPlace && x.bPlace == y.bPlace && x.a == y.a && x.b == y.b &&
           x.aShift == y.aShift && x.bShift == y.bShift && x.aPlace != Literal && x.bPlace != Literal;
}

// Points the operands that read the ring `from` at `to` (a series read `shift` back, or a ring).
void readElsewhere(Step* steps, std::size_t count, const double* from, Place place, const double* to,
                   std::int64_t shift) {
    for (std::size_t j = 0; j < count; ++j) {
        Step& s = steps[j];
        if (s.aPlace == InRing && s.a == from) s.aPlace = place, s.a = to, s.aShift = shift;
        if (s.bPlace == InRing && s.b == from) s.bPlace = place, s.b = to, s.bShift = shift;
    }
}

// Fewer steps for the same values: a copy into a ring is read in its place (at these bars the copy
// is its input read its offset back), and a step that repeats an earlier one of the same group
// into a ring gives way to it (`C-LC` read twice). Keeps the order; lowers the counts.
void shortenSteps(Step* steps, std::size_t& beforeCount, std::size_t& passCount) {
    std::size_t kept = 0, keptBefore = 0;
    for (std::size_t k = 0; k < passCount; ++k) {
        Step& step = steps[k];
        bool gone = false;
        if (step.outPlace == InRing && step.op == BinaryOp::Copy && step.aPlace == InSeries) {
            readElsewhere(steps + k + 1, passCount - k - 1, step.out, InSeries, step.a, step.aShift);
            gone = true;
        } else if (step.outPlace == InRing) {
            const std::size_t groupStart = k < beforeCount ? 0 : keptBefore;
            for (std::size_t j = groupStart; j < kept && !gone; ++j) {
                if (steps[j].outPlace != InRing || !sameStep(steps[j], step)) continue;
                readElsewhere(steps + k + 1, passCount - k - 1, step.out, InRing, steps[j].out, 0);
                gone = true;
            }
        }
        if (!gone) steps[kept++] = step;
        if (k + 1 == beforeCount) keptBefore = kept;
    }
    if (beforeCount == 0) keptBefore = 0;
    beforeCount = keptBefore;
    passCount = kept;
}

// Makes the steps of the passes, with the inputs of the recursions that a pass before them makes
// in rings of their own, and runs the blocked loop. Compiled as the rest of the program is: only the
// loop itself is AVX code, so that the calls made here run with the upper vector state clean.
void runBlockedTree(const RecursionPass* recursions, std::size_t recursionCount,
                           const kernels::KernelPass* passes, std::size_t beforeCount, std::size_t passCount,
                           std::int64_t lo, std::int64_t hi) {
    const std::size_t givenCount = passCount;
    Blocks blocks;
    for (std::size_t k = 0; k < passCount; ++k) makeStep(passes[k], k, blocks);
    shortenSteps(blocks.steps, beforeCount, passCount);
    bool ring[2] = {false, false};
    for (std::size_t r = 0; r < recursionCount; ++r) {
        // An input both recursions read keeps its series.
        if (recursionCount == 2 && recursions[0].in == recursions[1].in) break;
        for (std::size_t k = 0; k < beforeCount && !ring[r]; ++k) {
            Step& step = blocks.steps[k];
            if (step.outPlace != InSeries || step.out != recursions[r].in) continue;
            // Only the recursion reads it (the passes after it read no recursion's input).
            bool readByPass = false;
            for (std::size_t j = 0; j < givenCount; ++j)
                readByPass = readByPass || reads(passes[j], recursions[r].in);
            if (readByPass) break;
            step.outPlace = InRing;
            step.out = blocks.rings[kRingSlots + r];
            ring[r] = true;
        }
    }
    if (recursionCount == 1) {
        if (ring[0]) runBlocked<1, true, false>(recursions, blocks, beforeCount, passCount, lo, hi);
        else runBlocked<1, false, false>(recursions, blocks, beforeCount, passCount, lo, hi);
    } else if (ring[0] && ring[1]) {
        runBlocked<2, true, true>(recursions, blocks, beforeCount, passCount, lo, hi);
    } else if (ring[0]) {
        runBlocked<2, true, false>(recursions, blocks, beforeCount, passCount, lo, hi);
    } else if (ring[1]) {
        runBlocked<2, false, true>(recursions, blocks, beforeCount, passCount, lo, hi);
    } else {
        runBlocked<2, false, false>(recursions, blocks, beforeCount, passCount, lo, hi);
    }
}

// The bars every recursion and pass computes, as [lo, hi), when the passes can run blocked (no
// remainder, few slots, copies that read their input at those bars); empty otherwise.
void blockedBars(const RecursionPass* recursions, std::size_t recursionCount, const kernels::KernelPass* passes,
                 std::size_t passCount, std::int64_t& lo, std::int64_t& hi) {
    lo = 1;
    hi = INT64_MAX;
    for (std::size_t k = 0; k < recursionCount; ++k) {
        lo = std::max(lo, recursions[k].from);
        hi = std::min(hi, recursions[k].to);
    }
    for (std::size_t k = 0; k < passCount; ++k) {
        const kernels::KernelPass& p = passes[k];
        const bool fits = p.outSlot < kRingSlots && p.aSlot < kRingSlots && p.bSlot < kRingSlots;
        if (passCount > kMaxSteps || p.op == BinaryOp::Remainder || !fits || (!p.out && p.outSlot < 0)) {
            hi = lo;
            return;
        }
        lo = std::max(lo, p.from);
        hi = std::min(hi, p.to);
        if (p.op == BinaryOp::Copy) lo = std::max(lo, static_cast<std::int64_t>(p.a.value));
    }
    hi = hi > lo ? lo + (hi - lo) / kBlock * kBlock : lo;
}

#endif

}  // namespace

void runTreeByStretch(const RecursionPass* recursions, std::size_t recursionCount, kernels::KernelPass* passes,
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
    const std::size_t beforeCount = splitAroundRecursions(recursions, recursionCount, passes, passCount);
    std::int64_t lo = first, hi = first;
#if KS_FORMULA_X86
    if (recursionCount <= 2 && cpuHasAvx()) blockedBars(recursions, recursionCount, passes, passCount, lo, hi);
    // Too few bars to be worth the blocks' start.
    if (hi - lo < 8 * kBlock) lo = hi = first;
#endif
    runByStretch(recursions, recursionCount, passes, beforeCount, passCount, first, lo, stretch, scratch);
#if KS_FORMULA_X86
    if (hi > lo) runBlockedTree(recursions, recursionCount, passes, beforeCount, passCount, lo, hi);
#endif
    runByStretch(recursions, recursionCount, passes, beforeCount, passCount, std::max(first, hi), end, stretch,
                 scratch);
}

}  // namespace zrformula
