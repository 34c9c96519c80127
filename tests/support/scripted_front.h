#pragma once
// The scripted front: a shared library of our own that stands in for the broker's CTP trader and
// market-data interface libraries in tests. It exports the factories under the mangled names the
// loader looks up (CThostFtdcTraderApi::CreateFtdcTraderApi, CThostFtdcMdApi::CreateFtdcMdApi and the
// ctp_sopt ones), answers or withholds each stage as scripted, streams instruments and depth ticks,
// reports orders and trades, and records every request it receives.
//
// How to use it from a test (broker_tests links the library; KS_SCRIPTED_FRONT_PATH names its file):
//   1. scripted::ScriptedProgramRoot root("my_test");   // a temp program root whose
//      Interfaces/{CTP,TTS,SOPT}/lib*.so are symbolic links to the library, and setBackendRoots(it)
//   2. scripted::front().reset(); then edit scripted::front().script() (under no lock: set it before
//      the adapter sends the request it governs; editScript changes it under the lock later on).
//   3. Run the code under test (init_trader, an adapter, a market-data link). The dynamic loader
//      returns this very module for the symbolic links, so the script and records are shared.
//   4. Inspect scripted::front().requests("ReqOrderInsert") etc.; push broker reports with
//      scripted::front().lastTrader()->post(...) / pushOrder / pushTrade / disconnect / reconnect.
//   5. scripted::front().drainAll() waits until every queued callback has been delivered.
//
// Market data (for the market-data adapters): CThostFtdcMdApi::CreateFtdcMdApi (and the ctp_sopt one)
// give a ScriptedMdApi. Init answers OnFrontConnected (script().mdConnect), ReqUserLogin answers
// OnRspUserLogin (script().mdLogin, mdLoginError), SubscribeMarketData / UnSubscribeMarketData
// record the ids and answer OnRspSubMarketData / OnRspUnSubMarketData per id (ids listed in
// script().mdRefusedIds are answered with error 16 "订阅被拒" in GBK). Ticks:
//   scripted::front().lastMd()->pushDepth(field);        // futures/openctp CThostFtdcDepthMarketDataField
//   scripted::front().lastSoptMd()->pushDepth(soptField); // ctp_sopt record
// then scripted::front().drainAll(). lastMd()->disconnect(reason) / reconnect() drive the link.
// Every callback is delivered on the API instance's own thread, one at a time, as the real library.

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ctp/ThostFtdcMdApi.h"
#include "platform/ctp/ThostFtdcTraderApi.h"
#include "platform/ctp/sopt/ThostFtdcMdApi.h"
#include "platform/ctp/sopt/ThostFtdcTraderApi.h"

#define KS_SCRIPTED_EXPORT __attribute__((visibility("default")))

