// Segments built from the swings of a lower level, and the pivot zones formed inside each segment of
// a higher level by overlapping counter-moves of the level below it.

#include "formula/indicators/chanlun_structure.h"

#include <algorithm>
#include <cstddef>

namespace tillerbay::chanlun {
namespace {

struct Point {
    int32_t bar = 0;
    int32_t mark = 0;
};

struct Segment {
    int32_t start = 0;
    int32_t end = 0;
    int32_t direction = 0;  // +1 up (bottom to top), -1 down
};

class SegmentBuilder {
public:
    SegmentBuilder(const Prices& p, const Marks& x) : p_(p), x_(x) {
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i] == 1 || x[i] == -1) points_.push_back({static_cast<int32_t>(i), x[i]});
    }

    Marks build() {
        Marks out(x_.size(), 0);
        if (points_.size() < 4) return out;
        for (std::size_t i = 3; i < points_.size(); ++i) step(i);
        for (const Segment& s : segments_) {
            out[static_cast<std::size_t>(s.start)] = -s.direction;
            out[static_cast<std::size_t>(s.end)] = s.direction;
        }
        return out;
    }

private:
    float high(int32_t bar) const { return p_.high[static_cast<std::size_t>(bar)]; }
    float low(int32_t bar) const { return p_.low[static_cast<std::size_t>(bar)]; }

    void step(std::size_t i) {
        const Point p = points_[i];
        const bool bottom = p.mark == -1;
        if (segments_.empty()) {
            first(i, bottom);
            return;
        }
        Segment& g = segments_.back();
        if (g.direction == -1 && bottom) {
            extend(g, p, low(g.end) > low(p.bar));
        } else if (g.direction == 1 && !bottom) {
            extend(g, p, high(p.bar) > high(g.end));
        } else {
            w_.push_back(p);
            reverse(p, bottom);
        }
    }

    void first(std::size_t i, bool bottom) {
        const Point p = points_[i];
        const int32_t ref1 = points_[1].bar, ref3 = points_[3].bar;
        const bool starts = bottom ? low(p.bar) < low(ref1) || (i > 4 && low(p.bar) < low(ref3))
                                   : high(p.bar) > high(ref1) || (i > 4 && high(p.bar) > high(ref3));
        if (!starts) return;
        // The most extreme point of the opposite kind before p (ties: the earliest).
        int32_t best = points_[i - 1].bar;
        for (std::size_t k = i - 1;; k -= 2) {
            const int32_t bar = points_[k].bar;
            if (bottom ? high(bar) >= high(best) : low(bar) <= low(best)) best = bar;
            if (k < 2) break;
        }
        segments_.push_back({best, p.bar, bottom ? -1 : 1});
        w_.assign(1, p);
    }

    void extend(Segment& g, const Point& p, bool further) {
        if (further) {
            g.end = p.bar;
            w_.assign(1, p);
        } else {
            w_.push_back(p);
        }
    }

    // p runs against the last segment G: a new segment of the opposite direction when due, or G merged
    // back into the segment before it when G was only a one-stroke excursion.
    void reverse(const Point& p, bool bottom) {
        const Segment g = segments_.back();
        const std::size_t w = w_.size();
        const bool due = bottom ? low(p.bar) < low(g.start) || (w >= 4 && low(p.bar) < low(w_[1].bar)) ||
                                      (w >= 6 && low(p.bar) < low(w_[3].bar))
                                : high(p.bar) > high(g.start) || (w >= 4 && high(p.bar) > high(w_[1].bar)) ||
                                      (w >= 6 && high(p.bar) > high(w_[3].bar));
        if (!due) return;
        if (w == 2 && segments_.size() >= 2) {
            const Segment& before = segments_[segments_.size() - 2];
            const bool excursion = bottom ? high(before.start) > high(g.end) : low(g.end) > low(before.start);
            if (excursion && marksIn(g.start + 1, g.end) <= 3) {
                segments_.pop_back();
                segments_.back().end = p.bar;
                w_.assign(1, p);
                return;
            }
        }
        segments_.push_back({w_[0].bar, p.bar, bottom ? -1 : 1});
        w_.assign(1, p);
    }

    int32_t marksIn(int32_t from, int32_t to) const {
        int32_t count = 0;
        for (int32_t k = from; k <= to; ++k)
            if (x_[static_cast<std::size_t>(k)] != 0) ++count;
        return count;
    }

    const Prices& p_;
    const Marks& x_;
    std::vector<Point> points_;
    std::vector<Segment> segments_;
    std::vector<Point> w_;  // points since the last segment end
};

// Closes the last counter-move at bar k and folds it into the one before when the two overlap.
void closeCounterMove(std::vector<Zone>& c, const Prices& p, int32_t k, bool up) {
    Zone& b = c.back();
    b.end = k;
    if (up) b.low = b.dd = p.low[static_cast<std::size_t>(k)];
    else b.high = b.gg = p.high[static_cast<std::size_t>(k)];
    if (c.size() < 2) return;
    Zone& a = c[c.size() - 2];
    if (!(a.high >= b.low && b.high >= a.low)) return;
    a.gg = std::max(a.gg, b.gg);
    a.dd = std::min(a.dd, b.dd);
    if (!a.formed) {
        a.high = std::min(a.high, b.high);
        a.low = std::max(a.low, b.low);
        a.formed = true;
    }
    a.end = b.end;
    c.pop_back();
}

}  // namespace

Marks segmentMarks(const Prices& p, const Marks& x) { return SegmentBuilder(p, x).build(); }

std::vector<Zone> findPivotZones(const Prices& p, const Marks& y, const Marks& x) {
    std::vector<Zone> zones;
    std::vector<Zone> c;
    const int32_t n = static_cast<int32_t>(y.size());
    for (int32_t i = 0; i < n; ++i) {
        const int32_t end = y[static_cast<std::size_t>(i)];
        if (end == 0) continue;
        int32_t j = i - 1;
        while (j >= 0 && y[static_cast<std::size_t>(j)] != -end) --j;
        if (j < 0) continue;
        const bool up = end == 1;
        c.clear();
        for (int32_t k = j; k <= i; ++k) {
            const int32_t mark = x[static_cast<std::size_t>(k)];
            if (mark == end) {
                Zone z;
                z.start = k;
                z.direction = static_cast<float>(end);
                if (up) z.high = z.gg = p.high[static_cast<std::size_t>(k)];
                else z.low = z.dd = p.low[static_cast<std::size_t>(k)];
                c.push_back(z);
            } else if (mark == -end && !c.empty()) {
                closeCounterMove(c, p, k, up);
            }
        }
        for (const Zone& z : c)
            if (z.formed) zones.push_back(z);
    }
    return zones;
}

}  // namespace tillerbay::chanlun
