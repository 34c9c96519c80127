#pragma once
// The records through which the front end sees the worker's strategies, trigger lines, multi-leg
// contracts and auto-trades: fixed little-endian layouts built from the worker's objects and pushed as
// coded events. A record built from an absent object stays zero. Texts are cut to one less than their
// field. The time stamps named "ms stamp" are steady-clock milliseconds.

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct FutureStrategy;
struct FutureStrategyLeg;
struct StrategyTriggerLine;
struct MultilegContract;
class CTPAccountWorker;
namespace tillerbay { class ZRAutoTrade; }

#pragma pack(push, 1)
struct StrategySummaryLeg {
  int64_t id;
  double accumulate_amount, accumulate_commission, average_cost_price, hold_accumulate_amount,
      hold_accumulate_commission, hold_average_cost_price, hold_offset_gain_loss, offset_gain_loss;
  int32_t accumulate_quantity;
  int32_t sequence;
};
static_assert(sizeof(StrategySummaryLeg) == 80);

// Event 400 / 401.
struct StrategySummary {
  int64_t id;
  int64_t msStamp;
  char account_id[33];
  char underlying[32];
  unsigned char pad81[3];
  int32_t strategy_type, status, direction, accumulate_quantity;
  unsigned char pad100[4];
  double hold_offset_gain_loss, plan_open_price, plan_close_price, actual_init_stop_price, actual_trail_stop_price;
  char strategy_name[64];
  double average_cost_price, accumulate_amount, accumulate_commission, hold_accumulate_commission,
      hold_accumulate_amount, hold_average_cost_price, offset_gain_loss, internal_price, trail_stop_gain_loss,
      close_side_value;
  int64_t multileg_contract_id, autotrade_id;
  int32_t sequence, leg_count;
  unsigned char pad312[4];
  int32_t trail_stop_tick;
  double hhv_price, llv_price;
  StrategySummaryLeg legs[4];
  int32_t trade_locked;
  unsigned char reserved[44];
};
static_assert(sizeof(StrategySummary) == 704);
static_assert(offsetof(StrategySummary, strategy_name) == 144 && offsetof(StrategySummary, multileg_contract_id) == 288);
static_assert(offsetof(StrategySummary, trail_stop_tick) == 316 && offsetof(StrategySummary, legs) == 336);
static_assert(offsetof(StrategySummary, trade_locked) == 656);

// Event 402.
struct StrategyLite {
  int64_t id;
  int32_t status, direction, accumulate_quantity, trade_locked;
  double hold_offset_gain_loss, offset_gain_loss, internal_price, hold_average_cost_price, average_cost_price,
      accumulate_commission, trail_stop_gain_loss, hold_accumulate_commission;
  unsigned char reserved[40];
};
static_assert(sizeof(StrategyLite) == 128);

// Events 410 (strategies), 411 (batch-order rows), 710 (auto-trade details): one chunk.
struct ChunkRecord {
  int64_t key;
  int32_t chunkIndex, chunkCount, totalBytes;
  uint8_t last, zero, broadcast, pad;
  int32_t recordSize;
  unsigned char data[992];
  unsigned char tail[4];
};
static_assert(sizeof(ChunkRecord) == 1024);

// Event 500 / 501.
struct TriggerLineSummary {
  int64_t id, strategy_id, msStamp;
  char account_id[33];
  char contract[32];
  unsigned char pad89[7];
  double x1, y1, x2, y2, trade_price;
  int32_t trigged_action, status;
  char trigged_desc[128];
  int32_t revision;
  unsigned char reserved[44];
};
static_assert(sizeof(TriggerLineSummary) == 320);
static_assert(offsetof(TriggerLineSummary, x1) == 96 && offsetof(TriggerLineSummary, revision) == 272);