namespace scripted {

// How a stage is answered.
enum class Reply {
  Answer,    // success answer
  Refuse,    // error answer (errorId / errorMsg of the stage)
  Withhold,  // no answer at all
};

struct StageScript {
  Reply reply = Reply::Answer;
  int errorId = 0;
  std::string errorMsg;  // GBK
};

struct Script {
  StageScript connect;         // answer of Init: OnFrontConnected
  StageScript authenticate;    // OnRspAuthenticate
  StageScript login;           // OnRspUserLogin
  // The trader log-in of these investor ids (UserID) answers so in place of `login`.
  std::map<std::string, StageScript> loginByUser;
  StageScript settlement;      // OnRspSettlementInfoConfirm
  StageScript instruments;     // OnRspQryInstrument (records below)
  StageScript exchanges;       // OnRspQryExchange (records below)
  StageScript password;        // OnRspUserPasswordUpdate / OnRspTradingAccountPasswordUpdate
  // Stock-option combination actions (ReqCombActionInsert): unanswered unless set. Answer reports
  // OnRtnCombAction with the request's reference, instrument, directions and volume, and as trade id
  // the request's for a split or "CT" and the reference for a declaration.
  StageScript combAction{Reply::Withhold, 0, {}};
  int frontId = 7;
  int sessionId = 1234;
  std::string maxOrderRef = "100";
  std::string tradingDay = "20240902";
  std::vector<CThostFtdcInstrumentField> instrumentRecords;
  std::vector<ctp_sopt::CThostFtdcInstrumentField> soptInstrumentRecords;
  std::vector<CThostFtdcExchangeField> exchangeRecords;
  // Send results per request method ("ReqQryInstrument" ...), taken one per call; 0 when empty.
  std::map<std::string, std::deque<int>> sendResults;
  // Other queries answer with these raw records (one answer each, the last marked isLast), or one
  // empty answer when there are none; an entry in queryErrors answers with that error instead.
  std::map<std::string, std::vector<std::vector<char>>> queryRecords;
  std::map<std::string, CThostFtdcRspInfoField> queryErrors;
  // Market data.
  StageScript mdConnect;
  StageScript mdLogin;
  std::vector<std::string> mdRefusedIds;
  // Called inside every request of every instance, with its method name, before the request
  // returns (a test holds a request inside the API here). Empty: nothing.
  std::function<void(const std::string& method)> inside;

  template <class T>
  void addQueryRecord(const std::string& method, const T& record) {
    std::vector<char> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    queryRecords[method].push_back(std::move(bytes));
  }
};

// One received request: the method, the request number and a copy of the request record.
struct Request {
  std::string method;
  int requestId = 0;
  std::vector<char> bytes;
  template <class T>
  T as() const {
    T record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, bytes.data(), bytes.size() < sizeof record ? bytes.size() : sizeof record);
    return record;
  }
};

// A thread that delivers callbacks one at a time, in posting order. The threads of instances still
// alive when the process exits (the back end abandons a logged-in account's instance at shut-down)
// end then, before the leak check: the check finds a running thread by its kernel thread id, and when
// an earlier thread of the process had that id it takes the earlier one's record and scans nothing of
// the running thread, so what only its thread-local storage holds (the text converters of the
// callbacks it ran) would be reported lost. An ended thread has freed that storage itself.
class KS_SCRIPTED_EXPORT CallbackThread {
 public:
  CallbackThread();
  ~CallbackThread();
  void post(std::function<void()> job);
  // Waits until nothing is queued or running.
  void drain();
  // At the process's exit: ends the thread unless a callback is running (what is queued is dropped).
  void endAtExit();

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable cv_, idle_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = true;
  bool busy_ = false;
  std::thread thread_;
};

class ScriptedTraderApi;
class ScriptedSoptTraderApi;
class ScriptedMdApi;
class ScriptedSoptMdApi;

class KS_SCRIPTED_EXPORT Front {
 public:
  // Clears the script (defaults: every stage answered) and the recorded requests.
  void reset();
  Script& script() { return script_; }
  Script scriptCopy();
  // Edits the script under the front's lock, for a test that changes it while requests arrive.
  void editScript(const std::function<void(Script&)>& edit);

  void record(const std::string& method, int requestId, const void* bytes, std::size_t size);
  std::vector<Request> requests();                          // every request, in arrival order
  std::vector<Request> requests(const std::string& method);  // those of one method
  int takeSendResult(const std::string& method);
  std::vector<std::string> flowPaths();  // the flow paths given to the factories

  // The newest live instances (null when none).
  ScriptedTraderApi* lastTrader();
  ScriptedSoptTraderApi* lastSoptTrader();
  ScriptedMdApi* lastMd();
  ScriptedSoptMdApi* lastSoptMd();
  int liveInstances();
  // Waits until every live instance has delivered what it has queued.
  void drainAll();

  // Called by the instances.
  void add(void* instance, int kind, const char* flowPath);
  void remove(void* instance);

