/*
 * Turns the call and put prices of one expiry into a smoothed volatility curve and a few figures
 * read off it. fitVolatilitySmile drives the rest: parity gives the forward, bisection gives a
 * volatility per price, and the kept ones are averaged per strike. A penalised least-squares
 * system then spreads them over all strikes, and local parabolas sample the result. NaN marks a
 * missing value from input to output, so each stage tests for it before calculating. No state is
 * kept between calls.
 */
#include "options/pricing/smile_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace options {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool present(double x) { return !std::isnan(x); }

}  // namespace

double normalCdfApprox(double x) {
    // The polynomial holds for x >= 0 only, so the negative side comes from symmetry: N(-1) = 1 -
    // N(1), about 0.1587.
    if (x < 0) {
        return 1.0 - normalCdfApprox(-x);
    }
    const double t = 1.0 / (1.0 + 0.2316419 * x);
    const double poly =
        t * (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + 1.330274429 * t))));
    return 1.0 - std::exp(-x * x / 2.0) / 2.5066282746310002 * poly;
}

double blackPrice(bool isCall, double F, double K, double T, double sigma, double r) {
    const double discount = std::exp(-r * T);
    // Without volatility or time the value is the discounted intrinsic value. blackImpliedVol
    // relies on this branch, passing a sigma of 0 to get its lower bound.
    if (sigma <= 0 || T <= 0) {
        return discount * std::max(0.0, isCall ? F - K : K - F);
    }
    const double s = sigma * std::sqrt(T);
    const double d1 = (std::log(F / K) + sigma * sigma / 2.0 * T) / s;
    const double d2 = d1 - s;
    if (isCall) {
        return (F * normalCdfApprox(d1) - K * normalCdfApprox(d2)) * discount;
    }
    return (K * normalCdfApprox(-d2) - F * normalCdfApprox(-d1)) * discount;
}

double blackImpliedVol(bool isCall, double price, double F, double K, double T, double r) {
    // A NaN price would pass both bound checks and come out as a volatility near zero, so callers
    // must test for a missing price first, as fitVolatilitySmile does.
    if (price < blackPrice(isCall, F, K, T, 0.0, r) - 1e-9) {
        return kNaN;
    }
    // No volatility prices an option above its bound; the bisection would only run up to 10.
    const double bound = std::exp(-r * T) * (isCall ? F : K);
    if (price > bound + 1e-9) {
        return kNaN;
    }
    double lo = 1e-9;
    double hi = 10.0;
    // The bracket of 10 falls below 1e-12 after 44 halvings, so the width test ends the loop well
    // before the cap of 200. A tie lowers hi, which leans towards the smaller volatility where the
    // price is flat.
    for (int i = 0; i < 200; ++i) {
        const double mid = (hi + lo) / 2.0;
        if (price > blackPrice(isCall, F, K, T, mid, r)) {
            lo = mid;
        } else {
            hi = mid;
        }
        if (hi - lo < 1e-12) {
            break;
        }
    }
    return (hi + lo) / 2.0;
}

double blackCallDelta(double F, double K, double T, double sigma, double r) {
    if (sigma <= 0 || T <= 0) {
        return F > K ? 1.0 : 0.0;
    }
    const double d1 = (std::log(F / K) + sigma * sigma / 2.0 * T) / (sigma * std::sqrt(T));
    // The discount factor caps this delta at exp(-rT) rather than 1, which matters when a target
    // delta is looked up on the curve.
    return std::exp(-r * T) * normalCdfApprox(d1);
}

