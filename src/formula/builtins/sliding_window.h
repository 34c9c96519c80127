#pragma once
// Window functions whose length is the same at every bar (a number or a parameter, the common case)
// run in constant time per bar: a running sum for the averages and SUM, a running mean and sum of
// squared deviations for STD, and a deque of candidate bars for HHV, LLV, HHVBARS and LLVBARS. The
// results are those of the window rescan they replace; the rescan still serves windows that hold a
// value that is not finite (whose result the rescan defines) and lengths that change from bar to bar.
//
// The running sums are recomputed from the window itself once every `length` bars (for the sums, in
// whole lengths of at least 512 bars), so the rounding of the additions and removals never builds up
// over a long series (at most one extra addition a bar), at bars fixed by the data alone, so that a
// run continued from the last bar gives a full run's bits.

#include "formula/builtins/handler_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace zrformula {

// The one length of `len` at bars from .. n-1 (truncated as truncatedAt does), or false when it
// changes from bar to bar there; bars past the length series' end read 0, as truncatedAt does.
bool constantLength(const tillerbay::ZRXYDataSeries& len, int32_t from, int32_t n, int32_t& length);

// The sum of the window x[lo .. hi] kept as the window slides one bar at a time: `anchor` sums the
// window in its own order, `slide` drops x[lo - 1] and takes x[hi]. A window that holds a value that
// is not finite is summed afresh, so its sum is the rescan's (NaN, or an infinity).
class SlidingSum {
public:
    // A sum is taken afresh once in whole window lengths of at least 512 bars: its additions and
    // removals round by some tens of units of the sum's last place in that time (1e-13 of it at
    // most), and the loop that slides it stops for the anchor seldom enough not to cost a bar
    // anything (a stop every 32 bars costs MA half again its loop).
    static constexpr int32_t kShortestSpan = 512;

    explicit SlidingSum(const double* x) : x_(x) {}

    void anchor(int32_t lo, int32_t hi) {
        double s = 0.0;
        int32_t bad = 0;
        for (int32_t k = lo; k <= hi; ++k) {
            s += x_[k];
            bad += !std::isfinite(x_[k]);
        }
        sum_ = s;
        bad_ = bad;
    }
    void slide(int32_t lo, int32_t hi) {
        const double out = x_[lo - 1];
        const double in = x_[hi];
        if (bad_ > 0 || !std::isfinite(out) || !std::isfinite(in)) return anchor(lo, hi);
        sum_ += in - out;
    }
    // anchor for the window one bar on from the last: what the window holds is known from the
    // slide, so only its sum is taken afresh (the same additions, in the same order).
    void reanchor(int32_t lo, int32_t hi) {
        if (bad_ > 0 || !std::isfinite(x_[lo - 1]) || !std::isfinite(x_[hi])) return anchor(lo, hi);
        sum_ = lo == aheadLo_ && hi == aheadHi_ ? (aheadTaken_ ? ahead_ : sumOf(lo, hi)) : sumOf(lo, hi);
    }
    // Names the window x[lo .. hi] whose sum the next reanchor takes: the next run adds it up beside
    // its slide, one value a bar in the same order, so that its chain of additions runs beside the
    // slide's instead of after it.
    void prepare(int32_t lo, int32_t hi) {
        aheadLo_ = lo;
        aheadHi_ = hi;
        aheadTaken_ = false;
    }
    // Slides on over the windows of length w of bars from .. stop-1: emit(i, sum) for each. Where the
    // window holds no value that is not finite, the bars run without a check a bar and the run is
    // checked once at its end (a value that is not finite coming or going leaves the sum not finite
    // for good); a run that met one is run again bar by bar. The sums are slide's in either case.
    template <class Emit>
    void run(int32_t from, int32_t stop, int32_t w, Emit& emit) {
        if (bad_ == 0) {
            const double* x = x_;
            double sum = sum_;
            // A copy of its own, whose captures the stores of the loop cannot reach: they stay in
            // registers instead of being read again every bar.
            Emit put = emit;
            // The prepared window's values, as many as the run has bars, then the rest.
            const double* next = x + aheadLo_;
            const int32_t count = aheadTaken_ ? 0 : aheadHi_ - aheadLo_ + 1;
            const int32_t beside = std::max(0, std::min(count, stop - from));
            double ahead = 0.0;
            int32_t i = from;
            for (int32_t k = 0; k < beside; ++i, ++k) {
                sum += x[i] - x[i - w];
                ahead += next[k];
                put(i, sum);
            }
            for (; i < stop; ++i) {
                sum += x[i] - x[i - w];
                put(i, sum);
            }
            for (int32_t k = beside; k < count; ++k) ahead += next[k];
            if (std::isfinite(sum)) {
                sum_ = sum;
                if (count > 0) {
                    ahead_ = ahead;
                    aheadTaken_ = true;
                }
                return;
            }
        }
        for (int32_t i = from; i < stop; ++i) {
            slide(i - w + 1, i);
            emit(i, sum_);
        }
    }
    double sum() const { return sum_; }
    double value() const { return sum_; }
    // Goes on over `x` from a state kept from an earlier run over the same values up to its bar:
    // the sum ahead, which may have read later bars, is taken again.
    void resume(const double* x) {
        x_ = x;
        aheadLo_ = 0;
        aheadHi_ = -1;
        aheadTaken_ = true;
    }

private:
    double sumOf(int32_t lo, int32_t hi) const {
        double s = 0.0;
        for (int32_t k = lo; k <= hi; ++k) s += x_[k];
        return s;
    }

