// The run-loop slots of the worker: ticks, order and trade reports, errors, combination actions,
// commands and the periodic work, all on the run-loop thread.

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "backend/account_ledger.h"
#include "backend/account_query_thread.h"
#include "backend/fault_injection.h"
#include "shared/records/ctp_account.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "broker/account_contract_tables.h"
#include "shared/records/exchange_type.h"
#include "broker/fix_string_object_pool_map.h"
#include "shared/records/qk_tick.h"
#include "core/backend_total_log.h"
#include "core/trace_print_utf8.h"
#include "platform/os/thread.h"

namespace {

constexpr int64_t kResponseWaitNs = 1'000'000'000;  // a full response ring is waited on for 1 s

}  // namespace

ContractTradeInfo* CTPAccountWorker::findContractTradeInfo(const char* code) {
  if (account_ == nullptr || code == nullptr || *code == '\0') return nullptr;
  if (contractTable_ == nullptr) contractTable_ = findAccountContractTable(account_->id);
  return contractTable_ ? contractTable_->find(code) : nullptr;
}

void CTPAccountWorker::markDueFunds(int64_t passMs) {
  if (!marksDue_ || account_ == nullptr || passMs - fundsRefreshMs_ < 100) return;
  fundsRefreshMs_ = passMs;
  marksDue_ = false;
  refreshFunds(workerWallNowMs());
}

void CTPAccountWorker::onTick(const QKTick& tick, int32_t contractIndex) {
  if (stopRequested_.load(std::memory_order_acquire)) return;
  if (tick.receiveTimeSec > 0) lastTickSeconds_ = tick.receiveTimeSec;
  // The margin stays charged at the lots' open prices, as the broker charges it and as each of the
  // account's positions shows it: a tick does not re-price it.
  if (ContractTradeInfo* info = findContractTradeInfo(tick.instrumentId)) ++info->routedTickCount;
  // The per-tick step of the strategies routed to the contract belongs to the strategy engine.
  hooks_->onTick(*this, tick, contractIndex);
  autoTrades_->onTick(tick);
  const int64_t passMs = lastPassNs() / 1'000'000;
  marksDue_ = true;
  markDueFunds(passMs);
}

void CTPAccountWorker::onTrade(QKTradeData& trade, FixedObjectPool&) {
  if (injectDropTrade(trade, accountLog_.get())) return;
  applyTrade(trade);
}

void CTPAccountWorker::bookOrder(QKOrderData& order) {
  if (account_ != nullptr) copyFixedText(order.reserved0, account_->id);
  orderBook_[orderBookKey(order.FrontID, order.SessionID, order.OrderRef)] = order;
  emitOrderUpdate(*this, order);
}

void CTPAccountWorker::onOrder(QKOrderData& order, FixedObjectPool&) {
  if (injectDropOrder(order, accountLog_.get())) return;
  onOrderReport(order);
}

void CTPAccountWorker::onCombAction(QKCombAction& action, FixedObjectPool&) {
  void* owner = nullptr;
  if (action.actionRef[0]) {
    const auto it = combActionOwners_.find(action.actionRef);
    if (it != combActionOwners_.end()) owner = it->second;
  }
  hooks_->onCombActionResult(action, owner);
  if (exchangeType() == static_cast<uint8_t>(ExchangeType::SOPT)) requestCombPositionRequery();
  if (account_ != nullptr) emitCombActionUpdate(*this, action);
}

void CTPAccountWorker::requestCombPositionRequery() {
  if (!queryThread_) return;
  int32_t idle = 0;
  if (!combRequeryState_.compare_exchange_strong(idle, 1)) return;
  queryThread_->queryCombPositionsAsync("", [this](std::vector<QKCombPosition>&& rows, bool ok) {
    if (ok) {
      std::lock_guard<std::mutex> lock(combSnapshotMutex_);
      combSnapshot_ = std::move(rows);
    }
    combRequeryState_.store(ok ? 2 : 3, std::memory_order_release);
  });
}

void CTPAccountWorker::onAutotradeBuilt(int64_t autotradeId, void* payload, bool present) {
  onAutoTradeSeriesReady(autotradeId, static_cast<tillerbay::AutoTradeBarSeries*>(payload), present);
}

