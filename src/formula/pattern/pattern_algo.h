#pragma once
// Feature algorithms of pattern matching: a window of ticks becomes a fixed-length float vector that
// no longer depends on the price level, and each algorithm defines the distance between two of its
// vectors. The objects are stateless; create them on the stack.
//
// The distance of two vectors is the square root of the sum over the algorithm's four feature groups
// of weight x (mean squared difference in the group); any NaN difference makes it +infinity. It reads
// both vectors in place and allocates nothing, since a query evaluates it once per stored record.

#include <cmath>
#include <cstdint>
#include <limits>

#include "formula/pattern/tick_store.h"

namespace tillerbay {

struct PatternGroup {
    int begin;
    int end;  // exclusive
};

class IPatternDistance {
public:
    virtual ~IPatternDistance() = default;
    virtual std::int32_t dimension() const = 0;
    // a and b hold dimension() floats; groupWeights is null or 4 weights.
    virtual double distance(const float* a, const float* b, const float* groupWeights) const = 0;
};

class IKlinePatternAlgo : public IPatternDistance {
public:
    virtual const char* name() const = 0;
    virtual std::int32_t version() const = 0;
    virtual std::int32_t groupCount() const = 0;
    // Row r of out (count x dimension floats) gets the features of the window ending at bar r; rows
    // not computed are NaN. Returns the valid rows, or -1 for bad input.
    virtual std::int32_t computeFeatures(const double* opens, const double* highs, const double* lows,
                                         const double* closes, const std::int32_t* times, std::int32_t count,
                                         std::int32_t window, float* out) const = 0;
};

class ITickPatternAlgo : public IPatternDistance {
public:
    virtual const char* name() const = 0;
    virtual std::int32_t version() const = 0;
    virtual std::int32_t groupCount() const = 0;
    // Row r of out (count x dimension floats) gets the features of the window ending at tick r; rows
    // not computed are NaN. Returns the rows written, or -1 for bad input.
    virtual std::int32_t computeFeatures(const BtkTick* ticks, std::int32_t count, std::int32_t window,
                                         double minTick, float* out) const = 0;
};

// The distance over four groups, shared by the algorithms; inline so that a search over one known
// algorithm compiles it into its scan.
inline double groupedDistance(const float* a, const float* b, const float* groupWeights,
                              const PatternGroup (&groups)[4]) noexcept {
    double total = 0;
    for (int g = 0; g < 4; ++g) {
        double sum = 0;
        for (int j = groups[g].begin; j < groups[g].end; ++j) {
            const double d = static_cast<double>(a[j]) - static_cast<double>(b[j]);
            sum += d * d;
        }
        // A NaN difference makes the group's sum NaN; the distance is then infinite.
        if (sum != sum) return std::numeric_limits<double>::infinity();
        const double weight = groupWeights != nullptr ? static_cast<double>(groupWeights[g]) : 1.0;
        total += weight * sum / static_cast<double>(groups[g].end - groups[g].begin);
    }
    return std::sqrt(total);
}

// Sample position k of n over a window of `length` positions from `start`: start + k x (length - 1) / n.
inline std::int32_t samplePosition(std::int32_t start, std::int32_t length, std::int32_t k, std::int32_t n) noexcept {
    return start + k * (length - 1) / n;
}

// The 14-bar average true range (Wilder's smoothing from bar 14); NaN before and for fewer than 15 bars.
void computeAtr(const double* highs, const double* lows, const double* closes, std::int32_t count, double* out);

// "formula_v1": 48 features of a window of bars (close shape and volatility, two exponential
// averages, a phi-smoothed close, the position against kernel-regression bands of the average true
// range). A window holding a gap of more than four hours gives no row.
class FormulaKlineAlgo final : public IKlinePatternAlgo {
public:
    static constexpr std::int32_t kDimension = 48;
    static constexpr PatternGroup kGroups[4] = {{0, 17}, {17, 28}, {28, 38}, {38, 48}};

    std::int32_t dimension() const override { return kDimension; }
    double distance(const float* a, const float* b, const float* groupWeights) const override {
        return groupedDistance(a, b, groupWeights, kGroups);
    }
    const char* name() const override { return "formula_v1"; }
    std::int32_t version() const override { return 2; }
    std::int32_t groupCount() const override { return 4; }
    std::int32_t computeFeatures(const double* opens, const double* highs, const double* lows, const double* closes,
                                 const std::int32_t* times, std::int32_t count, std::int32_t window,
                                 float* out) const override;
};

// "micro_v1": 33 features of a window of best-quote ticks (mid shape, order-book imbalance, spread in
// ticks, tick rate, drift and trend). A window never spans two trading days.
class MicroTickAlgo final : public ITickPatternAlgo {
public:
    static constexpr std::int32_t kDimension = 33;
    static constexpr PatternGroup kGroups[4] = {{0, 16}, {16, 25}, {25, 31}, {31, 33}};

    std::int32_t dimension() const override { return kDimension; }
    double distance(const float* a, const float* b, const float* groupWeights) const override {
        return groupedDistance(a, b, groupWeights, kGroups);
    }
    const char* name() const override { return "micro_v1"; }
    std::int32_t version() const override { return 1; }
    std::int32_t groupCount() const override { return 4; }
    std::int32_t computeFeatures(const BtkTick* ticks, std::int32_t count, std::int32_t window, double minTick,
                                 float* out) const override;
};

}  // namespace tillerbay
