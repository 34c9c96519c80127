#pragma once
// The inputs of a combination's Greek valuation gathered from the bound combination, the live prices,
// the bound strategy's positions and the pane's simulation settings, and the two slider mappings that
// set the simulated date and price. The pane calls `buildValuationInputs` under its data mutex before
// each paint and hands the result to `GreekValuationCache::update` after releasing it.

#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panes/contracts/multileg/greek_valuation.h"

struct ContractTradeInfo;

namespace tillerbay {
class ZRContract;
}

namespace multileg {

// A simulation value at this marker is not simulated.
inline constexpr double kNotSimulated = DBL_MAX;
inline constexpr int kSimulatedLegs = 4;

struct SimulationSettings {
    double simulatedUnderlyingPrice = kNotSimulated;
    std::int64_t simulatedDate = 0;  // epoch seconds; 0 not simulated
    double simulatedVolatility = kNotSimulated;
    double simulatedRate = kNotSimulated;
    double simulatedCarry = kNotSimulated;
    int simConfigIncrements[kSimulatedLegs] = {};
    int simPositionIncrements[kSimulatedLegs] = {};
};

// One leg of the bound strategy: its instrument code and net position.
struct StrategyLegPosition {
    std::string code;
    double position = 0;
};

// Where prices and contract information come from.
struct ValuationSources {
    // Price of a code on a basis (0 last, 1 bid, 2 ask); NaN when there is none.
    std::function<double(const char* code, int basis)> lookupPrice;
    // The contract-table entry of a code in the combination's exchange kind; null when absent.
    std::function<const ContractTradeInfo*(const char* code)> findContractInfo;
};

struct ValuationRequest {
    std::vector<LegValuationInput> inputs;
    ValuationScenario scenario;
    std::int64_t valuationTime = 0;
};

// Whose positions may be valued: a strategy found in the map, on a logged-in (or local) account, with
// an id, whose user and account equal the combination's stamp.
struct StrategyIdentity {
    std::int64_t id = 0;
    std::string userId;
    std::string accountId;
};
bool strategyPositionsApply(const StrategyIdentity& strategy, bool accountUsable, const tillerbay::ZRContract& contract);

// `positions` is empty when the strategy's positions do not apply; `rate` the user's interest rate.
ValuationRequest buildValuationInputs(const tillerbay::ZRContract& contract, const SimulationSettings& simulation,
                                      const std::vector<StrategyLegPosition>& positions, double rate,
                                      std::int64_t now, const ValuationSources& sources);

// The date slider at v (0..1): now plus that share of the whole days left before expiry.
std::int64_t simulatedDateAt(std::int64_t now, std::int64_t expiry, double v);
// The price slider at v (-0.5..0.5): the underlying price scaled by 1 + v.
inline double simulatedPriceAt(double v, double underlyingPrice) { return (v + 1.0) * underlyingPrice; }

}  // namespace multileg
