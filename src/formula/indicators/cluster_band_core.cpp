/*
 * Derives a trend state from volatility bands whose width factor is chosen anew on each computed
 * bar. A grid of factors each runs its own trailing band and a smoothed score of how well its side
 * matched the next close change; the scores are split into three clusters, and the mean factor of
 * the configured cluster drives the final bands and the OS state. calculate rebuilds everything,
 * while update needs an earlier calculate and redoes the bars from a given one. Within a bar the
 * order is computeFactors, selectFactor, computeBands, and bars must go in ascending order because
 * each builds on the one before. Zones are then rebuilt from the turns of the finished OS series.
 */
#include "formula/indicators/cluster_band_core.h"

#include "formula/indicators/series_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Limits the factor work to the end of the series: with 5000 bars the rows start at bar 3999, with
// 300 at bar 0. Earlier bars keep the values their series were created with.
constexpr int32_t kComputedBars = 1000;

std::unique_ptr<ZRXYDataSeries> like(const ZROHLCDataSerial& bars, const char* name, double fill) {
    return std::make_unique<ZRXYDataSeries>(name, bars.period, bars.count(), bars.times, fill);
}

std::unique_ptr<ZRXYDataSeries> like(const ZRXYDataSeries& axis, const char* name, double fill) {
    return std::make_unique<ZRXYDataSeries>(name, axis.period, axis.count(), axis.times, fill);
}

double previousOr(const ZRXYDataSeries& s, int32_t i, double fill) { return i > 0 ? s.values[i - 1] : fill; }

double sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }  // NaN gives 0

