/*
 * Prices an option, its sensitivities and its implied volatility from the fields of one record.
 * The methods are linked by the stored pair d1 and d2: price() and valueWithGreeks() write it,
 * while theta, gamma, delta and vega work from what was written last, so a changed field needs a
 * refresh first. The volatility solve uses the same fields as scratch space, so a record must not
 * be shared between threads while it runs.
 */
#include "options/pricing/black_scholes.h"

#include <algorithm>

#include <boost/math/distributions/normal.hpp>

namespace options {

namespace {

const boost::math::normal_distribution<double>& standardNormal() {
    static const boost::math::normal_distribution<double> distribution(0.0, 1.0);
    return distribution;
}

constexpr int kBisectionSteps = 50;
constexpr int kNewtonSteps = 50;

}  // namespace

double normalCdf(double x) {
    // With Boost's default error policy a NaN argument throws, so it is handed back here and
    // spreads into the result instead.
    if (std::isnan(x)) {
        return x;
    }
    if (std::isinf(x)) {
        return x > 0 ? 1.0 : 0.0;
    }
    return boost::math::cdf(standardNormal(), x);
}

double BlackScholesModel::computeD1() const {
    // Zero volatility or time would divide by zero below, so comparing the forward with the strike
    // decides. 100 is large enough to saturate: normalCdf gives 1, normalPdf gives 0, and a call
    // becomes discounted spot less discounted strike.
    if (sigma == 0.0 || T == 0.0) {
        const double forward = S * std::exp((r - q) * T);
        if (forward > K) {
            return 100.0;
        }
        if (K > forward) {
            return -100.0;
        }
        return 0.0;
    }
    if (K == 0.0) {
        return 100.0;
    }
    return (std::log(S / K) + (r - q + sigma * 0.5 * sigma) * T) / (sigma * std::sqrt(T));
}

double BlackScholesModel::price(int cp, double spot, double strike, double years, double rate, double vol) {
    // computeD1 reads the record's fields, not the arguments, so callers must pass the values the
    // record already holds. With S = K = 100, r = q = 0, sigma 0.2 and T 1, d1 is 0.1, d2 is -0.1
    // and the option is worth about 7.97.
    d1 = computeD1();
    d2 = d1 - std::sqrt(years) * vol;
    const double discountedStrike = std::exp(-rate * years) * strike;
    const double discountedSpot = spot * std::exp(-q * years);
    if (cp == 1) {
        return discountedSpot * normalCdf(d1) - normalCdf(d2) * discountedStrike;
    }
    return normalCdf(-d2) * discountedStrike - normalCdf(-d1) * discountedSpot;
}

double BlackScholesModel::theta(int cp) const {
    if (T <= 0.0) {
        return 0.0;
    }
    const double phi = cp;
    const double carry = S * std::exp(-q * T);
    return -carry * normalPdf(d1) * sigma / (2.0 * std::sqrt(T)) -
           phi * r * K * std::exp(-r * T) * normalCdf(phi * d2) + phi * q * carry * normalCdf(phi * d1);
}

double BlackScholesModel::gamma() const {
    if (T <= 0.0 || sigma <= 0.0 || S <= 0.0) {
        return 0.0;
    }
    return normalPdf(d1) * std::exp(-q * T) / (S * sigma * std::sqrt(T));
}

double BlackScholesModel::delta(int cp) const {
    // cp is a factor here, so it must be exactly 1 or -1; a put gives -exp(-qT) * N(-d1).
    return cp * std::exp(-q * T) * normalCdf(cp * d1);
}

double BlackScholesModel::vega() const {
    return normalPdf(d1) * S * std::exp(-q * T) * std::sqrt(T);
}

BlackScholesModel::Valuation BlackScholesModel::valueWithGreeks(int cp) {
    refreshD();
    const double phi = cp == 1 ? 1.0 : -1.0;
    const double rootT = std::sqrt(T);
    const double carry = S * std::exp(-q * T);
    const double discountedStrike = std::exp(-r * T) * K;
    const double nd1 = normalCdf(phi * d1);
    const double nd2 = normalCdf(phi * d2);
    const double density = normalPdf(d1);
    Valuation v;
    v.price = phi * (carry * nd1 - nd2 * discountedStrike);
    v.delta = phi * std::exp(-q * T) * nd1;
    v.gamma = (T <= 0.0 || sigma <= 0.0 || S <= 0.0) ? 0.0 : density * std::exp(-q * T) / (S * sigma * rootT);
    v.theta = T <= 0.0 ? 0.0
                       : -carry * density * sigma / (2.0 * rootT) - phi * r * discountedStrike * nd2 +
                             phi * q * carry * nd1;
    v.vega = density * carry * rootT;
    v.rho = phi * nd2 * discountedStrike * T;
    v.probabilityITM = nd2;
    return v;
}

double BlackScholesModel::impliedVolatility(int cp, double marketPrice, double tolerance, int* valuations) {
    const double discountedSpot = S * std::exp(-q * T);
    const double discountedStrike = K * std::exp(-r * T);
    const double intrinsic = std::max(0.0, cp * (discountedSpot - discountedStrike));
    const double upper = cp == 1 ? discountedSpot : discountedStrike;
    if (marketPrice < intrinsic - 1e-6 || marketPrice > upper + 1e-6) {
        return kRefusedVolatility;
    }
    const double moneyness = cp == 1 ? S / K : K / S;
    // Near intrinsic value a deep in-the-money price barely moves with volatility, so it cannot
    // pin one down. A call with S = 130, K = 100 and zero rates has intrinsic 30; a quote of 31 is
    // refused because 1 is below 1.3.
    if ((cp == 1 || cp == -1) && moneyness > 1.2 && std::fabs(marketPrice - intrinsic) < 0.01 * S) {
        return kRefusedVolatility;
    }

    const double savedSigma = sigma;
    double result = kRefusedVolatility;
    bool solved = false;
    int evaluations = 0;
    // The valuation at a trial volatility. What does not depend on sigma is taken once; the value is
    // the one price() gives for the record with that sigma.
    const bool plainInputs = T != 0.0 && K != 0.0;
    const double logMoneyness = plainInputs ? std::log(S / K) : 0.0;
    const double rootT = std::sqrt(T);
    const double carryRate = r - q;
    auto valueAt = [&](double vol) {
        ++evaluations;
        if (!plainInputs) {
            sigma = vol;
            return price(cp, S, K, T, r, vol);
        }
        const double a = (logMoneyness + (carryRate + vol * 0.5 * vol) * T) / (vol * rootT);
        const double b = a - rootT * vol;
        // The Newton loop computes its vega from d1, so each trial has to store it.
        d1 = a;
        if (cp == 1) {
            return discountedSpot * normalCdf(a) - normalCdf(b) * discountedStrike;
        }
        return normalCdf(-b) * discountedStrike - normalCdf(-a) * discountedSpot;
    };
    double lo = 0.0001;
    double hi = 5.0;
    double vol = (hi + lo) * 0.5;
    for (int step = 0; step < kBisectionSteps && !solved; ++step) {
        const double p = valueAt(vol);
        if (tolerance > std::fabs(p - marketPrice)) {
            result = vol;
            solved = true;
            break;
        }
        // The price rises with volatility, so a value that is too high lowers the upper end.
        if (p > marketPrice) {
            hi = vol;
        } else {
            lo = vol;
        }
        vol = (hi + lo) * 0.5;
    }
    // Newton goes on from the last midpoint and is held only between 0.0001 and 100, not to the
    // bracket. A price 0.2 too high with a vega of 40 lowers vol by 0.005; where vega is almost
    // zero that quotient would explode, so vol moves by a tenth instead.
    for (int step = 0; step < kNewtonSteps && !solved; ++step) {
        const double p = valueAt(vol);
        const double diff = p - marketPrice;
        if (tolerance > std::fabs(diff)) {
            result = vol;
            solved = true;
            break;
        }
        const double v = normalPdf(d1) * discountedSpot * rootT;
        if (v > 1e-6) {
            vol -= diff / v;
        } else {
            vol = diff > 0 ? vol * 0.9 : vol * 1.1;
        }
        if (vol <= 0.0) {
            vol = 0.0001;
        } else if (vol > 100.0) {
            vol = 100.0;
        }
    }
    if (!solved) {
        // A solve that did not converge answers the refusal value, never an unpriced volatility;
        // one that collapsed onto the lower bound answers 0.
        result = std::fabs(vol - lo) < tolerance ? 0.0 : kRefusedVolatility;
    }
    if (valuations != nullptr) {
        *valuations += evaluations;
    }
    // A trial through price() overwrites sigma, so it is put back before d1 and d2 are recomputed
    // from the fields.
    sigma = savedSigma;
    refreshD();
    return result;
}

}  // namespace options
