#pragma once
// The strategy record: one position of one to four legs with its plan prices, stop settings, running
// position and result figures, its stock-option combinations and the link to its multi-leg contract.
// It lives in a slot of the worker's strategy pool, is stored in future_strategy (and its legs in
// future_strategy_leg) and is copied whole to the front end, so its layout (31,784 bytes, offsets
// asserted below) is part of the loopback wire contract. Texts are zero-terminated in the system code
// page (GBK) unless said otherwise; fields marked "working" are not stored.

#include "core/autotrade_rule_set.h"
#include "core/profit_take_step.h"
#include "shared/strategy_model/future_strategy_leg.h"
#include "shared/strategy_model/strategy_comb_record.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct MultilegContract;

// Values of FutureStrategy::status.
enum StrategyStatus : int32_t {
    kStrategyNew = 0,
    kStrategyNormal = 1,
    kStrategyStopTriggered = 2,
    kStrategyClosed = 3,
    kStrategyForceClosed = 4,
    kStrategyStopSent = 9,
    kStrategyOrderError = 10,
};

inline constexpr int kStrategyMaxLegs = 4;
inline constexpr int kStrategyMaxCombs = 32;

struct FutureStrategy {
    int64_t id = 0;
    char user_id[33] = {};
    char account_id[33] = {};
    char pad0_[2] = {};
    int32_t sequence = 0;
    char underlying[33] = {};
    char underlying_name[131] = {};
    int32_t contract_type = 0;
    char exchange[33] = {};
    char strategy_name[128] = {};
    char strategy_sub_name[131] = {};
    int32_t strategy_type = 0;  // 0 by the user, 1 by an auto-trade
    int32_t is_multi_leg = 0;
    char portfolio_id[33] = {};
    char pad1_[3] = {};
    int64_t autotrade_id = 0;
    int64_t multileg_contract_id = 0;
    MultilegContract* multilegContract = nullptr;  // working: the worker's pool slot, not owned
    int32_t multileg_contract_class = -1;
    char comb_strategy_type[33] = {};
    char pad2_[3] = {};
    int32_t comb_volume = 0;
    StrategyCombRecord combs[kStrategyMaxCombs] = {};
    // Working state of the stock-option combination task.
    int32_t combCount = 0;
    int32_t combTaskKind = 0;    // 0 idle, 1 combine task running, -1 split task running
    int32_t combTaskTarget = 0;
    int32_t combTaskDone = 0;
    int32_t pad3_ = 0;
    int64_t combTaskSendTimeMs = 0;
    int32_t combLegFilter = -1;
    int32_t combTaskStrategyLots = 0;
    int32_t closeIntent = 0;
    unsigned char closeArguments[40] = {};
    int32_t combinationType = -1;
    unsigned char reserved0_ = 0;
    bool is_real_trade = true;
    char pad4_[2] = {};
    int32_t status = 0;
    int32_t x = 0;  // chart anchor time of the strategy label, epoch seconds
    char pad5_[4] = {};
    double y = 0.0;
    int32_t direction = 0;  // 1 long, -1 short, 0 flat
    int32_t init_position = 0;
    int32_t init_stop_tick = 0;
    int32_t trail_stop_type = 0;
    int32_t trail_stop_tick = 0;
    char setting_config[4004] = {};  // the rule set as text, at most 4,000 characters
    AutotradeRuleSet ruleSet = {};
    int64_t action_strategy_id = 0;
    char action_strategy_name[128] = {};
    void* actionLink = nullptr;  // working link of the trigger action, not owned
    char reserved1_[128] = {};
    char memo[128] = {};
    double plan_open_price = 0.0;
    double plan_close_price = 0.0;
    double hold_average_cost_price = 0.0;
    double hold_offset_gain_loss = 0.0;
    double hold_accumulate_amount = 0.0;
    double hold_accumulate_commission = 0.0;
    int32_t hold_begin_time = 0;
    int32_t accumulate_quantity = 0;
    double average_cost_price = 0.0;
    double offset_gain_loss = 0.0;
    double trail_stop_gain_loss = 0.0;
    double accumulate_amount = 0.0;
    double accumulate_commission = 0.0;
    double last_open_trade_price = 0.0;
    ProfitTakeStep profitSteps[10] = {};
    int32_t profitStepCount = 0;
    int32_t profitStepsTaken = 0;
    double actual_init_stop_price = 0.0;
    double actual_trail_stop_price = 0.0;
    double increase_cost_price = 0.0;
    double final_close_price = 0.0;
    double final_gain_loss = 0.0;
    int32_t final_close_time = 0;
    char final_close_reason[128] = {};
    char pad6_[4] = {};
    double hhv_price = 0.0;
    double llv_price = 0.0;
    int32_t stop_trigger_time = 0;
    int32_t created_date = 0;
    int32_t last_updated_date = 0;
    int32_t pad7_ = 0;
    int64_t ruleCheckTime = 0;  // working: last out-of-session stop warning, epoch seconds
    FutureStrategyLeg legs[kStrategyMaxLegs] = {};
    int32_t leg_count = 0;
    // Working: the worker's market time (epoch seconds) at the strategy's latest step; stamped by
    // the worker and written as created_date of the order, trade and batch rows.
    int32_t eventTime = 0;
    char reserved2_[128] = {};
    bool rebaseFlag = false;
    char pad8_[7] = {};
    double internalPrice = 0.0;
    double closeCommissionEstimate = 0.0;
    int32_t lastTradeTime = 0;
    int32_t lastAddTime = 0;
    int32_t lastStopTime = 0;
    unsigned char reserved3_ = 0;
    char pad9_[3] = {};
    int32_t autoTradeSlot = 0;
    int32_t pad10_ = 0;
    int32_t reserved4_ = 0;
    int32_t is_deleted = 0;
    int32_t trail_stop_divisor = 2;  // never below 2
    int32_t is_trade_locked = 0;
    int64_t follow_group_id = 0;
    int64_t follow_source_strategy_id = 0;
    int32_t followFills[2] = {};  // copy-trading fill counters: lots bought, lots sold
    double follow_ratio = 0.0;
    int32_t revision = 0;
    int32_t blockedLegs = 0;

