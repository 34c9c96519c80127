// The broker callbacks of the worker: they run on the broker API's threads, touch only the
// process-wide pools, the worker's identity and its inbound ring, and never block beyond the ring's
// bounded retry. A record that finds no pool slot or no room in the ring is dropped, counted, and
// brings a re-query of orders and trades on the run loop.

#include <cstdio>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "shared/runtime/inbound_event.h"
#include "broker/qk_trader_api.h"
#include "db/id_manager.h"
#include "core/trace_print_utf8.h"

struct WorkerBrokerCallbacks {
  // Claims a slot of the pool with the record and posts the descriptor; false when dropped.
  static bool post(CTPAccountWorker& w, FixedObjectPool* pool, int32_t type, const void* record, int32_t errorId,
                   const char* fullText, const char* overflowText, const char* name) {
    const FixedObjectPool::Handle h = pool ? pool->claim(record) : 0;
    if (h == 0) {
      TracePrintUtf8(fullText, name);
      w.noteDroppedReport();
      return false;
    }
    InboundEvent e = makeInboundEvent(type, w.identity(), h);
    e.argB = errorId;
    if (!w.postInboundEvent(e, true)) {
      TracePrintUtf8(overflowText, name);
      pool->release(h);
      w.noteDroppedReport();
      return false;
    }
    return true;
  }

  static void orderError(CTPAccountWorker& w, const QKOrderData& order, const QKRspInfo& info, int32_t type) {
    QKOrderData copy = order;
    std::memset(copy.StatusMsg, 0, sizeof copy.StatusMsg);
    std::memcpy(copy.StatusMsg, info.errorMsg, 80);
    const bool insert = type == kInboundOrderInsertError;
    post(w, g_order_pool, type, &copy, info.errorId,
         insert ? "[D3] g_order_pool FULL (dropped) insert_error order_ref=%s\n"
                : "[D3] g_order_pool FULL (dropped) action_error order_ref=%s\n",
         insert ? "[D3] insert_error event_queue OVERFLOW (dropped) order_ref=%s\n"
                : "[D3] action_error event_queue OVERFLOW (dropped) order_ref=%s\n",
         copy.OrderRef);
  }
};

void CTPAccountWorker::noteDroppedReport() noexcept {
  droppedReports_.fetch_add(1, std::memory_order_relaxed);
  requeryWanted_.store(1, std::memory_order_release);
}

void CTPAccountWorker::attachTrader(QKTraderApi* trader) {
  if (trader == nullptr) return;
  // The API may be running already: the members are replaced while no callback is delivered.
  trader->installCallbacks([this](QKTraderApi& t) {
    t.onError = [this](int code, const char* text) {
      char line[256];
      std::snprintf(line, sizeof line, "**CTP错误[%d] %s", code, text ? text : "");
      writeOperationLog(nullptr, nullptr, 3, line);
    };
    t.onOrder = [this](const QKOrderData& order) {
      WorkerBrokerCallbacks::post(*this, g_order_pool, kInboundOrder, &order, 0,
                                  "[P16.3b] g_order_pool FULL (dropped) order_ref=%s\n",
                                  "[P16.3b] order event_queue OVERFLOW (dropped) order_ref=%s\n", order.OrderRef);
    };
    t.onTrade = [this](const QKTradeData& trade) {
      WorkerBrokerCallbacks::post(*this, g_trade_pool, kInboundTrade, &trade, 0,
                                  "[P16.3b] g_trade_pool FULL (dropped) trade_id=%s\n",
                                  "[P16.3b] trade event_queue OVERFLOW (dropped) trade_id=%s\n", trade.TradeID);
    };
    t.onOrderInsertError = [this](const QKOrderData& order, const QKRspInfo& info) {
      WorkerBrokerCallbacks::orderError(*this, order, info, kInboundOrderInsertError);
    };
    t.onOrderActionError = [this](const QKOrderData& order, const QKRspInfo& info) {
      WorkerBrokerCallbacks::orderError(*this, order, info, kInboundOrderActionError);
    };
    t.onCombAction = [this](const QKCombAction& action) {
      WorkerBrokerCallbacks::post(*this, g_comb_action_pool, kInboundCombAction, &action, 0,
                                  "[D4.5b] g_comb_action_pool FULL (dropped) comb_trade_id=%s\n",
                                  "[D4.5b] comb_action event_queue OVERFLOW (dropped) comb_trade_id=%s\n",
                                  action.combTradeId);
    };
    t.onFrontDisconnected = [this] { traderLinkFault_.store(1, std::memory_order_release); };
    t.onFrontConnected = [] {};
    t.onLogin = [this](const QKLoginResult& result) {
      if (result.success) traderLinkFault_.store(0, std::memory_order_release);
    };
  });
  trader_.reset(trader);
  traderRaw_.store(trader, std::memory_order_release);
}

int CTPAccountWorker::sendCombActionInsert(void* owner, QKCombActionInput& request) {
  QKTraderApi* t = trader();
  if (t == nullptr) return -1;
  const std::uint32_t ref = IDManager::instance().nextOrderRef();
  if (ref == 0) return kTraderBadCommand;  // today's references are used up (the ID sequences said so)
  std::snprintf(request.actionRef, sizeof request.actionRef, "%u", ref);
  if (owner != nullptr) combActionOwners_[request.actionRef] = owner;
  return t->InsertCombAction(request);
}
