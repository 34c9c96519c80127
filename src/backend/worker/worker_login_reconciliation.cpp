// Login reconciliation of the broker's orders with the program's own books, before the run loop
// starts: every queried order enters the order book; a working order is first matched to its owner
// among the program's own trigger lines and strategy leg orders (it keeps working under its owner's
// order slot; a resting line's order gets its batch and leg order back from the strategy engine, so
// that its fills reach the line's strategy as before the restart; a strategy's other leg order is
// rebuilt from its stored row by reference); a working order of no owner is cancelled when it is the
// program's own leftover (a reference of this program's form from the last seven days), while an
// order of another terminal is cancelled only when the account takes over foreign orders (its stored
// option m_is_take_over_external_orders; off without one) and is otherwise left alone; each case is
// logged per order. A closing order that is cancelled keeps its remaining volume frozen until the
// cancel is confirmed. Cancels that do not take are retried by the periodic work on
// the steady clock, at most 100 times. Resting trigger lines whose order ended while the program was
// down get their final state.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_text.h"
#include "backend/worker/worker_login_reconciliation.h"
#include "backend/worker/worker_persistence.h"
#include "core/china_time.h"
#include "db/cppsqlite3.h"
#include "db/option_data.h"
#include "db/order_history_rows.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The stored leg orders read back at login: those of the own-reference window (seven days).
constexpr int64_t kStoredLegOrderWindow = 7 * 86'400;

std::string trimmed(const char* text, std::size_t cap) {
  std::string s(text, strnlen(text, cap));
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

uint64_t numericReference(const char* ref, std::size_t cap) {
  const std::size_t n = strnlen(ref, cap);
  if (n == 0 || n > 19) return 0;
  uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(ref[i]))) return 0;
    v = v * 10 + static_cast<uint64_t>(ref[i] - '0');
  }
  return v;
}

}  // namespace

bool isWorkingOrderStatus(int32_t status) {
  return status != order_status::AllTraded && status != order_status::Cancelled &&
         status != order_status::PartCancelled && status != order_status::Rejected;
}

bool isOwnLeftoverReference(const char* orderRef, int64_t nowSeconds) {
  if (orderRef == nullptr) return false;
  const uint64_t r = numericReference(orderRef, 13);
  if (r == 0 || r % 1'000'000 < 1) return false;
  const uint64_t monthDay = r / 1'000'000;
  if (monthDay < 101 || monthDay > 1231) return false;
  for (int k = 0; k <= 6; ++k) {
    ZoneTime t{};
    if (!breakDownAtZone(nowSeconds - static_cast<int64_t>(k) * 86400, 28800, &t)) continue;
    if (monthDay == static_cast<uint64_t>(t.month * 100 + t.day)) return true;
  }
  return false;
}

bool triggerLineOwnsOrder(const StrategyTriggerLine& line, const QKOrderData& order) {
  if (line.order_ref[0] != '\0' && std::strncmp(line.order_ref, order.OrderRef, sizeof order.OrderRef) == 0)
    return true;
  if (line.order_sys_id[0] == '\0' || std::strncmp(line.contract, order.InstrumentID, sizeof order.InstrumentID) != 0)
    return false;
  char a[sizeof line.order_sys_id + 1] = {}, b[sizeof order.OrderSysID + 1] = {};
  std::memcpy(a, line.order_sys_id, sizeof line.order_sys_id);
  std::memcpy(b, order.OrderSysID, sizeof order.OrderSysID);
  return sameTrimmedText(a, b);
}

StrategyTriggerLine* CTPAccountWorker::findOrderOwnerLine(const QKOrderData& order) {
  StrategyTriggerLine* owner = nullptr;
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    if (owner == nullptr && triggerLinePool_->find(line.id) == &line && triggerLineOwnsOrder(line, order))
      owner = &line;
  });
  return owner;
}

StrategyBatchLegOrder* CTPAccountWorker::findOrderOwnerLeg(const QKOrderData& order) {
  StrategyBatchLegOrder* owner = nullptr;
  legOrderPool_->forEachLive([&](StrategyBatchLegOrder& leg) {
    if (owner == nullptr && leg.order_ref[0] != '\0' && !isTerminalLegState(leg.state) &&
        std::strncmp(leg.order_ref, order.OrderRef, sizeof order.OrderRef) == 0)
      owner = &leg;
  });
  return owner;
}

