#pragma once
// CPaperTraderApi: the built-in simulated CTP trader (exchange kind 4). It implements the CTP trader
// interface in process: authenticates and logs the investor in, checks orders against funds and
// positions and freezes what they need, matches them against the last tick's book (at entry, and later
// by queue position at the order's price), books trades into positions, details, close details and
// funds, marks positions to market on every tick, triggers stop orders, cancels, answers queries, and
// keeps everything in the paper CTP store. Every answer reaches the registered spi through the
// object's callback queue and its own dispatch thread.
//
// Threading and lock order (taken in this order, never the other way): ordersMutex_; then
// positionsMutex_ or the process-wide last-tick lock (never the two together); then the store's lock;
// then the callback queue's mutex. positionsMutex_ also guards tradingAccount_, marginRates_ and
// commissionRates_. No lock is held while a callback runs. Release must not be called from inside a
// callback (the destructor joins the dispatch thread).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "paperctp/callback_queue.h"
#include "paperctp/paper_sqlite_handler.h"
#include "paperctp/paper_records.h"
#include "paperctp/resting_book.h"
#include "platform/ctp/ThostFtdcTraderApi.h"

namespace paperCTP {

class CPaperTraderApi;

// Error ids a CTP front answers with, for the refusals a front makes itself.
inline constexpr int kCtpBadField = 15;              // "CTP:报单字段有误"
inline constexpr int kCtpInstrumentNotTrading = 17;  // "CTP:合约不能交易"

// The outcome of one check or freeze step.
struct CheckResult {
  bool ok = true;
  std::string text;  // GBK refusal text when !ok
  static CheckResult fail(std::string t) { return CheckResult{false, std::move(t)}; }
};

// What an order froze per lot on one leg (one entry per leg, in leg order): margin and option premium.
struct LegFreeze {
  double margin = 0;
  double cash = 0;
};

// The price margin and premium are frozen at: the tick's pre-settlement price, else the best price
// known (its last price, else the order's own price), so an order is never frozen at nothing.
double freezePriceOf(const CThostFtdcDepthMarketDataField* tick, double orderPrice);

// One order of a trader object. Every operation runs with the owner's ordersMutex_ held.
struct OrderRecord {
  int queueAhead = -1;  // volume ahead at the order's price; -1 while the order is not in the queue
  CThostFtdcInputOrderField input{};
  CThostFtdcOrderField order{};
  std::vector<LocalTradeRecord> trades;
  CPaperTraderApi* owner = nullptr;
  bool conditional = false;
  // What the order froze per lot, leg by leg; empty for an order restored from the store (its
  // release is priced again from what is known then).
  std::vector<LegFreeze> frozenPerLot;

  // A new order: numbered, reported twice (accepted) and stored as the second report says before
  // the constructor returns.
  OrderRecord(const CThostFtdcInputOrderField& input, CPaperTraderApi* owner, const std::string& relativeOrderSysId);
  // An order restored from the store.
  OrderRecord(const CThostFtdcOrderField& stored, CPaperTraderApi* owner);

  void storeAndReport();
  bool isFinished() const;
  int queueStep(const CThostFtdcDepthMarketDataField& tick, int tradedVolume);
  void fill(const std::vector<double>& prices, int volume);
  std::vector<LocalTradeRecord> makeTrades(const std::vector<double>& prices, int volume);
  void cancel(bool byUser);

 private:
  void accept(const std::string& relativeOrderSysId);
};

// One position side and date with its open lots, oldest first.
struct PositionRecord {
  int VolumeMultiple = 1;
  CThostFtdcInvestorPositionField position{};
  std::vector<CThostFtdcInvestorPositionDetailField> details;
};

// The values one run of checkAndFreeze shares between its steps.
struct FreezeContext {
  CThostFtdcInputOrderField input{};
  CThostFtdcInstrumentField instrument{};
  std::string instrumentId;
  char direction = '0';
  bool hasTick = false;
  CThostFtdcDepthMarketDataField tick{};
  int volume = 0;
  double marginSum = 0;
  double cashSum = 0;
  std::vector<CThostFtdcDepthMarketDataField> bookTicks;
  std::vector<LegFreeze> legFreezes;  // per lot, filled in freeze mode
};

class CPaperTraderApi final : public CThostFtdcTraderApi, public std::enable_shared_from_this<CPaperTraderApi> {
 public:
  CPaperTraderApi();
  ~CPaperTraderApi();

