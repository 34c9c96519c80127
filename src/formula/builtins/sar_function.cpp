// The parabolic stop and reverse over the bound bars, continuing its recursion from the state kept
// on the call node when only new bars came.

#include "formula/builtins/family_handlers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace zrformula {
namespace {

// Computes one stop price per bar by a bar-to-bar recursion: each bar reads its predecessor's
// side, extremes, acceleration and projected stop, then either carries the side on or flips it.
// parabolicSar first decides whether the stored series still match the arguments; if so it grows
// them and resumes at the run's first bar, otherwise it rebuilds them and seeds the start bar. The
// result series and the five state series must therefore stay aligned by bar index.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

class SarStateImpl : public FuncState {
public:
    // pos is 1 while the stop trails below price and -1 while it trails above; next holds the stop
    // projected for the following bar; hi and lo are the extremes since the last flip.
    std::unique_ptr<Series> af, next, pos, hi, lo;
    int32_t startBar = -1;
    double step = 0.0;
    double max = 0.0;

    // Locks one series at a time and stops at the first failed reserve, so earlier series may
    // already have grown. All five must exist, which a full run ensures.
    bool resizeAll(int32_t n) {
        for (Series* s : {af.get(), next.get(), pos.get(), hi.get(), lo.get()}) {
            std::lock_guard<tillerbay::SeriesMutex> lock(s->mutex);
            if (!s->reserve(n)) return false;
        }
        return true;
    }
};

SeriesPtr parabolicSar(const FormulaRunContext& context, ZRFormulaNode& node, const Series* nArg, const Series* sArg,
                       const Series* mArg) {
    const tillerbay::ZROHLCDataSerial* bars = context.bars;
    if (!nArg || !sArg || !mArg || !bars) return nullptr;
    const double n0 = firstValue(*nArg);
    // The argument is in percent: 2 gives a step of 0.02.
    const double step = firstValue(*sArg) / 100;
    const double max = firstValue(*mArg) / 100;
    const int32_t n = std::min(nArg->count(), bars->count());
    const int32_t f = std::min(bars->firstValidIndex(), n);
    const int32_t truncatedN = std::isnan(n0) ? 0 : truncatedAt(*nArg, 0);
    // A start before the first valid bar (N below 1) starts at the first valid bar.
    const int32_t b0 = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(f) + truncatedN - 1, f, INT32_MAX));
    auto* state = dynamic_cast<SarStateImpl*>(node.state.get());
    FormulaRunContext local = context;
    if (local.start >= 0) local.start = std::min(local.start, argumentsChangedFrom(node));
    // Resuming needs identical parameters and a start bar strictly before the first bar to
    // recompute, because that bar reads the one before it. A NaN step or max never compares equal,
    // so it forces a full run.
    const bool continues = state && node.recordedParameter == truncatedN && state->startBar == b0 &&
                           state->step == step && state->max == max && b0 < local.start;
    const HandlerRun run = beginRun(local, node, "SARofCurBar", nArg->period, n, nArg->times, f, 0, continues);
    if (run.from < 0) return nullptr;
    if (!state) {
        node.state = std::make_unique<SarStateImpl>();
        state = static_cast<SarStateImpl*>(node.state.get());
    }
    int32_t from = b0;
    if (run.incremental) {
        if (!state->resizeAll(n)) return nullptr;
        from = run.from;
    } else {
        state->af = std::make_unique<Series>("Af", nArg->period, n, nArg->times, kNaN);
        state->next = std::make_unique<Series>("next", nArg->period, n, nArg->times, kNaN);
        state->pos = std::make_unique<Series>("pos", nArg->period, n, nArg->times, 0.0);
        state->hi = std::make_unique<Series>("hi", nArg->period, n, nArg->times, 0.0);
        state->lo = std::make_unique<Series>("lo", nArg->period, n, nArg->times, 0.0);
        std::fill(node.result->values, node.result->values + std::min(b0, n), kNaN);
        state->startBar = b0;
        state->step = step;
        state->max = max;
    }
    const double* H = bars->highs;
    const double* L = bars->lows;
    const double* C = bars->closes;
    double* sar = node.result->values;
    // Fetched only now, since the branch above replaces or grows these series.
    double* af = state->af->values;
    double* nx = state->next->values;
    double* pos = state->pos->values;
    double* hi = state->hi->values;
    double* lo = state->lo->values;
    for (int32_t i = from; i < n; ++i) {
        if (i == b0) {
            // When b0 equals f the closes are the same, so the side starts at -1.
            pos[i] = C[f] < C[b0] ? 1 : -1;
            af[i] = step;
            hi[i] = H[i];
            lo[i] = L[i];
            if (pos[i] == 1) {
                sar[i] = L[i];
                nx[i] = sar[i] + af[i] * (hi[i] - sar[i]);
                if (nx[i] > L[i]) nx[i] = L[i];
            } else {
                sar[i] = H[i];
                nx[i] = sar[i] + af[i] * (lo[i] - sar[i]);
                if (nx[i] < H[i]) nx[i] = H[i];
            }
            continue;
        }
        const int32_t p = i - 1;
        hi[i] = std::max(hi[p], H[i]);
        lo[i] = std::min(lo[p], L[i]);
        if (pos[p] == 1 && nx[p] > L[i]) {
            pos[i] = -1;
            // The stop jumps to the old leg's highest high, this bar included, so it must be read
            // before hi restarts below.
            sar[i] = hi[i];
            hi[i] = H[i];
            lo[i] = L[i];
            af[i] = step;
            nx[i] = sar[i] + step * (lo[i] - sar[i]);
            nx[i] = std::max(nx[i], std::max(H[p], H[i]));
        } else if (pos[p] == 1) {
            pos[i] = 1;
            sar[i] = nx[p];
            // Acceleration grows only on a new high and is capped: 0.19 plus 0.02 with a max of
            // 0.2 gives 0.2.
            af[i] = hi[i] > hi[p] && af[p] < max ? std::min(af[p] + step, max) : af[p];
            nx[i] = sar[i] + af[i] * (hi[i] - sar[i]);
            const double floor = std::min(L[p], L[i]);
            if (nx[i] > floor) nx[i] = floor;
        } else if (H[i] >= nx[p]) {
            pos[i] = 1;
            sar[i] = lo[i];
            hi[i] = H[i];
            lo[i] = L[i];
            af[i] = step;
            nx[i] = sar[i] + step * (hi[i] - sar[i]);
            const double floor = std::min(L[p], L[i]);
            if (nx[i] > floor) nx[i] = floor;
        } else {
            pos[i] = -1;
            sar[i] = nx[p];
            af[i] = lo[i] < lo[p] && af[p] < max ? std::min(af[p] + step, max) : af[p];
            nx[i] = sar[i] + af[i] * (lo[i] - sar[i]);
            const double ceiling = std::max(H[p], H[i]);
            if (nx[i] < ceiling) nx[i] = ceiling;
        }
    }
    finishRun(node, n, f, nArg->times);
    node.recordedParameter = truncatedN;
    return node.result;
}

}  // namespace zrformula
