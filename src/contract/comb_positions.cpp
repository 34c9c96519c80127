/*
 * Folds flat position rows into one owned group per trade id, each holding its legs keyed by
 * contract code. The first row of a group fixes its header fields, and later rows add only to leg
 * amounts and, for the combination's own leg, to direction and volume. Sums accumulate across
 * calls, so a rebuild must clear the map first or the amounts count twice.
 */
#include "contract/comb_positions.h"

#include <cstring>

#include "shared/records/wire_records.h"

namespace tillerbay {

CombPositionGroup::CombPositionGroup() {
    legs.max_load_factor(1.0f);
    legs.rehash(8);
}

void buildCombPositionMap(const std::vector<QKCombPosition>& rows, CombPositionMap& map) {
    for (const QKCombPosition& row : rows) {
        const std::string tradeId(row.comTradeId, ::strnlen(row.comTradeId, sizeof row.comTradeId));
        std::unique_ptr<CombPositionGroup>& slot = map[tradeId];
        if (!slot) {
            slot = std::make_unique<CombPositionGroup>();
            copyFixedText(slot->tradingDay, row.tradingDay);
            copyFixedText(slot->openDate, row.openDate);
            copyFixedText(slot->exchangeId, row.exchangeId);
            slot->settlementId = row.settlementId;
            copyFixedText(slot->brokerId, row.brokerId);
            copyFixedText(slot->investorId, row.investorId);
            copyFixedText(slot->comTradeId, row.comTradeId);
            copyFixedText(slot->combInstrumentId, row.combInstrumentId);
        }
        CombPositionGroup& group = *slot;

        const std::string legCode(row.instrumentId, ::strnlen(row.instrumentId, sizeof row.instrumentId));
        auto [leg, inserted] = group.legs.try_emplace(legCode, row);
        // try_emplace copied the row with its amount, so it is zeroed before the shared addition:
        // rows of 3 and 2 give 5, not 8.
        if (inserted) {
            leg->second.totalAmount = 0;
        }
        leg->second.totalAmount += row.totalAmount;

        const char* legInstrument = leg->second.instrumentId;
        // A leg counts as the combination's own when its code is empty or is a prefix of the
        // combination code.
        if (legInstrument[0] == '\0' ||
            std::strncmp(group.combInstrumentId, legInstrument, std::strlen(legInstrument)) == 0) {
            group.direction = row.direction != 0 ? '1' : '0';
            group.totalVolume += row.totalAmount;
        }
    }
}

void clearCombPositionMap(CombPositionMap& map) { clearOwnedPointerMap(&map); }

} // namespace tillerbay