    const double* x_;
    double sum_ = 0.0;
    int32_t bad_ = 0;
    double ahead_ = 0.0;  // the sum of x[aheadLo_ .. aheadHi_] once aheadTaken_, taken by run
    int32_t aheadLo_ = 0;
    int32_t aheadHi_ = -1;
    bool aheadTaken_ = true;
};

// The population deviation of the window x[lo .. hi]: its mean and sum of squared deviations, taken
// in two passes at an anchor and then kept by Welford's update for one value replaced by another as
// the window slides. The values are taken from the anchor's last value, so that prices far from zero
// moving in small steps keep their precision; a window whose values are all equal deviates by 0, and
// one that holds a value that is not finite is computed afresh (NaN, as the rescan gives).
// What the chain emits for a window is its population variance: the caller takes the square roots
// of a run's variances together, four at a time with the kernels, where one at a time they would
// cost more than the slide itself (sqrt of the variance is the deviation's own expression, so the
// bits are the same).
class SlidingDeviation {
public:
    // The moments are taken afresh every window length: a window of a few nearly equal values
    // deviates by less than what a longer slide would round its sum of squares by.
    static constexpr int32_t kShortestSpan = 1;

    explicit SlidingDeviation(const double* x) : x_(x) {}

    void anchor(int32_t lo, int32_t hi) {
        int32_t bad = 0;
        for (int32_t k = lo; k <= hi; ++k) bad += !std::isfinite(x_[k]);
        bad_ = bad;
        lo_ = lo;
        lastChange_ = lastChangeIn(lo, hi);
        moments(lo, hi);
    }
    // anchor for the window one bar on from the last: which values are finite and where they change
    // follow from the slide; the mean and squares are taken afresh as anchor takes them.
    void reanchor(int32_t lo, int32_t hi) {
        const double out = x_[lo - 1];
        const double in = x_[hi];
        if (bad_ > 0 || !std::isfinite(out) || !std::isfinite(in)) return anchor(lo, hi);
        if (in != x_[hi - 1]) lastChange_ = hi;
        lo_ = lo;
        moments(lo, hi);
    }
    // Takes the moments of the window x[lo .. hi] ahead of its reanchor, so that their sums (chains
    // of additions that do not depend on the slide) run beside the slide up to it, not after it.
    void prepare(int32_t lo, int32_t hi) {
        ahead_ = momentsOf(lo, hi);
        aheadLo_ = lo;
        aheadHi_ = hi;
    }
    void slide(int32_t lo, int32_t hi) {
        const double out = x_[lo - 1];
        const double in = x_[hi];
        if (bad_ > 0 || !std::isfinite(out) || !std::isfinite(in)) return anchor(lo, hi);
        if (in != x_[hi - 1]) lastChange_ = hi;
        lo_ = lo;
        const double gone = out - origin_, come = in - origin_;
        const double mean = mean_ + (come - gone) * inverse_;
        squares_ = std::max(0.0, squares_ + (come - gone) * (come - mean + gone - mean_));
        mean_ = mean;
    }
    // Slides on over the windows of length w of bars from .. stop-1: emit(i, variance) for each.
    // Where the window holds no value that is not finite, stretches of at most w bars run without a
    // check a bar: each bar's update alone, and the stretch is checked once at its end (a value that
    // is not finite coming or going leaves the running mean not finite for good) and its windows of
    // one value set to 0 after it (emit may be called again for such a bar); a stretch that met a
    // value that is not finite is run again bar by bar. The values are slide's in either case.
    template <class Emit>
    void run(int32_t from, int32_t stop, int32_t w, Emit& emit) {
        while (from < stop) {
            const int32_t end = static_cast<int32_t>(std::min<int64_t>(stop, int64_t{from} + w));
            if (bad_ > 0 || !runFinite(from, end, w, emit)) {
                for (int32_t i = from; i < end; ++i) {
                    slide(i - w + 1, i);
                    emit(i, variance());
                }
            }
            from = end;
        }
    }
    // From the anchor bar i of a window of length w (the state standing on bar i - 1 with that
    // length), whole spans of w bars, each anchored afresh at its first bar as reanchor does and slid
    // over the rest, in one loop: emit(bar, variance) for each bar of the spans that end by `stop`.
    // Every window of a span holds its first bar, so a window of one value holds only that bar's
    // value: the bars of the run of that value around it whose window lies inside the run get 0
    // after the span. Stops at the first span that meets a value that is not finite (checked once a
    // span: such a value leaves the mean not finite for good), with the state as it stood before
    // that span. Returns the bar after the last span run (i when none ran); the state stands on the
    // bar before it. The same arithmetic as reanchor and run, so the same bits.
    template <class Emit>
    int32_t runSpans(int32_t i, int32_t stop, int32_t w, int32_t span, Emit& emit) {
        if (bad_ > 0 || span != w) return i;
        const double* x = x_;
        const double inverse = 1.0 / w;
        int32_t at = i;
        for (; int64_t{at} + w <= stop; at += w) {
            const Moments m = momentsOf(at - w + 1, at);
            const double origin = m.origin;
            double mean = m.mean, squares = m.squares;
            emit(at, squares * inverse);
            const int32_t end = at + w;
            for (int32_t k = at + 1; k < end; ++k) {
                const double gone = x[k - w] - origin, come = x[k] - origin;
                const double next = mean + (come - gone) * inverse;
                squares = std::max(0.0, squares + (come - gone) * (come - next + gone - mean));
                mean = next;
                emit(k, squares * inverse);
            }
            if (!std::isfinite(mean)) break;
            const double v = x[at];
            int32_t runLo = at, runHi = at;
            while (runLo > at - w + 1 && x[runLo - 1] == v) --runLo;
            while (runHi + 1 < end && x[runHi + 1] == v) ++runHi;
            for (int32_t k = std::max(at, runLo + w - 1); k <= runHi; ++k) emit(k, 0.0);
            origin_ = origin;
            mean_ = mean;
            squares_ = squares;
        }
        if (at > i) {
            inverse_ = inverse;
            lo_ = at - w;
            lastChange_ = lastChangeIn(at - w, at - 1);
            aheadLo_ = 0;
            aheadHi_ = -1;
        }
        return at;
    }
    double variance() const { return lastChange_ <= lo_ && bad_ == 0 ? 0.0 : squares_ * inverse_; }
    double populationDeviation() const { return std::sqrt(variance()); }
    double value() const { return variance(); }
    // Goes on over `x` from a state kept from an earlier run over the same values up to its bar:
    // the moments ahead, which may have read later bars, are taken again.
    void resume(const double* x) {
        x_ = x;
        aheadLo_ = 0;
        aheadHi_ = -1;
    }

private:
    // The bars from .. end-1 (at most w of them, so that every window holds bar `from`) slid without
    // a check a bar; false, with the state as it was, when a value that is not finite came or went.
    template <class Emit>
    bool runFinite(int32_t from, int32_t end, int32_t w, Emit& emit) {
        const double* x = x_;
        const double origin = origin_;
        const double inverse = inverse_;
        // A window of one value holds only x[from]'s value: the bars of the run of that value around
        // `from` whose window lies inside it deviate by 0. Found ahead of the slide, which they do
        // not depend on, so that they run beside it.
        const double v = x[from];
        int32_t runLo = from, runHi = from;
        while (runLo > from - w + 1 && x[runLo - 1] == v) --runLo;
        while (runHi + 1 < end && x[runHi + 1] == v) ++runHi;
        const int32_t lastChange = lastChangeIn(end - w, end - 1);
        double mean = mean_, squares = squares_;
        for (int32_t i = from; i < end; ++i) {
            const double gone = x[i - w] - origin, come = x[i] - origin;
            const double next = mean + (come - gone) * inverse;
            squares = std::max(0.0, squares + (come - gone) * (come - next + gone - mean));
            mean = next;
            emit(i, squares * inverse);
        }
        if (!std::isfinite(mean)) return false;
        mean_ = mean;
        squares_ = squares;
        for (int32_t i = std::max(from, runLo + w - 1); i <= runHi; ++i) emit(i, 0.0);
        lo_ = end - w;
        lastChange_ = lastChange;
        return true;
    }
    // The last bar of x[lo .. hi] whose value differs from the bar before it, or lo when none does.
    int32_t lastChangeIn(int32_t lo, int32_t hi) const {
        int32_t k = hi;
        while (k > lo && x_[k] == x_[k - 1]) --k;
        return k;
    }
    struct Moments {
        double origin = 0.0;
        double mean = 0.0;
        double squares = 0.0;
    };
    // The mean and sum of squared deviations of x[lo .. hi] in two passes, from its last value. Each
    // pass adds the even and the odd bars in sums of their own, two chains of additions instead of
    // one, and the mean is the sum times one over the length: an anchor waits on these passes.
    Moments momentsOf(int32_t lo, int32_t hi) const {
        const int32_t length = hi - lo + 1;
        const double* x = x_;
        const double origin = x[hi];
        double even = 0.0, odd = 0.0;
        int32_t k = lo;
        for (; k < hi; k += 2) {
            even += x[k] - origin;
            odd += x[k + 1] - origin;
        }
        if (k == hi) even += x[k] - origin;
        const double mean = (even + odd) * (1.0 / length);
        even = odd = 0.0;
        for (k = lo; k < hi; k += 2) {
            even += (x[k] - origin - mean) * (x[k] - origin - mean);
            odd += (x[k + 1] - origin - mean) * (x[k + 1] - origin - mean);
        }
        if (k == hi) even += (x[k] - origin - mean) * (x[k] - origin - mean);
        return {origin, mean, even + odd};
    }
    void moments(int32_t lo, int32_t hi) {
        const Moments m = lo == aheadLo_ && hi == aheadHi_ ? ahead_ : momentsOf(lo, hi);
        origin_ = m.origin;
        mean_ = m.mean;
        squares_ = m.squares;
        inverse_ = 1.0 / (hi - lo + 1);
    }

