// QKSoptTraderApi: the API bridge that lets the futures adapter's requests reach the stock-option
// API instance, and the requests that only the stock-option build has.

#include <cstring>
#include <string>

#include "broker/field_copy.h"
#include "broker/qk_sopt_trader_api.h"
#include "broker/sopt_api_bridge.h"
#include "broker/sopt_conversions.h"

// The stock-option API instance behind the futures API interface. Requests whose records both builds
// share pass through; the others carry their records into the stock-option layout. Requests the
// stock-option build does not have answer -1. Owned by the adapter; Release releases the instance
// it wraps and deletes the bridge.
class QKSoptTraderApi::ApiBridge final
    : public SoptApiBridge<CThostFtdcTraderApi, ::CThostFtdcTraderSpi, ctp_sopt::CThostFtdcTraderApi,
                           ctp_sopt::CThostFtdcTraderSpi> {
 public:
  using SoptApiBridge::SoptApiBridge;

  void SubscribePrivateTopic(THOST_TE_RESUME_TYPE type) override { api_->SubscribePrivateTopic(type); }
  void SubscribePublicTopic(THOST_TE_RESUME_TYPE type) override { api_->SubscribePublicTopic(type); }

  int ReqAuthenticate(CThostFtdcReqAuthenticateField* r, int id) override { return api_->ReqAuthenticate(r, id); }
  int ReqUserLogin(CThostFtdcReqUserLoginField* r, int id) override { return api_->ReqUserLogin(r, id); }
  int ReqUserLogout(CThostFtdcUserLogoutField* r, int id) override { return api_->ReqUserLogout(r, id); }
  int ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* r, int id) override {
    return api_->ReqUserPasswordUpdate(r, id);
  }
  int ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField* r, int id) override {
    return api_->ReqTradingAccountPasswordUpdate(r, id);
  }
  int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* r, int id) override {
    return api_->ReqSettlementInfoConfirm(r, id);
  }
  int ReqQryTradingAccount(CThostFtdcQryTradingAccountField* r, int id) override {
    return api_->ReqQryTradingAccount(r, id);
  }
  int ReqQryExchange(CThostFtdcQryExchangeField* r, int id) override { return api_->ReqQryExchange(r, id); }
  int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* r, int id) override {
    return api_->ReqQrySettlementInfo(r, id);
  }
  int ReqQryNotice(CThostFtdcQryNoticeField* r, int id) override { return api_->ReqQryNotice(r, id); }
  int ReqQryTradingNotice(CThostFtdcQryTradingNoticeField* r, int id) override {
    return api_->ReqQryTradingNotice(r, id);
  }

  int ReqOrderInsert(CThostFtdcInputOrderField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqOrderInsert);
  }
  int ReqOrderAction(CThostFtdcInputOrderActionField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqOrderAction);
  }
  int ReqQryOrder(CThostFtdcQryOrderField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqQryOrder);
  }
  int ReqQryTrade(CThostFtdcQryTradeField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqQryTrade);
  }
  int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqQryInvestorPosition);
  }
  int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqQryInstrumentMarginRate);
  }
  int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqQryInstrumentCommissionRate);
  }
  int ReqQryProduct(CThostFtdcQryProductField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqQryProduct);
  }
  int ReqQryInstrument(CThostFtdcQryInstrumentField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqQryInstrument);
  }
  int ReqQryOptionInstrTradeCost(CThostFtdcQryOptionInstrTradeCostField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqQryOptionInstrTradeCost);
  }
  // The option commission rates of stock options are the ETF-option rates.
  int ReqQryOptionInstrCommRate(CThostFtdcQryOptionInstrCommRateField* r, int id) override {
    return send(r, id, &ctp_sopt::CThostFtdcTraderApi::ReqQryETFOptionInstrCommRate);
  }

  // Not in the stock-option build.
  int ReqParkedOrderInsert(CThostFtdcParkedOrderField*, int) override { return -1; }
  int ReqParkedOrderAction(CThostFtdcParkedOrderActionField*, int) override { return -1; }
  int ReqRemoveParkedOrder(CThostFtdcRemoveParkedOrderField*, int) override { return -1; }
  int ReqRemoveParkedOrderAction(CThostFtdcRemoveParkedOrderActionField*, int) override { return -1; }
  int ReqQuoteInsert(CThostFtdcInputQuoteField*, int) override { return -1; }
  int ReqQryInvestor(CThostFtdcQryInvestorField*, int) override { return -1; }
  int ReqQryDepthMarketData(CThostFtdcQryDepthMarketDataField*, int) override { return -1; }
  int ReqQryInvestorPositionDetail(CThostFtdcQryInvestorPositionDetailField*, int) override { return -1; }
  int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmField*, int) override { return -1; }
  int ReqQryClassifiedInstrument(CThostFtdcQryClassifiedInstrumentField*, int) override { return -1; }

 private:
  ~ApiBridge() override = default;

  // Carries a futures request record into the stock-option record of the method and sends it.
  template <class Futures, class Sopt>
  int send(Futures* request, int requestId, int (ctp_sopt::CThostFtdcTraderApi::*method)(Sopt*, int)) {
    if (request == nullptr) return (api_->*method)(nullptr, requestId);
    Sopt record;
    bridgeRecord(*request, record);
    return (api_->*method)(&record, requestId);
  }

};