StrategyBatchLegOrder* CTPAccountWorker::rebuildStoredLegOrder(const QKOrderData& order,
                                                              const std::vector<OpenLegOrderRow>& stored,
                                                              int64_t nowSeconds) {
  char ref[sizeof order.OrderRef + 1] = {};
  std::memcpy(ref, order.OrderRef, sizeof order.OrderRef);
  const int side = order.direction == 0 ? 1 : -1;
  const OpenLegOrderRow* row = nullptr;
  for (const OpenLegOrderRow& r : stored)
    if (row == nullptr && r.direction == side && sameTrimmedText(r.order_ref, ref) &&
        std::strncmp(r.contract, order.InstrumentID, sizeof r.contract) == 0)
      row = &r;
  if (row == nullptr) return nullptr;
  FutureStrategy* strategy = strategyPool_->find(row->strategy_id);
  if (strategy == nullptr) return nullptr;
  FutureStrategyLeg* leg = nullptr;
  for (int i = 0; i < strategy->leg_count && i < kStrategyMaxLegs && leg == nullptr; ++i)
    if (strategy->legs[i].id == row->leg_id) leg = &strategy->legs[i];
  if (leg == nullptr || legOrderPool_->find(row->id) != nullptr) return nullptr;
  StrategyBatchOrder* batch = batchPool_->find(row->batch_id);
  const bool newBatch = batch == nullptr;
  if (newBatch) {
    batch = batchPool_->acquire(row->batch_id);
    if (batch == nullptr) return nullptr;
    batch->id = row->batch_id;
    batch->pStrategy = strategy;
    batch->direction = side;
    batch->offset = row->action == 0 ? kBatchOffsetOpen : row->action;
    batch->priceMode = 2;
    batch->origin_volume = row->origin_volume;
    batch->origin_price = order.LimitPrice;
  }
  if (batch->pStrategy != strategy || batch->legOrderCount >= kBatchMaxLegOrders) return nullptr;
  StrategyBatchLegOrder* l = legOrderPool_->acquire(row->id);
  if (l == nullptr) {
    if (newBatch) batchPool_->releaseById(row->batch_id);
    return nullptr;
  }
  l->id = row->id;
  l->pBatchOrder = batch;
  l->leg = leg;
  l->slot = batch->legOrderCount;
  l->type = batch->type;
  l->direction = side;
  l->action = row->action;
  l->price = order.LimitPrice;
  l->priceMode = 2;
  l->origin_volume = row->origin_volume;
  // What traded before the restart is in the strategy's books (live, or by the offline claim).
  l->trade_volume = order.VolumeTraded;
  l->accumulate_quantity = side * order.VolumeTraded;
  l->state = order.VolumeTraded > 0 ? kLegPart : kLegAccepted;
  l->created_date = static_cast<int32_t>(nowSeconds);
  copyFixedText(l->order_ref, ref);
  std::snprintf(l->order_sys_id, sizeof l->order_sys_id, "%s", trimmed(order.OrderSysID, sizeof order.OrderSysID).c_str());
  batch->legOrders[batch->legOrderCount++] = l;
  setBatchLegInFlight(*batch, l->slot, true);
  batch->state = deriveBatchState(*batch);
  return l;
}