double estimateForward(const std::vector<SmileQuote>& rows, double T, double r) {
    struct Implied {
        double K;
        double F;
        double distance;
    };
    std::vector<Implied> implied;
    const double growth = std::exp(r * T);
    for (const SmileQuote& row : rows) {
        if (present(row.call) && present(row.put)) {
            // Put-call parity solved for the forward: with K = 100, a call at 6, a put at 4 and r
            // = 0, this strike implies 102.
            implied.push_back({row.K, (row.call - row.put) * growth + row.K, 0.0});
        }
    }
    if (implied.size() < 3) {
        return kNaN;
    }
    double mean = 0.0;
    for (const Implied& i : implied) {
        mean += i.F;
    }
    mean /= static_cast<double>(implied.size());
    for (Implied& i : implied) {
        // Distance is measured from the mean implied forward, so the strikes nearest the money,
        // rather than the far wings, decide the estimate.
        i.distance = std::fabs(i.K - mean);
    }
    // Stability keeps equally distant strikes in input order, which makes the cut at five
    // repeatable.
    std::stable_sort(implied.begin(), implied.end(),
                     [](const Implied& a, const Implied& b) { return a.distance < b.distance; });
    const std::size_t n = std::min<std::size_t>(5, implied.size());
    double D = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        D = std::max(D, implied[i].distance);
    }
    // All distances zero would make the ratio 0/0; any positive D then gives equal weights.
    if (D == 0.0) {
        D = 1.0;
    }
    double weighted = 0.0;
    double weights = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double ratio = implied[i].distance / D;
        // Weights fall from 1 at the mean to 0.5 at the farthest strike used: distances 0, 5 and
        // 10 give 1, 0.8 and 0.5.
        const double w = 1.0 / (1.0 + ratio * ratio);
        weighted += w * implied[i].F;
        weights += w;
    }
    return weighted / weights;
}

// Reduces A to upper triangular form, then solves from the last row up. `out` is written only on
// success and must not be the same vector as b, because assign() would wipe the right-hand side.
bool solveLinearSystem(std::vector<double>& A, std::vector<double>& b, std::vector<double>& out) {
    const std::size_t n = b.size();
    if (A.size() != n * n) {
        return false;
    }
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        double best = std::fabs(A[col * n + col]);
        for (std::size_t row = col + 1; row < n; ++row) {
            const double v = std::fabs(A[row * n + col]);
            if (v > best) {
                best = v;
                pivot = row;
            }
        }
        // Written as a negated comparison so that a NaN pivot is refused too.
        if (!(best >= 1e-250)) {
            return false;
        }
        if (pivot != col) {
            for (std::size_t k = 0; k < n; ++k) {
                std::swap(A[pivot * n + k], A[col * n + k]);
            }
            std::swap(b[pivot], b[col]);
        }
        const double diagonal = A[col * n + col];
        for (std::size_t row = col + 1; row < n; ++row) {
            const double factor = A[row * n + col] / diagonal;
            if (factor == 0.0) {
                continue;
            }
            for (std::size_t k = col; k < n; ++k) {
                A[row * n + k] -= factor * A[col * n + k];
            }
            b[row] -= factor * b[col];
        }
    }
    out.assign(n, 0.0);
    // The index is unsigned, so the test and decrement are combined; the body still runs for row 0
    // and then stops.
    for (std::size_t i = n; i-- > 0;) {
        double sum = b[i];
        for (std::size_t k = i + 1; k < n; ++k) {
            sum -= A[i * n + k] * out[k];
        }
        out[i] = sum / A[i * n + i];
    }
    return true;
}

// Minimises the squared misfit at the observed nodes plus lambda times the squared second
// differences of neighbouring nodes, by solving the normal equations. Nodes without data carry no
// weight and get their value from the penalty alone, so with lambda 0 such a node makes the system
// singular. Differences go by node index, so uneven strike spacing is not taken into account.
bool smoothOnGrid(const std::vector<double>& grid, const std::vector<double>& xs,
                  const std::vector<double>& ys, double lambda, std::vector<double>& out) {
    const std::size_t n = grid.size();
    if (n < 4) {
        return false;
    }
    std::vector<double> A(n * n, 0.0);
    std::vector<double> b(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < xs.size() && j < ys.size(); ++j) {
            // Exact equality works because the caller copies xs and the grid from the same
            // strikes; a recomputed x could miss its node and be ignored.
            if (xs[j] == grid[i]) {
                A[i * n + i] = 1.0;
                b[i] = ys[j];
                break;
            }
        }
    }
    // The outer product of (1, -2, 1) with itself, added once per run of three nodes. A straight
    // line has zero second differences and so costs nothing.
    static constexpr double kBlock[3][3] = {{1, -2, 1}, {-2, 4, -2}, {1, -2, 1}};
    for (std::size_t k = 0; k + 2 < n; ++k) {
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) {
                A[(k + i) * n + (k + j)] += lambda * kBlock[i][j];
            }
        }
    }
    return solveLinearSystem(A, b, out);
}

