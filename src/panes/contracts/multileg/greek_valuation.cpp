/*
 * Values the legs of a combination and turns the result into cash Greeks.
 * GreekValuationCache::update is the entry: when inputs, basis or scenario changed, it has
 * valueLegs fix the quantities, solve each option's volatility at market inputs and price the
 * Greeks under the scenario's overrides. legCashGreeks then scales a leg by price, multiplier and
 * signed quantity, and aggregateCashGreeks sums the legs, once for exposure and once for P&L.
 * Unknown numbers travel as NaN and end as cells with a status, so a gap can be told from a true
 * zero.
 */
#include "panes/contracts/multileg/greek_valuation.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "options/pricing/black_scholes.h"

namespace multileg {

namespace {

// NaN marks an unknown number and never equals itself. With a plain comparison, a leg lacking one
// quote would look changed at each update and be revalued every time.
bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// An override value takes part in a comparison only when its flag is set.
bool sameOverride(bool hasA, double a, bool hasB, double b) {
    return hasA == hasB && (!hasA || sameNumber(a, b));
}

// False for NaN and infinity as well as for zero and negatives, so one test covers an unknown and
// an unusable number.
bool positive(double x) { return std::isfinite(x) && x > 0.0; }

// Steps of the solver's acceptance: a floor answer or a price the volatility does not reproduce is a
// failed solve.
constexpr double kMinAcceptedVolatility = 2e-4;
constexpr double kMaxVolatility = 5.0;
constexpr double kSolveTolerance = 1e-6;
constexpr double kSeedVolatility = 0.2;
constexpr double kTradingDaysPerYear = 0.003968253968253968;  // 1 / 252

// Anything but a call gives the put sign, so callers exclude futures first.
int callPut(int kind) { return kind == kLegCall ? 1 : -1; }

// The standard form of a computed amount: overflow becomes status 10, -0 becomes 0.
GreekCell amount(double value, bool estimated) {
    if (!std::isfinite(value)) {
        return GreekCell{kNaN, kGreekOutOfRange, estimated};
    }
    return GreekCell{value == 0.0 ? 0.0 : value, kGreekValid, estimated};
}

GreekCell missingCell(std::int32_t status) { return GreekCell{kNaN, status, false}; }

struct SolvedVolatility {
    double sigma = kNaN;
    double vega = kNaN;  // the solve's weight in the fallback
    bool failed = false;
};

SolvedVolatility solveVolatility(const LegValuationInput& in, const ValuationScenario& scenario) {
    SolvedVolatility out;
    // The solve uses the market rate, price and time and ignores the overrides, because the option
    // price it must match was quoted under market conditions.
    const double r = scenario.rate;
    const double q = in.carryEqualsRate ? r : 0.0;
    const double T = in.timeToExpiry;
    if (!validPricingInputs(in.underlyingPrice, in.strike, T, r, q)) {
        // Inputs that cannot be priced are not a failed solve: failed stays false, so valueLegs
        // will not borrow a volatility for this leg.
        return out;
    }
    try {
        const int cp = callPut(in.kind);
        options::BlackScholesModel model{};
        model.S = in.underlyingPrice;
        model.K = in.strike;
        model.r = r;
        model.q = q;
        model.T = T;
        model.sigma = kSeedVolatility;
        model.d1 = model.computeD1();
        model.d2 = model.d1 - kSeedVolatility * std::sqrt(T);
        const double sigma = model.impliedVolatility(cp, in.optionPrice, kSolveTolerance);
        if (sigma > kMinAcceptedVolatility && sigma <= kMaxVolatility) {
            model.sigma = sigma;
            const double price = model.price(cp, model.S, model.K, T, r, sigma);
            // The tolerance is relative for large prices and absolute near zero: at a price of 99
            // a gap of 0.0001 passes, near 0 only about 0.000001.
            if (std::isfinite(price) &&
                std::fabs(price - in.optionPrice) <= (std::fabs(in.optionPrice) + 1.0) * kSolveTolerance) {
                out.sigma = sigma;
                out.vega = model.S * std::exp(-q * T) * options::normalPdf(model.d1) * std::sqrt(T);
                return out;
            }
        }
        out.failed = true;
    } catch (const std::exception&) {
        // A solver that throws is treated like a refused answer, which lets the fallback step in.
        out.failed = true;
    }
    return out;
}

// The vega-weighted volatility of the legs on one underlying that solved their own; NaN when none.
double fallbackVolatility(const std::vector<LegValuationInput>& inputs, const std::vector<LegGreeks>& legs,
                          const std::vector<SolvedVolatility>& solved, const std::string& underlying) {
    double weights = 0.0;
    double weighted = 0.0;
    for (std::size_t j = 0; j < inputs.size(); ++j) {
        // A leg whose own solve failed has a NaN sigma and drops out here, so no average is built
        // on a borrowed volatility.
        if (inputs[j].underlyingCode != underlying || !positive(solved[j].sigma)) {
            continue;
        }
        // The absolute quantity lets short legs weigh as much as long ones. With equal multipliers
        // and vegas, 2 lots at 0.20 and 1 lot at 0.26 give 0.66 / 3 = 0.22. A zero or unknown
        // quantity gives no usable weight and is skipped.
        const double w = std::fabs(legs[j].quantity) * legs[j].multiplier * solved[j].vega;
        if (!positive(w)) {
            continue;
        }
        weights += w;
        weighted += solved[j].sigma * w;
    }
    if (positive(weights) && std::isfinite(weighted)) {
        return weighted / weights;
    }
    return kNaN;
}

void priceGreeks(LegGreeks& leg, const LegValuationInput& in, const ValuationScenario& scenario, double sigma,
                 bool estimated) {
    const double r = scenario.hasRateOverride ? scenario.rateOverride : scenario.rate;
    // A rate override also moves the carry of a leg whose carry equals the rate, unless the carry
    // has its own override. With the rate set to 0.03 such a leg gets q = 0.03, the others 0.
    const double q = scenario.hasCarryOverride ? scenario.carryOverride : (in.carryEqualsRate ? r : 0.0);
    const double T = scenario.useSimulatedDate ? in.simulatedTimeToExpiry : in.timeToExpiry;
    const bool overridden = scenario.anyOverride();
    if (overridden) {
        // The market price does not belong to an overridden scenario. Clearing it before the
        // checks below means a leg that cannot be priced ends with no price instead of the market
        // one.
        leg.optionPrice = kNaN;
    }
    const double S = leg.underlyingPrice;
    // Returning here leaves the volatility and Greeks at the defaults of the fresh leg that
    // valueLegs passes in.
    if (!validPricingInputs(S, leg.strike, T, r, q) || !std::isfinite(sigma) || sigma <= 0.0 ||
        sigma > kMaxVolatility) {
        return;
    }
    try {
        const int cp = callPut(in.kind);
        options::BlackScholesModel model{};
        model.S = S;
        model.K = leg.strike;
        model.r = r;
        model.q = q;
        model.T = T;
        model.sigma = sigma;
        model.refreshD();
        const double carry = std::exp(-q * T);
        // The sign cp serves both kinds with one formula: with no carry and N(d1) = 0.6 a call
        // gets 0.6 and a put -(1 - 0.6) = -0.4.
        const double delta = cp * carry * options::normalCdf(cp * model.d1);
        const double gamma = model.gamma();
        const double theta = model.theta(cp);
        const double vega = S * carry * options::normalPdf(model.d1) * std::sqrt(T);
        if (overridden) {
            leg.optionPrice = model.price(cp, S, leg.strike, T, r, sigma);
            // The model price rests on the same sigma, so it carries the same estimated mark,
            // which the time value in legCashGreeks later shows.
            leg.priceEstimated = estimated;
        }
        // Written only after the model calls have succeeded, so a throw cannot leave a mix of new
        // and old Greeks.
        leg.impliedVolatility = sigma;
        leg.delta = delta;
        leg.gamma = gamma;
        leg.theta = theta;
        leg.vega = vega;
        leg.estimated = estimated;
    } catch (const std::exception&) {
        leg.impliedVolatility = leg.delta = leg.gamma = leg.theta = leg.vega = kNaN;
        leg.estimated = false;
    }
}

}  // namespace

// A field that affects the valuation has to be compared here, or update keeps stale results when
// only that field changes.
bool LegValuationInput::operator==(const LegValuationInput& o) const {
    return code == o.code && underlyingCode == o.underlyingCode && kind == o.kind &&
           hasContractInfo == o.hasContractInfo && sameNumber(multiplier, o.multiplier) &&
           sameNumber(strike, o.strike) && sameNumber(underlyingPrice, o.underlyingPrice) &&
           sameNumber(optionPrice, o.optionPrice) && sameNumber(timeToExpiry, o.timeToExpiry) &&
           sameNumber(simulatedTimeToExpiry, o.simulatedTimeToExpiry) && carryEqualsRate == o.carryEqualsRate &&
           direction == o.direction && units == o.units && simConfigIncrement == o.simConfigIncrement &&
           simPositionIncrement == o.simPositionIncrement && sameNumber(netPosition, o.netPosition);
}

bool ValuationScenario::operator==(const ValuationScenario& o) const {
    return sameNumber(rate, o.rate) &&
           sameOverride(hasUnderlyingRatio, underlyingRatio, o.hasUnderlyingRatio, o.underlyingRatio) &&
           sameOverride(hasVolatility, volatility, o.hasVolatility, o.volatility) &&
           sameOverride(hasRateOverride, rateOverride, o.hasRateOverride, o.rateOverride) &&
           sameOverride(hasCarryOverride, carryOverride, o.hasCarryOverride, o.carryOverride) &&
           useSimulatedDate == o.useSimulatedDate;
}

// Shared by the solve and the pricing so that both refuse the same inputs. A NaN in any argument
// fails.
bool validPricingInputs(double S, double K, double T, double r, double q) {
    return positive(S) && positive(K) && T > 0.0 && std::isfinite(r) && std::fabs(r) < 100.0 &&
           std::isfinite(q) && std::fabs(q) < 100.0;
}

LegValuation valueLegs(const std::vector<LegValuationInput>& inputs, bool positionBasis,
                       const ValuationScenario& scenario) {
    LegValuation out;
    out.positionBasis = positionBasis;
    out.positionKnown = !inputs.empty();
    out.flatPreview = positionBasis && !inputs.empty();
    out.legs.reserve(inputs.size());
    for (const LegValuationInput& in : inputs) {
        LegGreeks leg;
        leg.kind = in.kind;
        if (positionBasis) {
            // An unknown net position stays NaN whatever the simulated increment, so a simulation
            // never turns it into a known quantity.
            leg.quantity = std::isfinite(in.netPosition) ? in.netPosition + in.simPositionIncrement : kNaN;
        } else {
            const int units = in.units + in.simConfigIncrement;
            // Direction -1 with 2 units and an increment of 1 gives -3. Another direction, or an
            // increment that takes the units below 0, makes the quantity unknown.
            leg.quantity = (in.direction == 1 || in.direction == -1) && units >= 0
                               ? static_cast<double>(in.direction) * units
                               : kNaN;
        }
        const int increment = positionBasis ? in.simPositionIncrement : in.simConfigIncrement;
        leg.simulated = scenario.anyOverride() || increment != 0;
        leg.underlyingPrice = in.underlyingPrice;
        leg.optionPrice = in.optionPrice;
        if (in.hasContractInfo) {
            leg.multiplier = in.multiplier;
            leg.strike = in.strike;
        }
        if (!std::isfinite(in.netPosition)) {
            out.positionKnown = false;
        }
        // NaN does not equal 0 either, so an unknown quantity also ends the flat preview.
        if (!(leg.quantity == 0.0)) {
            out.flatPreview = false;
        }
        out.legs.push_back(leg);
    }

    // All solves finish before any leg is priced, because a failed first leg may need the
    // volatility of a later one. The loop above must come first too, since the fallback weights
    // read the quantities and multipliers it fills in.
    std::vector<SolvedVolatility> solved(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const LegValuationInput& in = inputs[i];
        if (in.hasContractInfo && in.kind != kLegFuture && positive(in.optionPrice)) {
            solved[i] = solveVolatility(in, scenario);
        }
    }

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const LegValuationInput& in = inputs[i];
        LegGreeks& leg = out.legs[i];
        double sigma = solved[i].sigma;
        bool estimated = false;
        // Only a failed solve borrows. A leg without a usable option price was never tried and
        // keeps its NaN, and one without an underlying code has nothing to match on. The borrowed
        // value stays out of solved, so the result does not depend on leg order.
        if (!(sigma > 0.0) && solved[i].failed && !in.underlyingCode.empty()) {
            const double fallback = fallbackVolatility(inputs, out.legs, solved, in.underlyingCode);
            if (!std::isnan(fallback)) {
                sigma = fallback;
                estimated = true;
            }
        }
        // A scenario volatility replaces both a solved and a borrowed one, and being a given
        // number it is not an estimate.
        if (scenario.hasVolatility) {
            sigma = scenario.volatility;
            estimated = false;
        }
        if (scenario.hasUnderlyingRatio) {
            // The shift touches only the leg's copy, after the solve has used the market price: a
            // ratio of 1.01 on 100 values the leg at 101. A ratio that is not positive makes the
            // price unknown.
            leg.underlyingPrice = positive(scenario.underlyingRatio) ? scenario.underlyingRatio * leg.underlyingPrice
                                                                     : kNaN;
        }
        if (in.hasContractInfo && in.kind != kLegFuture) {
            priceGreeks(leg, in, scenario, sigma, estimated);
        }
    }
    return out;
}

