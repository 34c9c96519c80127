/*
 * Turns a combination and the simulation settings into one valuation request: a scenario shared by
 * the legs and one input per leg, in leg order. Prices and contract details come in through the
 * callbacks of the sources, and nothing is kept between calls. Values that cannot be determined
 * stay at their defaults or become NaN, so one incomplete leg does not stop the others.
 */
#include "panes/contracts/multileg/valuation_inputs.h"

#include <cmath>

#include "contract/zr_contract.h"
#include "options/pricing/trading_days.h"
#include "shared/records/contract_trade_info.h"

namespace multileg {

namespace {

constexpr int kStockOptionLeg = 1;
constexpr std::int64_t kSecondsPerDay = 86400;

// An exact comparison with the marker: 0 and negative values count as simulated.
bool simulated(double value) { return value != kNotSimulated; }

// A usable price: finite, positive and below the not-simulated marker.
double usablePrice(double price) {
    return std::isfinite(price) && price > 0.0 && price < DBL_MAX ? price : kNaN;
}

void fillFromContractInfo(LegValuationInput& in, const ContractTradeInfo& info, const tillerbay::ZRContractLeg& leg,
                          const SimulationSettings& simulation, std::int64_t now, const ValuationSources& sources) {
    const bool option = info.isOption;
    in.underlyingCode = option ? std::string(info.underlying) : in.code;
    // A callOrPut other than 1 or -1 still gets the put kind, but hasContractInfo is then false. A
    // non-option leg is its own underlying.
    in.kind = !option ? kLegFuture : (info.callOrPut == 1 ? kLegCall : kLegPut);
    in.hasContractInfo = !option || info.callOrPut == 1 || info.callOrPut == -1;
    in.multiplier = info.multiplier;
    in.strike = info.strike;
    // The underlying is priced on the last price, whatever priceMode the leg itself uses.
    in.underlyingPrice = sources.lookupPrice(in.underlyingCode.c_str(), 0);
    if (info.expireDate > 0) {
        in.timeToExpiry = options::yearFractionToExpiry(now, info.expireDate);
        if (simulation.simulatedDate != 0) {
            in.simulatedTimeToExpiry = options::yearFractionToExpiry(simulation.simulatedDate, info.expireDate);
        }
    }
    in.carryEqualsRate = leg.contractType != kStockOptionLeg;
}

}  // namespace

bool strategyPositionsApply(const StrategyIdentity& strategy, bool accountUsable, const tillerbay::ZRContract& contract) {
    // The stamp must be filled in: without the two emptiness checks, a strategy with empty ids
    // would match an unstamped combination.
    return accountUsable && strategy.id > 0 && contract.userId[0] != '\0' && contract.accountId[0] != '\0' &&
           strategy.userId == contract.userId && strategy.accountId == contract.accountId;
}

ValuationRequest buildValuationInputs(const tillerbay::ZRContract& contract, const SimulationSettings& simulation,
                                      const std::vector<StrategyLegPosition>& positions, double rate,
                                      std::int64_t now, const ValuationSources& sources) {
    ValuationRequest out;
    out.valuationTime = simulation.simulatedDate != 0 ? simulation.simulatedDate : now;

    ValuationScenario& scenario = out.scenario;
    scenario.rate = rate;
    if (simulated(simulation.simulatedUnderlyingPrice)) {
        scenario.hasUnderlyingRatio = true;
        const double current = usablePrice(sources.lookupPrice(contract.underlying, 0));
        // A simulated 4200 over a current 4000 gives 1.05. Without a usable current price the
        // ratio is NaN.
        scenario.underlyingRatio = simulation.simulatedUnderlyingPrice / current;
    }
    // A value at the marker leaves both the target and its flag as they were.
    auto setOverride = [](double value, double& target, bool& flag) {
        if (simulated(value)) {
            target = value;
            flag = true;
        }
    };
    setOverride(simulation.simulatedVolatility, scenario.volatility, scenario.hasVolatility);
    setOverride(simulation.simulatedRate, scenario.rateOverride, scenario.hasRateOverride);
    setOverride(simulation.simulatedCarry, scenario.carryOverride, scenario.hasCarryOverride);
    scenario.useSimulatedDate = simulation.simulatedDate != 0;

    const bool knownExchange = contract.exchange_type <= 7;
    out.inputs.reserve(contract.legList.size());
    for (std::size_t i = 0; i < contract.legList.size(); ++i) {
        // A null leg still adds an input, so that inputs[i] stays the input of legList[i].
        LegValuationInput in;
        in.kind = kLegCall;
        in.carryEqualsRate = true;
        in.direction = 0;
        const tillerbay::ZRContractLeg* leg = contract.legList[i].get();
        if (leg != nullptr) {
            in.code = leg->contract;
            in.direction = leg->direction;
            in.units = leg->num;
            // The settings hold four slots, so legs from the fifth on get neither increments nor a
            // net position.
            if (i < kSimulatedLegs) {
                in.simConfigIncrement = simulation.simConfigIncrements[i];
                in.simPositionIncrement = simulation.simPositionIncrements[i];
                // Positions are paired by index and confirmed by code; on a mismatch the net
                // position keeps its default.
                if (i < positions.size() && positions[i].code == in.code) {
                    in.netPosition = positions[i].position;
                }
            }
            const ContractTradeInfo* info =
                knownExchange && sources.findContractInfo ? sources.findContractInfo(leg->contract) : nullptr;
            if (info != nullptr) {
                // Needs in.code set beforehand, because a non-option leg copies it as its
                // underlying code.
                fillFromContractInfo(in, *info, *leg, simulation, now, sources);
            }
            in.optionPrice = sources.lookupPrice(leg->contract, leg->priceMode);
        }
        out.inputs.push_back(std::move(in));
    }
    return out;
}

std::int64_t simulatedDateAt(std::int64_t now, std::int64_t expiry, double v) {
    // Integer division drops the part day: with 10.5 days left, v = 0.5 lands 5 days ahead and v =
    // 1 lands 10 days ahead, half a day before expiry.
    const std::int64_t days = (expiry - now) / kSecondsPerDay;
    return static_cast<std::int64_t>(static_cast<double>(now) + static_cast<double>(days) * v * kSecondsPerDay);
}

}  // namespace multileg
