#include "backend/worker/front_end_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "core/byte_fields.h"
#include "core/strategy_trigger_line.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/records/wire_records.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/multileg_contract.h"

namespace {

// Every time sent to the front end is wall-clock epoch milliseconds.
int64_t msStamp() { return workerWallNowMs(); }

template <std::size_t N>
void readText(char (&to)[N], const unsigned char* p, std::size_t offset) {
  const auto* s = reinterpret_cast<const char*>(p + offset);
  const std::size_t n = ::strnlen(s, N - 1);
  std::memcpy(to, s, n);
  std::memset(to + n, 0, N - n);
}

}  // namespace

void fillStrategySummary(StrategySummary& r, const FutureStrategy* s) {
  std::memset(&r, 0, sizeof r);
  if (s == nullptr) return;
  r.id = s->id;
  r.msStamp = msStamp();
  copyTextCut(r.account_id, s->account_id);
  copyTextCut(r.underlying, s->underlying);
  r.strategy_type = s->strategy_type;
  r.status = s->status;
  r.direction = s->direction;
  r.accumulate_quantity = s->accumulate_quantity;
  r.hold_offset_gain_loss = s->hold_offset_gain_loss;
  r.plan_open_price = s->plan_open_price;
  r.plan_close_price = s->plan_close_price;
  r.actual_init_stop_price = s->actual_init_stop_price;
  r.actual_trail_stop_price = s->actual_trail_stop_price;
  copyTextCut(r.strategy_name, s->strategy_name);
  r.average_cost_price = s->average_cost_price;
  r.accumulate_amount = s->accumulate_amount;
  r.accumulate_commission = s->accumulate_commission;
  r.hold_accumulate_commission = s->hold_accumulate_commission;
  r.hold_accumulate_amount = s->hold_accumulate_amount;
  r.hold_average_cost_price = s->hold_average_cost_price;
  r.offset_gain_loss = s->offset_gain_loss;
  r.internal_price = s->internalPrice;
  r.trail_stop_gain_loss = s->trail_stop_gain_loss;
  r.close_side_value = s->closeCommissionEstimate;
  r.multileg_contract_id = s->multileg_contract_id;
  r.autotrade_id = s->autotrade_id;
  r.sequence = s->sequence;
  r.leg_count = s->leg_count;
  r.trail_stop_tick = s->trail_stop_tick;
  r.hhv_price = s->hhv_price;
  r.llv_price = s->llv_price;
  const int legs = std::clamp(s->leg_count, 0, 4);
  for (int i = 0; i < legs; ++i) {
    const FutureStrategyLeg& l = s->legs[i];
    StrategySummaryLeg& e = r.legs[i];
    e.id = l.id;
    e.accumulate_amount = l.accumulate_amount;
    e.accumulate_commission = l.accumulate_commission;
    e.average_cost_price = l.average_cost_price;
    e.hold_accumulate_amount = l.hold_accumulate_amount;
    e.hold_accumulate_commission = l.hold_accumulate_commission;
    e.hold_average_cost_price = l.hold_average_cost_price;
    e.hold_offset_gain_loss = l.hold_offset_gain_loss;
    e.offset_gain_loss = l.offset_gain_loss;
    e.accumulate_quantity = l.accumulate_quantity;
    e.sequence = l.sequence;
  }
  r.trade_locked = s->is_trade_locked != 0 ? 1 : 0;
}

void fillStrategyLite(StrategyLite& r, const FutureStrategy& s) {
  std::memset(&r, 0, sizeof r);
  r.id = s.id;
  r.status = s.status;
  r.direction = s.direction;
  r.accumulate_quantity = s.accumulate_quantity;
  r.trade_locked = s.is_trade_locked != 0 ? 1 : 0;
  r.hold_offset_gain_loss = s.hold_offset_gain_loss;
  r.offset_gain_loss = s.offset_gain_loss;
  r.internal_price = s.internalPrice;
  r.hold_average_cost_price = s.hold_average_cost_price;
  r.average_cost_price = s.average_cost_price;
  r.accumulate_commission = s.accumulate_commission;
  r.trail_stop_gain_loss = s.trail_stop_gain_loss;
  r.hold_accumulate_commission = s.hold_accumulate_commission;
}

