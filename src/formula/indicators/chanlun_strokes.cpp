// Inclusion merging, fractals, swing marks and strokes of the swing-structure core.

#include "formula/indicators/chanlun_structure.h"

#include <algorithm>
#include <cstddef>

namespace tillerbay::chanlun {
namespace {

// Starts a merged bar from raw bar i: all four indices point at i, and merged and raw extremes are
// equal. pos stays -1 and type 0 until markFractals sets them.
MergedBar fromBar(const Prices& p, int32_t i, int32_t dir) {
    MergedBar m;
    m.first = m.last = m.hi = m.lo = i;
    m.high = m.hh = p.high[i];
    m.low = m.ll = p.low[i];
    m.dir = dir;
    return m;
}

// The first raw bar of a breakout bar N from bar i: walking back while the bars stay on the inner
// side of bar i, the earliest bar that also lies beyond bar i on the other side.
int32_t breakoutFirst(const Prices& p, int32_t i, bool rising) {
    int32_t first = i;
    // In the rising case a lower low is stepped over and only a higher high stops the walk. Say
    // bar i has high 12 and low 9: a low of 8 at i-1 is skipped, a low of 10 at i-2 sets first,
    // and a high of 13 at i-3 ends it, so the result is i-2.
    for (int32_t k = i - 1; k >= 0; --k) {
        if (rising ? p.high[k] > p.high[i] : p.low[k] < p.low[i]) break;
        if (rising ? p.low[k] >= p.low[i] : p.high[k] <= p.high[i]) first = k;
    }
    return first;
}

// After bar i covered the last merged bar: a bar that broke the last opposite swing starts a new
// merged bar, when the bars before it allow.
void breakoutAfterInclusion(const Prices& p, std::vector<MergedBar>& list, int32_t i) {
    const int32_t d = list.back().dir;
    if (d == 0) return;
    const int32_t wanted = -d;  // direction of the earlier bar to break
    const MergedBar* u = nullptr;
    // The decrement in the condition starts the walk at the second to last entry, so the bar just
    // extended is not tested.
    for (std::size_t k = list.size() - 1; k-- > 0;)
        if (list[k].dir == wanted) {
            u = &list[k];
            break;
        }
    if (!u) return;
    const bool rising = d == -1;
    // A price that only equals the old extreme breaks nothing.
    if (rising ? !(p.high[i] > u->hh) : !(p.low[i] < u->ll)) return;
    // Bar i now belongs to two entries, the one that covered it and this one, so both may want to
    // mark the same raw bar; swingMarks resolves that.
    MergedBar n = fromBar(p, i, rising ? 1 : -1);
    n.first = breakoutFirst(p, i, rising);
    for (std::size_t k = list.size(); k-- > 0;) {
        const MergedBar& m = list[k];
        const bool fallingBelow = m.dir == -1 && m.low < p.low[i];
        const bool risingAbove = m.dir == 1 && m.high > p.high[i];
        // The nearest merged bar reaching beyond bar i decides. For a rising break, a falling bar
        // with a lower low lets the new entry in, and a rising bar with a higher high blocks it.
        if (!fallingBelow && !risingAbove) continue;
        // push_back may move the list's storage, so u, m and the caller's reference to the last
        // entry must not be used after it.
        if (k != 0 && (rising ? fallingBelow : risingAbove)) list.push_back(n);
        return;
    }
}

void markFractals(std::vector<MergedBar>& list) {
    MergedBar& head = list.front();
    // The first bar has no left neighbour, so its direction alone makes it a fractal. It gets just
    // the zone edge that isValidStroke reads for a stroke starting there.
    if (head.dir == 1) {
        head.type = 1;
        head.lower = head.ll;
    } else if (head.dir == -1) {
        head.type = -1;
        head.upper = head.hh;
    }
    // With fewer than three entries the loop does not run and pos stays -1, which is why consider
    // and tail clamp their start to 0.
    for (std::size_t j = 2; j < list.size(); ++j) {
        MergedBar& a = list[j - 2];
        MergedBar& b = list[j - 1];
        MergedBar& c = list[j];
        a.pos = static_cast<int32_t>(j - 2);
        b.pos = static_cast<int32_t>(j - 1);
        c.pos = static_cast<int32_t>(j);
        if (b.dir == -1 && c.dir == 1) {
            b.type = -1;
            // A rising stroke from this bottom has to top the lower of the two neighbours' highs:
            // with highs of 12 and 11, upper is 11.
            b.upper = std::min(c.high, a.high);
            b.lower = b.low;
        } else if (b.dir == 1 && c.dir == -1) {
            b.type = 1;
            b.upper = b.high;
            b.lower = std::max(c.low, a.low);
        }
    }
}

// The walk back of a swing mark: from raw bar `from` towards bar 0, stopping at the first bar marked
// `stop`, the bar with the most extreme price (ties: the later bar).
int32_t extremeBefore(const Prices& p, const Marks& marks, int32_t from, int32_t stop, bool lowest) {
    int32_t best = from;
    for (int32_t k = from; k >= 0; --k) {
        if (marks[static_cast<std::size_t>(k)] == stop) break;
        if (lowest ? p.low[k] < p.low[best] : p.high[k] > p.high[best]) best = k;
    }
    return best;
}

// Collects stroke ends in r_ as copies of entries of m_, so tail can change them without touching
// the merged list. Types in r_ alternate: consider appends only the opposite type and replaces on
// the same type, and removeShortStroke takes out a neighbouring pair. Prices and merged bars are
// held by reference and must outlive the builder.
class StrokeBuilder {
public:
    StrokeBuilder(const Prices& p, std::vector<MergedBar>& merged) : p_(p), m_(merged) {}

