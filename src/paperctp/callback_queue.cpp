/*
 * Hands callback messages from any pushing thread to one worker, which delivers them to the
 * registered spi. Pushers append under the mutex and raise a work flag; the worker swaps the whole
 * queue for its empty batch under the same mutex, signals that there is room, and then dispatches
 * with the mutex released. Stopping clears the running flag, wakes both kinds of waiter and lets
 * the worker make a last pass over what is queued before it is joined.
 */
#include "paperctp/callback_queue.h"

#include <chrono>
#include <exception>
#include <iostream>

namespace paperCTP {

namespace {

// Limits logging under a flood: counts 1 to 50 pass, then only powers of two, so 64, 128 and 256
// pass but 65 does not (64 & 65 is 64, not zero).
bool isReportedCount(uint64_t n) { return n <= 50 || (n & (n - 1)) == 0; }

// get_if yields null when the variant holds another type, so a message without a record
// (monostate) reaches the callback as a null pointer.
template <class R>
R* recordOf(CallbackMessage& m) {
  return std::get_if<R>(&m.record);
}

}  // namespace

// The thread starts in the constructor body, when all members that run() touches are already
// initialized.
LocalCallbackQueue::LocalCallbackQueue() { worker_ = std::thread([this] { run(); }); }

LocalCallbackQueue::~LocalCallbackQueue() { stop(); }

void LocalCallbackQueue::stop() {
  {
    // The flag changes under the mutex so that a waiter cannot test its predicate, miss the change
    // and then sleep through the notification.
    std::lock_guard<std::mutex> g(mutex_);
    running_.store(false);
  }
  wake_.notify_all();
  // Pushers waiting for room also test the running flag, so they need not sit out their full
  // bound.
  room_.notify_all();
  // A callback may call this on the dispatch thread, and a thread cannot join itself. The joinable
  // test makes a repeated call harmless once the join is done.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool LocalCallbackQueue::push(const CallbackMessage& message) {
  // An order or trade report tells of a change already in the books: it is never dropped. On a full
  // queue the pushing thread waits for room, up to a bound, and then queues it anyway (the dispatch
  // thread itself never waits: only it makes room).
  const bool report = message.kind == CallbackKind::OnRtnOrder || message.kind == CallbackKind::OnRtnTrade;
  {
    std::unique_lock<std::mutex> g(mutex_);
    if (messages_.size() >= kCallbackQueueCapacity) {
      if (!report) {
        // fetch_add returns the old value, so adding 1 makes the first refusal number 1, which is
        // logged.
        const uint64_t n = refused_.fetch_add(1) + 1;
        if (isReportedCount(n))
          std::cerr << "[PaperCTP] callback queue full (" << kCallbackQueueCapacity << "), refused " << n
                    << " messages" << std::endl;
        return false;
      }
      if (std::this_thread::get_id() != worker_.get_id()) {
        const uint64_t n = reportWaits_.fetch_add(1) + 1;
        if (isReportedCount(n))
          std::cerr << "[PaperCTP] callback queue full (" << kCallbackQueueCapacity
                    << "), an order or trade report waits for room (" << n << " waits)" << std::endl;
        // Waiting releases the mutex, which lets the worker take its batch. The predicate is
        // tested again on each wake-up because several pushers may compete for the same room.
        room_.wait_for(g, std::chrono::milliseconds(kReportWaitBoundMs),
                       [this] { return !running_.load() || messages_.size() < kCallbackQueueCapacity; });
        // The wait may end by timeout or by a stop with the queue still full; the report is then
        // counted here and appended below all the same.
        if (messages_.size() >= kCallbackQueueCapacity) {
          const uint64_t over = reportsOverCapacity_.fetch_add(1) + 1;
          if (isReportedCount(over))
            std::cerr << "[PaperCTP] callback queue still full after " << kReportWaitBoundMs
                      << " ms: the report is queued beyond the capacity (" << over << " so far)" << std::endl;
        }
      } else {
        reportsOverCapacity_.fetch_add(1);
      }
    }
    messages_.push_back(message);
    // Only the first message after the worker took its batch needs to wake it.
    if (hasWork_.exchange(true)) return true;
  }
  // Notified after the lock is released, so the woken worker does not at once block on the mutex.
  wake_.notify_all();
  return true;
}

void LocalCallbackQueue::run() {
  std::deque<CallbackMessage> batch;
  while (running_.load()) {
    {
      std::unique_lock<std::mutex> g(mutex_);
      wake_.wait(g, [this] { return !running_.load() || hasWork_.load(); });
      // The batch is empty here, so the swap empties the queue in constant time, however many
      // messages wait. Messages being dispatched therefore no longer count towards the capacity.
      batch.swap(messages_);
      // Cleared under the same lock as the swap: a push in between would otherwise find the flag
      // still set, skip its wake-up and leave its message lying until a later push.
      hasWork_.store(false);
    }
    // Signalled before the dispatch, so waiting pushers go on while slow callbacks run.
    room_.notify_all();
    for (auto& m : batch) dispatch(m);
    // Without this the next swap would put delivered messages back into the queue and they would
    // be dispatched again.
    batch.clear();
  }
  {
    // The loop can end while messages pushed during the last batch still wait, for instance when a
    // stop comes in the middle of a dispatch; this pass delivers them.
    std::lock_guard<std::mutex> g(mutex_);
    batch.swap(messages_);
  }
  for (auto& m : batch) dispatch(m);
}

void LocalCallbackQueue::dispatch(CallbackMessage& m) {
  // Read once per message, so a newly registered spi takes effect from the next message on. With
  // none registered the message is dropped, not kept for later.
  CThostFtdcTraderSpi* spi = spi_.load();
  if (!spi) return;
  // This pointer and the record pointers lead into the message itself, which the worker clears
  // after the batch; a callback that needs the data longer has to copy it.
  CThostFtdcRspInfoField* info = m.hasInfo ? &m.info : nullptr;
  const int id = m.requestId;
  const bool last = m.isLast;
  // The try block covers one message, so a throw costs only that callback. An exception leaving
  // the thread function would end the process.
  try {
    switch (m.kind) {
      case CallbackKind::OnFrontConnected: spi->OnFrontConnected(); break;
      // A message has no field for a reason, so each disconnect passes this same value.
      case CallbackKind::OnFrontDisconnected: spi->OnFrontDisconnected(0x1001); break;
      case CallbackKind::OnRspAuthenticate: spi->OnRspAuthenticate(recordOf<CThostFtdcRspAuthenticateField>(m), info, id, last); break;
      case CallbackKind::OnRspUserLogin: spi->OnRspUserLogin(recordOf<CThostFtdcRspUserLoginField>(m), info, id, last); break;
      case CallbackKind::OnRspUserLogout: spi->OnRspUserLogout(recordOf<CThostFtdcUserLogoutField>(m), info, id, last); break;
      case CallbackKind::OnRspUserPasswordUpdate: spi->OnRspUserPasswordUpdate(recordOf<CThostFtdcUserPasswordUpdateField>(m), info, id, last); break;
      case CallbackKind::OnRspTradingAccountPasswordUpdate: spi->OnRspTradingAccountPasswordUpdate(recordOf<CThostFtdcTradingAccountPasswordUpdateField>(m), info, id, last); break;
      case CallbackKind::OnRspOrderInsert: spi->OnRspOrderInsert(recordOf<CThostFtdcInputOrderField>(m), info, id, last); break;
      case CallbackKind::OnRspParkedOrderInsert: spi->OnRspParkedOrderInsert(recordOf<CThostFtdcParkedOrderField>(m), info, id, last); break;
      case CallbackKind::OnRspParkedOrderAction: spi->OnRspParkedOrderAction(recordOf<CThostFtdcParkedOrderActionField>(m), info, id, last); break;
      case CallbackKind::OnRspOrderAction: spi->OnRspOrderAction(recordOf<CThostFtdcInputOrderActionField>(m), info, id, last); break;
      case CallbackKind::OnRspSettlementInfoConfirm: spi->OnRspSettlementInfoConfirm(recordOf<CThostFtdcSettlementInfoConfirmField>(m), info, id, last); break;
      case CallbackKind::OnRspRemoveParkedOrder: spi->OnRspRemoveParkedOrder(recordOf<CThostFtdcRemoveParkedOrderField>(m), info, id, last); break;
      case CallbackKind::OnRspRemoveParkedOrderAction: spi->OnRspRemoveParkedOrderAction(recordOf<CThostFtdcRemoveParkedOrderActionField>(m), info, id, last); break;
      case CallbackKind::OnRspQryOrder: spi->OnRspQryOrder(recordOf<CThostFtdcOrderField>(m), info, id, last); break;
      case CallbackKind::OnRspQryTrade: spi->OnRspQryTrade(recordOf<CThostFtdcTradeField>(m), info, id, last); break;
      case CallbackKind::OnRspQryInvestorPosition: spi->OnRspQryInvestorPosition(recordOf<CThostFtdcInvestorPositionField>(m), info, id, last); break;
      case CallbackKind::OnRspQryTradingAccount: spi->OnRspQryTradingAccount(recordOf<CThostFtdcTradingAccountField>(m), info, id, last); break;
      case CallbackKind::OnRspQryInvestor: spi->OnRspQryInvestor(recordOf<CThostFtdcInvestorField>(m), info, id, last); break;
      case CallbackKind::OnRspQryInstrumentMarginRate: spi->OnRspQryInstrumentMarginRate(recordOf<CThostFtdcInstrumentMarginRateField>(m), info, id, last); break;
      case CallbackKind::OnRspQryInstrumentCommissionRate: spi->OnRspQryInstrumentCommissionRate(recordOf<CThostFtdcInstrumentCommissionRateField>(m), info, id, last); break;
      case CallbackKind::OnRspQryOptionInstrCommRate: spi->OnRspQryOptionInstrCommRate(recordOf<CThostFtdcOptionInstrCommRateField>(m), info, id, last); break;
      case CallbackKind::OnRspQryExchange: spi->OnRspQryExchange(recordOf<CThostFtdcExchangeField>(m), info, id, last); break;
      case CallbackKind::OnRspQryProduct: spi->OnRspQryProduct(recordOf<CThostFtdcProductField>(m), info, id, last); break;
      case CallbackKind::OnRspQryInstrument: spi->OnRspQryInstrument(recordOf<CThostFtdcInstrumentField>(m), info, id, last); break;
      case CallbackKind::OnRspQryDepthMarketData: spi->OnRspQryDepthMarketData(recordOf<CThostFtdcDepthMarketDataField>(m), info, id, last); break;
      case CallbackKind::OnRspQrySettlementInfo: spi->OnRspQrySettlementInfo(recordOf<CThostFtdcSettlementInfoField>(m), info, id, last); break;
      case CallbackKind::OnRspQryInvestorPositionDetail: spi->OnRspQryInvestorPositionDetail(recordOf<CThostFtdcInvestorPositionDetailField>(m), info, id, last); break;
      case CallbackKind::OnRspQrySettlementInfoConfirm: spi->OnRspQrySettlementInfoConfirm(recordOf<CThostFtdcSettlementInfoConfirmField>(m), info, id, last); break;
      // Takes the same record type as OnRspQryInstrument, so the callback has to be chosen by kind
      // and not by the type the variant holds.
      case CallbackKind::OnRspQryClassifiedInstrument: spi->OnRspQryClassifiedInstrument(recordOf<CThostFtdcInstrumentField>(m), info, id, last); break;
      case CallbackKind::OnRspQryNotice: spi->OnRspQryNotice(recordOf<CThostFtdcNoticeField>(m), info, id, last); break;
      case CallbackKind::OnRspQryTradingNotice: spi->OnRspQryTradingNotice(recordOf<CThostFtdcTradingNoticeField>(m), info, id, last); break;
      // The two OnRtn callbacks take the record alone; info, id and last go unused.
      case CallbackKind::OnRtnOrder: spi->OnRtnOrder(recordOf<CThostFtdcOrderField>(m)); break;
      case CallbackKind::OnRtnTrade: spi->OnRtnTrade(recordOf<CThostFtdcTradeField>(m)); break;
    }
  } catch (const std::exception& e) {
    const uint64_t n = callbackFailures_.fetch_add(1) + 1;
    if (isReportedCount(n)) std::cerr << "[PaperCTP] callback threw, dispatch goes on: " << e.what() << std::endl;
  } catch (...) {
    // Catches what does not derive from std::exception and adds to the same counter; there is no
    // text to log.
    const uint64_t n = callbackFailures_.fetch_add(1) + 1;
    if (isReportedCount(n)) std::cerr << "[PaperCTP] callback threw, dispatch goes on" << std::endl;
  }
}

}  // namespace paperCTP