    const double* x_;
    double origin_ = 0.0;
    double mean_ = 0.0;
    double squares_ = 0.0;
    int32_t bad_ = 0;
    double inverse_ = 1.0;    // one over the window's length: the slide multiplies by it
    int32_t lo_ = 0;          // the window's first bar
    int32_t lastChange_ = 0;  // the window's last bar whose value differs from the bar before, or lo_
    Moments ahead_;           // the moments of x[aheadLo_ .. aheadHi_], taken by prepare
    int32_t aheadLo_ = 0;
    int32_t aheadHi_ = -1;
};

// A running window state (SlidingSum or SlidingDeviation) over bars whose window length w may change
// from bar to bar. The state is anchored afresh at fixed bars, base + k * span for the bar `base` of
// the first full window (span: see anchorSpan), and slid from there; so the value at a bar depends
// only on the data, never on where a run began: a run continued from any bar gives the bits of a full
// run. `at` gives false where the length changed since the bar's anchor (the caller rescans that
// window).
// A chain's position kept on a call's node from one run to the next: the state as it stood after
// one bar (the last but one of the run that kept it), from which the next run, when it continues at
// the bar after, slides on instead of positioning itself from the anchor afresh. The anchors lie
// at fixed bars, so the values are the same either way.
struct KeptPosition : FuncState {
    int32_t bar = -2;  // the bar the state stands after; -2 for none
    int32_t w = 0;
    int32_t base = 0;
    int32_t nextAnchor = 0;
};

