#pragma once
// Window functions whose length is the same at every bar (a number or a parameter, the common case)
// run in constant time per bar: a running sum for the averages and SUM, a running mean and sum of
// squared deviations for STD, and a deque of candidate bars for HHV, LLV, HHVBARS and LLVBARS. The
// results are those of the window rescan they replace; the rescan still serves windows that hold a
// value that is not finite (whose result the rescan defines) and lengths that change from bar to bar.
//
// The running sums are recomputed from the window itself once every `length` bars, so the rounding of
// the additions and removals never builds up over a long series (at most one extra addition a bar),
// at bars fixed by the data alone, so that a run continued from the last bar gives a full run's bits.

#include "formula/builtins/handler_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
        double s = 0.0;
        for (int32_t k = lo; k <= hi; ++k) s += x_[k];
        sum_ = s;
    }
    double sum() const { return sum_; }

private:
    const double* x_;
    double sum_ = 0.0;
    int32_t bad_ = 0;
};

// The population deviation of the window x[lo .. hi]: its mean and sum of squared deviations, taken
// in two passes at an anchor and then kept by Welford's update for one value replaced by another as
// the window slides. The values are taken from the anchor's last value, so that prices far from zero
// moving in small steps keep their precision; a window whose values are all equal deviates by 0, and
// one that holds a value that is not finite is computed afresh (NaN, as the rescan gives).
class SlidingDeviation {
public:
    explicit SlidingDeviation(const double* x) : x_(x) {}

    void anchor(int32_t lo, int32_t hi) {
        int32_t bad = 0, changes = 0;
        for (int32_t k = lo; k <= hi; ++k) {
            bad += !std::isfinite(x_[k]);
            changes += k > lo && x_[k] != x_[k - 1];
        }
        bad_ = bad;
        changes_ = changes;
        moments(lo, hi);
    }
    // anchor for the window one bar on from the last: which values are finite and where they change
    // follow from the slide; the mean and squares are taken afresh as anchor takes them.
    void reanchor(int32_t lo, int32_t hi) {
        const double out = x_[lo - 1];
        const double in = x_[hi];
        if (bad_ > 0 || !std::isfinite(out) || !std::isfinite(in)) return anchor(lo, hi);
        changes_ += (in != x_[hi - 1]) - (x_[lo] != out);
        moments(lo, hi);
    }
    void slide(int32_t lo, int32_t hi) {
        const double out = x_[lo - 1];
        const double in = x_[hi];
        if (bad_ > 0 || !std::isfinite(out) || !std::isfinite(in)) return anchor(lo, hi);
        changes_ += (in != x_[hi - 1]) - (x_[lo] != out);
        const double gone = out - origin_, come = in - origin_;
        const double mean = mean_ + (come - gone) / length_;
        squares_ = std::max(0.0, squares_ + (come - gone) * (come - mean + gone - mean_));
        mean_ = mean;
    }
    double populationDeviation() const { return changes_ == 0 && bad_ == 0 ? 0.0 : std::sqrt(squares_ / length_); }

private:
    // The mean and sum of squared deviations of x[lo .. hi] in two passes, from its last value.
    void moments(int32_t lo, int32_t hi) {
        const int32_t length = hi - lo + 1;
        const double origin = x_[hi];
        double sum = 0.0;
        for (int32_t k = lo; k <= hi; ++k) sum += x_[k] - origin;
        const double mean = sum / length;
        double squares = 0.0;
        for (int32_t k = lo; k <= hi; ++k) squares += (x_[k] - origin - mean) * (x_[k] - origin - mean);
        origin_ = origin;
        mean_ = mean;
        squares_ = squares;
        length_ = length;
    }

    const double* x_;
    double origin_ = 0.0;
    double mean_ = 0.0;
    double squares_ = 0.0;
    // bad_ and changes_ are not neighbours: their test together would load them as one word just
    // after storing them apart, which the processor cannot forward from its store buffer.
    int32_t bad_ = 0;
    int32_t length_ = 1;
    int32_t changes_ = 0;
};

