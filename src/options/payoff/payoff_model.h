#pragma once
// OptionPayoffModel: the valuation model of a multi-leg combination (options on one underlying,
// optionally with futures legs). It produces what the payoff chart draws: one curve of a chosen
// quantity (P&L, value or a Greek) against a chosen variable (underlying price, implied volatility,
// time, dividend yield or risk-free rate), valued today and, for P&L and value against the price, at
// the earliest option expiry; the totals at the current market; the extreme and break-even marks of
// the curve; and the visible window with its zoom. It draws nothing and does no I/O beyond trace lines.
//
// An owner drives it: construct; set underlyingPrice, valuationTime, riskFreeRate and name; call
// setCombination; optionally set dividendYield with useYieldOverride; call recompute; point the chart
// at it. Mouse-wheel zoom calls zoomAt, panning setVisibleCentre. After changing xAxis, yAxis,
// useCommonIV, combinationIV or positionMode the owner calls recompute again.
//
// Volatilities are fractions; times are epoch seconds. UI thread only; the only shared access is the
// strategy lookup of setCombination, under the client strategy map's own guard.

#include <cstdint>
#include <memory>
#include <vector>

#include "options/payoff/xy_curve.h"

struct FutureStrategy;

namespace tillerbay {
class ZRContract;
struct ZRContractLeg;
}  // namespace tillerbay

namespace options {

enum PayoffXAxis : std::int32_t {
    kXUnderlyingPrice = 0,
    kXImpliedVolatility = 1,
    kXTime = 2,
    kXDividendYield = 3,
    kXRiskFreeRate = 4,
};

enum PayoffYAxis : std::int32_t {
    kYPnl = 0,
    kYValue = 1,
    kYDelta = 2,
    kYGamma = 3,
    kYTheta = 4,
    kYVega = 5,
    kYRho = 6,
};

// The names the chart shows for the modes, UTF-8 ("" outside the range).
const char* payoffXAxisName(std::int32_t xAxis);
const char* payoffYAxisName(std::int32_t yAxis);

class OptionPayoffModel;

struct PayoffLeg {
    OptionPayoffModel* model = nullptr;  // owning model; null in clones
    double tickSize = 0;
    bool useCommonIV = false;
    char underlyingCode[32] = {};
    char contractCode[32] = {};
    char label[33] = {};
    std::int32_t valuationTime = 0;
    double underlyingPrice = 0;
    bool isFuturesStyle = false;
    double dividendYield = 0;
    double riskFreeRate = 0;
    std::int32_t optionType = 0;  // 1 call, -1 put, 0 not an option
    char productCode[32] = {};
    double strike = 0;
    std::int32_t expiryTime = 0;
    double yearsToExpiry = 0;
    double multiplier = 0;
    std::int32_t quantity = 0;  // signed lots
    double entryPrice = 0;
    double deltaRatio = 1.0;
    double cost = 0;
    double modelIV = 0;
    double strategyCommission = 0;
    std::int32_t strategyQuantity = 0;
    double commission = 0;
    double marketPrice = 0;
    double marketValue = 0;
    double pnlAtMarket = 0;
    double theoreticalPrice = 0;
    double value = 0;
    double pnl = 0;
    double delta = 0, gamma = 0, theta = 0, vega = 0, rho = 0;
    double probabilityITM = 0;
    double impliedVolatility = 0;

    // Revalues the leg at its fields (label, cost, commission, market figures, Greeks); returns pnl.
    double revalue();
    // Theoretical price, position Greeks, value and pnl; returns pnl.
    double computeGreeks();
    std::unique_ptr<PayoffLeg> clone() const;

private:
    // What the label was last built from, so that a curve's thousands of revaluations format it once.
    struct LabelKey {
        std::int32_t quantity = 0, expiryTime = 0, optionType = 0;
        double strike = 0, tickSize = 0;
        bool built = false;
        bool operator==(const LabelKey&) const = default;
    } labelKey_;
    void refreshLabel();
    // The year fraction last counted, by its two times: a curve on any axis but time revalues at one
    // valuation time thousands of times.
    std::int32_t yearsFrom_ = 0, yearsTo_ = 0;
    double yearsCounted_ = -1;
    double yearsBetween(std::int32_t from, std::int32_t to);
};

struct PayoffMark {
    double x = 0;
    double y = 0;
    std::int32_t ordinal = 0;  // 1-based along the curve
    char label[128] = {};
    char firstWord[64] = {};
    std::int32_t isBreakEven = 0;
};

struct PayoffSampleAxis {
    double start = 0;
    double end = 0;
    double step = 0;
};

struct XYCurveDeleter {
    void operator()(XYCurve* curve) const { releaseXYSeries(curve); }
};
using OwnedCurve = std::unique_ptr<XYCurve, XYCurveDeleter>;

class OptionPayoffModel {
public:
    OptionPayoffModel();
    ~OptionPayoffModel();
    OptionPayoffModel(const OptionPayoffModel&) = delete;
    OptionPayoffModel& operator=(const OptionPayoffModel&) = delete;

