/*
 * Smooths one close series over many lengths at once and marks where each result rises. All
 * lengths share a single weight curve, built for the longest one, and a shorter length uses just
 * its first entries. calculate drops the old series, clones the input and fills the new ones,
 * while setInput merely wraps the bars' closes for it. The gradient colours are made once, in the
 * constructor.
 */
#include "formula/indicators/phi_smoother_core.h"

#include "formula/indicators/series_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

}  // namespace

std::vector<int32_t> colourGradient(int32_t n, int32_t a, int32_t b) {
    std::vector<int32_t> out;
    if (n <= 0) return out;
    // A single colour would otherwise divide by n - 1 = 0 below.
    if (n == 1) return {a};
    for (int32_t i = 0; i < n; ++i) {
        const float ratio = static_cast<float>(i) / static_cast<float>(n - 1);
        const float t = ratio * ratio;
        int32_t colour = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            // Works per byte and truncates: from 0 to 200 with n = 3, the middle colour has t =
            // 0.25 and gets 50.
            const int32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
            colour |= (static_cast<int32_t>(static_cast<float>(x) + t * static_cast<float>(y - x)) & 0xFF) << shift;
        }
        out.push_back(colour);
    }
    return out;
}

std::vector<double> phiWeights(int32_t count, double factor) {
    static const double s = std::sqrt(3.0 * kPi);
    std::vector<double> w(static_cast<std::size_t>(std::max(0, count)));
    for (int32_t n = 0; n < count; ++n) {
        // For 100 lags and factor 3.7, c changes sign between lags 48 and 49: recent lags weigh up
        // to 0.329, the oldest about -0.0036.
        const double c = (n + factor - 0.52353 * count) * -0.5376344086021505;
        const double t = 1.0 / (1.0 + 0.2316419 * std::fabs(c));
        // Polynomial approximation of the normal distribution's upper tail, meant for non-negative
        // arguments; hence the fabs above and the mirrored case for negative c.
        const double p = ((((1.330274429 * t - 1.821255978) * t + 1.781477937) * t - 0.356563782) * t + 0.31938153);
        const double f = 1.011 - 0.3989422804014327 * std::exp(-c * c / 2) * t * p;
        w[n] = c >= 0 ? f / s : (1 - f) / s;
    }
    return w;
}

double phiSmoothAt(const ZRXYDataSeries& close, int32_t i, int32_t m, const std::vector<double>& weights) {
    if (i < m - 1 || m > static_cast<int32_t>(weights.size())) return kNaN;
    double sum = 0, total = 0;
    for (int32_t j = 0; j < m; ++j) {
        sum += weights[j] * close.values[i - j];
        total += weights[j];
    }
    return sum / total;
}

PhiSmootherCore::PhiSmootherCore()
    : lengths{3, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100} {
    colours = colourGradient(lengthCount, colourFrom, colourTo);
    colours.front() = 0x0000FF;
    colours.back() = 0xFF0000;
}

PhiSmootherCore::~PhiSmootherCore() { reset(); }

void PhiSmootherCore::reset() {
    input.reset();
    sma2.reset();
    cross.reset();
    area.reset();
    avgArea.reset();
    smooth.clear();
    trend.clear();
}

void PhiSmootherCore::setInput(const ZROHLCDataSerial* bars) {
    if (!bars) return;
    ZRXYDataSeries close("close", bars->period, bars->count(), bars->times, bars->closes);
    calculate(close);
}

void PhiSmootherCore::calculate(const ZRXYDataSeries& close) {
    // `close` must not be this core's own input, which is deleted here before the clone.
    reset();
    input.reset(close.clone());
    const int32_t count = close.count();
    auto like = [&](const char* name, double fill) {
        return std::make_unique<ZRXYDataSeries>(name, close.period, count, close.times, fill);
    };
    sma2 = like("dsSMA2", kNaN);
    cross = like("dsCross", 0.0);
    area = like("dsArea", 0.0);
    avgArea = like("dsAvgArea", 0.0);
    // With 5000 valid bars and length 2000 the work starts at bar 3000; an all-NaN close gives d =
    // count and nothing is computed.
    const int32_t d = std::max(zrformula::firstValid(close), count - length);
    // The last length must be the largest, since phiSmoothAt returns NaN for a length beyond the
    // weights.
    const std::vector<double> weights = phiWeights(lengths.back(), factor);
    if (d < count) {
        sma2->values[d] = close.values[d];
        for (int32_t j = d + 1; j < count; ++j) sma2->values[j] = (close.values[j - 1] + close.values[j]) * 0.5;
    }
    for (int32_t k = 0; k < lengthCount; ++k) {
        auto s = like("Smooth", kNaN);
        auto t = like("trend", 0.0);
        for (int32_t i = d; i < count; ++i) {
            s->values[i] = phiSmoothAt(close, i, lengths[k], weights);
            // A NaN on either side compares false, so the flag stays 0 until two smoothed values
            // exist.
            t->values[i] = (i > d && s->values[i] > s->values[i - 1]) ? 1.0 : 0.0;
        }
        smooth.push_back(std::move(s));
        trend.push_back(std::move(t));
    }
}

}  // namespace tillerbay