template <class State>
struct KeptWindow final : KeptPosition {
    explicit KeptWindow(const double* x) : state(x) {}
    State state;
};

// Forgets the position kept on the node, for a run that goes another way (a length that changes
// over its bars): what it computes is not the chain's, and the next run cannot go on from before it.
inline void forgetKeptPosition(ZRFormulaNode& node) {
    if (auto* kept = dynamic_cast<KeptPosition*>(node.state.get())) kept->bar = -2;
}

// The node's kept position, made on its first run; none kept from the last run unless this one
// continues it.
template <class State>
KeptWindow<State>& keptWindow(ZRFormulaNode& node, const double* x, bool continues) {
    if (!node.state || typeid(*node.state) != typeid(KeptWindow<State>)) {
        node.state = std::make_unique<KeptWindow<State>>(x);
        continues = false;
    }
    auto& kept = static_cast<KeptWindow<State>&>(*node.state);
    if (!continues) kept.bar = -2;
    return kept;
}

template <class State>
class WindowChain {
public:
    WindowChain(const double* x, const tillerbay::ZRXYDataSeries& len) : x_(x), state_(x), len_(len) {}

    // Positions the state on the window of bar i >= base, of length w > 0.
    bool at(int32_t i, int32_t w, int32_t base) {
        if (w == w_ && bar_ == i - 1) {
            if (i == nextAnchor_) {
                state_.reanchor(i - w + 1, i);
                nextAnchor_ = i + anchorSpan(w);
            } else {
                state_.slide(i - w + 1, i);
            }
            bar_ = i;
            return true;
        }
        const int32_t span = anchorSpan(w);
        const int32_t anchorBar = base + (i - base) / span * span;
        bar_ = -2;
        for (int32_t k = i - 1; k >= anchorBar; --k)
            if (truncatedAt(len_, k) != w) return false;
        start(anchorBar, i, w);
        return true;
    }
    // The windows of bars from .. n-1 (from >= base), all of length w > 0: emit(i, value) for each,
    // or rescan(i) where the length before `from` differs since the bar's anchor.
    template <class Emit, class Rescan>
    // With `kept`, the chain goes on from the position kept there when it stands at bar from - 1, and
    // keeps its position after bar n - 2 there for the next run.
    void each(int32_t from, int32_t n, int32_t w, int32_t base, Emit emit, Rescan rescan,
              KeptWindow<State>* kept = nullptr) {
        int32_t keep = -3;
        if (kept) {
            const bool resumes = kept->bar == from - 1 && kept->w == w && kept->base == base && from > base;
            if (resumes) {
                state_ = kept->state;
                state_.resume(x_);
                w_ = w;
                bar_ = from - 1;
                nextAnchor_ = kept->nextAnchor;
            }
            // A run over the last bar again (a tick) keeps the position it started from.
            keep = n - 2;
            if (!resumes || keep != kept->bar) kept->bar = -2;
        }
        for (int32_t i = from; i < n;) {
            if constexpr (requires { state_.runSpans(i, n, w, w, emit); }) {
                // Whole spans in one loop, up to the span that holds the bar kept for the next run.
                if (w == w_ && bar_ == i - 1 && i == nextAnchor_) {
                    const int32_t end = state_.runSpans(i, keep >= i ? keep : n, w, anchorSpan(w), emit);
                    if (end > i) {
                        i = end;
                        bar_ = end - 1;
                        nextAnchor_ = end;
                        continue;
                    }
                }
            }
            if (w == w_ && bar_ == i - 1 && i == nextAnchor_) {
                // The common case, taken here so that the anchor's sums join the slide's loop.
                state_.reanchor(i - w + 1, i);
                nextAnchor_ = i + anchorSpan(w);
                bar_ = i;
            } else if (!at(i, w, base)) {
                rescan(i++);
                continue;
            }
            emit(i, state_.value());
            // Up to the next anchor the state only slides.
            const int32_t stop = std::min(n, nextAnchor_);
            if (stop < n) state_.prepare(stop - w + 1, stop);
            if (keep >= i && keep < stop) {
                // Up to the bar kept for the next run, then on.
                state_.run(i + 1, keep + 1, w, emit);
                kept->state = state_;
                kept->bar = keep;
                kept->w = w;
                kept->base = base;
                kept->nextAnchor = nextAnchor_;
                state_.run(keep + 1, stop, w, emit);
            } else {
                state_.run(i + 1, stop, w, emit);
            }
            i = std::max(i + 1, stop);
            bar_ = i - 1;
        }
    }