void CTPAccountWorker::reconcileLoginOrders(std::vector<QKOrderData> orders, int64_t nowSeconds) {
  // The account's stored setting decides whether other terminals' orders are taken over.
  if (database_ != nullptr && account_ != nullptr) {
    try {
      takeOverForeignOrders_ = loadTakeOverExternalOrders(*database_, *account_, takeOverForeignOrders_);
    } catch (const CppSQLite3Exception& e) {
      char text[320];
      std::snprintf(text, sizeof text, "登录对账: 读取外部挂单接管设置失败(%.200s), 沿用%s", e.errorMessage(),
                    takeOverForeignOrders_ ? "接管" : "不接管");
      writeOperationLog(nullptr, nullptr, 3, text);
    }
  }
  for (QKOrderData& order : orders) {
    if (account_ != nullptr) copyFixedText(order.reserved0, account_->id);
    orderBook_[orderBookKey(order.FrontID, order.SessionID, order.OrderRef)] = order;
  }
  // The stored leg orders that may still work at the broker: a working order of the program's own is
  // taken back under its strategy before the leftover rule can cancel it.
  std::vector<OpenLegOrderRow> stored;
  if (database_ != nullptr && account_ != nullptr)
    stored = loadOpenLegOrdersForClaim(*database_, account_->user_id, account_->id, nowSeconds - kStoredLegOrderWindow);
  for (const QKOrderData& order : orders) {
    if (!isWorkingOrderStatus(order.status)) continue;
    const int side = order.direction == 0 ? 1 : -1;
    const int32_t remaining = std::max(0, order.VolumeTotalOriginal - order.VolumeTraded);
    ContractTradeInfo* info = findContractTradeInfo(order.InstrumentID);
    StrategyTriggerLine* line = findOrderOwnerLine(order);
    // A resting line's order gets its batch and leg order back, so that its fills reach the strategy.
    StrategyBatchLegOrder* leg = line == nullptr ? findOrderOwnerLeg(order) : hooks_->adoptRestingOrder(*this, *line, order);
    if (line == nullptr && leg == nullptr) leg = rebuildStoredLegOrder(order, stored, nowSeconds);
    char text[512];
    if (line != nullptr || leg != nullptr) {
      OrderSlot* slot = orderSlots_->registerOrderSlot(order.OrderRef, order.FrontID, order.SessionID,
                                                       leg ? leg->id : 0, line, info, order.InstrumentID, side,
                                                       remaining, false, order.offsetFlag);
      const std::string sysId = trimmed(order.OrderSysID, sizeof order.OrderSysID);
      if (slot != nullptr && !sysId.empty()) {
        char exchange[9] = {};
        std::memcpy(exchange, order.ExchangeID, 8);
        orderSlots_->indexOrderSysId(order.OrderSysID, exchange, static_cast<uint32_t>(orderSlots_->slotNumber(slot)));
      }
      std::snprintf(text, sizeof text, "登录对账: 接管%s %s ref=%s 归属%s[%lld], 继续在途", "本程序挂单",
                    order.InstrumentID, order.OrderRef, line ? "触发线" : "腿单",
                    static_cast<long long>(line ? line->id : leg->id));
      writeOperationLog(nullptr, nullptr, 1, text);
      continue;
    }
    const bool own = isOwnLeftoverReference(order.OrderRef, nowSeconds);
    if (!own && !takeOverForeignOrders_) {
      std::snprintf(text, sizeof text, "登录对账: 保留外部挂单 %s ref=%s %s%s%d手(已成%d)@%.4f —— 非本程序委托, 未接管",
                    order.InstrumentID, order.OrderRef, order.direction == 0 ? "买" : "卖", orderOffsetText(order.offsetFlag),
                    order.VolumeTotalOriginal, order.VolumeTraded, order.LimitPrice);
      writeOperationLog(nullptr, nullptr, 2, text);
      continue;
    }
    // A closing order keeps its remaining volume frozen until its cancel is confirmed.
    if (order.offsetFlag != 0 && numericReference(order.OrderRef, sizeof order.OrderRef) != 0 && remaining > 0 &&
        info != nullptr && orderSlots_->findOrderSlot(order.OrderRef, order.FrontID, order.SessionID) == nullptr)
      orderSlots_->registerOrderSlot(order.OrderRef, order.FrontID, order.SessionID, 0, nullptr, info,
                                     order.InstrumentID, side, remaining, false, order.offsetFlag);
    enqueueCancelRequest(order.OrderSysID, order.InstrumentID, order.ExchangeID);
    LoginCancel entry{};
    entry.key = orderBookKey(order.FrontID, order.SessionID, order.OrderRef);
    std::memcpy(entry.orderSysId, order.OrderSysID, sizeof entry.orderSysId - 1);
    std::memcpy(entry.exchangeId, order.ExchangeID, sizeof entry.exchangeId - 1);
    std::memcpy(entry.contract, order.InstrumentID, sizeof entry.contract - 1);
    loginCancels_.push_back(entry);
    std::snprintf(text, sizeof text, "登录对账: 撤%s %s ref=%s %s%s%d手(已成%d)@%.4f",
                  own ? "重启遗留脱管单" : "外部挂单(全面接管)", order.InstrumentID, order.OrderRef,
                  order.direction == 0 ? "买" : "卖", orderOffsetText(order.offsetFlag), order.VolumeTotalOriginal,
                  order.VolumeTraded, order.LimitPrice);
    writeOperationLog(nullptr, nullptr, 2, text);
  }
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    if (triggerLinePool_->find(line.id) == &line && line.status == 0 &&
        (line.trigged_action == 3 || line.trigged_action == 4))
      reconcileRestingTriggerLine(line, orders);
  });
}