 private:
  std::mutex mutex_;
  Script script_;
  std::vector<Request> requests_;         // guarded by mutex_
  std::vector<std::string> flowPaths_;    // guarded by mutex_
  std::vector<std::pair<void*, int>> live_;  // guarded by mutex_; kind 0 trader, 1 sopt trader, 2 md, 3 sopt md
};

KS_SCRIPTED_EXPORT Front& front();

class KS_SCRIPTED_EXPORT ScriptedTraderApi final : public CThostFtdcTraderApi {
 public:
  explicit ScriptedTraderApi(const char* flowPath);
  void post(std::function<void(CThostFtdcTraderSpi&)> callback);
  void drain() { thread_.drain(); }
  void pushOrder(const CThostFtdcOrderField& order);
  void pushTrade(const CThostFtdcTradeField& trade);
  void disconnect(int reason);
  void reconnect();

  void Release() override;
  void Init() override;
  int Join() override { return 0; }
  const char* GetTradingDay() override { return "20240902"; }
  void RegisterFront(char* address) override;
  void RegisterNameServer(char*) override {}
  void RegisterFensUserInfo(CThostFtdcFensUserInfoField*) override {}
  void RegisterSpi(CThostFtdcTraderSpi* spi) override;
  void SubscribePrivateTopic(THOST_TE_RESUME_TYPE type) override;
  void SubscribePublicTopic(THOST_TE_RESUME_TYPE type) override;
  int ReqAuthenticate(CThostFtdcReqAuthenticateField*, int) override;
  int ReqUserLogin(CThostFtdcReqUserLoginField*, int) override;
  int ReqUserLogout(CThostFtdcUserLogoutField*, int) override;
  int ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, int) override;
  int ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*, int) override;
  int ReqOrderInsert(CThostFtdcInputOrderField*, int) override;
  int ReqParkedOrderInsert(CThostFtdcParkedOrderField*, int) override { return -1; }
  int ReqParkedOrderAction(CThostFtdcParkedOrderActionField*, int) override { return -1; }
  int ReqOrderAction(CThostFtdcInputOrderActionField*, int) override;
  int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, int) override;
  int ReqRemoveParkedOrder(CThostFtdcRemoveParkedOrderField*, int) override { return -1; }
  int ReqRemoveParkedOrderAction(CThostFtdcRemoveParkedOrderActionField*, int) override { return -1; }
  int ReqQuoteInsert(CThostFtdcInputQuoteField*, int) override { return -1; }
  int ReqQryOrder(CThostFtdcQryOrderField*, int) override;
  int ReqQryTrade(CThostFtdcQryTradeField*, int) override;
  int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField*, int) override;
  int ReqQryTradingAccount(CThostFtdcQryTradingAccountField*, int) override;
  int ReqQryInvestor(CThostFtdcQryInvestorField*, int) override { return -1; }
  int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField*, int) override;
  int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField*, int) override;
  int ReqQryExchange(CThostFtdcQryExchangeField*, int) override;
  int ReqQryProduct(CThostFtdcQryProductField*, int) override;
  int ReqQryInstrument(CThostFtdcQryInstrumentField*, int) override;
  int ReqQryDepthMarketData(CThostFtdcQryDepthMarketDataField*, int) override { return -1; }
  int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField*, int) override;
  int ReqQryInvestorPositionDetail(CThostFtdcQryInvestorPositionDetailField*, int) override { return -1; }
  int ReqQryNotice(CThostFtdcQryNoticeField*, int) override;
  int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmField*, int) override { return -1; }
  int ReqQryOptionInstrTradeCost(CThostFtdcQryOptionInstrTradeCostField*, int) override;
  int ReqQryOptionInstrCommRate(CThostFtdcQryOptionInstrCommRateField*, int) override;
  int ReqQryTradingNotice(CThostFtdcQryTradingNoticeField*, int) override;
  int ReqQryClassifiedInstrument(CThostFtdcQryClassifiedInstrumentField*, int) override { return -1; }

 private:
  ~ScriptedTraderApi();
  template <class Rec>
  int answerList(const char* method, int requestId,
                 void (CThostFtdcTraderSpi::*cb)(Rec*, CThostFtdcRspInfoField*, int, bool));
  std::atomic<CThostFtdcTraderSpi*> spi_{nullptr};
  CallbackThread thread_;
};