double interpolateQuadratic(const std::vector<double>& grid, const std::vector<double>& values, double x) {
    const std::size_t n = grid.size();
    // The size test must come first, since front() and back() need a non-empty grid; the negated
    // range test also refuses a NaN x.
    if (n < 3 || values.size() < n || !(x >= grid.front() && x <= grid.back())) {
        return kNaN;
    }
    std::size_t j = 0;
    double best = std::fabs(grid[0] - x);
    for (std::size_t i = 1; i < n; ++i) {
        const double d = std::fabs(grid[i] - x);
        if (d < best) {
            best = d;
            j = i;
        }
    }
    // The centre node needs a neighbour on both sides. On the grid 90, 100, 110, 120 with x = 118
    // the nearest index is 3, pulled back to 2, so the parabola runs through 100, 110 and 120.
    // Nodes must be distinct, or the divisors below become zero.
    j = std::clamp<std::size_t>(j, 1, n - 2);
    const double x0 = grid[j - 1], x1 = grid[j], x2 = grid[j + 1];
    const double y0 = values[j - 1], y1 = values[j], y2 = values[j + 1];
    return y0 * (x - x1) * (x - x2) / ((x0 - x1) * (x0 - x2)) + y1 * (x - x0) * (x - x2) / ((x1 - x0) * (x1 - x2)) +
           y2 * (x - x0) * (x - x1) / ((x2 - x0) * (x2 - x1));
}

double smileVolAtDelta(const SmileFit& fit, double T, double r, double target) {
    if (!fit.valid || fit.curve.empty()) {
        return kNaN;
    }
    std::vector<std::pair<double, double>> byDelta;
    byDelta.reserve(fit.curve.size());
    for (const CurvePoint& p : fit.curve) {
        byDelta.emplace_back(blackCallDelta(fit.forward, p.K, T, p.vol / 100.0, r), p.vol);
    }
    // Delta falls as the strike rises, so the points are reordered for an ascending search.
    std::sort(byDelta.begin(), byDelta.end());
    if (target < byDelta.front().first || target > byDelta.back().first) {
        return kNaN;
    }
    for (std::size_t i = 1; i < byDelta.size(); ++i) {
        if (target <= byDelta[i].first) {
            const auto [a, va] = byDelta[i - 1];
            const auto [b, vb] = byDelta[i];
            if (a == b) {
                return va;
            }
            // Linear between the two neighbours: 22 at delta 0.40 and 20 at 0.50 give 21 for a
            // target of 0.45.
            return va + (vb - va) * (target - a) / (b - a);
        }
    }
    return kNaN;
}

