#pragma once

// The descriptor of a strategy. Strategy records live above this library, so the operations take a
// plain view of the fields they read (StrategyContractSource); the function templates below build
// that view from any strategy record with the strategy table's field names (FutureStrategy and its
// legs), so callers pass their strategy directly.

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "contract/zr_contract.h"

namespace tillerbay {

struct StrategyLegSource {
    int64_t id = 0;
    std::string contract;
    std::string contract_name;
    int32_t direction = 0;
    int32_t num = 0;
    int32_t price_mode = 0;
    double mintick = 0.0;
    double multiplier = 0.0;
};

struct StrategyContractSource {
    int64_t id = 0;
    int64_t multileg_contract_id = 0;
    int32_t multileg_contract_class = -1;
    std::string underlying;
    std::string user_id;
    std::string account_id;
    std::string strategy_name;
    std::vector<StrategyLegSource> legs; // the strategy's leg records, in order, up to its leg count
};

// A new descriptor of the strategy of kind `kind` (a combination when it has more than one leg), or
// null (no legs, or one leg and a kind other than 0, 1, 2). Resolved from the contract tables; index
// option underlyings (IO/MO/HO + month) become the futures of the same month. The caller owns it.
ZRContract* strategyToContract(const StrategyContractSource& strategy, uint32_t kind);

// The descriptor of the strategy for its account's exchange kind (found in the front end's account
// list), completed from the contract tables; null for a null strategy, an empty or unknown account.
ZRContract* strategyContract(const StrategyContractSource* strategy);

// "IO2406" -> "IF2406", "MO..." -> "IM...", "HO..." -> "IH..." (the digits from the third character
// on); any other underlying is left as it is.
void mapIndexOptionUnderlying(char (&underlying)[33]);

template <typename Strategy>
StrategyContractSource strategyContractSource(const Strategy& strategy) {
    StrategyContractSource source;
    source.id = strategy.id;
    source.multileg_contract_id = strategy.multileg_contract_id;
    source.multileg_contract_class = strategy.multileg_contract_class;
    source.underlying = strategy.underlying;
    source.user_id = strategy.user_id;
    source.account_id = strategy.account_id;
    source.strategy_name = strategy.strategy_name;
    const int count = strategy.leg_count;
    const int capacity = static_cast<int>(std::size(strategy.legs));
    for (int i = 0; i < count && i < capacity; ++i) {
        const auto& leg = strategy.legs[i];
        StrategyLegSource legSource;
        legSource.id = leg.id;
        legSource.contract = leg.contract;
        legSource.contract_name = leg.contract_name;
        legSource.direction = leg.direction;
        legSource.num = leg.num;
        legSource.price_mode = leg.price_mode;
        legSource.mintick = leg.mintick;
        legSource.multiplier = leg.multiplier;
        source.legs.push_back(std::move(legSource));
    }
    return source;
}

template <typename Strategy>
ZRContract* strategyToContract(const Strategy& strategy, uint32_t kind) {
    return strategyToContract(strategyContractSource(strategy), kind);
}

template <typename Strategy>
ZRContract* strategyContract(const Strategy* strategy) {
    if (strategy == nullptr) {
        return nullptr;
    }
    const StrategyContractSource source = strategyContractSource(*strategy);
    return strategyContract(&source);
}

// The strategy's leg record with that id, searched in order up to its leg count; null when none.
template <typename Strategy>
auto findStrategyLeg(Strategy* strategy, int64_t legId) -> decltype(&strategy->legs[0]) {
    if (strategy == nullptr) {
        return nullptr;
    }
    const int capacity = static_cast<int>(std::size(strategy->legs));
    for (int i = 0; i < strategy->leg_count && i < capacity; ++i) {
        if (strategy->legs[i].id == legId) {
            return &strategy->legs[i];
        }
    }
    return nullptr;
}

} // namespace tillerbay