    const State& state() const { return state_; }

private:
    // The bars from one anchor to the next: the window's length, in whole lengths of at least the
    // state's shortest span, so that a short window's sum is not taken afresh every few bars.
    static int32_t anchorSpan(int32_t w) {
        constexpr int32_t shortest = State::kShortestSpan;
        return w >= shortest ? w : (shortest + w - 1) / w * w;
    }

    // Anchors at anchorBar and slides to bar i.
    void start(int32_t anchorBar, int32_t i, int32_t w) {
        state_.anchor(anchorBar - w + 1, anchorBar);
        for (int32_t k = anchorBar + 1; k <= i; ++k) state_.slide(k - w + 1, k);
        w_ = w;
        bar_ = i;
        nextAnchor_ = anchorBar + anchorSpan(w);
    }

    const double* x_;
    State state_;
    const tillerbay::ZRXYDataSeries& len_;
    int32_t w_ = 0;
    int32_t bar_ = -2;
    int32_t nextAnchor_ = 0;
};

// The bars of a window that may yet be its highest (or lowest) value, earliest first: each is above
// (below) every later one, and on a tie the earlier bar stays, so the front is the window's first
// extreme bar. NaN is never a candidate. Held in a ring of at least `capacity` bars (the window's
// length plus one), a power of two, so that a position in it is a mask and not a division; each
// candidate's value is kept beside its bar, so that a comparison reads the ring alone and not the
// series through it.
template <bool Highest>
class ExtremeWindow {
public:
    explicit ExtremeWindow(const double* x, int32_t capacity)
        : x_(x), ring_(ringSize(capacity)), values_(ring_.size()), mask_(ring_.size() - 1) {}

