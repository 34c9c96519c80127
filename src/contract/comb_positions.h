#pragma once

// The stock-option combination positions of an account: one group per combination trade id with its
// legs, rebuilt by the account worker from the rows of its combination position query and shown by
// the combination manager pane.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/records/qk_trade_records.h"

namespace tillerbay {

struct CombPositionGroup {
    CombPositionGroup();

    char tradingDay[9] = {};
    char openDate[9] = {};
    char exchangeId[9] = {};
    int32_t settlementId = 0;
    char brokerId[11] = {};
    char investorId[13] = {};
    char comTradeId[33] = {};
    char combInstrumentId[81] = {};
    char direction = '\0'; // '0' buy, '1' sell
    int32_t totalVolume = 0;
    // Leg contract code -> the leg's row, whose totalAmount sums the leg's rows.
    std::unordered_map<std::string, QKCombPosition> legs;
};

// Combination trade id -> owned group.
using CombPositionMap = std::unordered_map<std::string, std::unique_ptr<CombPositionGroup>>;

// Adds the rows (in query order) into the map: groups by combination trade id, legs by instrument,
// summing the legs' amounts; the combination's own leg sets the group's direction and volume.
void buildCombPositionMap(const std::vector<QKCombPosition>& rows, CombPositionMap& map);

// Frees every group with its legs and resets the map to empty.
void clearCombPositionMap(CombPositionMap& map);

// Frees every value and node of a string-keyed map of owned blocks and resets it to its initial
// state (8 buckets, maximum load factor 1.0). Nothing for a null map.
template <typename Value>
void clearOwnedPointerMap(std::unordered_map<std::string, std::unique_ptr<Value>>* map) {
    if (map == nullptr) {
        return;
    }
    std::unordered_map<std::string, std::unique_ptr<Value>> fresh;
    fresh.max_load_factor(1.0f);
    fresh.rehash(8);
    map->swap(fresh);
}

} // namespace tillerbay