SmileFit fitVolatilitySmile(const std::vector<SmileQuote>& rows, double T, double r, double lambda,
                            double gapThreshold, double moneynessThreshold, double coverage) {
    SmileFit fit;
    const double F = estimateForward(rows, T, r);
    if (std::isnan(F)) {
        return fit;
    }
    fit.forward = F;
    for (const SmileQuote& row : rows) {
        double callVol = present(row.call) ? blackImpliedVol(true, row.call, F, row.K, T, r) : kNaN;
        double putVol = present(row.put) ? blackImpliedVol(false, row.put, F, row.K, T, r) : kNaN;
        // The gap threshold is in percentage points and a negative one turns the test off. With F
        // = 100, K = 120, a call at 25, a put at 31 and thresholds of 5 and 0.1, the gap of 6
        // drops the put, the in-the-money side there.
        if (gapThreshold >= 0 && present(callVol) && present(putVol) &&
            100.0 * std::fabs(callVol - putVol) > gapThreshold && std::fabs(row.K - F) / F > moneynessThreshold) {
            if (row.K >= F) {
                putVol = kNaN;
            } else {
                callVol = kNaN;
            }
        }
        if (!present(callVol) && !present(putVol)) {
            continue;
        }
        double sum = 0.0;
        int count = 0;
        for (double v : {callVol, putVol}) {
            if (present(v)) {
                sum += v;
                ++count;
            }
        }
        fit.smilePoints.push_back({row.K, std::log(row.K / F), 100.0 * sum / count});
        fit.strikeVols.push_back({row.K, 100.0 * callVol, 100.0 * putVol});
    }
    // The result stays invalid here, but the forward and the points found so far are still
    // returned.
    if (fit.smilePoints.size() < 6) {
        return fit;
    }
    std::vector<double> grid;
    grid.reserve(rows.size());
    // Strikes without a usable volatility stay in the grid, so the smoothing fills them in.
    for (const SmileQuote& row : rows) {
        grid.push_back(row.K);
    }
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    std::vector<double> xs, ys, smoothed;
    xs.reserve(fit.smilePoints.size());
    ys.reserve(fit.smilePoints.size());
    for (const SmilePoint& p : fit.smilePoints) {
        xs.push_back(p.K);
        ys.push_back(p.vol);
    }
    if (!smoothOnGrid(grid, xs, ys, lambda, smoothed)) {
        return fit;
    }
    fit.gridVols.reserve(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        fit.gridVols.push_back({grid[i], smoothed[i]});
    }
    // Rows ascend, so these are the lowest and highest strikes with a volatility. The curve spans
    // only them, even where the grid reaches further.
    const double a = fit.smilePoints.front().K;
    const double b = fit.smilePoints.back().K;
    fit.curve.reserve(kSmileCurveSamples);
    for (int i = 0; i < kSmileCurveSamples; ++i) {
        const double x = a + i * (b - a) / (kSmileCurveSamples - 1);
        const double v = interpolateQuadratic(grid, smoothed, x);
        // Rounding can put the last sample just past the final node, where the interpolation
        // answers NaN; such a sample is left out.
        if (present(v)) {
            fit.curve.push_back({x, v});
        }
    }
    fit.atmVol = interpolateQuadratic(grid, smoothed, F);
    // This has to be set before the skew, because smileVolAtDelta answers NaN for a fit not marked
    // valid. The skew is itself NaN when either delta lies outside the curve.
    fit.valid = true;
    fit.skew = 2.0 * (smileVolAtDelta(fit, T, r, 0.45) - smileVolAtDelta(fit, T, r, 0.55));
    // Stays NaN when no strike kept both sides; a side dropped above no longer counts towards the
    // gap.
    fit.maxCallPutGap = kNaN;
    for (const StrikeVols& s : fit.strikeVols) {
        if (present(s.callVol) && present(s.putVol)) {
            const double gap = std::fabs(s.callVol - s.putVol);
            fit.maxCallPutGap = std::isnan(fit.maxCallPutGap) ? gap : std::max(fit.maxCallPutGap, gap);
        }
    }
    if (coverage < 0) {
        std::vector<const SmileQuote*> priced;
        for (const SmileQuote& row : rows) {
            if (present(row.call) || present(row.put)) {
                priced.push_back(&row);
            }
        }
        coverage = 0.0;
        if (!priced.empty()) {
            // Coverage is the share of strikes within 15% of the middle priced strike that have
            // both prices. Around 100 that is 85 to 115: ten priced rows there, seven with both,
            // give 0.7.
            const double H = priced[priced.size() / 2]->K;
            int near = 0;
            int both = 0;
            for (const SmileQuote* row : priced) {
                if (std::fabs(row->K - H) <= 0.15 * H) {
                    ++near;
                    both += present(row->call) && present(row->put) ? 1 : 0;
                }
            }
            coverage = near > 0 ? static_cast<double>(both) / near : 0.0;
        }
    }
    fit.coverage = std::clamp(coverage, 0.0, 1.0);
    return fit;
}

}  // namespace options
