#pragma once
// The cash Greeks of a multi-leg combination: each leg valued on the option kernel (implied volatility
// solved from the leg's price, with a vega-weighted fallback across legs of the same underlying),
// turned into exposure or P&L amounts, and summed, with a status code that explains every missing
// value. `GreekValuationCache` revalues only when an input or the scenario changed, so the pane can
// call it before every paint. Plain values; runs on the calling (UI) thread.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace multileg {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Why a Greek cell holds no value; 0 is a valid value.
enum GreekStatus : std::int32_t {
    kGreekValid = 0,
    kGreekUnavailable = 1,       // untouched cell
    kGreekQuantityUnknown = 2,   // position or unit count unknown; never taken as zero
    kGreekKindUnknown = 3,
    kGreekNoUnderlyingPrice = 4,
    kGreekNoMultiplier = 5,
    kGreekNoUnitGreek = 6,       // quotes, IV or time to expiry missing
    kGreekNoOptionPrice = 7,     // no option price on the chosen price basis
    kGreekNoStrike = 8,
    kGreekNoVolatility = 9,
    kGreekOutOfRange = 10,       // the amount overflowed
};

// Leg kinds of a valuation input.
inline constexpr int kLegCall = 0;
inline constexpr int kLegPut = 1;
inline constexpr int kLegFuture = 2;

// One leg's inputs, in leg order. Equality is member by member, NaN equal to NaN.
struct LegValuationInput {
    std::string code;
    std::string underlyingCode;  // an option's underlying, else the leg's own code
    int kind = kLegFuture;
    bool hasContractInfo = false;  // contract-table entry present with a usable option type
    double multiplier = kNaN;
    double strike = kNaN;
    double underlyingPrice = kNaN;
    double optionPrice = kNaN;  // on the leg's price basis
    double timeToExpiry = kNaN;           // trading-day years at the valuation time
    double simulatedTimeToExpiry = kNaN;  // trading-day years at the simulated date
    bool carryEqualsRate = false;         // options on futures (q = r); else q = 0
    int direction = 1;
    int units = 0;
    int simConfigIncrement = 0;
    int simPositionIncrement = 0;
    double netPosition = kNaN;  // NaN when unknown

    bool operator==(const LegValuationInput& other) const;
};

// The simulated market a valuation runs under; an override counts only with its flag.
struct ValuationScenario {
    double rate = 0.02;
    double underlyingRatio = kNaN;
    bool hasUnderlyingRatio = false;
    double volatility = kNaN;
    bool hasVolatility = false;
    double rateOverride = kNaN;
    bool hasRateOverride = false;
    double carryOverride = kNaN;
    bool hasCarryOverride = false;
    bool useSimulatedDate = false;

    bool operator==(const ValuationScenario& other) const;
    // Any override or the simulated date is active.
    bool anyOverride() const {
        return hasUnderlyingRatio || hasVolatility || hasRateOverride || hasCarryOverride || useSimulatedDate;
    }
};

// One leg valued: unit Greeks per underlying unit (theta per year, vega per 1.00 of volatility).
struct LegGreeks {
    int kind = kLegFuture;
    double quantity = kNaN;
    double underlyingPrice = kNaN;
    double multiplier = kNaN;
    double optionPrice = kNaN;
    double strike = kNaN;
    double impliedVolatility = kNaN;
    double delta = kNaN;
    double gamma = kNaN;
    double theta = kNaN;
    double vega = kNaN;
    bool estimated = false;       // the volatility is the fallback estimate
    bool priceEstimated = false;  // the scenario price came from an estimated volatility
    bool simulated = false;
};

struct GreekCell {
    double value = kNaN;
    std::int32_t status = kGreekUnavailable;
    bool estimated = false;

    bool valid() const { return status == kGreekValid && value == value; }
};

// Cell order of a row: Delta, Gamma, Theta (P&L) or time value (exposure), Vega, IV.
inline constexpr int kGreekCells = 5;
inline constexpr int kGreekIv = 4;

struct LegCashGreeks {
    GreekCell cells[kGreekCells];
    bool simulated = false;
};

struct CashGreekBlock {
    std::vector<LegCashGreeks> rows;
    GreekCell totals[kGreekCells];
    bool anySimulated = false;
    std::vector<int> missing[kGreekCells - 1];  // leg indices without a valid cell, per Greek 0-3
};

// Basis of the cash amounts.
inline constexpr int kExposureBasis = 0;
inline constexpr int kPnlBasis = 1;

struct LegValuation {
    std::vector<LegGreeks> legs;
    bool positionBasis = false;
    bool positionKnown = false;  // every leg's net position is known
    bool flatPreview = false;    // position basis with every quantity exactly 0
};

// True when S and K are finite and positive, T is positive and r and q are finite below 100 in size.
bool validPricingInputs(double S, double K, double T, double r, double q);

LegValuation valueLegs(const std::vector<LegValuationInput>& inputs, bool positionBasis,
                       const ValuationScenario& scenario);
LegCashGreeks legCashGreeks(const LegGreeks& leg, int basis);
CashGreekBlock aggregateCashGreeks(const std::vector<LegGreeks>& legs, int basis);

struct GreekValuationCache {
    std::vector<LegGreeks> legs;
    bool positionBasis = false;
    bool positionKnown = false;
    bool flatPreview = false;
    CashGreekBlock exposure;
    CashGreekBlock pnl;
    bool valid = false;  // the members above belong to lastInputs and lastScenario
    std::vector<LegValuationInput> lastInputs;
    ValuationScenario lastScenario;

    // Revalues when the inputs, the basis or the scenario changed; false (nothing changed) otherwise.
    bool update(const std::vector<LegValuationInput>& inputs, bool usePositionBasis,
                const ValuationScenario& scenario);
};

}  // namespace multileg
