// QKCtpTraderApi: construction, release and every request operation.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "shared/runtime/backend_flags.h"
#include "broker/abandoned_objects.h"
#include "broker/field_copy.h"
#include "broker/qk_ctp_trader_api.h"
#include "core/byte_fields.h"

namespace {
bool hasText(const char* text) { return text != nullptr && *text != '\0'; }

// Direction 0/1, offset 0..3, kind 0..3 and a decimal reference of at most 12 digits (or none): a
// value outside its set is never turned into an order of another kind.
bool isValidOrderRequest(const QKOrderRequest& r) {
  if (r.direction != 0 && r.direction != 1) return false;
  if (r.offsetFlag < 0 || r.offsetFlag > 3) return false;
  if (r.orderKind < 0 || r.orderKind > 3) return false;
  const std::size_t n = ::strnlen(r.orderRef, sizeof r.orderRef);
  if (n == sizeof r.orderRef) return false;
  long long value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (r.orderRef[i] < '0' || r.orderRef[i] > '9') return false;
    value = value * 10 + (r.orderRef[i] - '0');
  }
  return value <= 2147483647LL;  // the reference is also the request number
}
}  // namespace

QKCtpTraderApi::QKCtpTraderApi() : QKCtpTraderApi(Flavour::Ctp) {}

QKCtpTraderApi::QKCtpTraderApi(Flavour flavour) : flavour_(flavour) {}

QKCtpTraderApi::~QKCtpTraderApi() { Release(); }

int QKCtpTraderApi::takeRequestId(int requestId) noexcept {
  return requestId >= 0 ? requestId : requestCounter.fetch_add(1, std::memory_order_relaxed);
}

void QKCtpTraderApi::fillBrokerInvestor(char* brokerOut, char* investorOut) const noexcept {
  std::lock_guard<std::mutex> lock(credentialsMutex);
  copyField(brokerOut, 11, brokerId.c_str(), 11);
  copyField(investorOut, 13, userId.c_str(), 13);
}

int QKCtpTraderApi::NextRequestId() { return requestCounter.fetch_add(1, std::memory_order_relaxed); }

// The query requests: each fills its record inside sendQuery.
template <class Field, class Fill>
int QKCtpTraderApi::sendQuery(int (CThostFtdcTraderApi::*send)(Field*, int), int requestId, Fill fill) {
  const CallbackScope inside(callbackGate);  // Release waits until the request has left the API
  CThostFtdcTraderApi* a = apiFor(inside);
  if (!a) return -1;
  auto req = zeroed<Field>();
  fill(req);
  return (a->*send)(&req, takeRequestId(requestId));
}

int QKCtpTraderApi::QueryInstruments(const char* instrumentId, int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryInstrument, requestId, [&](CThostFtdcQryInstrumentField& req) {
    instrumentsLoadedEvent.Reset();
    if (hasText(instrumentId)) copyText(req.InstrumentID, instrumentId);
  });
}

int QKCtpTraderApi::QueryTradingAccount(int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryTradingAccount, requestId, [&](CThostFtdcQryTradingAccountField& req) {
    fillBrokerInvestor(req.BrokerID, req.InvestorID);
  });
}

int QKCtpTraderApi::QueryPositions(const char* instrumentId, int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryInvestorPosition, requestId,
                   [&](CThostFtdcQryInvestorPositionField& req) {
                     fillBrokerInvestor(req.BrokerID, req.InvestorID);
                     if (hasText(instrumentId)) copyText(req.InstrumentID, instrumentId);
                   });
}

int QKCtpTraderApi::QueryCommissionRate(const char* instrumentId, int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryInstrumentCommissionRate, requestId,
                   [&](CThostFtdcQryInstrumentCommissionRateField& req) {
                     fillBrokerInvestor(req.BrokerID, req.InvestorID);
                     if (hasText(instrumentId)) copyText(req.InstrumentID, instrumentId);
                   });
}

int QKCtpTraderApi::QueryOptionCommissionRate(const char* instrumentId, int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryOptionInstrCommRate, requestId,
                   [&](CThostFtdcQryOptionInstrCommRateField& req) {
                     fillBrokerInvestor(req.BrokerID, req.InvestorID);
                     if (hasText(instrumentId)) copyText(req.InstrumentID, instrumentId);
                   });
}

