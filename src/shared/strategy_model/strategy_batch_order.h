#pragma once
// The batch in which one strategy action sends its orders (StrategyBatchOrder, pool of 4,096 per
// worker) and the leg order that is one order of a batch (StrategyBatchLegOrder, pool of 8,192 per
// worker). Both are mirrored in future_strategy_batch_order and future_strategy_leg_order. The pools
// reset a claimed slot to all zero; fields marked "working" are not stored.

#include "shared/strategy_model/future_strategy.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct StrategyTriggerLine;
struct StrategyBatchLegOrder;

// Offset kind of a batch (StrategyBatchOrder::offset).
enum BatchOffsetKind : int32_t {
    kBatchOffsetOpen = 0,
    kBatchOffsetClose = 1,
    kBatchOffsetForceClose = 2,
    kBatchOffsetCloseToday = 3,
    kBatchOffsetCloseYesterday = 4,
};

// One planned leg of a batch: created one after another.
struct BatchPlannedLeg {
    FutureStrategyLeg* leg = nullptr;
    int32_t lots = 0;
    int32_t direction = 0;
    unsigned char reserved_[8] = {};
};
static_assert(sizeof(BatchPlannedLeg) == 24);

inline constexpr int kBatchMaxLegOrders = 128;

struct StrategyBatchOrder {
    int64_t id = 0;  // also the row's batch_id
    unsigned char reserved0_[8] = {};
    FutureStrategy* pStrategy = nullptr;     // owning strategy
    FutureStrategyLeg* leg = nullptr;        // leg of a one-leg batch, may be null
    StrategyTriggerLine* triggerLine = nullptr;  // line that caused the batch, may be null
    unsigned char reserved1_[12] = {};
    int32_t type = 0;
    int32_t reserved2_ = 0;
    int32_t direction = 0;
    int32_t offset = 0;  // BatchOffsetKind
    char pad0_[4] = {};
    double origin_price = 0.0;
    int32_t priceMode = 0;  // 1 aggressive price, 2 the order's own limit price
    int32_t origin_volume = 0;
    int32_t trade_volume = 0;
    unsigned char reserved3_[124] = {};
    // In-flight leg-order slots: bit i of the 128-bit set (slots 64..127 in the high word) while the
    // leg order in slot i has a request at the broker.
    uint64_t inFlightMaskHigh = 0;
    uint64_t inFlightMask = 0;
    StrategyBatchLegOrder* legOrders[kBatchMaxLegOrders] = {};
    int32_t legOrderCount = 0;
    unsigned char reserved4_ = 0;
    unsigned char state = 0;  // BatchOrderState of the batch state machine
    char pad1_[2] = {};
    BatchPlannedLeg plans[kBatchMaxLegOrders] = {};
    int32_t planCount = 0;
    int32_t nextPlan = 0;
    int32_t reserved5_[2] = {};
    double amount = 0.0;
    unsigned char reserved6_[8] = {};
    double trade_price = 0.0;
    unsigned char reserved7_[8] = {};
    char order_ref[33] = {};
    char order_sys_id[33] = {};
    char order_sys_id2[33] = {};
    char order_status[33] = {};
    unsigned char reserved8_[12] = {};
    int32_t error_id = 0;
    char error_msg[128] = {};
    int32_t reserved9_ = 0;
    int64_t finishTime = 0;  // epoch seconds when the batch reached a final state, 0 while open
};

static_assert(sizeof(StrategyBatchOrder) == 4672);
static_assert(std::is_trivially_copyable_v<StrategyBatchOrder>);
static_assert(offsetof(StrategyBatchOrder, type) == 52);
static_assert(offsetof(StrategyBatchOrder, origin_price) == 72);
static_assert(offsetof(StrategyBatchOrder, inFlightMaskHigh) == 216);
static_assert(offsetof(StrategyBatchOrder, inFlightMask) == 224);
static_assert(offsetof(StrategyBatchOrder, legOrderCount) == 1256);
static_assert(offsetof(StrategyBatchOrder, plans) == 1264);
static_assert(offsetof(StrategyBatchOrder, amount) == 4352);
static_assert(offsetof(StrategyBatchOrder, order_ref) == 4384);
static_assert(offsetof(StrategyBatchOrder, error_id) == 4528);
static_assert(offsetof(StrategyBatchOrder, finishTime) == 4664);

struct StrategyBatchLegOrder {
    int64_t id = 0;
    int32_t slot = 0;  // index in the batch's leg-order slots
    int32_t reserved0_ = 0;
    StrategyBatchOrder* pBatchOrder = nullptr;  // owning batch, may be null
    FutureStrategyLeg* leg = nullptr;           // the leg the order trades
    unsigned char reserved1_[8] = {};
    int32_t type = 0;
    int32_t state = 0;  // LegOrderState of the leg-order state machine; New (0) at creation
    int32_t direction = 0;
    int32_t action = 0;  // open or close flag, from the batch's offset
    double price = 0.0;
    int32_t priceMode = 0;  // stored as time_condition: 1 aggressive, 2 own limit price
    int32_t origin_volume = 0;
    int32_t trade_volume = 0;
    char pad0_[4] = {};
    double trade_price = 0.0;
    char memo[256] = {};
    int32_t accumulate_quantity = 0;
    char pad1_[4] = {};
    double accumulate_amount = 0.0;
    double accumulate_commission = 0.0;
    double last_open_trade_price = 0.0;
    int32_t retry_count = 0;
    char pad2_[4] = {};
    unsigned char resendReference[8] = {};
    int64_t retryDeadlineMs = 0;  // working: steady-clock ms before which no resend happens
    int32_t created_date = 0;     // epoch seconds, 0 when not set
    unsigned char sendWorking[71] = {};
    char order_ref[33] = {};
    char order_sys_id[21] = {};
    unsigned char reportWorking[31] = {};
    int32_t finishTime = 0;  // epoch seconds when the order reached a final state, 0 while open
    unsigned char working[236] = {};
};

static_assert(sizeof(StrategyBatchLegOrder) == 800);
static_assert(std::is_trivially_copyable_v<StrategyBatchLegOrder>);
static_assert(offsetof(StrategyBatchLegOrder, pBatchOrder) == 16);
static_assert(offsetof(StrategyBatchLegOrder, price) == 56);
static_assert(offsetof(StrategyBatchLegOrder, trade_price) == 80);
static_assert(offsetof(StrategyBatchLegOrder, memo) == 88);
static_assert(offsetof(StrategyBatchLegOrder, created_date) == 400);
static_assert(offsetof(StrategyBatchLegOrder, order_ref) == 475);
static_assert(offsetof(StrategyBatchLegOrder, order_sys_id) == 508);
