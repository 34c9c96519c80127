#pragma once
// One stock-option combination the exchange confirmed for a strategy (a spread or straddle of two of
// its option legs). Up to 32 are held inside the strategy and mirrored one to one in the table
// stock_option_strategy_comb. Layout fixed (416 bytes) because the strategy record crosses the wire.

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct StrategyCombRecord {
    char id[33] = {};           // decimal text of the row key (multi-leg combination sequence)
    char user_id[33] = {};
    char account_id[33] = {};
    char strategy_id[33] = {};  // decimal text of the strategy id
    int32_t status = 0;         // 0 combined; 1 split
    char comb_trade_id[33] = {};
    char comb_instrument_id[131] = {};  // the two option codes joined by "&"
    int32_t comb_volume = 0;
    int32_t comb_direction = 0;         // 1 declared by a buy, -1 by a sell
    char comb_action_ref[64] = {};
    char comb_strategy_type[33] = {};   // CNSJC, PXSJC, CXSJC, PNSJC, KS or KKS
    char reserved_[3] = {};
    int32_t leg_seq_a = -1;  // sequence of the strategy leg of the first option, -1 when not found
    int32_t leg_seq_b = -1;
};

static_assert(sizeof(StrategyCombRecord) == 416);
static_assert(std::is_trivially_copyable_v<StrategyCombRecord>);
static_assert(offsetof(StrategyCombRecord, status) == 132);
static_assert(offsetof(StrategyCombRecord, comb_trade_id) == 136);
static_assert(offsetof(StrategyCombRecord, comb_volume) == 300);
static_assert(offsetof(StrategyCombRecord, comb_action_ref) == 308);
static_assert(offsetof(StrategyCombRecord, comb_strategy_type) == 372);
static_assert(offsetof(StrategyCombRecord, leg_seq_a) == 408);