    void push(int32_t k) {
        const double v = x_[k];
        if (std::isnan(v)) return;
        while (size_ > 0 && beats(v, values_[(head_ + size_ - 1) & mask_])) --size_;
        const std::size_t at = (head_ + size_) & mask_;
        ring_[at] = k;
        values_[at] = v;
        ++size_;
    }
    // Drops the candidates before bar lo.
    void dropBefore(int32_t lo) {
        while (size_ > 0 && ring_[head_] < lo) {
            head_ = (head_ + 1) & mask_;
            --size_;
        }
    }
    bool empty() const { return size_ == 0; }
    int32_t front() const { return ring_[head_]; }
    // The front's value; read only when the window is not empty (else it is a stale slot's).
    double frontValue() const { return values_[head_]; }

private:
    static bool beats(double v, double w) { return Highest ? v > w : v < w; }
    static std::size_t ringSize(int32_t capacity) {
        std::size_t size = 1;
        while (size < static_cast<std::size_t>(std::max(capacity, 1))) size <<= 1;
        return size;
    }

    const double* x_;
    std::vector<int32_t> ring_;
    std::vector<double> values_;
    std::size_t mask_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

// Runs of fewer bars than this keep the rescan for HHV, LLV and their bar counts (exact either way): a
// tick's one-bar update needs no set-up.
inline constexpr int32_t kSlidingMinimumBars = 8;

}  // namespace zrformula
