#pragma once
// Smile fitting of one expiry of one underlying from the call and put prices at each strike: the
// forward from put-call parity, an implied volatility per price with Black's model on the forward,
// the in-the-money side dropped where calls and puts disagree away from the forward, a second-order
// Whittaker-Henderson smoothing onto the strike grid, a 121-point curve, and the at-the-money
// volatility, skew and coverage read off it.
//
// Everything here has its own small pricing toolkit (a polynomial normal distribution, Black's price,
// a bisection solver); volatilities inside are fractions, everything reported is in percent except
// the forward, the strikes and the coverage. Failures are NaN values or `valid` false; nothing throws.

#include <vector>

namespace options {

// One input row: a strike and its call and put prices (NaN when missing). Rows ascend by strike,
// without duplicates.
struct SmileQuote {
    double K;
    double call;
    double put;
};

struct SmilePoint {
    double K;
    double logMoneyness;  // ln(K/F)
    double vol;           // mean of the kept vols, percent
};

struct StrikeVols {
    double K;
    double callVol;  // percent; NaN when missing or dropped
    double putVol;
};

struct CurvePoint {
    double K;
    double vol;  // percent
};

struct SmileFit {
    bool valid = false;
    double forward = 0.0;
    double atmVol = 0.0;
    double skew = 0.0;
    double maxCallPutGap = 0.0;
    double coverage = 0.0;
    std::vector<SmilePoint> smilePoints;
    std::vector<StrikeVols> strikeVols;
    std::vector<CurvePoint> curve;
    std::vector<CurvePoint> gridVols;
};

inline constexpr int kSmileCurveSamples = 121;

// Fits the smile. A negative `coverage` asks the fit to compute it.
SmileFit fitVolatilitySmile(const std::vector<SmileQuote>& rows, double T, double r, double lambda,
                            double gapThreshold, double moneynessThreshold, double coverage);
// The fitted volatility (percent) at a call delta; NaN outside the curve's delta range.
double smileVolAtDelta(const SmileFit& fit, double T, double r, double targetDelta);

double estimateForward(const std::vector<SmileQuote>& rows, double T, double r);
// Bisection on Black's price; NaN below the discounted intrinsic value or above the upper bound
// (discounted forward for a call, discounted strike for a put).
double blackImpliedVol(bool isCall, double price, double F, double K, double T, double r);
double blackPrice(bool isCall, double F, double K, double T, double sigma, double r);
double blackCallDelta(double F, double K, double T, double sigma, double r);
double normalCdfApprox(double x);
// Smooths ys given at xs onto the grid (out: one value per node); false for fewer than 4 nodes or a
// singular system.
bool smoothOnGrid(const std::vector<double>& grid, const std::vector<double>& xs,
                  const std::vector<double>& ys, double lambda, std::vector<double>& out);
double interpolateQuadratic(const std::vector<double>& grid, const std::vector<double>& values, double x);
// Gaussian elimination with partial pivoting on a dense row-major n x n matrix (A and b are used as
// scratch); false when a pivot is below 1e-250.
bool solveLinearSystem(std::vector<double>& A, std::vector<double>& b, std::vector<double>& out);

}  // namespace options