// NaN equals NaN.
bool sameCentroid(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// NaN sorts last.
bool perfBefore(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

}  // namespace

// Interpolated percentile of v, which must be sorted ascending. With n = 9 the step is 11 and the
// ranks are 5.5, 16.5, 27.5 and so on; p = 25 lies 8.5 past the second rank, so the result is v[1]
// + 0.765 * (v[2] - v[1]).
double factorPercentile(const double* v, int32_t n, double p) {
    if (n <= 0) return kNaN;
    const double step = static_cast<double>(100 / n);  // the integer quotient
    auto rank = [&](int32_t i) { return step * (i + 0.5); };
    if (p <= rank(0)) return v[0];
    if (p >= rank(n - 1)) return v[n - 1];
    int32_t b = 0;
    while (b < n && !(p < rank(b))) {
        if (p == rank(b)) return v[b];
        ++b;
    }
    // The early returns leave p strictly between the first and last rank, so b is at least 1 and
    // both neighbours exist.
    const double lo = v[b - 1], hi = v[b];
    return lo + (p - rank(b - 1)) / 100 * n * (hi - lo);
}

ClusterAiCore::~ClusterAiCore() { reset(); }

void ClusterAiCore::reset() {
    for (auto* s : {&os, &upper, &lower, &perfIndex, &close, &high, &low, &hl2, &truerange, &atr, &sub, &subEma})
        s->reset();
    factors.clear();
    factorRows = {};  // and its memory
    firstFactorBar = 0;
    switches.clear();
    legs.clear();
    zones.clear();
}

// A null argument leaves the previous results in place; otherwise everything is dropped and built
// again.
void ClusterAiCore::calculate(const ZROHLCDataSerial* bars) {
    if (!bars) return;
    reset();
    const int32_t n = bars->count();
    os = like(*bars, "OS", 0.0);
    upper = like(*bars, "UPPER", kNaN);
    lower = like(*bars, "LOWER", kNaN);
    perfIndex = like(*bars, "OS", 0.0);
    close = std::make_unique<ZRXYDataSeries>("close", bars->period, n, bars->times, bars->closes);
    high = std::make_unique<ZRXYDataSeries>("high", bars->period, n, bars->times, bars->highs);
    low = std::make_unique<ZRXYDataSeries>("low", bars->period, n, bars->times, bars->lows);
    hl2 = like(*bars, "hl2", kNaN);
    for (int32_t i = 0; i < n; ++i) hl2->values[i] = (high->values[i] + low->values[i]) * 0.5;
    truerange = zrformula::trueRange(*high, *low, *close);
    atr = zrformula::rma(*truerange, atrLength);
    const int32_t w = std::max(1, n - kComputedBars);
    sub = like(*bars, "sub", kNaN);
    // Starts at w, which is at least 1, so the previous close exists.
    for (int32_t i = w; i < n; ++i) sub->values[i] = std::fabs(close->values[i] - close->values[i - 1]);
    subEma = zrformula::ema(*sub, perfMemory);
    // The quotient is truncated: 1 to 5 in steps of 0.5 gives k = 8 and nine factors. A step of 0
    // or less leaves minFactor alone. If maxFactor lies a full step or more below minFactor the
    // grid is empty, and selectFactor then returns NaN.
    const int32_t k = factorStep > 0 ? static_cast<int32_t>((maxFactor - minFactor) / factorStep) : 0;
    // Each factor is computed from its index and not by repeated adding, so rounding errors do not
    // build up along the grid.
    for (int32_t i = 0; i <= k; ++i) factors.push_back(i * factorStep + minFactor);
    firstFactorBar = w - 1;
    // One flat array, bar after bar, with factors.size() points per bar; rowAt, factorPoint and
    // update rely on this layout.
    factorRows.assign(static_cast<std::size_t>(std::max(0, n - firstFactorBar)) * factors.size(), FactorPoint{});
    for (int32_t j = w - 1; j < n; ++j) computeFactors(j);
    // Needs the finished factor rows. It runs in bar order because computeBands reads the previous
    // bar's bands and state.
    for (int32_t l = w - 1; l < n; ++l) {
        double factor = kNaN, performance = 0;
        selectFactor(l, factor, performance);
        computeBands(l, factor, performance);
    }
    if (zonesEnabled) buildZones();
}

void ClusterAiCore::update(const ZROHLCDataSerial* bars, int32_t fromBar) {
    if (!bars || !os || bars->count() < 1) return;
    const int32_t n = bars->count();
    // Every bar from the first one that may have changed: a bar ticked after the last run and the
    // bars added since are all taken again, as a full run would compute them.
    const int32_t from = fromBar < 0 ? n - 1 : std::clamp(fromBar, 0, n - 1);
    ZRXYDataSeries* const all[] = {os.get(),  upper.get(), lower.get(),     perfIndex.get(), close.get(), high.get(),
                                   low.get(), hl2.get(),   truerange.get(), atr.get(),       sub.get(),   subEma.get()};
    for (ZRXYDataSeries* s : all) {
        // Also true when the series has become shorter; the fill loop then has nothing to do. The
        // resize happens under the series' own mutex.
        if (s->count() != n) {
            std::lock_guard<SeriesMutex> lock(s->mutex);
            const int32_t before = s->count();
            s->reserve(n);
            for (int32_t i = before; i < n; ++i) s->values[i] = kNaN;
        }
        for (int32_t w = from; w < n; ++w) s->times[w] = bars->times[w];
    }
    // The factors' rows follow the series: a bar left out gets no value at all, and a series cut
    // back before the first row gets default rows in front.
    if (from < firstFactorBar) {
        // With nine factors, a first row at bar 400 and from at 390, 90 points go in front. Moving
        // firstFactorBar down also keeps n - firstFactorBar positive, so the cast in the resize
        // below cannot wrap.
        const auto added = static_cast<std::size_t>(firstFactorBar - from) * factors.size();
        factorRows.insert(factorRows.begin(), added, FactorPoint{});
        firstFactorBar = from;
    }
    constexpr FactorPoint kNoValue{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    factorRows.resize(static_cast<std::size_t>(n - firstFactorBar) * factors.size(), kNoValue);
    // Order matters within a bar: prices before the true range, that before the average range, the
    // close change before its average, and all of them before the factors. Each recurrence reads
    // bar w - 1, which must already be final.
    for (int32_t w = from; w < n; ++w) {
        close->values[w] = bars->closes[w];
        high->values[w] = bars->highs[w];
        low->values[w] = bars->lows[w];
        hl2->values[w] = (bars->highs[w] + bars->lows[w]) * 0.5;
        truerange->values[w] = zrformula::trueRangeAt(*high, *low, *close, w);
        atr->values[w] = zrformula::rmaStep(*atr, *truerange, atrLength, w);
        sub->values[w] = w > 0 ? std::fabs(close->values[w] - close->values[w - 1]) : kNaN;
        // The recurrence straight from a valid previous average, without looking for the first change.
        const double previousAverage = w > 0 ? subEma->values[w - 1] : kNaN;
        subEma->values[w] = std::isnan(previousAverage) || perfMemory < 1
                                ? zrformula::emaStep(*subEma, *sub, perfMemory, w)
                                : 2.0 / (perfMemory + 1) * sub->values[w] +
                                      (1 - 2.0 / (perfMemory + 1)) * previousAverage;
        computeFactors(w);
        double factor = kNaN, performance = 0;
        selectFactor(w, factor, performance);
        computeBands(w, factor, performance);
    }
    // The zone lists of the whole series, as a calculation builds them.
    if (zonesEnabled) buildZones();
}

// A bar before the first row or an unknown factor gives a default point. With a first row at bar
// 400 and nine factors, factor 3 of bar 402 is element 2 * 9 + 3 = 21.
FactorPoint ClusterAiCore::factorPoint(std::size_t f, int32_t bar) const {
    if (bar < firstFactorBar || f >= factors.size()) return {};
    return factorRows[static_cast<std::size_t>(bar - firstFactorBar) * factors.size() + f];
}

// Builds a new series owned by the caller, or returns null before the first calculate and for an
// unknown factor. The column's number indexes kNames, fills and v alike, so these three must keep
// the order of FactorColumn.
std::unique_ptr<ZRXYDataSeries> ClusterAiCore::factorSeries(std::size_t f, FactorColumn column) const {
    if (!hl2 || f >= factors.size()) return nullptr;
    static constexpr const char* kNames[] = {"upper", "lower", "output", "factor", "perf", "trend"};
    const auto c = static_cast<std::size_t>(column);
    const FactorPoint fill;
    const double fills[] = {fill.upper, fill.lower, fill.output, fill.factor, fill.perf, fill.trend};
    auto s = like(*hl2, kNames[c], fills[c]);
    // Bars before the first row keep the column's default from the fill.
    for (int32_t i = std::max(0, firstFactorBar); i < s->count(); ++i) {
        const FactorPoint p = factorPoint(f, i);
        const double v[] = {p.upper, p.lower, p.output, p.factor, p.perf, p.trend};
        s->values[i] = v[c];
    }
    return s;
}

// Advances every factor's band by one bar. It needs the previous bar's row; the first row has none
// and starts from a default point instead.
void ClusterAiCore::computeFactors(int32_t j) {
    const double* c = close->values;
    const double alpha = 2.0 / (perfMemory + 1);
    const FactorPoint before;  // the bar before the first row
    const std::size_t count = factors.size();
    FactorPoint* row = rowAt(j);
    const FactorPoint* previous = j > firstFactorBar ? row - count : nullptr;
    double d = j > 0 ? c[j] - c[j - 1] : 0;
    // A missing close counts as no change, so it does not turn the scores into NaN for all later
    // bars.
    if (std::isnan(d)) d = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double f = factors[k];
        FactorPoint& t = row[k];
        double s = 0, prev = 0;
        if (j > 0) {
            const FactorPoint& p = previous ? previous[k] : before;
            const double upPrev = p.upper, dnPrev = p.lower;
            // The close is tested against the previous bar's bands; between them the trend carries
            // over.
            t.trend = c[j] > upPrev ? 1 : c[j] < dnPrev ? 0 : p.trend;
            const double up = hl2->values[j] + f * atr->values[j];
            const double dn = hl2->values[j] - f * atr->values[j];
            // The upper band only tightens while the previous close was below it: with 105 before
            // and a close of 100, a new 107 keeps 105 and a new 103 is taken. After a close above
            // it, the band restarts at the new value. A NaN previous band fails the comparison and
            // restarts too. The lower band mirrors this.
            t.upper = std::isnan(up) ? kNaN : upPrev > c[j - 1] && upPrev < up ? upPrev : up;
            t.lower = std::isnan(dn) ? kNaN : dnPrev < c[j - 1] && dnPrev > dn ? dnPrev : dn;
            // The side held before this bar's move: 1 with the previous close above the previous
            // output, -1 below, 0 when either is NaN.
            s = sign(c[j - 1] - p.output);
            prev = p.perf;
        } else {
            t.trend = 0;
            t.upper = kNaN;
            t.lower = kNaN;
        }
        // Exponential average of the change earned on that side. With alpha 0.2, a score of 1 and
        // a fall of 3 while above the line give 1 + 0.2 * (-3 - 1) = 0.2.
        t.perf = prev + alpha * (d * s - prev);
        t.output = t.trend == 1 ? t.lower : t.upper;
        t.factor = f;
    }
}

// One-dimensional k-means with three clusters over the bar's scores, started from their quartiles,
// so cluster 0 starts at the low scores and 2 at the high ones. The resulting factor is a mean and
// need not be on the grid: members 1 and 1.5 give 1.25.
void ClusterAiCore::selectFactor(int32_t l, double& factor, double& performance) {
    factor = kNaN;
    performance = 0;
    const std::size_t count = factors.size();
    if (count == 0) return;
    const FactorPoint* row = rowAt(l);
    if (fixedFactor == 1) {
        factor = factors.back();
        const double p = row[count - 1].perf;
        performance = std::isnan(p) ? 0 : p;
        return;
    }
    sortedPerf_.resize(count);
    // Sorts a copy, because the row's own order ties each score to factors[f].
    for (std::size_t f = 0; f < count; ++f) sortedPerf_[f] = row[f].perf;
    // std::sort needs a strict weak ordering, which plain < does not give once NaN is among the
    // scores.
    std::sort(sortedPerf_.begin(), sortedPerf_.end(), perfBefore);
    const auto n = static_cast<int32_t>(count);
    double centroids[3] = {factorPercentile(sortedPerf_.data(), n, 25), factorPercentile(sortedPerf_.data(), n, 50),
                           factorPercentile(sortedPerf_.data(), n, 75)};
    // Each cluster's sums of factor values and performance, added in factor order.
    double factorSum[3] = {}, perfSum[3] = {};
    int32_t members[3] = {};
    const auto mean = [](double sum, int32_t n) { return n == 0 ? kNaN : sum / static_cast<double>(n); };
    for (int32_t round = 0; round < maxIterations; ++round) {
        for (int k = 0; k < 3; ++k) {
            factorSum[k] = perfSum[k] = 0;
            members[k] = 0;
        }
        for (std::size_t f = 0; f < count; ++f) {
            const double p = row[f].perf;
            int best = -1;
            double bestDistance = 0;
            for (int k = 0; k < 3; ++k) {
                const double distance = std::fabs(p - centroids[k]);
                // A NaN centroid attracts nothing, and a NaN score has no valid distance at all
                // and is left out of the sums.
                if (std::isnan(distance)) continue;
                // The strict comparison gives a tie to the lower cluster.
                if (best < 0 || distance < bestDistance) {
                    best = k;
                    bestDistance = distance;
                }
            }
            if (best < 0) continue;
            factorSum[best] += factors[f];
            perfSum[best] += p;
            ++members[best];
        }
        const double next[3] = {mean(perfSum[0], members[0]), mean(perfSum[1], members[1]),
                                mean(perfSum[2], members[2])};
        // An emptied cluster has a NaN mean; treating NaN as equal lets the loop settle instead of
        // running to maxIterations.
        const bool settled = sameCentroid(next[0], centroids[0]) && sameCentroid(next[1], centroids[1]) &&
                             sameCentroid(next[2], centroids[2]);
        if (settled) break;
        std::copy(next, next + 3, centroids);
    }
    // An index outside 0 to 2 leaves the factor NaN, for which computeBands writes NaN bands and
    // state 0.
    if (clusterIndex < 0 || clusterIndex > 2) return;
    factor = mean(factorSum[clusterIndex], members[clusterIndex]);
    const double p = mean(perfSum[clusterIndex], members[clusterIndex]);
    performance = std::isnan(p) ? 0 : p;
}

// Applies the chosen factor with the same tightening rule as computeFactors, but tests the close
// against this bar's bands and not the previous ones.
void ClusterAiCore::computeBands(int32_t l, double factor, double performance) {
    const double c = close->values[l];
    const double m = hl2->values[l];
    const double dist = factor * atr->values[l];
    const double prevState = previousOr(*os, l, 0.0);
    // Catches a missing price, average range or factor. The NaN bands also make the next valid bar
    // start afresh.
    if (std::isnan(m + dist)) {
        upper->values[l] = kNaN;
        lower->values[l] = kNaN;
        os->values[l] = 0;
    } else {
        const double upPrev = previousOr(*upper, l, kNaN), dnPrev = previousOr(*lower, l, kNaN);
        const double closePrev = previousOr(*close, l, kNaN);
        upper->values[l] = upPrev > closePrev && upPrev < m + dist ? upPrev : m + dist;
        lower->values[l] = dnPrev < closePrev && dnPrev > m - dist ? dnPrev : m - dist;
        const double up = upper->values[l], dn = lower->values[l];
        double state = 0;  // what a mode other than 1 and 2 leaves
        if (trendMode == 1) {
            state = c > up ? 1 : c < dn ? 0 : prevState;
        } else if (trendMode == 2) {
            if (c > up) {
                state = prevState;
                // The break must exceed the band by the confirmation distance: with the band at
                // 100, 3 ticks and a tick of 0.5, a close of 101 keeps the old state and 101.6
                // switches it.
                if (c > up + confirmTicks * priceTick) {
                    state = 1;
                    lastUpBreak = c;
                }
            } else if (c < dn) {
                state = prevState;
                if (c < dn - confirmTicks * priceTick) {
                    state = 0;
                    lastDownBreak = c;
                }
            } else {
                state = prevState;
                // Between the bands the state can still turn on a retreat of more than 5 in price
                // from the last break. After an up break at 110, a close of 104.5 gives state 0
                // and becomes the new down reference, so the way back up needs more than 109.5.
                if (lastUpBreak > 0 && c < lastUpBreak - 5) {
                    state = 0;
                    lastDownBreak = c;
                } else if (lastDownBreak > 0 && c > lastDownBreak + 5) {
                    state = 1;
                    lastUpBreak = c;
                }
            }
        }
        os->values[l] = state;
    }
    // No average change (0 or NaN) gives an index of 0, never an infinity.
    const double e = subEma->values[l];
    // A negative score counts as 0. A score of 0.6 with an average change of 1.5 gives 0.4.
    perfIndex->values[l] = std::isnan(e) || e == 0 ? 0 : std::max(0.0, performance) / e;
}

// Rebuilds the lists from the whole OS series in three passes: switches where the direction
// changes, legs between neighbouring switches, and zones from runs of low legs.
void ClusterAiCore::buildZones() {
    switches.clear();
    legs.clear();
    zones.clear();
    const int32_t n = os->count();
    for (int32_t i = 1; i < n; ++i) {
        const int32_t a = zrformula::directionOf(os->values[i - 1]);
        const int32_t b = zrformula::directionOf(os->values[i]);
        // An upward turn is priced at the lower band of its bar, a downward turn at the upper
        // band.
        if (a < b) switches.push_back({i, os->times[i], 1, lower->values[i]});
        else if (b < a) switches.push_back({i, os->times[i], -1, upper->values[i]});
    }
    // A leg ends on the bar before the next switch, so legs join without overlap. The stretch
    // after the last switch is still open and yields no leg.
    for (std::size_t k = 1; k < switches.size(); ++k) {
        const TrendSwitch& a = switches[k - 1];
        const TrendSwitch& b = switches[k];
        TrendLeg leg;
        leg.startBar = a.bar;
        leg.endBar = b.bar - 1;
        leg.startTime = a.time;
        leg.endTime = os->times[b.bar - 1];
        leg.high = std::max(a.price, b.price);
        leg.low = std::min(a.price, b.price);
        leg.direction = a.direction;
        // With a tick of 1 the height is cut to whole units, so 3.7 gives 3; otherwise it is
        // rounded to the nearest tick, so 1.3 at a tick of 0.25 gives 1.25.
        leg.height = priceTick == 1.0 ? std::trunc(leg.high - leg.low)
                                      : std::round((leg.high - leg.low) / priceTick) * priceTick;
        legs.push_back(leg);
    }
    if (legs.empty()) return;
    const TrendLeg& head = legs.front();
    // The first leg opens a zone whatever its height, so zones.back() below has an entry to read.
    zones.push_back({head.startBar, head.endBar, head.startTime, head.endTime, head.high, head.low});
    const double limit = zoneTicks * priceTick;
    for (std::size_t k = 1; k + 1 < legs.size(); ++k) {
        const TrendLeg& a = legs[k - 1];
        const TrendLeg& b = legs[k];
        const TrendLeg& c = legs[k + 1];
        // All three neighbouring legs must stay under the limit. Written as a negation, it also
        // skips a NaN height.
        if (!(a.height < limit && b.height < limit && c.height < limit)) continue;
        const double hi = std::max({a.high, b.high, c.high});
        const double lo = std::min({a.low, b.low, c.low});
        RangeZone& last = zones.back();
        // Neighbouring triples share two legs, so a run of low legs keeps extending one zone; a
        // new one opens only when the triple starts after the last zone's end.
        if (last.endBar < a.startBar) {
            zones.push_back({a.startBar, c.endBar, a.startTime, c.endTime, hi, lo});
        } else {
            last.endBar = c.endBar;
            last.endTime = c.endTime;
            last.high = std::max(last.high, hi);
            last.low = std::min(last.low, lo);
        }
    }
}

}  // namespace tillerbay