int QKCtpTraderApi::QueryOrders(const char* instrumentId, int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryOrder, requestId, [&](CThostFtdcQryOrderField& req) {
    fillBrokerInvestor(req.BrokerID, req.InvestorID);
    if (hasText(instrumentId)) copyText(req.InstrumentID, instrumentId);
  });
}

int QKCtpTraderApi::QueryTrades(const char* instrumentId, int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryTrade, requestId, [&](CThostFtdcQryTradeField& req) {
    fillBrokerInvestor(req.BrokerID, req.InvestorID);
    if (hasText(instrumentId)) copyText(req.InstrumentID, instrumentId);
  });
}

int QKCtpTraderApi::QueryProducts(const char* productId, int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryProduct, requestId, [&](CThostFtdcQryProductField& req) {
    if (hasText(productId)) copyText(req.ProductID, productId);
  });
}

int QKCtpTraderApi::QuerySettlementInfo(const char* tradingDay, int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQrySettlementInfo, requestId, [&](CThostFtdcQrySettlementInfoField& req) {
    fillBrokerInvestor(req.BrokerID, req.InvestorID);
    if (hasText(tradingDay)) copyText(req.TradingDay, tradingDay);
  });
}

// Combinations exist on stock-option fronts only: the futures and openctp fronts have no such request.
int QKCtpTraderApi::QueryCombPositions(int) { return kTraderNotSupported; }

int QKCtpTraderApi::QueryMarginRate(const char* instrumentId, int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryInstrumentMarginRate, requestId,
                   [&](CThostFtdcQryInstrumentMarginRateField& req) {
                     fillBrokerInvestor(req.BrokerID, req.InvestorID);
                     req.HedgeFlag = THOST_FTDC_HF_Speculation;
                     if (hasText(instrumentId)) copyText(req.InstrumentID, instrumentId);
                   });
}

int QKCtpTraderApi::QueryOptionTradeCost(const char* instrumentId, double inputPrice, double underlyingPrice,
                                         int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryOptionInstrTradeCost, requestId,
                   [&](CThostFtdcQryOptionInstrTradeCostField& req) {
                     fillBrokerInvestor(req.BrokerID, req.InvestorID);
                     req.HedgeFlag = THOST_FTDC_HF_Speculation;
                     req.InputPrice = inputPrice;
                     req.UnderlyingPrice = underlyingPrice;
                     if (hasText(instrumentId)) copyText(req.InstrumentID, instrumentId);
                   });
}

int QKCtpTraderApi::QueryNotice(int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryNotice, requestId, [&](CThostFtdcQryNoticeField& req) {
    char investor[13];  // the notice record names the broker only
    fillBrokerInvestor(req.BrokerID, investor);
  });
}

int QKCtpTraderApi::QueryTradingNotice(int requestId) {
  return sendQuery(&CThostFtdcTraderApi::ReqQryTradingNotice, requestId, [&](CThostFtdcQryTradingNoticeField& req) {
    fillBrokerInvestor(req.BrokerID, req.InvestorID);
  });
}

int QKCtpTraderApi::QueryExchanges(ExchangeList& list, int timeoutMs) {
  int sent = -1;
  {
    // The gate covers the request only, not the wait for its answer (Release ends that wait).
    const CallbackScope inside(callbackGate);
    CThostFtdcTraderApi* a = apiFor(inside);
    if (!a) return -1;
    {
      std::lock_guard<std::mutex> lock(exchangeMutex);
      list.clear();
      exchangeTarget = &list;
    }
    exchangesLoadedEvent.Reset();
    auto req = zeroed<CThostFtdcQryExchangeField>();
    sent = a->ReqQryExchange(&req, NextRequestId());
  }
  int result = sent;
  if (sent == 0) result = exchangesLoadedEvent.Wait(timeoutMs) ? 0 : -2;
  std::lock_guard<std::mutex> lock(exchangeMutex);
  exchangeTarget = nullptr;  // later answers are dropped
  return result;
}

bool QKCtpTraderApi::CreateApi(const char* flowPath) {
  if (api.load(std::memory_order_acquire) != nullptr || factory == nullptr) return false;
  return attachApi(factory(flowPath ? flowPath : ""));
}