    // Takes ownership of the combination (deleting the one held) and rebuilds the legs. The strategy
    // may be null and is only read; its accumulated commissions and quantities are looked up in the
    // client strategy map first, so a failing lookup leaves the model as it was.
    void setCombination(tillerbay::ZRContract* combination, const FutureStrategy* strategy);
    // Everything derived: implied volatilities, curves, window, totals, marks.
    void recompute();
    void revalueAll(double S, std::int32_t time, double iv, double q, double r, bool yieldFromArgument);

    double lowestStrike() const;
    double highestStrike() const;
    std::int32_t earliestExpiry() const;
    double vegaWeightedIV() const;
    // Settings and leg copies (leg models null, useCommonIV off); no curves, marks or combination.
    std::unique_ptr<OptionPayoffModel> clone() const;
    void clearLegs();
    void addLeg(const tillerbay::ZRContractLeg& leg);

    // Curves, marks and window.
    OwnedCurve buildCurve(std::int32_t time);
    std::unique_ptr<PayoffSampleAxis> sampleRange() const;
    void computeMarks(const XYCurve* curve);
    double visibleHalfWidth(double zoomFactor, double centre) const;
    void setVisibleCentre(double x);
    void zoomAt(double x, double fraction, bool widen);

    char name[128] = {};
    std::int32_t createdTime = 0;
    double underlyingPrice = 0;
    double dividendYield = 0;
    bool useYieldOverride = false;
    double riskFreeRate = 0.02;
    double underlyingTick = 1.0;
    bool useCommonIV = false;
    std::int32_t xAxis = kXUnderlyingPrice;
    std::int32_t yAxis = kYPnl;
    bool positionMode = false;
    bool hasStrategyPnl = false;
    bool useMarketPnl = false;
    double strategyPnl = 0;
    std::int32_t strategyLots = 0;
    std::vector<std::unique_ptr<PayoffLeg>> legs;
    double totalCost = 0;
    double combinationIV = 0.1;
    double totalMarketValue = 0, totalPnlAtMarket = 0;
    double totalValue = 0, totalPnl = 0, totalDelta = 0, totalGamma = 0, totalTheta = 0, totalVega = 0,
           totalRho = 0;
    OwnedCurve curveAtExpiry;
    OwnedCurve curveToday;
    std::int32_t firstVisibleIndex = 0;
    std::int32_t lastVisibleIndex = 0;
    std::int32_t valuationTime = 0;
    std::vector<PayoffMark> marks;
    double rightmostMarkX = kNoRightmostMark;
    double leftmostMarkX = kNoLeftmostMark;
    std::unique_ptr<tillerbay::ZRContract> combination;
    double visibleCentre = 0;
    double zoom = 1.0;
    bool needsCentring = true;

    static constexpr double kNoRightmostMark = -9999999.0;
    static constexpr double kNoLeftmostMark = 99999999.0;

private:
    bool strikeWindow() const;
    void setCombinationLegs(const double (*strategyValues)[2], int strategyLegs);
};

// The model's current total for a y mode (0 for an unknown one).
double totalForYAxis(const OptionPayoffModel& model, std::int32_t yAxis);

// A round step for 400 samples of [lo, hi] and a round start (mode: the x axis).
PayoffSampleAxis niceSampleAxis(std::int32_t mode, double lo, double hi);
double labelRoundnessScore(std::int32_t kind, double value, double length);

}  // namespace options