    // The initial record: all zero except multileg_contract_class -1, combination leg sequences -1,
    // leg filter -1, combination type -1, is_real_trade and trail_stop_divisor 2.
    FutureStrategy() = default;
};

// The time a strategy left the worker's map without a final close time (removed by a command or
// with its auto-trade); the pool recycling ages such a strategy by it.
inline void stampStrategyRemoval(FutureStrategy& s, int32_t now) noexcept {
  if (s.final_close_time == 0 && s.reserved4_ == 0) s.reserved4_ = now;
}
inline void clearStrategyRemoval(FutureStrategy& s) noexcept { s.reserved4_ = 0; }
// What the pool recycling ages a strategy by: its final close, else the time it was removed.
inline int32_t strategyRetiredTime(const FutureStrategy& s) noexcept {
  return s.final_close_time != 0 ? s.final_close_time : s.reserved4_;
}

static_assert(sizeof(FutureStrategy) == 31784);
static_assert(std::is_trivially_copyable_v<FutureStrategy>);
static_assert(std::is_standard_layout_v<FutureStrategy>);
static_assert(offsetof(FutureStrategy, sequence) == 76);
static_assert(offsetof(FutureStrategy, underlying_name) == 113);
static_assert(offsetof(FutureStrategy, contract_type) == 244);
static_assert(offsetof(FutureStrategy, strategy_name) == 281);
static_assert(offsetof(FutureStrategy, strategy_sub_name) == 409);
static_assert(offsetof(FutureStrategy, strategy_type) == 540);
static_assert(offsetof(FutureStrategy, autotrade_id) == 584);
static_assert(offsetof(FutureStrategy, multilegContract) == 600);
static_assert(offsetof(FutureStrategy, multileg_contract_class) == 608);
static_assert(offsetof(FutureStrategy, comb_volume) == 648);
static_assert(offsetof(FutureStrategy, combs) == 652);
static_assert(offsetof(FutureStrategy, combCount) == 13964);
static_assert(offsetof(FutureStrategy, combTaskSendTimeMs) == 13984);
static_assert(offsetof(FutureStrategy, closeArguments) == 14004);
static_assert(offsetof(FutureStrategy, combinationType) == 14044);
static_assert(offsetof(FutureStrategy, is_real_trade) == 14049);
static_assert(offsetof(FutureStrategy, status) == 14052);
static_assert(offsetof(FutureStrategy, y) == 14064);
static_assert(offsetof(FutureStrategy, setting_config) == 14092);
static_assert(offsetof(FutureStrategy, ruleSet) == 18096);
static_assert(offsetof(FutureStrategy, action_strategy_id) == 18272);
static_assert(offsetof(FutureStrategy, actionLink) == 18408);
static_assert(offsetof(FutureStrategy, memo) == 18544);
static_assert(offsetof(FutureStrategy, hold_begin_time) == 18720);
static_assert(offsetof(FutureStrategy, profitSteps) == 18776);
static_assert(offsetof(FutureStrategy, actual_init_stop_price) == 18944);
static_assert(offsetof(FutureStrategy, final_close_time) == 18984);
static_assert(offsetof(FutureStrategy, hhv_price) == 19120);
static_assert(offsetof(FutureStrategy, last_updated_date) == 19144);
static_assert(offsetof(FutureStrategy, ruleCheckTime) == 19152);
static_assert(offsetof(FutureStrategy, legs) == 19160);
static_assert(offsetof(FutureStrategy, leg_count) == 31544);
static_assert(offsetof(FutureStrategy, rebaseFlag) == 31680);
static_assert(offsetof(FutureStrategy, internalPrice) == 31688);
static_assert(offsetof(FutureStrategy, lastTradeTime) == 31704);
static_assert(offsetof(FutureStrategy, autoTradeSlot) == 31720);
static_assert(offsetof(FutureStrategy, is_deleted) == 31732);
static_assert(offsetof(FutureStrategy, follow_group_id) == 31744);
static_assert(offsetof(FutureStrategy, followFills) == 31760);
static_assert(offsetof(FutureStrategy, follow_ratio) == 31768);
static_assert(offsetof(FutureStrategy, blockedLegs) == 31780);