// A running window state (SlidingSum or SlidingDeviation) over bars whose window length w may change
// from bar to bar. The state is anchored afresh at fixed bars, base + k * w for the bar `base` of the
// first full window, and slid from there; so the value at a bar depends only on the data, never on
// where a run began: a run continued from any bar gives the bits of a full run. `at` gives false where
// the length changed since the bar's anchor (the caller rescans that window).
template <class State>
class WindowChain {
public:
    WindowChain(const double* x, const tillerbay::ZRXYDataSeries& len) : state_(x), len_(len) {}

    // Positions the state on the window of bar i >= base, of length w > 0.
    bool at(int32_t i, int32_t w, int32_t base) {
        if (w == w_ && bar_ == i - 1) {
            if (i == nextAnchor_) {
                state_.reanchor(i - w + 1, i);
                nextAnchor_ = i + w;
            } else {
                state_.slide(i - w + 1, i);
            }
            bar_ = i;
            return true;
        }
        const int32_t anchorBar = base + (i - base) / w * w;
        bar_ = -2;
        for (int32_t k = i - 1; k >= anchorBar; --k)
            if (truncatedAt(len_, k) != w) return false;
        start(anchorBar, i, w);
        return true;
    }
    // The windows of bars from .. n-1 (from >= base), all of length w > 0: emit(i, state) for each,
    // or rescan(i) where the length before `from` differs since the bar's anchor.
    template <class Emit, class Rescan>
    void each(int32_t from, int32_t n, int32_t w, int32_t base, Emit emit, Rescan rescan) {
        for (int32_t i = from; i < n;) {
            if (!at(i, w, base)) {
                rescan(i++);
                continue;
            }
            emit(i, state_);
            // Up to the next anchor the state only slides: one bar after another, in a local copy
            // that the loop keeps in registers.
            State state = state_;
            const int32_t stop = std::min(n, nextAnchor_);
            for (++i; i < stop; ++i) {
                state.slide(i - w + 1, i);
                emit(i, state);
            }
            state_ = state;
            bar_ = i - 1;
        }
    }

    const State& state() const { return state_; }

private:
    // Anchors at anchorBar and slides to bar i.
    void start(int32_t anchorBar, int32_t i, int32_t w) {
        state_.anchor(anchorBar - w + 1, anchorBar);
        for (int32_t k = anchorBar + 1; k <= i; ++k) state_.slide(k - w + 1, k);
        w_ = w;
        bar_ = i;
        nextAnchor_ = anchorBar + w;
    }

    State state_;
    const tillerbay::ZRXYDataSeries& len_;
    int32_t w_ = 0;
    int32_t bar_ = -2;
    int32_t nextAnchor_ = 0;
};

// The bars of a window that may yet be its highest (or lowest) value, earliest first: each is above
// (below) every later one, and on a tie the earlier bar stays, so the front is the window's first
// extreme bar. NaN is never a candidate. Held in a ring of at least `capacity` bars (the window's
// length plus one), a power of two, so that a position in it is a mask and not a division.
template <bool Highest>
class ExtremeWindow {
public:
    explicit ExtremeWindow(const double* x, int32_t capacity) : x_(x), ring_(ringSize(capacity)), mask_(ring_.size() - 1) {}

    void push(int32_t k) {
        const double v = x_[k];
        if (std::isnan(v)) return;
        while (size_ > 0 && beats(v, x_[ring_[(head_ + size_ - 1) & mask_]])) --size_;
        ring_[(head_ + size_) & mask_] = k;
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

private:
    static bool beats(double v, double w) { return Highest ? v > w : v < w; }
    static std::size_t ringSize(int32_t capacity) {
        std::size_t size = 1;
        while (size < static_cast<std::size_t>(std::max(capacity, 1))) size <<= 1;
        return size;
    }

    const double* x_;
    std::vector<int32_t> ring_;
    std::size_t mask_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

// Runs of fewer bars than this keep the rescan for HHV, LLV and their bar counts (exact either way): a
// tick's one-bar update needs no set-up.
inline constexpr int32_t kSlidingMinimumBars = 8;

}  // namespace zrformula
