#pragma once
// BlackScholesModel: the value record of the option pricing kernel (Black-Scholes-Merton with a
// continuous yield q; q = r gives Black's model on a futures price). Users fill it field by field on
// the stack and then query it; it owns nothing, allocates nothing and has no constructor.
//
// Units: T in years, sigma, r and q as annual fractions, cp +1 for a call and -1 for a put.
// `theta` and `gamma` read the stored d1/d2, so after filling the record set d1 = d1() and
// d2 = d1 - sigma*sqrt(T), or call price().

#include <cmath>

namespace options {

// The standard normal distribution function (one shared, lazily created distribution).
double normalCdf(double x);
// The standard normal density.
inline double normalPdf(double x) { return 0.3989422804014327 * std::exp(-0.5 * x * x); }

// What impliedVolatility answers for a quote it refuses to solve (and for a solve that does not
// converge); users treat results at or below this value as failed solves.
inline constexpr double kRefusedVolatility = 0.0001;
// A result at or below this is a failed solve and is never shown as a volatility.
inline constexpr double kImpliedVolFailed = 0.0002;

struct BlackScholesModel {
    double d1;
    double d2;
    double S;
    double K;
    double r;
    double sigma;
    double q;
    double T;

    // d1 from the record's own fields: +100 / -100 / 0 for a certainly in / out / at the money
    // option (sigma or T exactly 0), +100 for a zero strike.
    double computeD1() const;
    // The option's value; takes q from the record and stores d1 and d2.
    double price(int cp, double S, double K, double T, double r, double sigma);
    // Annual theta from the stored d1, d2 (0 when T <= 0).
    double theta(int cp) const;
    // Gamma from the stored d1 (0 when T, sigma or S is not positive).
    double gamma() const;
    // The volatility that prices the option at `marketPrice` within `tolerance`: kRefusedVolatility
    // for a quote outside the no-arbitrage bounds, a deep in-the-money quote at intrinsic value or a
    // solve that does not converge; 0 when the solve collapsed onto the lower bound. sigma, d1 and d2
    // are left as they were.
    double impliedVolatility(int cp, double marketPrice, double tolerance) {
        return impliedVolatility(cp, marketPrice, tolerance, nullptr);
    }
    // The same, adding the number of valuations the solve made to `*valuations` when given.
    double impliedVolatility(int cp, double marketPrice, double tolerance, int* valuations);

    // Everything a position needs of one unit at the record's fields, with d1 and d2 refreshed; the
    // same values as price, delta, gamma, theta and vega one by one, sharing their distribution
    // values. rho is per unit of r, probabilityITM N(cp*d2).
    struct Valuation {
        double price, delta, gamma, theta, vega, rho, probabilityITM;
    };
    Valuation valueWithGreeks(int cp);

    // Delta and vega from the stored d1 (vega per unit of sigma).
    double delta(int cp) const;
    double vega() const;
    // Refreshes d1 and d2 from the current fields.
    void refreshD() {
        d1 = computeD1();
        d2 = d1 - std::sqrt(T) * sigma;
    }
};

static_assert(sizeof(BlackScholesModel) == 8 * sizeof(double));

}  // namespace options
