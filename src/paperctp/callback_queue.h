#pragma once
// The callback messages of a paper CTP trader object and the queue its dispatch thread drains.
//
// A request or the matcher builds a CallbackMessage from a callback's arguments (null flags for null
// pointers) and pushes it; the object's one dispatch thread takes every queued message at once and
// calls the registered spi for each, in push order, with no lock held, so a callback may call the
// api again (its answer is queued behind the current batch).
//
// The queue is bounded: a push beyond kCallbackQueueCapacity waiting messages is refused, counted
// and logged (first occurrences and then at powers of two); order and trade reports wait for room
// instead, with a bound, and are never refused. An exception thrown by a callback is
// caught and logged, and the dispatch goes on with the next message.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <variant>

#include "platform/ctp/ThostFtdcTraderApi.h"

namespace paperCTP {

inline constexpr std::size_t kCallbackQueueCapacity = 65536;

// One kind per callback this system queues, named after the callback.
enum class CallbackKind : uint8_t {
  OnFrontConnected,
  OnRspAuthenticate,
  OnRspUserLogin,
  OnRspUserLogout,
  OnRspUserPasswordUpdate,
  OnRspTradingAccountPasswordUpdate,
  OnRspOrderInsert,
  OnRspParkedOrderInsert,
  OnRspParkedOrderAction,
  OnRspOrderAction,
  OnRspSettlementInfoConfirm,
  OnRspRemoveParkedOrder,
  OnRspRemoveParkedOrderAction,
  OnRspQryOrder,
  OnRspQryTrade,
  OnRspQryInvestorPosition,
  OnRspQryTradingAccount,
  OnRspQryInvestor,
  OnRspQryInstrumentMarginRate,
  OnRspQryInstrumentCommissionRate,
  OnRspQryOptionInstrCommRate,
  OnRspQryExchange,
  OnRspQryProduct,
  OnRspQryInstrument,
  OnRspQryDepthMarketData,
  OnRspQrySettlementInfo,
  OnRspQryInvestorPositionDetail,
  OnRspQrySettlementInfoConfirm,
  OnRspQryClassifiedInstrument,
  OnRspQryNotice,
  OnRspQryTradingNotice,
  OnRtnOrder,
  OnRtnTrade,
  OnFrontDisconnected,
};

using CallbackRecord =
    std::variant<std::monostate, CThostFtdcRspAuthenticateField, CThostFtdcRspUserLoginField, CThostFtdcUserLogoutField,
                 CThostFtdcUserPasswordUpdateField, CThostFtdcTradingAccountPasswordUpdateField,
                 CThostFtdcInputOrderField, CThostFtdcParkedOrderField, CThostFtdcParkedOrderActionField,
                 CThostFtdcInputOrderActionField, CThostFtdcSettlementInfoConfirmField,
                 CThostFtdcRemoveParkedOrderField, CThostFtdcRemoveParkedOrderActionField, CThostFtdcOrderField,
                 CThostFtdcTradeField, CThostFtdcInvestorPositionField, CThostFtdcTradingAccountField,
                 CThostFtdcInvestorField, CThostFtdcInstrumentMarginRateField,
                 CThostFtdcInstrumentCommissionRateField, CThostFtdcExchangeField, CThostFtdcProductField,
                 CThostFtdcInstrumentField, CThostFtdcDepthMarketDataField, CThostFtdcSettlementInfoField,
                 CThostFtdcInvestorPositionDetailField, CThostFtdcNoticeField, CThostFtdcTradingNoticeField,
                 CThostFtdcOptionInstrCommRateField>;

// One queued callback: its kind, the record (monostate when the callback gets a null record), the
// response information, the request id and the last-answer flag, as the callback takes them.
struct CallbackMessage {
  CallbackKind kind = CallbackKind::OnFrontConnected;
  CallbackRecord record;
  bool hasInfo = false;
  CThostFtdcRspInfoField info{};
  int requestId = 0;
  bool isLast = true;

  template <class R>
  static CallbackMessage response(CallbackKind kind, const R* record, const CThostFtdcRspInfoField& info,
                                  int requestId, bool isLast) {
    CallbackMessage m;
    m.kind = kind;
    if (record) m.record = *record;
    m.hasInfo = true;
    m.info = info;
    m.requestId = requestId;
    m.isLast = isLast;
    return m;
  }
  template <class R>
  static CallbackMessage notice(CallbackKind kind, const R& record) {
    CallbackMessage m;
    m.kind = kind;
    m.record = record;
    return m;
  }
  template <class R>
  bool is() const {
    return std::holds_alternative<R>(record);
  }
};

class LocalCallbackQueue {
 public:
  LocalCallbackQueue();  // starts the dispatch thread
  ~LocalCallbackQueue();  // stops: delivers what is queued, then joins
  LocalCallbackQueue(const LocalCallbackQueue&) = delete;
  LocalCallbackQueue& operator=(const LocalCallbackQueue&) = delete;

  // False (counted) when kCallbackQueueCapacity messages are waiting, except for order and trade
  // reports: those wait for room up to kReportWaitBoundMs (not on the dispatch thread) and are then
  // queued whatever the count, so a report of a booked change is never lost.
  bool push(const CallbackMessage& message);
  static constexpr int kReportWaitBoundMs = 2000;
  uint64_t reportWaits() const { return reportWaits_.load(); }
  uint64_t reportsOverCapacity() const { return reportsOverCapacity_.load(); }
  void registerSpi(CThostFtdcTraderSpi* spi) { spi_.store(spi); }
  CThostFtdcTraderSpi* spi() const { return spi_.load(); }
  uint64_t refusedCount() const { return refused_.load(); }
  uint64_t callbackFailures() const { return callbackFailures_.load(); }
  // Stops and joins the dispatch thread (idempotent); later pushes are discarded.
  void stop();

 private:
  void run();
  void dispatch(CallbackMessage& message);

  std::deque<CallbackMessage> messages_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable room_;  // the dispatch thread took a batch
  std::atomic<bool> running_{true};
  std::atomic<uint64_t> reportWaits_{0};
  std::atomic<uint64_t> reportsOverCapacity_{0};
  std::atomic<bool> hasWork_{false};
  std::atomic<CThostFtdcTraderSpi*> spi_{nullptr};
  std::atomic<uint64_t> refused_{0};
  std::atomic<uint64_t> callbackFailures_{0};
  std::thread worker_;
};

}  // namespace paperCTP