class KS_SCRIPTED_EXPORT ScriptedSoptTraderApi final : public ctp_sopt::CThostFtdcTraderApi {
 public:
  explicit ScriptedSoptTraderApi(const char* flowPath);
  void post(std::function<void(ctp_sopt::CThostFtdcTraderSpi&)> callback);
  void drain() { thread_.drain(); }
  void disconnect(int reason);
  void reconnect();

  void Release() override;
  void Init() override;
  int Join() override { return 0; }
  const char* GetTradingDay() override { return "20240902"; }
  void RegisterFront(char* address) override;
  void RegisterNameServer(char*) override {}
  void RegisterSpi(ctp_sopt::CThostFtdcTraderSpi* spi) override;
  void SubscribePrivateTopic(THOST_TE_RESUME_TYPE) override {}
  void SubscribePublicTopic(THOST_TE_RESUME_TYPE) override {}
  int ReqAuthenticate(ctp_sopt::CThostFtdcReqAuthenticateField*, int) override;
  int ReqUserLogin(ctp_sopt::CThostFtdcReqUserLoginField*, int) override;
  int ReqUserLogout(ctp_sopt::CThostFtdcUserLogoutField*, int) override;
  int ReqUserPasswordUpdate(ctp_sopt::CThostFtdcUserPasswordUpdateField*, int) override;
  int ReqTradingAccountPasswordUpdate(ctp_sopt::CThostFtdcTradingAccountPasswordUpdateField*, int) override;
  int ReqOrderInsert(ctp_sopt::CThostFtdcInputOrderField*, int) override;
  int ReqOrderAction(ctp_sopt::CThostFtdcInputOrderActionField*, int) override;
  int ReqSettlementInfoConfirm(ctp_sopt::CThostFtdcSettlementInfoConfirmField*, int) override;
  int ReqCombActionInsert(ctp_sopt::CThostFtdcInputCombActionField*, int) override;
  int ReqQryOrder(ctp_sopt::CThostFtdcQryOrderField*, int) override;
  int ReqQryTrade(ctp_sopt::CThostFtdcQryTradeField*, int) override;
  int ReqQryInvestorPosition(ctp_sopt::CThostFtdcQryInvestorPositionField*, int) override;
  int ReqQryTradingAccount(ctp_sopt::CThostFtdcQryTradingAccountField*, int) override;
  int ReqQryInstrumentMarginRate(ctp_sopt::CThostFtdcQryInstrumentMarginRateField*, int) override;
  int ReqQryInstrumentCommissionRate(ctp_sopt::CThostFtdcQryInstrumentCommissionRateField*, int) override;
  int ReqQryExchange(ctp_sopt::CThostFtdcQryExchangeField*, int) override;
  int ReqQryProduct(ctp_sopt::CThostFtdcQryProductField*, int) override;
  int ReqQryInstrument(ctp_sopt::CThostFtdcQryInstrumentField*, int) override;
  int ReqQrySettlementInfo(ctp_sopt::CThostFtdcQrySettlementInfoField*, int) override;
  int ReqQryNotice(ctp_sopt::CThostFtdcQryNoticeField*, int) override;
  int ReqQryTradingNotice(ctp_sopt::CThostFtdcQryTradingNoticeField*, int) override;
  int ReqQryInvestorPositionCombineDetail(ctp_sopt::CThostFtdcQryInvestorPositionCombineDetailField*, int) override;
  int ReqQryOptionInstrTradeCost(ctp_sopt::CThostFtdcQryOptionInstrTradeCostField*, int) override;
  int ReqQryOptionInstrCommRate(ctp_sopt::CThostFtdcQryOptionInstrCommRateField*, int) override;
  int ReqQryETFOptionInstrCommRate(ctp_sopt::CThostFtdcQryETFOptionInstrCommRateField*, int) override;