LegCashGreeks legCashGreeks(const LegGreeks& leg, int basis) {
    LegCashGreeks row;
    row.simulated = leg.simulated;
    const bool option = leg.kind == kLegCall || leg.kind == kLegPut;
    if (option) {
        // Filled before the quantity checks because volatility does not depend on the position; a
        // leg with zero or unknown quantity still shows it.
        row.cells[kGreekIv] = positive(leg.impliedVolatility)
                                  ? GreekCell{leg.impliedVolatility, kGreekValid, leg.estimated}
                                  : missingCell(kGreekNoVolatility);
    }
    GreekCell& delta = row.cells[0];
    GreekCell& gamma = row.cells[1];
    GreekCell& theta = row.cells[2];
    GreekCell& vega = row.cells[3];
    auto setFour = [&](GreekCell cell) { delta = gamma = theta = vega = cell; };

    if (!std::isfinite(leg.quantity)) {
        setFour(missingCell(kGreekQuantityUnknown));
        return row;
    }
    // Tested before multiplier, price and Greeks: no position means no cash risk, so missing
    // market data must not void this leg or the totals.
    if (leg.quantity == 0.0) {
        setFour(GreekCell{0.0, kGreekValid, false});
        return row;
    }
    // P&L is for a 1% move, exposure for the full notional. Delta 0.5 at S = 4 with quantity times
    // multiplier 20000 gives 40000 as exposure and 400 as P&L.
    const double m = basis == kPnlBasis ? 0.01 : 1.0;
    const double S = leg.underlyingPrice;
    const bool spotValid = positive(S);
    if (option) {
        if (!positive(leg.multiplier)) {
            setFour(missingCell(kGreekNoMultiplier));
            return row;
        }
        const double qm = leg.quantity * leg.multiplier;
        const bool est = leg.estimated;
        auto unit = [&](double greek, double scaled) {
            // The unit Greek is tested before the product, so a missing Greek and an overflowing
            // amount get different statuses.
            return std::isnan(greek) ? missingCell(kGreekNoUnitGreek) : amount(scaled, est);
        };
        if (!spotValid) {
            delta = gamma = missingCell(kGreekNoUnderlyingPrice);
        } else {
            delta = unit(leg.delta, leg.delta * (S * m) * qm);
            // At S = 100 the P&L scale is 0.5 × 1 × 1 = 0.5, the second-order term of a 1% move,
            // and the exposure scale is 100, the change in cash delta for that move.
            const double gammaScale = basis == kPnlBasis ? 0.5 * (S * 0.01) * (S * 0.01) : S * S * 0.01;
            gamma = unit(leg.gamma, leg.gamma * gammaScale * qm);
        }
        vega = unit(leg.vega, leg.vega * 0.01 * qm);
        if (basis == kPnlBasis) {
            theta = unit(leg.theta, leg.theta * kTradingDaysPerYear * qm);
        } else if (!spotValid) {
            theta = missingCell(kGreekNoUnderlyingPrice);
        } else if (!positive(leg.strike)) {
            theta = missingCell(kGreekNoStrike);
        } else if (std::isnan(leg.optionPrice) || leg.optionPrice < 0.0) {
            theta = missingCell(kGreekNoOptionPrice);
        } else {
            // A call with S = 105, K = 100 and P = 7 has intrinsic value 5 and time value 2 per
            // unit; at S = 95 the intrinsic value is held at 0 and all 7 is time value. A price
            // below intrinsic gives a negative amount, which is kept.
            const double intrinsic = leg.kind == kLegCall ? S - leg.strike : leg.strike - S;
            theta = amount((leg.optionPrice - std::max(intrinsic, 0.0)) * qm, leg.priceEstimated);
        }
        return row;
    }
    if (leg.kind == kLegFuture) {
        // These are true zeros for a future and valid even without a price or multiplier, so such
        // a gap voids only the delta total.
        gamma = theta = vega = GreekCell{0.0, kGreekValid, false};
        if (!positive(leg.multiplier)) {
            delta = missingCell(kGreekNoMultiplier);
        } else if (!spotValid) {
            delta = missingCell(kGreekNoUnderlyingPrice);
        } else {
            delta = amount(leg.multiplier * S * leg.quantity * m, false);
        }
        return row;
    }
    setFour(missingCell(kGreekKindUnknown));
    return row;
}