    Marks build() {
        for (std::size_t j = 0; j < m_.size(); ++j) consider(static_cast<int32_t>(j));
        tail();
        Marks out(static_cast<std::size_t>(p_.count()), 0);
        for (const MergedBar& e : r_) {
            // Reads dir and not type, because tail corrects only dir on the ends it replaces or
            // adds.
            if (e.dir == 1) out[static_cast<std::size_t>(e.hi)] = 1;
            else if (e.dir == -1) out[static_cast<std::size_t>(e.lo)] = -1;
        }
        return out;
    }

private:
    // The 0 or 1 is added to bar distances, so an unfilled gap counts as one more bar.
    int32_t gap(int32_t from, int32_t to, bool upward) const { return hasUnfilledGap(p_, from, to, upward); }
    std::size_t r() const { return r_.size(); }
    const MergedBar& back(std::size_t k) const { return r_[r_.size() - k]; }  // back(1) is the last

    void consider(int32_t j) {
        const MergedBar& m = m_[static_cast<std::size_t>(j)];
        if (m.type == 0) return;
        if (r_.empty()) {
            r_.push_back(m);
            return;
        }
        const MergedBar& last = r_.back();
        if (m.type != last.type) {
            // If the last end itself gives no valid stroke, later bars up to j are tried as the
            // start. The start only serves the test; r_ keeps its last end.
            for (int32_t i = std::max(last.pos, 0); i < j; ++i) {
                if (!isValidStroke(i, j)) continue;
                removeShortStroke(m.type);
                // The validity test reads the last entries of r_, which removeShortStroke may just
                // have changed, so it is repeated before m is added.
                if (isValidStroke(i, j)) r_.push_back(m);
                return;
            }
            return;
        }
        // A fractal of the same type moves the last end only when it is strictly more extreme; on
        // a tie the earlier one stays.
        if (m.type == -1 && last.ll > m.ll) r_.back() = m;
        else if (m.type == 1 && m.hh > last.hh) r_.back() = m;
    }

    // Drops the middle two of the last four ends when the latest stroke is short and both its ends
    // lie further along than the two before. For a new bottom, a rise from raw bar 20 to 22 with a
    // gap counts 3 and qualifies; the first and last ends then form one rising stroke.
    void removeShortStroke(int32_t type) {
        if (r() < 4) return;
        const MergedBar& a = back(4);
        const MergedBar& b = back(3);
        const MergedBar& c = back(2);
        const MergedBar& d = back(1);
        bool remove = false;
        if (type == -1)
            remove = d.hi - c.lo + gap(c.lo, d.hi, true) <= 3 && c.low > a.low && d.high > b.high;
        else
            remove = d.lo - c.hi + gap(c.hi, d.lo, false) <= 3 && a.high > c.high && b.low > d.low;
        if (remove) r_.erase(r_.end() - 3, r_.end() - 1);
    }