bool QKCtpTraderApi::attachApi(CThostFtdcTraderApi* created) {
  if (created == nullptr || api.load(std::memory_order_acquire) != nullptr) return false;
  uint64_t closedOnly = kGateClosed;
  callbackGate.compare_exchange_strong(closedOnly, 0);
  released.store(false, std::memory_order_release);
  api.store(created, std::memory_order_release);
  created->RegisterSpi(this);
  return true;
}

void QKCtpTraderApi::Release() {
  if (!released.exchange(true)) {
    if (CThostFtdcTraderApi* a = api.load(std::memory_order_acquire)) {
      callbackGate.fetch_or(kGateClosed, std::memory_order_acq_rel);
      a->RegisterSpi(nullptr);
      while ((callbackGate.load(std::memory_order_acquire) & ~kGateClosed) != 0) std::this_thread::yield();
      // During shut-down a broker's instance (or the bridge to it) is abandoned, its threads may
      // still run inside it.
      if (inProcessApi || !g_backend_shutting_down.load(std::memory_order_acquire)) a->Release();
      else keepAbandoned(a);
      api.store(nullptr, std::memory_order_release);
    }
  }
  wipeCredentials();
  connectedEvent.Signal(false);
  authenticatedEvent.Signal(false);
  loggedInEvent.Signal(false);
  settlementConfirmedEvent.Signal(false);
  instrumentsLoadedEvent.Signal(false);
  exchangesLoadedEvent.Signal(false);
  passwordUpdatedEvent.Signal(false);
}

void QKCtpTraderApi::wipeCredentials() {
  std::lock_guard<std::mutex> lock(credentialsMutex);
  for (std::string* secret : {&password, &authCode}) {
    std::fill(secret->begin(), secret->end(), '\0');  // no copy of a secret outlives the adapter's use
    secret->clear();
  }
  brokerId.clear();
  userId.clear();
  appId.clear();
}

void QKCtpTraderApi::setStoredPassword(const char* newPassword) {
  std::lock_guard<std::mutex> lock(credentialsMutex);
  std::fill(password.begin(), password.end(), '\0');
  password = newPassword ? newPassword : "";
}

void QKCtpTraderApi::Connect(const char* frontAddress) {
  const CallbackScope inside(callbackGate);  // Release waits until the request has left the API
  CThostFtdcTraderApi* a = apiFor(inside);
  if (!a) return;
  char front[288];
  copyText(front, frontAddress);
  a->RegisterFront(front);
  a->SubscribePublicTopic(THOST_TERT_RESTART);
  a->SubscribePrivateTopic(THOST_TERT_QUICK);
  a->Init();
}

int QKCtpTraderApi::SetCredentials(const char* broker, const char* user, const char* pass) {
  std::lock_guard<std::mutex> lock(credentialsMutex);
  brokerId = broker ? broker : "";
  userId = user ? user : "";
  password = pass ? pass : "";
  return 0;
}

void QKCtpTraderApi::sendAuthenticate() {
  const CallbackScope inside(callbackGate);  // Release waits until the request has left the API
  CThostFtdcTraderApi* a = apiFor(inside);
  if (!a) return;
  auto req = zeroed<CThostFtdcReqAuthenticateField>();
  {
    std::lock_guard<std::mutex> lock(credentialsMutex);
    copyText(req.BrokerID, brokerId.c_str(), 10);
    copyText(req.UserID, userId.c_str(), 15);
    copyText(req.AuthCode, authCode.c_str(), 16);
    copyText(req.AppID, appId.c_str(), 32);
  }
  a->ReqAuthenticate(&req, NextRequestId());
}

int QKCtpTraderApi::Authenticate(const char* broker, const char* user, const char* app, const char* auth) {
  const CallbackScope inside(callbackGate);  // Release waits until the request has left the API
  CThostFtdcTraderApi* a = apiFor(inside);
  if (!a) return -1;
  auto req = zeroed<CThostFtdcReqAuthenticateField>();
  {
    std::lock_guard<std::mutex> lock(credentialsMutex);
    brokerId = broker ? broker : "";
    userId = user ? user : "";
    appId = app ? app : "";
    authCode = auth ? auth : "";
    copyText(req.BrokerID, brokerId.c_str(), 10);
    copyText(req.UserID, userId.c_str(), 15);
    copyText(req.AuthCode, authCode.c_str(), 16);
    copyText(req.AppID, appId.c_str(), 32);
  }
  authenticatedEvent.Reset();
  loggedInEvent.Reset();
  settlementConfirmedEvent.Reset();
  return a->ReqAuthenticate(&req, NextRequestId());
}