 private:
  ~ScriptedSoptTraderApi();
  template <class Rec>
  int answerList(const char* method, int requestId,
                 void (ctp_sopt::CThostFtdcTraderSpi::*cb)(Rec*, ctp_sopt::CThostFtdcRspInfoField*, int, bool));
  std::atomic<ctp_sopt::CThostFtdcTraderSpi*> spi_{nullptr};
  CallbackThread thread_;
};

class KS_SCRIPTED_EXPORT ScriptedMdApi final : public CThostFtdcMdApi {
 public:
  explicit ScriptedMdApi(const char* flowPath);
  void pushDepth(const CThostFtdcDepthMarketDataField& depth);
  void disconnect(int reason);
  void reconnect();
  void drain() { thread_.drain(); }

  void Release() override;
  void Init() override;
  int Join() override { return 0; }
  const char* GetTradingDay() override { return "20240902"; }
  void RegisterFront(char* address) override;
  void RegisterNameServer(char*) override {}
  void RegisterFensUserInfo(CThostFtdcFensUserInfoField*) override {}
  void RegisterSpi(CThostFtdcMdSpi* spi) override { spi_.store(spi); }
  int SubscribeMarketData(char* ids[], int count) override;
  int UnSubscribeMarketData(char* ids[], int count) override;
  int SubscribeForQuoteRsp(char*[], int) override { return 0; }
  int UnSubscribeForQuoteRsp(char*[], int) override { return 0; }
  int ReqUserLogin(CThostFtdcReqUserLoginField*, int) override;
  int ReqUserLogout(CThostFtdcUserLogoutField*, int) override { return 0; }
  int ReqQryMulticastInstrument(CThostFtdcQryMulticastInstrumentField*, int) override { return -1; }

 private:
  ~ScriptedMdApi();
  void post(std::function<void(CThostFtdcMdSpi&)> callback);
  std::atomic<CThostFtdcMdSpi*> spi_{nullptr};
  CallbackThread thread_;
};

class KS_SCRIPTED_EXPORT ScriptedSoptMdApi final : public ctp_sopt::CThostFtdcMdApi {
 public:
  explicit ScriptedSoptMdApi(const char* flowPath);
  void pushDepth(const ctp_sopt::CThostFtdcDepthMarketDataField& depth);
  void disconnect(int reason);
  void reconnect();
  void drain() { thread_.drain(); }

  void Release() override;
  void Init() override;
  int Join() override { return 0; }
  const char* GetTradingDay() override { return "20240902"; }
  void RegisterFront(char* address) override;
  void RegisterNameServer(char*) override {}
  void RegisterSpi(ctp_sopt::CThostFtdcMdSpi* spi) override { spi_.store(spi); }
  int SubscribeMarketData(char* ids[], int count) override;
  int UnSubscribeMarketData(char* ids[], int count) override;
  int SubscribeForQuoteRsp(char*[], int) override { return 0; }
  int UnSubscribeForQuoteRsp(char*[], int) override { return 0; }
  int ReqUserLogin(ctp_sopt::CThostFtdcReqUserLoginField*, int) override;
  int ReqUserLogout(ctp_sopt::CThostFtdcUserLogoutField*, int) override { return 0; }

 private:
  ~ScriptedSoptMdApi();
  void post(std::function<void(ctp_sopt::CThostFtdcMdSpi&)> callback);
  std::atomic<ctp_sopt::CThostFtdcMdSpi*> spi_{nullptr};
  CallbackThread thread_;
};

}  // namespace scripted