QKSoptTraderApi::QKSoptTraderApi() : QKCtpTraderApi(Flavour::Openctp) {}

QKSoptTraderApi::~QKSoptTraderApi() { Release(); }

bool QKSoptTraderApi::CreateApi(const char* flowPath) {
  if (soptApi() != nullptr || factory == nullptr) return false;
  auto create = reinterpret_cast<SoptTraderApiFactory>(factory);
  ctp_sopt::CThostFtdcTraderApi* created = create(flowPath ? flowPath : "");
  if (created == nullptr) return false;
  ownGate_.reopen();
  soptApi_.store(created, std::memory_order_release);
  auto* bridge = new ApiBridge(created, *this);
  if (!attachApi(bridge)) {
    soptApi_.store(nullptr, std::memory_order_release);
    bridge->Release();  // releases the instance too
    return false;
  }
  return true;
}

void QKSoptTraderApi::Release() {
  if (soptApi() != nullptr) ownGate_.closeAndDrain();
  QKCtpTraderApi::Release();  // unregisters, drains the futures handling and releases the bridge
  soptApi_.store(nullptr, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(userIdMutex_);
    std::memset(userId_, 0, sizeof userId_);
  }
  soptInstrumentsLoaded_.Signal(false);
}

int QKSoptTraderApi::QueryInstruments(const char* instrumentId, int requestId) {
  if (soptApi() == nullptr) return -1;
  soptInstrumentsLoaded_.Reset();
  return QKCtpTraderApi::QueryInstruments(instrumentId, requestId);
}

bool QKSoptTraderApi::WaitInstrumentsLoaded(int timeoutMs) { return soptInstrumentsLoaded_.Wait(timeoutMs); }

int QKSoptTraderApi::QueryCombPositions(int requestId) {
  const CallbackGate::Scope inside(ownGate_);  // Release waits until the request has left the API
  ctp_sopt::CThostFtdcTraderApi* a = inside ? soptApi() : nullptr;
  if (a == nullptr) return -1;
  ctp_sopt::CThostFtdcQryInvestorPositionCombineDetailField req;
  std::memset(&req, 0, sizeof req);
  fillBrokerInvestor(req.BrokerID, req.InvestorID);
  return a->ReqQryInvestorPositionCombineDetail(&req, requestId >= 0 ? requestId : NextRequestId());
}

void QKSoptTraderApi::rememberUserId(const char* userId) noexcept {
  std::lock_guard<std::mutex> lock(userIdMutex_);
  copyText(userId_, userId);
}

int QKSoptTraderApi::SetCredentials(const char* brokerId, const char* userId, const char* password) {
  rememberUserId(userId);
  return QKCtpTraderApi::SetCredentials(brokerId, userId, password);
}

int QKSoptTraderApi::Authenticate(const char* brokerId, const char* userId, const char* appId, const char* authCode) {
  rememberUserId(userId);
  return QKCtpTraderApi::Authenticate(brokerId, userId, appId, authCode);
}

int QKSoptTraderApi::InsertCombAction(const QKCombActionInput& input) {
  const CallbackGate::Scope inside(ownGate_);  // Release waits until the request has left the API
  ctp_sopt::CThostFtdcTraderApi* a = inside ? soptApi() : nullptr;
  if (a == nullptr || !isLoggedIn()) return -1;
  char broker[11];
  char investor[13];
  fillBrokerInvestor(broker, investor);
  char user[16];
  {
    std::lock_guard<std::mutex> lock(userIdMutex_);
    std::memcpy(user, userId_, sizeof user);
  }
  const int requestId = NextRequestId();
  ctp_sopt::CThostFtdcInputCombActionField req;
  fillSoptCombActionRequest(input, broker, user, requestId, req);
  return a->ReqCombActionInsert(&req, requestId);
}