int QKCtpTraderApi::ConfirmSettlement() {
  const CallbackScope inside(callbackGate);  // Release waits until the request has left the API
  CThostFtdcTraderApi* a = apiFor(inside);
  if (!a) return -1;
  settlementConfirmedEvent.Reset();
  auto req = zeroed<CThostFtdcSettlementInfoConfirmField>();
  fillBrokerInvestor(req.BrokerID, req.InvestorID);
  return a->ReqSettlementInfoConfirm(&req, NextRequestId());
}

int QKCtpTraderApi::InsertOrder(const QKOrderRequest& request) {
  const CallbackScope inside(callbackGate);  // Release waits until the request has left the API
  CThostFtdcTraderApi* a = apiFor(inside);
  if (!a || !loggedIn.load(std::memory_order_acquire)) return -1;
  if (!isValidOrderRequest(request)) return kTraderBadCommand;
  auto req = zeroed<CThostFtdcInputOrderField>();
  fillBrokerInvestor(req.BrokerID, req.InvestorID);
  copyField(req.InstrumentID, request.instrumentId);
  copyText(req.ExchangeID, request.exchangeId, 8);
  int requestId;
  if (request.orderRef[0] != '\0') {
    copyText(req.OrderRef, request.orderRef, 12);
    requestId = static_cast<int>(std::strtol(req.OrderRef, nullptr, 10));
  } else {
    requestId = NextRequestId();
    std::snprintf(req.OrderRef, sizeof req.OrderRef, "%d", requestId);
  }
  req.Direction = request.direction == 0 ? THOST_FTDC_D_Buy : THOST_FTDC_D_Sell;
  static const char kOffsets[] = {THOST_FTDC_OF_Open, THOST_FTDC_OF_Close, THOST_FTDC_OF_CloseToday,
                                  THOST_FTDC_OF_CloseYesterday};
  req.CombOffsetFlag[0] = kOffsets[request.offsetFlag];
  req.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
  switch (request.orderKind) {
    case 1:  // market
      req.OrderPriceType = THOST_FTDC_OPT_AnyPrice;
      req.LimitPrice = 0;
      req.TimeCondition = THOST_FTDC_TC_IOC;
      req.VolumeCondition = THOST_FTDC_VC_AV;
      break;
    case 2:  // fill and kill
      req.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
      req.LimitPrice = request.price;
      req.TimeCondition = THOST_FTDC_TC_IOC;
      req.VolumeCondition = THOST_FTDC_VC_AV;
      break;
    case 3:  // fill or kill
      req.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
      req.LimitPrice = request.price;
      req.TimeCondition = THOST_FTDC_TC_IOC;
      req.VolumeCondition = THOST_FTDC_VC_CV;
      break;
    default:  // limit, good for the day
      req.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
      req.LimitPrice = request.price;
      req.TimeCondition = THOST_FTDC_TC_GFD;
      req.VolumeCondition = THOST_FTDC_VC_AV;
      break;
  }
  req.VolumeTotalOriginal = request.volume;
  req.ContingentCondition = THOST_FTDC_CC_Immediately;
  req.ForceCloseReason = THOST_FTDC_FCC_NotForceClose;
  req.IsAutoSuspend = 0;
  req.UserForceClose = 0;
  req.MinVolume = 0;
  return a->ReqOrderInsert(&req, requestId);
}

int QKCtpTraderApi::CancelOrder(const char* orderSysId, const char* instrumentId, const char* exchangeId) {
  const CallbackScope inside(callbackGate);  // Release waits until the request has left the API
  CThostFtdcTraderApi* a = apiFor(inside);
  if (!a || !loggedIn.load(std::memory_order_acquire)) return -1;
  auto req = zeroed<CThostFtdcInputOrderActionField>();
  fillBrokerInvestor(req.BrokerID, req.InvestorID);
  copyText(req.InstrumentID, instrumentId, 80);
  copyText(req.ExchangeID, exchangeId, 8);
  copyText(req.OrderSysID, orderSysId, 20);
  req.ActionFlag = THOST_FTDC_AF_Delete;
  return a->ReqOrderAction(&req, NextRequestId());
}

// Combination declaration and split exist on stock-option fronts only.
int QKCtpTraderApi::InsertCombAction(const QKCombActionInput&) { return kTraderNotSupported; }