void CTPAccountWorker::reconcileRestingTriggerLine(StrategyTriggerLine& line, const std::vector<QKOrderData>& orders) {
  int32_t status = -1;
  const char* why = "";
  if (line.order_ref[0] == '\0' && line.order_sys_id[0] == '\0') {
    status = 5;
    why = "无委托号(从未发出成功)";
  } else {
    const QKOrderData* found = nullptr;
    for (const QKOrderData& order : orders)
      if (found == nullptr && triggerLineOwnsOrder(line, order)) found = &order;
    if (found == nullptr) {
      status = 4;
      why = "今日委托查无此单(跨日失效)";
    } else if (found->status == order_status::AllTraded) {
      line.tradedVolume = found->VolumeTraded;
      status = 2;
      why = "已全部成交";
    } else if (found->status == order_status::Rejected) {
      line.tradedVolume = found->VolumeTraded;
      status = 3;
      why = "已被拒单";
    } else if (found->status == order_status::Cancelled || found->status == order_status::PartCancelled) {
      line.tradedVolume = found->VolumeTraded;
      status = 4;
      why = "已撤销(含部成撤)";
    }
  }
  if (status < 0) return;
  line.status = status;
  line.finishedTime = static_cast<int32_t>(wallSeconds());  // recycled a minute after it ended
  if (database_ != nullptr) enqueueTriggerLineWrite(this, &line, 201);  // no database: nothing to persist
  char text[512];
  std::snprintf(text, sizeof text, "登录对账: 挂单触发线[%lld] %s 收终态(%s → %d)", static_cast<long long>(line.id),
                line.contract, why, status);
  writeOperationLog(nullptr, nullptr, 2, text);
}

void CTPAccountWorker::retryLoginCancels(int64_t nowMs) {
  for (std::size_t i = 0; i < loginCancels_.size();) {
    LoginCancel& e = loginCancels_[i];
    const auto it = orderBook_.find(e.key);
    if (it == orderBook_.end() || !isWorkingOrderStatus(it->second.status)) {
      loginCancels_.erase(loginCancels_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (e.nextRetryMs == 0) e.nextRetryMs = nowMs + 30'000;
    if (nowMs >= e.nextRetryMs) {
      ++e.attempts;
      char text[400];
      if (e.attempts > 100) {
        std::snprintf(text, sizeof text, "登录对账补撤放弃(已试%d次): %s sysid=%s 挂单仍在途, 请人工处置", e.attempts - 1,
                      e.contract, e.orderSysId);
        writeOperationLog(nullptr, nullptr, 3, text);
        loginCancels_.erase(loginCancels_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      enqueueCancelRequest(e.orderSysId, e.contract, e.exchangeId);
      e.nextRetryMs = nowMs + (e.attempts == 1 ? 60'000 : 120'000);  // 30 s, 90 s, 210 s, then every 120 s
      if (isPowerOfTwo(e.attempts)) {
        std::snprintf(text, sizeof text, "登录对账补撤第%d次: %s sysid=%s(前次撤单未生效, 典型=停盘时段被拒)", e.attempts,
                      e.contract, e.orderSysId);
        writeOperationLog(nullptr, nullptr, 2, text);
      }
    }
    ++i;
  }
}