void fillTriggerLineSummary(TriggerLineSummary& r, const StrategyTriggerLine* l) {
  std::memset(&r, 0, sizeof r);
  if (l == nullptr) return;
  r.id = l->id;
  r.strategy_id = l->strategy_id;
  r.msStamp = msStamp();
  copyTextCut(r.account_id, l->account_id);
  copyTextCut(r.contract, l->contract);
  r.x1 = l->x1;
  r.y1 = l->y1;
  r.x2 = l->x2;
  r.y2 = l->y2;
  r.trade_price = l->tradePrice;
  r.trigged_action = l->trigged_action;
  r.status = l->status;
  copyTextCut(r.trigged_desc, l->trigged_desc);
  r.revision = l->revision;
}

void fillTriggerLineWire(TriggerLineWire& r, const StrategyTriggerLine* l) {
  std::memset(&r, 0, sizeof r);
  if (l == nullptr) return;
  r.id = l->id;
  r.strategy_id = l->strategy_id;
  r.leg_id = l->leg_id;
  r.multileg_contract_id = l->multileg_contract_id;
  r.action_strategy_id = l->action_strategy_id;
  r.action_strategy_leg_id = l->action_strategy_leg_id;
  r.msStamp = msStamp();
  r.x1 = l->x1;
  r.x2 = l->x2;
  r.y1 = l->y1;
  r.y2 = l->y2;
  r.trade_price = l->tradePrice;
  r.trigged_time = l->trigged_time;
  r.order_insert_time = l->order_insert_time;
  r.counter1 = l->workingValue;
  r.counter2 = l->finishedTime;
  r.horizon_type = l->horizon_type;
  r.status = l->status;
  r.trigged_action = l->trigged_action;
  r.trigged_position = l->trigged_position;
  r.trigged_offset = l->trigged_offset;
  r.order_time_condition = l->order_time_condition;
  r.is_on_time = l->is_on_time;
  r.on_time_long = l->on_time_long;
  r.filled_lots = l->tradedVolume;
  r.cancel_order_error_id = l->cancel_order_error_id;
  r.revision = l->revision;
  copyTextCut(r.user_id, l->user_id);
  copyTextCut(r.account_id, l->account_id);
  copyTextCut(r.contract, l->contract);
  copyTextCut(r.order_ref, l->order_ref);
  copyTextCut(r.order_sys_id, l->order_sys_id);
  copyTextCut(r.order_sys_id2, l->order_sys_id2);
  copyTextCut(r.order_status, l->order_status);
  copyTextCut(r.trigged_desc, l->trigged_desc);
  copyTextCut(r.action_strategy_name, l->action_strategy_name);
  copyTextCut(r.action_strategy_leg_name, l->action_strategy_leg_name);
  copyTextCut(r.cancel_order_error_msg, l->cancel_order_error_msg);
}

void fillMultilegContractSummary(MultilegContractSummary& r, const MultilegContract* c) {
  std::memset(&r, 0, sizeof r);
  if (c == nullptr) return;
  r.id = c->id;
  r.id2 = c->id;
  r.msStamp = msStamp();
  std::snprintf(r.idText, sizeof r.idText, "%lld", static_cast<long long>(c->id));
  copyTextCut(r.name, c->name);
  r.leg_count = c->leg_count;
  r.revision = c->revision;
  const int legs = std::clamp(c->leg_count, 0, 4);
  for (int i = 0; i < legs; ++i) r.priceModes[i] = static_cast<uint8_t>(c->legs[i].priceMode & 0xff);
}

void makeAutoTradeStatus(QKAutotradeStatus& r, const tillerbay::ZRAutoTrade* a) {
  std::memset(&r, 0, sizeof r);
  if (a == nullptr) return;
  r.id = a->id;
  r.msStamp = msStamp();
  copyTextCut(r.account_id, a->accountId);
  copyTextCut(r.contract, a->contract);
  r.is_enabled = a->isEnabled;
  r.is_can_open = a->isCanOpen;
  r.is_archived = a->isArchived;
  r.debug = a->isDebug ? 1 : 0;
  r.type = a->autotradeType;
  r.ready = a->isReady() ? 1 : 0;
}

void fillLegFromWire(FutureStrategyLeg& leg, const unsigned char* w) {
  if (w == nullptr) return;
  leg.sequence = numberAt<int32_t>(w, 4);
  leg.id = numberAt<int64_t>(w, 8);
  leg.strategy_id = numberAt<int64_t>(w, 16);
  leg.autotrade_id = numberAt<int64_t>(w, 24);
  leg.reserved0_ = numberAt<int32_t>(w, 32);
  leg.status = numberAt<int32_t>(w, 36);
  leg.direction = numberAt<int32_t>(w, 40);
  leg.num = numberAt<int32_t>(w, 44);
  leg.price_mode = numberAt<int32_t>(w, 48);
  leg.multiplier = numberAt<double>(w, 56);
  leg.mintick = numberAt<double>(w, 64);
  readText(leg.user_id, w, 72);
  readText(leg.account_id, w, 105);
  readText(leg.underlying, w, 138);
  readText(leg.underlying_name, w, 171);
  readText(leg.contract, w, 299);
  readText(leg.contract_name, w, 332);
  readText(leg.exchange, w, 460);
  readText(leg.memo, w, 493);
}