// A password change: inside the gate (the request only, not the wait for its answer), the record
// completed by `fill` under the credentials' lock, and no copy of a password left on the stack.
template <class Field, class Fill>
int QKCtpTraderApi::sendPasswordUpdate(int (CThostFtdcTraderApi::*send)(Field*, int), const char* oldPassword,
                                       const char* newPassword, Fill fill) {
  const CallbackScope inside(callbackGate);
  CThostFtdcTraderApi* a = apiFor(inside);
  if (!a || !loggedIn.load(std::memory_order_acquire) || !oldPassword || !newPassword) return -1;
  passwordUpdatedEvent.Reset();
  {
    std::lock_guard<std::mutex> lock(passwordMutex);
    passwordErrorId = 0;
    passwordErrorMsg.clear();
  }
  auto req = zeroed<Field>();
  {
    std::lock_guard<std::mutex> lock(credentialsMutex);
    fill(req);
  }
  copyText(req.OldPassword, oldPassword, 40);
  copyText(req.NewPassword, newPassword, 40);
  const int sent = (a->*send)(&req, NextRequestId());
  std::memset(&req, 0, sizeof req);
  return sent;
}

int QKCtpTraderApi::awaitPasswordAnswer(int timeoutMs) {
  if (passwordUpdatedEvent.Wait(timeoutMs)) return 0;
  std::lock_guard<std::mutex> lock(passwordMutex);
  return passwordErrorId != 0 ? passwordErrorId : -1;
}

int QKCtpTraderApi::UpdateUserPassword(const char* oldPassword, const char* newPassword, int timeoutMs) {
  const int sent = sendPasswordUpdate(&CThostFtdcTraderApi::ReqUserPasswordUpdate, oldPassword, newPassword,
                                      [&](CThostFtdcUserPasswordUpdateField& req) {
                                        copyText(req.BrokerID, brokerId.c_str(), 10);
                                        copyText(req.UserID, userId.c_str(), 15);
                                      });
  if (sent != 0) return sent;
  const int result = awaitPasswordAnswer(timeoutMs);
  if (result == 0) setStoredPassword(newPassword);  // the automatic re-login uses the new password from now on
  return result;
}

int QKCtpTraderApi::UpdateTradingAccountPassword(const char* oldPassword, const char* newPassword, int timeoutMs) {
  const int sent = sendPasswordUpdate(&CThostFtdcTraderApi::ReqTradingAccountPasswordUpdate, oldPassword, newPassword,
                                      [&](CThostFtdcTradingAccountPasswordUpdateField& req) {
                                        copyText(req.BrokerID, brokerId.c_str(), 10);
                                        copyText(req.AccountID, userId.c_str(), 12);
                                        copyText(req.CurrencyID, "CNY");
                                      });
  if (sent != 0) return sent;
  // The fund password is not the login password: the stored credential stays.
  return awaitPasswordAnswer(timeoutMs);
}

int QKCtpTraderApi::LastPasswordErrorId() {
  std::lock_guard<std::mutex> lock(passwordMutex);
  return passwordErrorId;
}

const char* QKCtpTraderApi::LastPasswordErrorMsg() {
  // A copy per calling thread, so the text stays readable while the API thread writes a new one.
  thread_local std::string copy;
  std::lock_guard<std::mutex> lock(passwordMutex);
  copy = passwordErrorMsg;
  return copy.c_str();
}

bool QKCtpTraderApi::WaitConnected(int timeoutMs) { return connectedEvent.Wait(timeoutMs); }
bool QKCtpTraderApi::WaitAuthenticated(int timeoutMs) { return authenticatedEvent.Wait(timeoutMs); }
bool QKCtpTraderApi::WaitLoggedIn(int timeoutMs) { return loggedInEvent.Wait(timeoutMs); }
bool QKCtpTraderApi::WaitSettlementConfirmed(int timeoutMs) { return settlementConfirmedEvent.Wait(timeoutMs); }
bool QKCtpTraderApi::WaitInstrumentsLoaded(int timeoutMs) { return instrumentsLoadedEvent.Wait(timeoutMs); }

std::pair<int32_t, int32_t> QKCtpTraderApi::sessionIds() const {
  return {frontId.load(std::memory_order_acquire), sessionId.load(std::memory_order_acquire)};
}