bool CTPAccountWorker::respond(const QKResponse& response) {
  if (pushResponse(response)) return true;
  // The router reads the ring in order; give it a bounded time to make room.
  const int64_t deadline = workerSteadyNowNs() + kResponseWaitNs;
  while (workerSteadyNowNs() < deadline) {
    platform::os::yieldThread();
    if (pushResponse(response)) return true;
  }
  ++responsesLost_;
  markAnswerLost(response.requestId);  // the router answers 2008 instead of waiting for its deadline
  return false;
}

void CTPAccountWorker::onCommand(QKCommand& command, FixedObjectPool&) {
  if (isWorkerPeerCommand(command.code)) {
    // Traffic between the workers of this process: no response. From anywhere else it is refused.
    if (command.inProcessOrigin == kCommandFromWorker) {
      hooks_->onCopyTradingCommand(*this, command);
      return;
    }
    QKResponse refused;
    std::memset(&refused, 0, sizeof refused);
    setResponse(refused, command.requestId, kResultNotSupported, "copy-trading commands come from account workers only");
    respond(refused);
    return;
  }
  QKResponse r;
  std::memset(&r, 0, sizeof r);
  answerDeferred_ = false;
  if (handleAccountCommand(command, r)) {
    if (answerDeferred_) {
      // The handler answers once what it waits for has come.
      answerDeferred_ = false;
      return;
    }
  } else if (command.code == 901) {
    logPoolStatus();
    setResponse(r, command.requestId, kResultOk, "ok");
  } else if (command.code == 301) {
    handleCancelOrder(command, r);
  } else if (command.code == 302) {
    handleInsertOrder(command, r);
  } else {
    char msg[128];
    std::snprintf(msg, sizeof msg, "AccountWorker base: command type %u not implemented",
                  static_cast<unsigned>(command.code));
    setResponse(r, command.requestId, kResultNotSupported, msg);
  }
  respond(r);
}

void CTPAccountWorker::requeryReports() {
  if (!queryThread_ || reportRequeryInFlight_.exchange(1) != 0) return;
  reportRequeries_.fetch_add(1, std::memory_order_relaxed);
  queryThread_->queryOrdersAsync("", [this](std::vector<QKOrderData>&& rows, bool ok) {
    std::lock_guard<std::mutex> lock(requeryMutex_);
    if (ok) requeriedOrders_ = std::move(rows);
    requeryOrdersDone_ = ok ? 2 : 3;
  });
  queryThread_->queryTradesAsync("", [this](std::vector<QKTradeData>&& rows, bool ok) {
    std::lock_guard<std::mutex> lock(requeryMutex_);
    if (ok) requeriedTrades_ = std::move(rows);
    requeryTradesDone_ = ok ? 2 : 3;
  });
}

void CTPAccountWorker::applyRequeriedReports() {
  std::vector<QKOrderData> orders;
  std::vector<QKTradeData> trades;
  {
    std::lock_guard<std::mutex> lock(requeryMutex_);
    if (requeryOrdersDone_ == 0 || requeryTradesDone_ == 0) return;
    orders.swap(requeriedOrders_);
    trades.swap(requeriedTrades_);
    requeryOrdersDone_ = requeryTradesDone_ = 0;
  }
  // Trades first (they return frozen volume by sys id), then the orders' latest states.
  for (QKTradeData& t : trades) {
    bool known = false;
    for (const QKTradeData& k : trades_)
      if (std::strcmp(k.TradeID, t.TradeID) == 0 && std::strcmp(k.ExchangeID, t.ExchangeID) == 0 &&
          k.direction == t.direction) {
        known = true;
        break;
      }
    if (!known) applyTrade(t);
  }
  for (QKOrderData& o : orders) {
    const auto it = orderBook_.find(orderBookKey(o.FrontID, o.SessionID, o.OrderRef));
    if (it != orderBook_.end() && it->second.status == o.status && it->second.VolumeTraded == o.VolumeTraded) continue;
    onOrderReport(o);
  }
  reportRequeryInFlight_.store(0, std::memory_order_release);
}

void CTPAccountWorker::onPause() {
  stopRequested_.store(true, std::memory_order_release);
  sendPaused_.store(1, std::memory_order_release);
  dispatchFrozen_.store(1, std::memory_order_release);
  drainDispatchOnTraderLoss();
}

void CTPAccountWorker::afterDrain() {
  watchLinks();
  if (dispatchFrozen()) return;
  if (gate_->pendingCount() > 0 || gate_->cancelCount() > 0) dispatchSendQueues();
}

void CTPAccountWorker::onIdle(int) {}