    bool isValidStroke(int32_t a, int32_t b) const {
        const MergedBar& s = m_[static_cast<std::size_t>(a)];
        const MergedBar& t = m_[static_cast<std::size_t>(b)];
        const std::size_t n = r();
        // The bars strictly between s and t, or t alone when they are adjacent.
        const int32_t from = b == a + 1 ? b : a + 1;
        const int32_t to = b == a + 1 ? b : b - 1;
        auto firstHighest = [&] {
            int32_t best = from;
            for (int32_t k = from + 1; k <= to; ++k)
                if (m_[static_cast<std::size_t>(k)].high > m_[static_cast<std::size_t>(best)].high) best = k;
            return m_[static_cast<std::size_t>(best)];
        };
        auto firstLowest = [&] {
            int32_t best = from;
            for (int32_t k = from + 1; k <= to; ++k)
                if (m_[static_cast<std::size_t>(k)].low < m_[static_cast<std::size_t>(best)].low) best = k;
            return m_[static_cast<std::size_t>(best)];
        };
        if (t.type == 1 && s.type == -1 && t.high > s.upper) {
            // The first stroke needs only the zone condition above. Past this line r_ holds at
            // least two ends, so back(2) exists.
            if (n == 1) return true;
            if (from <= to) {
                // No bar in between may top the new end or undercut the start, otherwise the
                // stroke would not run between its extremes.
                if (t.hh < firstHighest().high) return false;
                if (s.ll > firstLowest().ll) return false;
            }
            if (n >= 4) {
                const MergedBar& x = back(2);
                const MergedBar& y = back(1);
                // Rejects a lower top after a short falling stroke while the tops are already
                // descending, unless the new stroke spans 8 or more merged bars.
                if (y.lo - x.hi + gap(x.hi, y.lo, false) < 4 && t.pos - s.pos < 8 && x.hh < back(4).hh && t.hh < x.hh)
                    return false;
            }
            const int32_t d = t.pos - s.pos;
            // Four positions suffice, or three with a gap: from 4 to 7 is 3, which passes only
            // when the gap adds 1.
            if (d + gap(s.lo, t.hi, true) > 3) return true;
            // A top above the previous top needs only two positions.
            if (t.high > back(2).high && d > 1) return true;
        } else if (t.type == -1 && s.type == 1 && s.lower > t.low) {
            if (n == 1) return true;
            if (from <= to) {
                if (t.ll > firstLowest().low) return false;
                if (firstHighest().hh > s.hh) return false;
            }
            if (n >= 4) {
                const MergedBar& x = back(2);
                const MergedBar& y = back(1);
                if (y.hi - x.lo + gap(x.lo, y.hi, true) < 4 && t.pos - s.pos < 8 && x.ll > back(4).ll && x.ll < t.ll)
                    return false;
            }
            const int32_t d = t.pos - s.pos;
            if (d + gap(s.hi, t.lo, false) > 3) return true;
            if (back(2).low > t.low && d > 1) return true;
        }
        return finalTest(b, t);
    }

    // Last resort for pairs the tests above did not settle. It ignores the start bar, so a start
    // of any type can pass. At least four merged bars must follow b: with 20 entries, b = 15
    // passes and 16 does not.
    bool finalTest(int32_t b, const MergedBar& t) const {
        if (r() < 2) return false;
        if (static_cast<int32_t>(m_.size()) - b < 5) return false;
        const MergedBar& last = back(1);
        const MergedBar& before = back(2);
        // The new bottom's whole raw range must lie below the previous bottom.
        if (last.type == 1 && t.type == -1 && before.ll > t.hh) return true;
        return last.type == -1 && t.type == 1 && t.ll > before.hh;
    }

    // Settles the last end against the bars after it. A further extreme on its own side moves the
    // end there and takes precedence; otherwise an opposite extreme more than three positions away
    // becomes a new end, so from position 10 it must be at 14 or later.
    void tail() {
        if (r_.empty()) return;
        MergedBar& e = r_.back();
        const int32_t from = e.pos + 1;
        float highest = e.hh, lowest = e.ll;
        int32_t raised = -1, lowered = -1;
        for (int32_t k = std::max(from, 0); k < static_cast<int32_t>(m_.size()); ++k) {
            const MergedBar& m = m_[static_cast<std::size_t>(k)];
            if (m.hh > highest) {
                highest = m.hh;
                raised = k;
            }
            if (m.ll < lowest) {
                lowest = m.ll;
                lowered = k;
            }
        }
        if (e.type == 1) {
            if (raised >= 0) {
                e = m_[static_cast<std::size_t>(raised)];
                // A breakout bar's first can reach back before the bar its hi was taken from, so
                // the high is searched again over the whole range.
                if (e.dir == -1) e.hi = extremeInRange(e, false);
                e.dir = 1;
            } else if (lowered >= 0 && lowered - e.pos > 3) {
                MergedBar added = m_[static_cast<std::size_t>(lowered)];
                added.dir = -1;
                r_.push_back(added);
            }
        } else {
            if (lowered >= 0) {
                e = m_[static_cast<std::size_t>(lowered)];
                if (e.dir == 1) e.lo = extremeInRange(e, true);
                e.dir = -1;
            } else if (raised >= 0 && raised - e.pos > 3) {
                MergedBar added = m_[static_cast<std::size_t>(raised)];
                added.dir = 1;
                r_.push_back(added);
            }
        }
    }

    // The first raw bar of the merged bar with the highest high (or the lowest low).
    int32_t extremeInRange(const MergedBar& m, bool lowest) const {
        int32_t best = m.first;
        for (int32_t k = m.first + 1; k <= m.last; ++k)
            if (lowest ? p_.low[k] < p_.low[best] : p_.high[k] > p_.high[best]) best = k;
        return best;
    }