// Event 510: the trigger line in its wire form (TriggerOrder).
struct TriggerLineWire {
  int64_t id, strategy_id, leg_id, multileg_contract_id, action_strategy_id, action_strategy_leg_id, msStamp;
  int64_t x1, x2;
  double y1, y2, trade_price;
  int64_t trigged_time, order_insert_time, counter1, counter2;
  int32_t horizon_type, status, zero, trigged_action, trigged_position, trigged_offset, order_time_condition,
      is_on_time, on_time_long, filled_lots, cancel_order_error_id, revision;
  char user_id[33], account_id[33], contract[33];
  char order_ref[33], order_sys_id[33], order_sys_id2[33], order_status[33];
  char trigged_desc[256];
  char action_strategy_name[128];
  char action_strategy_leg_name[128];
  char cancel_order_error_msg[256];
  unsigned char reserved[41];
};
static_assert(sizeof(TriggerLineWire) == 1216);
static_assert(offsetof(TriggerLineWire, horizon_type) == 128 && offsetof(TriggerLineWire, user_id) == 176);
static_assert(offsetof(TriggerLineWire, order_ref) == 275 && offsetof(TriggerLineWire, trigged_desc) == 407);
static_assert(offsetof(TriggerLineWire, cancel_order_error_msg) == 919);

// Event 600.
struct MultilegContractSummary {
  int64_t id, id2, msStamp;
  char idText[40];
  char name[64];
  int32_t leg_count, zero, revision;
  uint8_t priceModes[4];
  unsigned char reserved[48];
};
static_assert(sizeof(MultilegContractSummary) == 192);
static_assert(offsetof(MultilegContractSummary, leg_count) == 128 && offsetof(MultilegContractSummary, priceModes) == 140);

// Event 700.
struct QKAutotradeStatus {
  int64_t id, msStamp;
  char account_id[33];
  char contract[32];
  unsigned char pad81[3];
  int32_t is_enabled, is_can_open, is_archived, deleted, debug, type, ready;
  unsigned char reserved[16];
};
static_assert(sizeof(QKAutotradeStatus) == 128);
static_assert(offsetof(QKAutotradeStatus, is_enabled) == 84 && offsetof(QKAutotradeStatus, ready) == 108);
#pragma pack(pop)

inline constexpr int kStrategyChunkCount = 33;  // a FutureStrategy in 992-byte pieces

void fillStrategySummary(StrategySummary& record, const FutureStrategy* strategy);
void fillStrategyLite(StrategyLite& record, const FutureStrategy& strategy);
void fillTriggerLineSummary(TriggerLineSummary& record, const StrategyTriggerLine* line);
void fillTriggerLineWire(TriggerLineWire& record, const StrategyTriggerLine* line);
void fillMultilegContractSummary(MultilegContractSummary& record, const MultilegContract* contract);
void makeAutoTradeStatus(QKAutotradeStatus& record, const tillerbay::ZRAutoTrade* autoTrade);
// The leg fields of the 688-byte wire form of commands 610 and 611; the other fields keep their values.
void fillLegFromWire(FutureStrategyLeg& leg, const unsigned char* wire688);

// Emitters (blocking unless said otherwise); each returns whether its last event entered the ring.
bool emitStrategySnapshot(CTPAccountWorker& worker, const FutureStrategy& strategy, bool liteSubscribed);
bool emitStrategySnapshotDroppable(CTPAccountWorker& worker, const FutureStrategy& strategy, bool liteSubscribed);
bool emitStrategyLite(CTPAccountWorker& worker, const FutureStrategy& strategy, bool withNotice);
bool emitStrategyFull(CTPAccountWorker& worker, const FutureStrategy& strategy);
bool emitTriggerLineSnapshot(CTPAccountWorker& worker, const StrategyTriggerLine& line);
bool emitTriggerLineWire(CTPAccountWorker& worker, const StrategyTriggerLine& line);
bool emitMultilegContract(CTPAccountWorker& worker, const MultilegContract& contract);
// Event 700; `deleted` marks the record sent when the auto-trade is deleted.
bool emitAutoTradeStatus(CTPAccountWorker& worker, const tillerbay::ZRAutoTrade& autoTrade, bool deleted = false);