  // CThostFtdcTraderApi
  void Release() override;
  void Init() override;
  int Join() override { return 0; }
  const char* GetTradingDay() override;
  void RegisterFront(char*) override {}
  void RegisterNameServer(char*) override {}
  void RegisterFensUserInfo(CThostFtdcFensUserInfoField* info) override;
  void RegisterSpi(CThostFtdcTraderSpi* spi) override { callbackQueue_.registerSpi(spi); }
  void SubscribePrivateTopic(THOST_TE_RESUME_TYPE) override {}
  void SubscribePublicTopic(THOST_TE_RESUME_TYPE) override {}
  int ReqAuthenticate(CThostFtdcReqAuthenticateField* req, int requestId) override;
  int ReqUserLogin(CThostFtdcReqUserLoginField* req, int requestId) override;
  int ReqUserLogout(CThostFtdcUserLogoutField* req, int requestId) override;
  int ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* req, int requestId) override;
  int ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField* req, int requestId) override;
  int ReqOrderInsert(CThostFtdcInputOrderField* input, int requestId) override;
  int ReqParkedOrderInsert(CThostFtdcParkedOrderField* req, int requestId) override;
  int ReqParkedOrderAction(CThostFtdcParkedOrderActionField* req, int requestId) override;
  int ReqOrderAction(CThostFtdcInputOrderActionField* req, int requestId) override;
  int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* req, int requestId) override;
  int ReqRemoveParkedOrder(CThostFtdcRemoveParkedOrderField* req, int requestId) override;
  int ReqRemoveParkedOrderAction(CThostFtdcRemoveParkedOrderActionField* req, int requestId) override;
  int ReqQuoteInsert(CThostFtdcInputQuoteField* quote, int requestId) override;
  int ReqQryOrder(CThostFtdcQryOrderField* req, int requestId) override;
  int ReqQryTrade(CThostFtdcQryTradeField* req, int requestId) override;
  int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* req, int requestId) override;
  int ReqQryTradingAccount(CThostFtdcQryTradingAccountField* req, int requestId) override;
  int ReqQryInvestor(CThostFtdcQryInvestorField* req, int requestId) override;
  int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* req, int requestId) override;
  int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* req, int requestId) override;
  int ReqQryExchange(CThostFtdcQryExchangeField* req, int requestId) override;
  int ReqQryProduct(CThostFtdcQryProductField* req, int requestId) override;
  int ReqQryInstrument(CThostFtdcQryInstrumentField* req, int requestId) override;
  int ReqQryDepthMarketData(CThostFtdcQryDepthMarketDataField* req, int requestId) override;
  int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* req, int requestId) override;
  int ReqQryInvestorPositionDetail(CThostFtdcQryInvestorPositionDetailField* req, int requestId) override;
  // A simulated counter has no broker or trading notices: one answer without a record.
  int ReqQryNotice(CThostFtdcQryNoticeField* req, int requestId) override;
  int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmField* req, int requestId) override;
  int ReqQryOptionInstrTradeCost(CThostFtdcQryOptionInstrTradeCostField*, int) override { return -1; }
  int ReqQryOptionInstrCommRate(CThostFtdcQryOptionInstrCommRateField* req, int requestId) override;
  int ReqQryTradingNotice(CThostFtdcQryTradingNoticeField* req, int requestId) override;
  int ReqQryClassifiedInstrument(CThostFtdcQryClassifiedInstrumentField* req, int requestId) override;

  // The object's tick entry: the process-wide intake (last tick, clock) and then this object's
  // matching and marking.
  void handleTick(const CThostFtdcDepthMarketDataField& tick);
  // This object's part of a tick whose process-wide intake already ran (the replay delivers one
  // tick to every live object this way, so each sees the tick's traded volume).
  // A tick that did not come through intakeTick is tested first: nothing is matched or marked at a
  // price that cannot trade.
  void matchTick(const CThostFtdcDepthMarketDataField& tick, int tradedVolume);
  // The same for a tick intakeTick admitted.
  void matchAdmittedTick(const CThostFtdcDepthMarketDataField& tick, int tradedVolume);
  // Process-wide part of a tick: stores it as the instrument's last tick and moves the simulated
  // clock; returns the traded volume against the previous tick.
  static int intakeTick(const CThostFtdcDepthMarketDataField& tick);

  // Re-reads the investor's stored state (login, and after each daily settlement).
  void loadAccountState();
  // The object's books held still (its ordersMutex_, then positionsMutex_): the daily settlement
  // takes this before the store's hold and keeps it until it has reloaded the object's copy of the
  // rolled books (reloadHeldAccountState), so no order held back by the settlement is matched, and
  // no trade or mark written, on the old day's copy.
  struct BooksHold {
    std::unique_lock<std::mutex> orders;
    std::unique_lock<std::mutex> positions;
  };
  BooksHold holdBooks();
  // loadAccountState for the holder of holdBooks.
  void reloadHeldAccountState();
  // The back-test's first tick gave the trading day that was only provisional: the funds carry it
  // from now on, in memory and in the store (nothing else was booked under the provisional day).
  void takeTradingDayOfFirstTick(const std::string& day);
  // The end of the trading day for this object's orders: every live order (stop orders that never
  // triggered included) is cancelled and reported, giving back what it froze.
  void endTradingDayOrders();
  // Writes the marks of real-time ticks not yet in the store (they are written in batches).
  void writeUnwrittenMarks();
  static void loadInstrumentTables();
  static std::string ensureTradingDay();

  int insertOrder(const CThostFtdcInputOrderField* input, int requestId, const std::string& relativeOrderSysId);

  // Test aid: the link to the front breaks (a disconnect is reported; while it stays broken every
  // request is refused with -1 and every answer and report is lost, orders still match ticks) and
  // comes back (a connect is reported; the adapter authenticates and logs in again).
  void dropFrontLinkForTest();
  void restoreFrontLinkForTest();
  bool frontLinkDown() const { return linkDown_.load(); }

  // Used by order records; nothing reaches the spi while the link is broken. Inside a step of the
  // store the message waits until the step's changes are in the store's journal.
  void push(const CallbackMessage& m) {
    if (linkDown_.load()) return;
    if (!CPaperSqliteHandler::stepOpen()) {
      callbackQueue_.push(m);
      return;
    }
    CPaperSqliteHandler::whenDurable([this, m] {
      if (!linkDown_.load()) callbackQueue_.push(m);
    });
  }
  // Gives back what a cancelled order still froze (its per-lot freezes when known).
  void releaseFrozen(const CThostFtdcOrderField& order, const std::vector<LegFreeze>& frozenPerLot);
  void applyTrade(LocalTradeRecord& trade, const LegFreeze* frozenPerLot = nullptr);
  int frontId() const { return frontId_; }
  int sessionId() const { return sessionId_; }
  bool isLoggedIn() const { return loggedIn_.load(); }
  uint64_t refusedCallbacks() const { return callbackQueue_.refusedCount(); }

 private:
  friend struct OrderRecord;

  // Order entry.
  CheckResult checkAndFreeze(FreezeContext& ctx, bool freeze);
  CheckResult freezeOpen(FreezeContext& ctx, bool freeze);
  CheckResult freezeClose(FreezeContext& ctx, bool freeze);
  // Refusal of an order insert: ErrorID -1 (the paper CTP's own checks) unless a front's id is given.
  void replyInsertError(const CThostFtdcInputOrderField* input, int requestId, const std::string& text,
                        int errorId = 0);
  void matchAtEntry(OrderRecord& record, const std::vector<CThostFtdcDepthMarketDataField>& bookTicks,
                    char productClass);
  void addResting(OrderRecord* record);
  // Files an order just put into orders_ (under sessionKey and ref) by its exchange and exchange
  // order number (and among the live orders while it is not finished), and finds the order of a
  // number: of several with the same number the one that comes first in orders_ (session key, then
  // reference), or none.
  void indexOrder(const std::string& sessionKey, int ref, OrderRecord* record);
  OrderRecord* findBySysId(std::string_view exchangeId, std::string_view orderSysId) const;
  // Puts a stop order with the waiting stop orders of its instrument, after those placed before it.
  void addWaitingStop(OrderRecord* record);

  // Bookkeeping (callers hold positionsMutex_ where noted).
  void releaseOpenFreeze(const std::string& id, char side, const CThostFtdcInstrumentField& inst,
                         const CThostFtdcOrderField& order, const LegFreeze* frozenPerLot);
  void releaseCloseFreeze(const std::string& id, char side, const CThostFtdcInstrumentField& inst,
                          const CThostFtdcOrderField& order, const LegFreeze* frozenPerLot);
  void openBooking(LocalTradeRecord& trade, const CThostFtdcInstrumentField& inst,
                   const CThostFtdcInstrumentCommissionRateField& rate, const CThostFtdcDepthMarketDataField& tick,
                   double cash, double premium, double frozenMargin);
  void closeBooking(LocalTradeRecord& trade, const CThostFtdcInstrumentField& inst,
                    const CThostFtdcInstrumentCommissionRateField& rate, const CThostFtdcDepthMarketDataField& tick,
                    double cash, double premium);
  void loadAccountState(bool booksHeld);
  void updateTradingAccount(bool resum, bool write);  // positionsMutex_ held
  void recomputeBalance();                             // positionsMutex_ held
  void writeTradingAccount();
  // Writes the marks real time noted since the last write, in one transaction (positionsMutex_ held).
  void writeMarks();
  PositionRecord* findPosition(const std::string& key);  // positionsMutex_ held
  // Whether a live opening order other than `except` freezes the position side (ordersMutex_ held).
  // Walks the orders that were not finished when last seen (liveOrders_), dropping those that are now.
  bool hasOtherLiveOpenOrder(const std::string& id, char side, const CThostFtdcOrderField& except);

  // Account state loading.
  void setDefaultRates();

  template <class R>
  void answer(CallbackKind kind, const R* record, int requestId, bool isLast = true) {
    push(CallbackMessage::response(kind, record, successRspInfo_, requestId, isLast));
  }
  template <class R>
  void answerError(CallbackKind kind, const R* record, const std::string& text, int requestId) {
    CThostFtdcRspInfoField info = errorRspInfo_;
    copyErrorText(info, text);
    push(CallbackMessage::response(kind, record, info, requestId, true));
  }
  template <class R>
  void answerList(CallbackKind kind, const std::vector<R>& records, int requestId) {
    if (records.empty()) {
      answer<R>(kind, nullptr, requestId);
      return;
    }
    for (std::size_t i = 0; i < records.size(); ++i) answer(kind, &records[i], requestId, i + 1 == records.size());
  }
  static void copyErrorText(CThostFtdcRspInfoField& info, const std::string& text);
  bool idsMatch(const char* brokerId, const char* investorId) const;

  std::atomic<bool> frontConnected_{false};
  std::atomic<bool> linkDown_{false};
  std::atomic<bool> authenticated_{false};
  std::atomic<bool> loggedIn_{false};
  std::string userId_;
  std::string brokerId_;
  int frontId_ = 0;
  int sessionId_ = 0;
  std::mutex ordersMutex_;
  std::map<std::string, std::map<int, std::unique_ptr<OrderRecord>>> orders_;  // ordersMutex_
  // Every order of orders_ by exchange id and exchange order number (neither changes once the order
  // is filed), so that a cancel naming the number does not walk the day's orders. ordersMutex_.
  struct SysIdEntry {
    std::string sessionKey;
    int ref;
    OrderRecord* record;
  };
  std::map<std::pair<std::string, std::string>, std::vector<SysIdEntry>, std::less<>> ordersBySysId_;
  // Every order of orders_ that was not finished when last looked at (a finished order never lives
  // again), in no particular order, so that a cancel's release does not walk the day's finished
  // orders. ordersMutex_.
  std::vector<OrderRecord*> liveOrders_;
  // Stop orders waiting for their trigger, by instrument, in the order they were placed; triggered
  // and cancelled ones are dropped lazily. ordersMutex_.
  std::map<std::string, std::vector<OrderRecord*>, std::less<>> conditionalByInstrument_;
  // Live orders by the instrument ids a tick of which can move them (a combination under each leg).
  // ordersMutex_.
  std::map<std::string, RestingBook<OrderRecord>, std::less<>> restingByInstrument_;
  std::vector<OrderRecord*> touchedScratch_;  // the orders one tick moves; ordersMutex_
  std::mutex positionsMutex_;
  std::map<std::string, PositionRecord> positions_;                                  // positionsMutex_
  std::map<std::string, CThostFtdcInstrumentMarginRateField> marginRates_;           // positionsMutex_
  std::map<std::string, CThostFtdcInstrumentCommissionRateField> commissionRates_;   // positionsMutex_
  CThostFtdcTradingAccountField tradingAccount_{};                                   // positionsMutex_
  // Real-time marks are written every kTicksPerMarkWrite marking ticks or kMarkWriteInterval, whichever
  // comes first: the position keys marked since the last write and whether the funds row moved.
  static constexpr uint32_t kTicksPerMarkWrite = 100;
  static constexpr std::chrono::milliseconds kMarkWriteInterval{500};
  std::set<std::string> unwrittenMarks_;                                             // positionsMutex_
  bool accountMarkUnwritten_ = false;                                                // positionsMutex_
  uint32_t ticksSinceMarkWrite_ = 0;                                                 // positionsMutex_
  std::chrono::steady_clock::time_point lastMarkWrite_{};                            // positionsMutex_
  CThostFtdcRspInfoField successRspInfo_{};
  CThostFtdcRspInfoField errorRspInfo_{};
  std::mutex dayTextMutex_;
  std::string tradingDayText_;  // dayTextMutex_
  LocalCallbackQueue callbackQueue_;  // last member: stopped first, so queued answers still reach the spi
};

// The factory in the place of the trader library's CreateFtdcTraderApi; the flow path is ignored.
CThostFtdcTraderApi* createPaperTraderApi(const char* flowPath);

// Delivers one tick to every live trader object (the process-wide intake once, then each object).
void deliverTickToTraders(const CThostFtdcDepthMarketDataField& tick);

}  // namespace paperCTP