    const Prices& p_;
    const std::vector<MergedBar>& m_;
    std::vector<MergedBar> r_;
};

}  // namespace

std::vector<MergedBar> mergeInclusiveBars(const Prices& p) {
    std::vector<MergedBar> list;
    const int32_t n = p.count();
    if (n == 0) return list;
    list.push_back(fromBar(p, 0, 0));
    for (int32_t i = 1; i < n; ++i) {
        MergedBar& g = list.back();
        const float h = p.high[i], l = p.low[i];
        // Both prices must move strictly the same way against the merged values; an equal high or
        // low counts as inclusion.
        if ((h > g.high && l > g.low) || (h < g.high && l < g.low)) {
            const int32_t dir = h > g.high ? 1 : -1;
            if (g.dir == 0) {
                // The first bar takes the direction opposite to the first clear move, and the bars
                // merged into it so far are taken again.
                list.assign(1, fromBar(p, 0, -dir));
                // The loop's increment resumes at bar 1. The direction is now known, so this
                // restart happens once. With bars 10/8, 9/8.5 and 12/9, the second pass merges the
                // first two downwards to 9/8 before the rise.
                i = 0;
                continue;
            }
            list.push_back(fromBar(p, i, dir));
            continue;
        }
        // Must be taken before the merge below changes g.high and g.low.
        const bool covered = h > g.high || l < g.low;
        // A rising bar keeps the higher high and higher low, a falling one the lower of each: 10/8
        // with 11/7 becomes 11/8 rising or 10/7 falling, while hh and ll become 11 and 7 in both
        // cases.
        if (g.dir == 1) {
            g.high = std::max(g.high, h);
            g.low = std::max(g.low, l);
        } else if (g.dir == -1) {
            g.high = std::min(g.high, h);
            g.low = std::min(g.low, l);
        } else {
            g.high = std::max(g.high, h);
            g.low = std::min(g.low, l);
        }
        g.last = i;
        // The indices compare with the old extremes, so they go before hh and ll are updated; on
        // ties the earlier bar stays.
        if (h > g.hh) g.hi = i;
        if (l < g.ll) g.lo = i;
        g.hh = std::max(g.hh, h);
        g.ll = std::min(g.ll, l);
        if (covered) breakoutAfterInclusion(p, list, i);
    }
    markFractals(list);
    return list;
}

Marks swingMarks(const Prices& p, const std::vector<MergedBar>& merged) {
    Marks marks(static_cast<std::size_t>(p.count()), 0);
    for (const MergedBar& m : merged) {
        if (m.type == 1) {
            // One raw bar can be both the last bottom and this top. The bottom then moves to the
            // lowest bar before m.lo, searched back to the previous top, before the top overwrites
            // the mark.
            if (marks[static_cast<std::size_t>(m.hi)] == -1 && m.lo - 1 >= 0)
                marks[static_cast<std::size_t>(extremeBefore(p, marks, m.lo - 1, 1, true))] = -1;
            marks[static_cast<std::size_t>(m.hi)] = 1;
        } else if (m.type == -1) {
            if (marks[static_cast<std::size_t>(m.lo)] == 1 && m.hi - 1 >= 0)
                marks[static_cast<std::size_t>(extremeBefore(p, marks, m.hi - 1, -1, false))] = 1;
            marks[static_cast<std::size_t>(m.lo)] = -1;
        }
    }
    if (!merged.empty()) {
        const MergedBar& last = merged.back();
        // The last merged bar has no right neighbour to confirm a fractal, so its direction alone
        // gives the closing mark.
        if (last.dir == 1) marks[static_cast<std::size_t>(last.hi)] = 1;
        else if (last.dir == -1) marks[static_cast<std::size_t>(last.lo)] = -1;
    }
    return marks;
}

Marks strokeMarks(const Prices& p, std::vector<MergedBar> merged) { return StrokeBuilder(p, merged).build(); }

int32_t hasUnfilledGap(const Prices& p, int32_t from, int32_t to, bool upward) {
    if (from >= to) return 0;
    // The extreme of bars k+1 .. to, kept while k walks back from to-1.
    float beyond = upward ? p.low[to] : p.high[to];
    for (int32_t k = to - 1; k >= from; --k) {
        if (upward ? p.high[k] < p.low[k + 1] && p.high[k] < beyond : p.low[k] > p.high[k + 1] && p.low[k] > beyond)
            return 1;
        // A gap is unfilled only if no later bar up to `to` came back to it: after a high of 10,
        // lows of 12 and 11 leave it open, a further low of 9 closes it.
        beyond = upward ? std::min(beyond, p.low[k]) : std::max(beyond, p.high[k]);
    }
    return 0;
}

}  // namespace tillerbay::chanlun