bool emitStrategySnapshot(CTPAccountWorker& worker, const FutureStrategy& strategy, bool liteSubscribed) {
  StrategySummary r;
  fillStrategySummary(r, &strategy);
  bool ok = pushWorkerEvent(worker, 4, 400, &r, sizeof r, false);
  if (liteSubscribed) ok = emitStrategyLite(worker, strategy, false);
  return ok;
}

bool emitStrategySnapshotDroppable(CTPAccountWorker& worker, const FutureStrategy& strategy, bool liteSubscribed) {
  StrategySummary r;
  fillStrategySummary(r, &strategy);
  pushWorkerEvent(worker, 4, 400, &r, sizeof r, true);
  if (liteSubscribed) {
    StrategyLite lite;
    fillStrategyLite(lite, strategy);
    pushWorkerEvent(worker, 4, 402, &lite, sizeof lite, true);
  }
  unsigned char notice[64] = {};
  std::memcpy(notice, &strategy.id, sizeof strategy.id);
  return pushWorkerEvent(worker, 4, 430, notice, sizeof notice, true);
}

bool emitStrategyLite(CTPAccountWorker& worker, const FutureStrategy& strategy, bool withNotice) {
  StrategyLite lite;
  fillStrategyLite(lite, strategy);
  bool ok = pushWorkerEvent(worker, 4, 402, &lite, sizeof lite, true);
  if (withNotice) {
    unsigned char notice[64] = {};
    std::memcpy(notice, &strategy.id, sizeof strategy.id);
    ok = pushWorkerEvent(worker, 4, 430, notice, sizeof notice, true);
  }
  return ok;
}

bool emitStrategyFull(CTPAccountWorker& worker, const FutureStrategy& strategy) {
  // The copy that leaves the worker carries no pointer into it.
  static_assert(sizeof(FutureStrategy) == 31784);
  thread_local FutureStrategy copy;
  copy = strategy;
  copy.multilegContract = nullptr;
  copy.actionLink = nullptr;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&copy);
  bool ok = true;
  for (int i = 0; i < kStrategyChunkCount; ++i) {
    ChunkRecord c;
    std::memset(&c, 0, sizeof c);
    c.key = strategy.id;
    c.chunkIndex = i;
    c.chunkCount = kStrategyChunkCount;
    c.totalBytes = static_cast<int32_t>(sizeof(FutureStrategy));
    const std::size_t offset = static_cast<std::size_t>(i) * sizeof c.data;
    const std::size_t n = std::min(sizeof c.data, sizeof(FutureStrategy) - offset);
    std::memcpy(c.data, bytes + offset, n);
    c.last = i == kStrategyChunkCount - 1 ? 1 : 0;
    c.broadcast = 1;
    ok = pushWorkerEvent(worker, 4, 410, &c, sizeof c, false) && ok;
  }
  return ok;
}

bool emitTriggerLineSnapshot(CTPAccountWorker& worker, const StrategyTriggerLine& line) {
  TriggerLineSummary r;
  fillTriggerLineSummary(r, &line);
  return pushWorkerEvent(worker, 4, 500, &r, sizeof r, false);
}

bool emitTriggerLineWire(CTPAccountWorker& worker, const StrategyTriggerLine& line) {
  TriggerLineWire r;
  fillTriggerLineWire(r, &line);
  return pushWorkerEvent(worker, 4, 510, &r, sizeof r, false);
}

bool emitMultilegContract(CTPAccountWorker& worker, const MultilegContract& contract) {
  MultilegContractSummary r;
  fillMultilegContractSummary(r, &contract);
  return pushWorkerEvent(worker, 4, 600, &r, sizeof r, false);
}

bool emitAutoTradeStatus(CTPAccountWorker& worker, const tillerbay::ZRAutoTrade& autoTrade, bool deleted) {
  QKAutotradeStatus r;
  makeAutoTradeStatus(r, &autoTrade);
  r.deleted = deleted ? 1 : 0;
  return pushWorkerEvent(worker, 4, 700, &r, sizeof r, false);
}
