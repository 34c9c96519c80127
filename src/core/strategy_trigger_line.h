#pragma once

// The trigger-line record: a price line drawn on a chart or a level set on the depth ladder that,
// when the market touches it, sends a message, fires a buy or sell order, or keeps a resting order
// at its price. The same 1,432-byte record lives in the account workers' pools, in the table
// future_strategy_trigerline, on the wire to the front end and in the panes' own copies, so its
// layout is fixed (offsets asserted below) and it is trivially copyable.
//
// Texts are zero-terminated and held in the system code page (GBK).

#include "core/profit_take_step.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

struct MultilegContract;

// Values of `StrategyTriggerLine::trigged_action`.
enum TriggerLineAction : int32_t {
    kTriggerActionMessage = 0,  // send a message only
    kTriggerActionBuy = 1,      // trigger a buy order
    kTriggerActionSell = 2,     // trigger a sell order
    kTriggerActionRestBuy = 3,  // keep a resting buy order at the line
    kTriggerActionRestSell = 4, // keep a resting sell order at the line
};

// Values of `StrategyTriggerLine::status`.
enum TriggerLineStatus : int32_t {
    kTriggerStatusActive = 0,
    kTriggerStatusTriggered = 1,
    kTriggerStatusFilled = 2,
    kTriggerStatusInsertFailed = 3,
    kTriggerStatusCancelled = 4,
    kTriggerStatusClosed = 5,
    kTriggerStatusSuspended = 17,
    kTriggerStatusStopLossTriggered = 18,
};

struct StrategyTriggerLine {
    // Stored fields (one column each of future_strategy_trigerline, same name).
    int64_t id = 0;
    char user_id[33] = {};
    char account_id[33] = {};
    char pad0_[6] = {};
    int64_t strategy_id = 0;
    int64_t leg_id = 0;
    char contract[33] = {};
    char pad1_[7] = {};
    int64_t multileg_contract_id = 0;
    // Run-time: the worker's multi-leg contract slot of `multileg_contract_id`; not owned.
    MultilegContract* multilegContract = nullptr;
    int32_t horizon_type = 0;
    int32_t status = 0;
    int32_t x1 = 0;
    char pad2_[4] = {};
    double y1 = 0.0;
    int32_t x2 = 0;
    char pad3_[4] = {};
    double y2 = 0.0;
    int32_t trigged_action = 0;
    int32_t trigged_position = 0;
    int32_t trigged_offset = 0;
    int32_t order_time_condition = 0;
    char trigged_desc[256] = {};
    int64_t action_strategy_id = 0;
    char action_strategy_name[128] = {};
    int64_t action_strategy_leg_id = 0;
    char action_strategy_leg_name[128] = {};
    int32_t is_on_time = 0;
    int32_t on_time_long = 0; // time of day as hours x 100 + minutes
    int64_t on_time_target = 0;
    int32_t trigged_time = 0; // epoch seconds; 0 while the line has not fired
    char order_ref[33] = {};
    char order_sys_id[33] = {};
    char order_sys_id2[33] = {};
    char order_status[33] = {};
    // Working, not stored: lots filled so far of the fired order; at trigged_position the line is filled.
    int32_t tradedVolume = 0;
    char pad4_[4] = {};
    double tradePrice = 0.0; // working: price of the last fill
    int64_t order_insert_time = 0;
    int32_t cancel_order_error_id = 0;
    char cancel_order_error_msg[256] = {};
    // Working fields of the trigger-line engine, not stored.
    int32_t workingValue = 0;  // carried to the front end with the line
    int32_t finishedTime = 0;  // seconds when the line reached a final state; recycled 60 s later
    char pad5_[4] = {};
    void* restingOrderLink = nullptr; // set by the resting-order placement, else null; not owned
    ProfitTakeStep profitSteps[10] = {};
    char reserved0_[36] = {};
    int32_t remoteX = 0;                                            // far anchor time of the drawn line
    double remotePrice = std::numeric_limits<double>::quiet_NaN(); // far anchor price; NaN when unset
    double lastSeenPrice = 0.0; // market price at the previous touch test
    int32_t displayIndex = 0;   // number the chart's trigger-line element gives the drawn line
    char reserved1_[4] = {};
    int32_t slotWord = 0;
    char reserved2_[8] = {};
    int32_t revision = 0; // raised after every trigger-line command applied to the line

    // Action label ("触买%d手" ...) in the system code page, in a per-thread buffer of 64 bytes valid
    // until the next call on the thread. A volume of 0 means `trigged_position`.
    const char* formatLabel(int32_t volume) const noexcept;
    // Tool-tip text: "(index-state) label" plus agent strategy, leg and timer lines, in a per-thread
    // buffer of 512 bytes (cut to fit) valid until the next call on the thread.
    const char* labelWithStatus(int32_t volume) const noexcept;
};

static_assert(sizeof(StrategyTriggerLine) == 1432);
static_assert(std::is_trivially_copyable_v<StrategyTriggerLine>);
static_assert(std::is_standard_layout_v<StrategyTriggerLine>);
static_assert(offsetof(StrategyTriggerLine, user_id) == 8);
static_assert(offsetof(StrategyTriggerLine, account_id) == 41);
static_assert(offsetof(StrategyTriggerLine, strategy_id) == 80);
static_assert(offsetof(StrategyTriggerLine, contract) == 96);
static_assert(offsetof(StrategyTriggerLine, horizon_type) == 152);
static_assert(offsetof(StrategyTriggerLine, status) == 156);
static_assert(offsetof(StrategyTriggerLine, y1) == 168);
static_assert(offsetof(StrategyTriggerLine, trigged_action) == 192);
static_assert(offsetof(StrategyTriggerLine, trigged_position) == 196);
static_assert(offsetof(StrategyTriggerLine, order_time_condition) == 204);
static_assert(offsetof(StrategyTriggerLine, trigged_desc) == 208);
static_assert(offsetof(StrategyTriggerLine, action_strategy_id) == 464);
static_assert(offsetof(StrategyTriggerLine, action_strategy_name) == 472);
static_assert(offsetof(StrategyTriggerLine, action_strategy_leg_id) == 600);
static_assert(offsetof(StrategyTriggerLine, action_strategy_leg_name) == 608);
static_assert(offsetof(StrategyTriggerLine, is_on_time) == 736);
static_assert(offsetof(StrategyTriggerLine, on_time_long) == 740);
static_assert(offsetof(StrategyTriggerLine, tradedVolume) == 888);
static_assert(offsetof(StrategyTriggerLine, profitSteps) == 1192);
static_assert(offsetof(StrategyTriggerLine, remotePrice) == 1392);
static_assert(offsetof(StrategyTriggerLine, displayIndex) == 1408);
static_assert(offsetof(StrategyTriggerLine, revision) == 1428);

// A new heap record: all zero with `remotePrice` NaN, or a byte-for-byte copy of `source` when given.
// The caller owns it.
StrategyTriggerLine* newStrategyTriggerLine(const StrategyTriggerLine* source = nullptr);

// First active line (status 0) whose level matches `price` for the side (1 buy matches action 1,
// -1 sell matches action 2). The level is y1 rounded to `minTick`; a line matches when the level and
// the price are the same whole number of ticks (so float noise never hides a line). A NaN, zero or
// negative tick matches nothing. Null entries are skipped.
const StrategyTriggerLine* findTriggerOrderAtPrice(std::span<const StrategyTriggerLine* const> lines,
                                                   double minTick, double price, int side) noexcept;
