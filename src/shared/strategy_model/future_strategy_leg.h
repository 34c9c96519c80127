#pragma once
// One leg of a strategy: the per-contract part with its own position and result figures. Four leg
// slots are embedded in every strategy and the same record is used on its own for rows of
// future_strategy_leg. The front end reads the same bytes, so the layout (3,096 bytes, offsets
// asserted below) is part of the loopback wire contract. Texts are zero-terminated, in the system
// code page (GBK) unless said otherwise.

#include "core/autotrade_rule_set.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct FutureStrategyLeg {
    int64_t id = 0;  // from the leg id sequence; 0 until stored
    char user_id[33] = {};
    char account_id[33] = {};
    char pad0_[6] = {};
    int64_t strategy_id = 0;
    int32_t sequence = 0;  // position of the leg in its strategy
    char underlying[33] = {};
    char underlying_name[128] = {};
    char contract[33] = {};
    char contract_name[128] = {};
    char exchange[34] = {};  // exchange id copied from the contract table; not stored
    int32_t reserved0_ = 0;
    char pad1_[4] = {};
    double multiplier = 0.0;  // the column is an integer
    double mintick = 0.0;
    int64_t autotrade_id = 0;
    bool is_real_trade = true;
    char pad2_[3] = {};
    int32_t status = 0;
    int32_t direction = 0;  // 1 with the strategy's direction, -1 against it
    int32_t num = 0;        // lots of this leg per unit of the strategy
    int32_t price_mode = 0; // 0 last price, 1 bid, 2 ask
    char memo[128] = {};    // UTF-8, stored and read unchanged
    char setting_config[2004] = {};
    AutotradeRuleSet ruleSet = {};
    double hold_average_cost_price = 0.0;
    double hold_offset_gain_loss = 0.0;
    double hold_accumulate_amount = 0.0;
    double hold_accumulate_commission = 0.0;
    int32_t hold_begin_time = 0;
    int32_t accumulate_quantity = 0;
    double accumulate_amount = 0.0;
    double accumulate_commission = 0.0;
    double last_open_trade_price = 0.0;
    double average_cost_price = 0.0;
    double offset_gain_loss = 0.0;
    double trail_stop_gain_loss = 0.0;
    double final_close_price = 0.0;
    double final_gain_loss = 0.0;
    int32_t final_close_time = 0;
    int32_t created_date = 0;
    int32_t reserved1_ = 0;
    int32_t is_trade_locked = 0;
    unsigned char working[168] = {};  // engine working values of the leg
};

// The name the data-access layer uses for the same record.
using StrategyLeg = FutureStrategyLeg;

// Clears a leg and sets is_real_trade.
void initStrategyLeg(FutureStrategyLeg* leg) noexcept;

static_assert(sizeof(AutotradeRuleSet) == 176);
static_assert(sizeof(FutureStrategyLeg) == 3096);
static_assert(std::is_trivially_copyable_v<FutureStrategyLeg>);
static_assert(std::is_standard_layout_v<FutureStrategyLeg>);
static_assert(offsetof(FutureStrategyLeg, strategy_id) == 80);
static_assert(offsetof(FutureStrategyLeg, sequence) == 88);
static_assert(offsetof(FutureStrategyLeg, underlying) == 92);
static_assert(offsetof(FutureStrategyLeg, contract) == 253);
static_assert(offsetof(FutureStrategyLeg, exchange) == 414);
static_assert(offsetof(FutureStrategyLeg, multiplier) == 456);
static_assert(offsetof(FutureStrategyLeg, is_real_trade) == 480);
static_assert(offsetof(FutureStrategyLeg, status) == 484);
static_assert(offsetof(FutureStrategyLeg, memo) == 500);
static_assert(offsetof(FutureStrategyLeg, setting_config) == 628);
static_assert(offsetof(FutureStrategyLeg, ruleSet) == 2632);
static_assert(offsetof(FutureStrategyLeg, hold_average_cost_price) == 2808);
static_assert(offsetof(FutureStrategyLeg, hold_begin_time) == 2840);
static_assert(offsetof(FutureStrategyLeg, accumulate_amount) == 2848);
static_assert(offsetof(FutureStrategyLeg, final_close_time) == 2912);
static_assert(offsetof(FutureStrategyLeg, created_date) == 2916);
static_assert(offsetof(FutureStrategyLeg, is_trade_locked) == 2924);
static_assert(offsetof(FutureStrategyLeg, working) == 2928);
