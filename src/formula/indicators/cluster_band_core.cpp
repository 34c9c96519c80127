#include "formula/indicators/cluster_band_core.h"

#include "formula/indicators/series_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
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

double meanOf(const std::vector<double>& v) {
    if (v.empty()) return kNaN;
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

}  // namespace

double factorPercentile(const std::vector<FactorTrack>& tracks, int32_t bar, double p) {
    std::vector<double> v;
    v.reserve(tracks.size());
    for (const FactorTrack& t : tracks) v.push_back(t.perf->values[bar]);
    const int32_t n = static_cast<int32_t>(v.size());
    if (n == 0) return kNaN;
    std::sort(v.begin(), v.end(), [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    const double step = static_cast<double>(100 / n);  // the integer quotient
    auto rank = [&](int32_t i) { return step * (i + 0.5); };
    if (p <= rank(0)) return v[0];
    if (p >= rank(n - 1)) return v[static_cast<std::size_t>(n - 1)];
    int32_t b = 0;
    while (b < n && !(p < rank(b))) {
        if (p == rank(b)) return v[static_cast<std::size_t>(b)];
        ++b;
    }
    const double lo = v[static_cast<std::size_t>(b - 1)], hi = v[static_cast<std::size_t>(b)];
    return lo + (p - rank(b - 1)) / 100 * n * (hi - lo);
}

ClusterAiCore::~ClusterAiCore() { reset(); }

void ClusterAiCore::reset() {
    for (auto* s : {&os, &upper, &lower, &perfIndex, &close, &high, &low, &hl2, &truerange, &atr, &sub, &subEma})
        s->reset();
    factors.clear();
    tracks.clear();
    switches.clear();
    legs.clear();
    zones.clear();
}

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
    for (int32_t i = w; i < n; ++i) sub->values[i] = std::fabs(close->values[i] - close->values[i - 1]);
    subEma = zrformula::ema(*sub, perfMemory);
    const int32_t k = factorStep > 0 ? static_cast<int32_t>((maxFactor - minFactor) / factorStep) : 0;
    for (int32_t i = 0; i <= k; ++i) factors.push_back(i * factorStep + minFactor);
    tracks.resize(factors.size());
    for (FactorTrack& t : tracks) {
        t.upper = like(*hl2, "upper", kNaN);
        t.lower = like(*hl2, "lower", kNaN);
        t.output = like(*hl2, "output", kNaN);
        t.factor = like(*hl2, "factor", kNaN);
        t.perf = like(*hl2, "perf", 0.0);
        t.trend = like(*hl2, "trend", 0.0);
    }
    for (int32_t j = w - 1; j < n; ++j)
        for (std::size_t f = 0; f < tracks.size(); ++f) computeTrack(tracks[f], factors[f], j);
    for (int32_t l = w - 1; l < n; ++l) {
        double factor = kNaN, performance = 0;
        selectFactor(l, factor, performance);
        computeBands(l, factor, performance);
    }
    if (zonesEnabled) buildZones();
}

void ClusterAiCore::update(const ZROHLCDataSerial* bars) {
    if (!bars || !os || bars->count() < 1) return;
    const int32_t n = bars->count();
    const int32_t w = n - 1;
    std::vector<ZRXYDataSeries*> all = {os.get(),  upper.get(), lower.get(),     perfIndex.get(), close.get(), high.get(),
                                        low.get(), hl2.get(),   truerange.get(), atr.get(),       sub.get(),   subEma.get()};
    for (FactorTrack& t : tracks)
        for (auto* s : {t.upper.get(), t.lower.get(), t.output.get(), t.factor.get(), t.perf.get(), t.trend.get()})
            all.push_back(s);
    for (ZRXYDataSeries* s : all) {
        if (s->count() != n) {
            std::lock_guard<SeriesMutex> lock(s->mutex);
            const int32_t before = s->count();
            s->reserve(n);
            for (int32_t i = before; i < n; ++i) s->values[i] = kNaN;
        }
        s->times[w] = bars->times[w];
    }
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
                            : 2.0 / (perfMemory + 1) * sub->values[w] + (1 - 2.0 / (perfMemory + 1)) * previousAverage;
    for (std::size_t f = 0; f < tracks.size(); ++f) computeTrack(tracks[f], factors[f], w);
    double factor = kNaN, performance = 0;
    selectFactor(w, factor, performance);
    computeBands(w, factor, performance);
    // The zone lists of the whole series, as a calculation builds them.
    if (zonesEnabled) buildZones();
}

void ClusterAiCore::computeTrack(FactorTrack& t, double f, int32_t j) {
    const double* c = close->values;
    double s = 0, prev = 0;
    if (j > 0) {
        const double upPrev = t.upper->values[j - 1], dnPrev = t.lower->values[j - 1];
        t.trend->values[j] = c[j] > upPrev ? 1 : c[j] < dnPrev ? 0 : t.trend->values[j - 1];
        const double up = hl2->values[j] + f * atr->values[j];
        const double dn = hl2->values[j] - f * atr->values[j];
        t.upper->values[j] = std::isnan(up) ? kNaN : upPrev > c[j - 1] && upPrev < up ? upPrev : up;
        t.lower->values[j] = std::isnan(dn) ? kNaN : dnPrev < c[j - 1] && dnPrev > dn ? dnPrev : dn;
        s = sign(c[j - 1] - t.output->values[j - 1]);
        prev = t.perf->values[j - 1];
    } else {
        t.trend->values[j] = 0;
        t.upper->values[j] = kNaN;
        t.lower->values[j] = kNaN;
    }
    double d = j > 0 ? c[j] - c[j - 1] : 0;
    if (std::isnan(d)) d = 0;
    t.perf->values[j] = prev + 2.0 / (perfMemory + 1) * (d * s - prev);
    t.output->values[j] = t.trend->values[j] == 1 ? t.lower->values[j] : t.upper->values[j];
    t.factor->values[j] = f;
}

void ClusterAiCore::selectFactor(int32_t l, double& factor, double& performance) const {
    factor = kNaN;
    performance = 0;
    if (tracks.empty()) return;
    if (fixedFactor == 1) {
        factor = factors.back();
        const double p = tracks.back().perf->values[l];
        performance = std::isnan(p) ? 0 : p;
        return;
    }
    double centroids[3] = {factorPercentile(tracks, l, 25), factorPercentile(tracks, l, 50),
                           factorPercentile(tracks, l, 75)};
    std::vector<double> clusterFactors[3], clusterPerf[3];
    for (int32_t round = 0; round < maxIterations; ++round) {
        for (int k = 0; k < 3; ++k) {
            clusterFactors[k].clear();
            clusterPerf[k].clear();
        }
        for (std::size_t f = 0; f < tracks.size(); ++f) {
            const double p = tracks[f].perf->values[l];
            int best = -1;
            double bestDistance = 0;
            for (int k = 0; k < 3; ++k) {
                const double distance = std::fabs(p - centroids[k]);
                if (std::isnan(distance)) continue;
                if (best < 0 || distance < bestDistance) {
                    best = k;
                    bestDistance = distance;
                }
            }
            if (best < 0) continue;
            clusterFactors[best].push_back(factors[f]);
            clusterPerf[best].push_back(p);
        }
        const double next[3] = {meanOf(clusterPerf[0]), meanOf(clusterPerf[1]), meanOf(clusterPerf[2])};
        const bool settled = sameCentroid(next[0], centroids[0]) && sameCentroid(next[1], centroids[1]) &&
                             sameCentroid(next[2], centroids[2]);
        if (settled) break;
        std::copy(next, next + 3, centroids);
    }
    if (clusterIndex < 0 || clusterIndex > 2) return;
    factor = meanOf(clusterFactors[clusterIndex]);
    const double p = meanOf(clusterPerf[clusterIndex]);
    performance = std::isnan(p) ? 0 : p;
}

void ClusterAiCore::computeBands(int32_t l, double factor, double performance) {
    const double c = close->values[l];
    const double m = hl2->values[l];
    const double dist = factor * atr->values[l];
    const double prevState = previousOr(*os, l, 0.0);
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
    perfIndex->values[l] = std::isnan(e) || e == 0 ? 0 : std::max(0.0, performance) / e;
}

void ClusterAiCore::buildZones() {
    switches.clear();
    legs.clear();
    zones.clear();
    const int32_t n = os->count();
    for (int32_t i = 1; i < n; ++i) {
        const int32_t a = zrformula::directionOf(os->values[i - 1]);
        const int32_t b = zrformula::directionOf(os->values[i]);
        if (a < b) switches.push_back({i, os->times[i], 1, lower->values[i]});
        else if (b < a) switches.push_back({i, os->times[i], -1, upper->values[i]});
    }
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
        leg.height = priceTick == 1.0 ? std::trunc(leg.high - leg.low)
                                      : std::round((leg.high - leg.low) / priceTick) * priceTick;
        legs.push_back(leg);
    }
    if (legs.empty()) return;
    const TrendLeg& head = legs.front();
    zones.push_back({head.startBar, head.endBar, head.startTime, head.endTime, head.high, head.low});
    const double limit = zoneTicks * priceTick;
    for (std::size_t k = 1; k + 1 < legs.size(); ++k) {
        const TrendLeg& a = legs[k - 1];
        const TrendLeg& b = legs[k];
        const TrendLeg& c = legs[k + 1];
        if (!(a.height < limit && b.height < limit && c.height < limit)) continue;
        const double hi = std::max({a.high, b.high, c.high});
        const double lo = std::min({a.low, b.low, c.low});
        RangeZone& last = zones.back();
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