CashGreekBlock aggregateCashGreeks(const std::vector<LegGreeks>& legs, int basis) {
    CashGreekBlock block;
    block.rows.reserve(legs.size());
    for (const LegGreeks& leg : legs) {
        block.rows.push_back(legCashGreeks(leg, basis));
        block.anySimulated = block.anySimulated || block.rows.back().simulated;
    }
    // Stops before volatility, which is not additive, and leaves its total at the default.
    for (int g = 0; g < kGreekCells - 1; ++g) {
        double sum = 0.0;
        bool estimated = false;
        std::int32_t status = kGreekValid;
        for (std::size_t i = 0; i < block.rows.size(); ++i) {
            const GreekCell& cell = block.rows[i].cells[g];
            if (cell.valid()) {
                sum += cell.value;
                estimated = estimated || cell.estimated;
                continue;
            }
            block.missing[g].push_back(static_cast<int>(i));
            // The total reports the first missing leg's status, while the list above collects them
            // all for the tool-tip.
            if (status == kGreekValid && cell.status != kGreekValid) {
                status = cell.status;
            }
        }
        // One missing leg voids the total, since a partial sum would pass for the whole; one
        // estimated leg marks it as estimated.
        block.totals[g] = status != kGreekValid ? missingCell(status) : amount(sum, estimated);
    }
    return block;
}

bool GreekValuationCache::update(const std::vector<LegValuationInput>& inputs, bool usePositionBasis,
                                 const ValuationScenario& scenario) {
    // The valid flag forces the first valuation, when there is nothing yet to compare with.
    if (valid && positionBasis == usePositionBasis && lastScenario == scenario && lastInputs == inputs) {
        return false;
    }
    LegValuation valued = valueLegs(inputs, usePositionBasis, scenario);
    legs = std::move(valued.legs);
    positionBasis = valued.positionBasis;
    positionKnown = valued.positionKnown;
    flatPreview = valued.flatPreview;
    // Both bases are built at once from the same legs, so switching the cash mode only picks
    // another block and needs no new valuation.
    exposure = aggregateCashGreeks(legs, kExposureBasis);
    pnl = aggregateCashGreeks(legs, kPnlBasis);
    // Kept as the reference for the next call, so they must be the very inputs and scenario the
    // blocks were built from.
    lastInputs = inputs;
    lastScenario = scenario;
    valid = true;
    return true;
}

}  // namespace multileg
