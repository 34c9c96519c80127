/*
 * Copies the bars, turns them into one direction record each, then replays the records in order to
 * find extremes that a later bar confirms. Record i must describe bar i, because the searches use
 * bar indexes as positions in the record list. Each fractal found limits how far back later
 * searches may look, so the records have to be visited in ascending order. The seed fractal from
 * bar 0 gives the first searches their limits.
 */
#include "formula/studies/fractal_study.h"

#include <algorithm>

namespace tillerbay {
namespace {

// The last fractal of the type, else the last fractal of any type.
const FenxinFractal& lastOfType(const std::vector<FenxinFractal>& list, int32_t type) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->type == type) return *it;
    // The list must not be empty. Before any top exists, a request for one returns the latest
    // bottom or the seed, whose indexes then serve as limits.
    return list.back();
}

}  // namespace

void FenxinCore::reset() {
    bars.reset();
    records.clear();
    fractals.clear();
}

void FenxinCore::calculate(const ZROHLCDataSerial* source) {
    // Runs before the null check, so a null source also clears the old result. The source must not
    // be this object's own bars, which are destroyed here.
    reset();
    if (source == nullptr) return;
    bars.reset(source->clone());
    const int32_t n = bars->count();
    if (n == 0) return;
    records.reserve(static_cast<std::size_t>(n));
    records.push_back({0, bars->times[0], bars->highs[0], bars->lows[0], bars->closes[0], 0});
    for (int32_t i = 1; i < n; ++i) classifyBar(*bars, i);
    // Its confirming index of 0 makes both searches start at bar 1, so bar 0 never becomes the
    // left side of a fractal.
    fractals.push_back({0, bars->times[0], 0, 0, 0, bars->highs[0], bars->lows[0]});
    for (int32_t i = 1; i < static_cast<int32_t>(records.size()); ++i) findFractals(i);
}

void FenxinCore::classifyBar(const ZROHLCDataSerial& source, int32_t i) {
    if (records.empty()) return;
    const FenxinBar p = records.back();
    if (p.index == i) return;
    const double high = source.highs[i], low = source.lows[i];
    int32_t direction;
    // After an up bar with high 10 and low 8, 11/8 gives 1, 10/7 gives -1 and 9/8.5 flips to -1;
    // 11/7 is decided by its own close and open. An inside bar right after bar 0 stays 0.
    if (high > p.high && low >= p.low) direction = 1;
    else if (high <= p.high && low < p.low) direction = -1;
    else if (high <= p.high && low >= p.low) direction = -p.direction;  // inside bar
    else direction = source.closes[i] >= source.opens[i] ? 1 : -1;     // outside bar
    records.push_back({i, source.times[i], high, low, source.closes[i], direction});
}

void FenxinCore::findFractals(int32_t i) {
    if (fractals.empty() || i < 0 || i >= static_cast<int32_t>(records.size())) return;
    const FenxinBar c = records[static_cast<std::size_t>(i)];
    // Copies, not references: findBottom may append to the list and move its storage before
    // findTop reads them. Both searches thus work from the fractals known before this record.
    const FenxinFractal top = lastOfType(fractals, 1);
    const FenxinFractal bottom = lastOfType(fractals, -1);
    findBottom(c, top, bottom);
    findTop(c, top, bottom);
}

void FenxinCore::findBottom(const FenxinBar& c, const FenxinFractal& top, const FenxinFractal& bottom) {
    const int32_t i = c.index;
    // Starts after the last bottom's confirming bar and no earlier than the last top's extreme.
    // Once i >= f holds, the loop runs at least once and s is set.
    const int32_t f = std::max(bottom.confirmingIndex + 1, top.extremeIndex);
    if (i < f) return;
    const FenxinBar* s = nullptr;
    for (int32_t j = i; j >= f; --j) {
        const FenxinBar& r = records[static_cast<std::size_t>(j)];
        if (s == nullptr || r.low < s->low) s = &r;
        // Going back ends at an earlier bar that is higher than the lowest bar found so far, or
        // higher than c.
        if ((r.index < s->index && r.high > s->high) || (r.index < c.index && r.high > c.high)) break;
    }
    const int32_t h = bottom.confirmingIndex + 1;
    int32_t g = s->index;
    const FenxinBar* l = &records[static_cast<std::size_t>(g)];
    // Equal lows: the earlier bar stands for the pair when it has the lower high. Bar 0 has no earlier one.
    if (g > 0) {
        const FenxinBar& before = records[static_cast<std::size_t>(g - 1)];
        if (l->low == before.low && l->high > before.high) {
            l = &before;
            --g;
        }
    }
    if (g < h) return;
    const FenxinBar* v = nullptr;
    // Goes back to h, not f, so the left side may lie before the last top's extreme.
    for (int32_t k = g; k >= h; --k) {
        const FenxinBar& r = records[static_cast<std::size_t>(k)];
        if (r.high > l->high && r.low >= l->low) {
            v = &r;
            break;
        }
    }
    // With highs/lows 10/8, 9/7 and 11/8 in bars 1 to 3 and only the seed known, bar 3 finds s =
    // bar 2 and v = bar 1; 11 > 10 confirms a bottom with sides 10 and 7.
    if (v != nullptr && c.high > v->high)
        fractals.push_back({v->index, v->time, -1, s->index, c.index, v->high, s->low});
}

// Mirrors findBottom: it takes the highest bar back to the limit, then the nearest bar to its left
// with a lower low and no higher high.
void FenxinCore::findTop(const FenxinBar& c, const FenxinFractal& top, const FenxinFractal& bottom) {
    const int32_t i = c.index;
    const int32_t g = std::max(top.confirmingIndex + 1, bottom.extremeIndex);
    if (g < 0 || i < g) return;
    const FenxinBar* l = nullptr;
    for (int32_t j = i; j >= g; --j) {
        const FenxinBar& r = records[static_cast<std::size_t>(j)];
        if (l == nullptr || r.high > l->high) l = &r;
        if ((r.index < l->index && l->low > r.low) || (r.index < c.index && c.low > r.low)) break;
    }
    const int32_t o = top.confirmingIndex + 1;
    int32_t m = l->index;
    const FenxinBar* t = &records[static_cast<std::size_t>(m)];
    // Equal highs: the earlier bar stands for the pair when it has the higher low.
    if (m > 0) {
        const FenxinBar& before = records[static_cast<std::size_t>(m - 1)];
        if (t->high == before.high && before.low > t->low) {
            t = &before;
            --m;
        }
    }
    if (m < o) return;
    const FenxinBar* b = nullptr;
    for (int32_t k = m; k >= o; --k) {
        const FenxinBar& r = records[static_cast<std::size_t>(k)];
        if (r.high <= t->high && r.low < t->low) {
            b = &r;
            break;
        }
    }
    // Bars 1 to 3 at 9/7, 10/8 and 9/6 give l = bar 2 and b = bar 1; 6 is below 7, so bar 3
    // confirms a top with sides 10 and 7.
    if (b != nullptr && b->low > c.low)
        fractals.push_back({b->index, b->time, 1, l->index, c.index, l->high, b->low});
}

}  // namespace tillerbay
