// QKCtpTraderApi as the CThostFtdcTraderSpi: every broker callback, run on the API's thread inside
// callbackGate. Records are converted on the stack (instruments into instrumentScratch) and handed
// to the installed callback members; nothing here allocates on the way.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "broker/ctp_conversions.h"
#include "broker/field_copy.h"
#include "broker/qk_ctp_trader_api.h"
#include "broker/trader_answers.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "platform/os/debug_output.h"

namespace {
// A rate answer: one record (an error or an empty answer is delivered as a null last answer).
template <class Record, class In, class Convert>
void deliverRateAnswer(const std::function<void(const Record*, int, bool)>& callback, const In* in,
                       const CThostFtdcRspInfoField* info, int requestId, bool isLast, Convert convert) {
  if (!callback) return;
  if (isRspError(info) || !in) {
    callback(nullptr, requestId, true);
    return;
  }
  Record out;
  convert(*in, out);
  callback(&out, requestId, isLast);
}
}  // namespace

// Debug-output line of the CTP flavour: a UTF-8 format, arguments in the system code page.
void QKCtpTraderApi::diag(const char* text) const {
  if (flavour_ == Flavour::Ctp) platform::os::debugOutput(text);
}

namespace {
__attribute__((format(printf, 2, 3))) void formatGbk(char (&out)[512], const char* utf8Format, ...) {
  va_list args;
  va_start(args, utf8Format);
  std::vsnprintf(out, sizeof out, utf8ToAcp(utf8Format), args);
  va_end(args);
}
}  // namespace

void QKCtpTraderApi::sendLogin() {
  CThostFtdcTraderApi* a = api.load(std::memory_order_acquire);
  if (!a) {
    if (onError) onError(-1, utf8ToAcp("ReqUserLogin 未发送: 交易 API 实例为空"));
    loggedInEvent.Signal(false);
    return;
  }
  CThostFtdcReqUserLoginField req;
  std::memset(&req, 0, sizeof req);
  {
    std::lock_guard<std::mutex> lock(credentialsMutex);
    copyText(req.BrokerID, brokerId.c_str(), 10);
    copyText(req.UserID, userId.c_str(), 15);
    copyText(req.Password, password.c_str(), 40);
  }
  const int ret = a->ReqUserLogin(&req, NextRequestId());
  std::memset(req.Password, 0, sizeof req.Password);
  if (ret != 0) {
    if (onError) onError(ret, utf8ToAcp("ReqUserLogin 发送失败(-1网络/-2未处理请求超许可/-3每秒请求数超许可)"));
    loggedInEvent.Signal(false);
  }
}

void QKCtpTraderApi::OnFrontConnected() {
  const DeliveryScope scope(*this);
  if (!scope) return;
  diag(utf8ToAcp("[CTP-Trader-DIAG] OnFrontConnected: 交易前置已连接\n"));
  connected.store(true, std::memory_order_release);
  connectedEvent.Signal(true);
  if (onFrontConnected) onFrontConnected();
  if (hadLoggedIn.load(std::memory_order_acquire) && api.load(std::memory_order_acquire)) {
    diag(utf8ToAcp("[CTP-Trader-DIAG] 检测到重连, 自动重新认证\n"));
    sendAuthenticate();
  }
}

void QKCtpTraderApi::OnFrontDisconnected(int nReason) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  if (flavour_ == Flavour::Ctp) {
    char line[512];
    formatGbk(line, "[CTP-Trader-DIAG] OnFrontDisconnected: 交易前置断开 reason=0x%x\n", static_cast<unsigned>(nReason));
    diag(line);
  }
  connected.store(false, std::memory_order_release);
  loggedIn.store(false, std::memory_order_release);
  connectedEvent.Reset();
  if (onFrontDisconnected) onFrontDisconnected();
}

void QKCtpTraderApi::OnHeartBeatWarning(int) {}

void QKCtpTraderApi::OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField* info, int, bool) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  if (isRspError(info)) {
    if (flavour_ == Flavour::Ctp) {
      char line[512];
      formatGbk(line, "[CTP-Trader-DIAG] OnRspAuthenticate 认证失败 [%d] %s\n", info->ErrorID, info->ErrorMsg);
      diag(line);
    }
    if (onError) onError(info->ErrorID, info->ErrorMsg);
    authenticatedEvent.Signal(false);
    return;
  }
  diag(utf8ToAcp("[CTP-Trader-DIAG] OnRspAuthenticate 认证通过, 自动发起登录\n"));
  authenticatedEvent.Signal(true);
  sendLogin();
}

void QKCtpTraderApi::OnRspUserLogin(CThostFtdcRspUserLoginField* login, CThostFtdcRspInfoField* info, int, bool) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  if (isRspError(info)) {
    QKLoginResult result;
    std::memset(&result, 0, sizeof result);
    if (flavour_ == Flavour::Ctp) {
      char line[512];
      formatGbk(line, "[CTP-Trader-DIAG] OnRspUserLogin 登录失败 [%d] %s\n", info->ErrorID, info->ErrorMsg);
      diag(line);
    }
    std::snprintf(result.message, sizeof result.message, "Trader login failed: [%d] %.80s", info->ErrorID,
                  info->ErrorMsg);
    if (onLogin) onLogin(result);
    loggedInEvent.Signal(false);
    return;
  }
  int32_t maxOrderRef = 0;
  if (login) {
    frontId.store(login->FrontID, std::memory_order_release);
    sessionId.store(login->SessionID, std::memory_order_release);
    char ref[13];
    copyField(ref, login->MaxOrderRef);
    maxOrderRef = static_cast<int32_t>(std::strtol(ref, nullptr, 10));
    // Raise the counter above the broker's highest reference; other threads may draw meanwhile.
    int32_t current = requestCounter.load(std::memory_order_relaxed);
    while (current <= maxOrderRef && !requestCounter.compare_exchange_weak(current, maxOrderRef + 1)) {
    }
  }
  diag(utf8ToAcp("[CTP-Trader-DIAG] OnRspUserLogin 交易登录成功\n"));
  loggedIn.store(true, std::memory_order_release);
  hadLoggedIn.store(true, std::memory_order_release);
  loggedInEvent.Signal(true);
  if (onLogin) {
    QKLoginResult result;
    std::memset(&result, 0, sizeof result);
    if (login) storeTradingDay(login->TradingDay);
    result.success = 1;
    copyText(result.message, "Trader login success");
    if (login) copyField(result.tradingDay, login->TradingDay);
    result.frontId = frontId.load(std::memory_order_acquire);
    result.sessionId = sessionId.load(std::memory_order_acquire);
    result.maxOrderRef = maxOrderRef;
    onLogin(result);
  }
}

void QKCtpTraderApi::OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  loggedIn.store(false, std::memory_order_release);
}

void QKCtpTraderApi::OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField* info, int,
                                             bool) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  if (isRspError(info)) {
    {
      std::lock_guard<std::mutex> lock(passwordMutex);
      passwordErrorId = info->ErrorID;
      passwordErrorMsg.assign(info->ErrorMsg, ::strnlen(info->ErrorMsg, sizeof info->ErrorMsg));
    }
    passwordUpdatedEvent.Signal(false);
  } else {
    passwordUpdatedEvent.Signal(true);
  }
}

void QKCtpTraderApi::OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*,
                                                       CThostFtdcRspInfoField* info, int requestId, bool isLast) {
  OnRspUserPasswordUpdate(nullptr, info, requestId, isLast);
}

void QKCtpTraderApi::reportOrderInsertError(CThostFtdcInputOrderField* input, CThostFtdcRspInfoField* info,
                                            bool requireError) {
  if (onOrderInsertError && input && (!requireError || info->ErrorID != 0)) {
    QKOrderData order;
    convertInsertError(*input, order);
    QKRspInfo rsp;
    convertCtpRspInfo(*info, rsp);
    onOrderInsertError(order, rsp);
  } else if (onError) {
    onError(info->ErrorID, info->ErrorMsg);
  }
}

template <class Action>
void QKCtpTraderApi::reportOrderActionError(Action* action, CThostFtdcRspInfoField* info, bool requireError) {
  if (onOrderActionError && action && (!requireError || info->ErrorID != 0)) {
    QKOrderData order;
    convertCtpActionError(*action, order);
    QKRspInfo rsp;
    convertCtpRspInfo(*info, rsp);
    onOrderActionError(order, rsp);
  } else if (onError) {
    onError(info->ErrorID, info->ErrorMsg);
  }
}

void QKCtpTraderApi::OnRspOrderInsert(CThostFtdcInputOrderField* input, CThostFtdcRspInfoField* info, int, bool) {
  const DeliveryScope scope(*this);
  if (!scope || !isRspError(info)) return;  // a success is followed by the order's own reports
  reportOrderInsertError(input, info, false);
}

void QKCtpTraderApi::OnRspOrderAction(CThostFtdcInputOrderActionField* action, CThostFtdcRspInfoField* info, int,
                                      bool) {
  const DeliveryScope scope(*this);
  if (!scope || !isRspError(info)) return;
  reportOrderActionError(action, info, false);
}

void QKCtpTraderApi::OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField* info,
                                                int, bool) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  const bool ok = !isRspError(info);
  if (flavour_ == Flavour::Ctp) {
    if (ok) {
      diag(utf8ToAcp("[CTP-Trader-DIAG] OnRspSettlementInfoConfirm 结算确认成功\n"));
    } else {
      char line[512];
      formatGbk(line, "[CTP-Trader-DIAG] OnRspSettlementInfoConfirm 结算确认失败 [%d] %s\n", info->ErrorID,
                info->ErrorMsg);
      diag(line);
    }
  }
  if (onSettlementConfirmed) onSettlementConfirmed(ok);
  settlementConfirmedEvent.Signal(ok);
}

void QKCtpTraderApi::OnRspQryOrder(CThostFtdcOrderField* in, CThostFtdcRspInfoField* info, int requestId,
                                   bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  deliverListAnswer(*this, onQueryOrder, in, info, requestId, isLast,
                    [this](const auto& r, auto& out) { convertOrder(r, out); });
}

void QKCtpTraderApi::OnRspQryTrade(CThostFtdcTradeField* in, CThostFtdcRspInfoField* info, int requestId,
                                   bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  deliverListAnswer(*this, onQueryTrade, in, info, requestId, isLast,
                    [this](const auto& r, auto& out) { convertTrade(r, out); });
}

void QKCtpTraderApi::OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* in, CThostFtdcRspInfoField* info,
                                              int requestId, bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  deliverListAnswer(*this, onQueryPosition, in, info, requestId, isLast, convertCtpPosition);
}

void QKCtpTraderApi::OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* in,
                                                      CThostFtdcRspInfoField* info, int requestId, bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  deliverListAnswer(*this, onQueryCommissionRate, in, info, requestId, isLast, convertCtpCommission);
}

void QKCtpTraderApi::OnRspQryOptionInstrCommRate(CThostFtdcOptionInstrCommRateField* in, CThostFtdcRspInfoField* info,
                                                 int requestId, bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  deliverListAnswer(*this, onQueryOptionCommissionRate, in, info, requestId, isLast, convertCtpOptionCommission);
}

void QKCtpTraderApi::OnRspQryProduct(CThostFtdcProductField* in, CThostFtdcRspInfoField* info, int requestId,
                                     bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  deliverListAnswer(*this, onQueryProduct, in, info, requestId, isLast, convertCtpProduct);
}

void QKCtpTraderApi::OnRspQryNotice(CThostFtdcNoticeField* in, CThostFtdcRspInfoField* info, int requestId,
                                    bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  deliverListAnswer(*this, onQueryNotice, in, info, requestId, isLast, convertCtpNotice);
}

void QKCtpTraderApi::OnRspQryTradingNotice(CThostFtdcTradingNoticeField* in, CThostFtdcRspInfoField* info,
                                           int requestId, bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  deliverListAnswer(*this, onQueryNotice, in, info, requestId, isLast, convertCtpTradingNotice);
}

void QKCtpTraderApi::OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* in, CThostFtdcRspInfoField* info,
                                            int requestId, bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  if (flavour_ == Flavour::Ctp && !isRspError(info)) {
    char line[512];
    if (in) {
      char day[9];
      copyField(day, in->TradingDay);
      formatGbk(line, "[结算单][SPI] 片: day=%s len=%d isLast=%d rid=%d\n", day,
                static_cast<int>(::strnlen(in->Content, sizeof in->Content)), isLast ? 1 : 0, requestId);
      TracePrint("%s", line);
    } else if (isLast) {
      formatGbk(line, "[结算单][SPI] 末次 pSettlement=NULL(补空结构收尾) rid=%d\n", requestId);
      TracePrint("%s", line);
    }
  }
  deliverListAnswer(*this, onQuerySettlementInfo, in, info, requestId, isLast, convertCtpSettlement);
}

void QKCtpTraderApi::OnRspQryTradingAccount(CThostFtdcTradingAccountField* in, CThostFtdcRspInfoField* info,
                                            int requestId, bool) {
  const DeliveryScope scope(*this);
  if (!scope || isRspError(info) || !in || !onQueryTradingAccount) return;
  QKAccountData out;
  convertCtpAccount(*in, out);
  onQueryTradingAccount(out, requestId);
}

void QKCtpTraderApi::OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* in,
                                                  CThostFtdcRspInfoField* info, int requestId, bool isLast) {
  const DeliveryScope scope(*this);
  if (scope) deliverRateAnswer(onQueryMarginRate, in, info, requestId, isLast, convertCtpMarginRate);
}

void QKCtpTraderApi::OnRspQryOptionInstrTradeCost(CThostFtdcOptionInstrTradeCostField* in,
                                                  CThostFtdcRspInfoField* info, int requestId, bool isLast) {
  const DeliveryScope scope(*this);
  if (scope) deliverRateAnswer(onQueryOptionTradeCost, in, info, requestId, isLast, convertCtpOptionCost);
}

void QKCtpTraderApi::OnRspQryExchange(CThostFtdcExchangeField* in, CThostFtdcRspInfoField* info, int, bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  if (isRspError(info)) {
    exchangesLoadedEvent.Signal(false);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(exchangeMutex);
    if (in && exchangeTarget && in->ExchangeID[0] != '\0') {
      exchangeTarget->emplace_back(std::string(in->ExchangeID, ::strnlen(in->ExchangeID, sizeof in->ExchangeID)),
                                   std::string(in->ExchangeName, ::strnlen(in->ExchangeName, sizeof in->ExchangeName)));
    }
  }
  if (isLast) exchangesLoadedEvent.Signal(true);
}

void QKCtpTraderApi::OnRspQryInstrument(CThostFtdcInstrumentField* in, CThostFtdcRspInfoField* info, int requestId,
                                        bool isLast) {
  const DeliveryScope scope(*this);
  if (!scope) return;
  deliverInstrumentAnswer(*this, instrumentScratch, instrumentsLoadedEvent, in, info, requestId, isLast,
                          [this](const auto& r, auto& out) { convertInstrumentRecord(r, out); });
}

void QKCtpTraderApi::OnRspError(CThostFtdcRspInfoField* info, int requestId, bool) {
  const DeliveryScope scope(*this);
  if (!scope || !info) return;
  char text[160];
  std::snprintf(text, sizeof text, "Trader OnRspError req=%d [%d] %.80s", requestId, info->ErrorID, info->ErrorMsg);
  if (onError) onError(info->ErrorID, text);
  if (onQueryFailed) onQueryFailed(requestId, info->ErrorID, text);
}

void QKCtpTraderApi::OnRtnOrder(CThostFtdcOrderField* in) {
  const DeliveryScope scope(*this);
  if (!scope || !in || !onOrder) return;
  QKOrderData out;
  convertOrder(*in, out);
  onOrder(out);
}

void QKCtpTraderApi::OnRtnTrade(CThostFtdcTradeField* in) {
  const DeliveryScope scope(*this);
  if (!scope || !in || !onTrade) return;
  QKTradeData out;
  convertTrade(*in, out);
  onTrade(out);
}

void QKCtpTraderApi::OnErrRtnOrderInsert(CThostFtdcInputOrderField* input, CThostFtdcRspInfoField* info) {
  const DeliveryScope scope(*this);
  if (!scope || !info) return;
  reportOrderInsertError(input, info, true);
}

void QKCtpTraderApi::OnErrRtnOrderAction(CThostFtdcOrderActionField* action, CThostFtdcRspInfoField* info) {
  const DeliveryScope scope(*this);
  if (!scope || !info) return;
  reportOrderActionError(action, info, true);
}

void QKCtpTraderApi::convertOrder(const CThostFtdcOrderField& in, QKOrderData& out) const noexcept {
  convertCtpOrder(in, out, flavour_ == Flavour::Openctp ? CtpBuild::Openctp : CtpBuild::Futures);
}

void QKCtpTraderApi::convertTrade(const CThostFtdcTradeField& in, QKTradeData& out) const noexcept {
  convertCtpTrade(in, out, flavour_ == Flavour::Openctp ? CtpBuild::Openctp : CtpBuild::Futures);
}

void QKCtpTraderApi::convertInsertError(const CThostFtdcInputOrderField& in, QKOrderData& out) const noexcept {
  convertCtpInsertError(in, out, flavour_ == Flavour::Openctp ? CtpBuild::Openctp : CtpBuild::Futures);
}

void QKCtpTraderApi::convertInstrumentRecord(const CThostFtdcInstrumentField& in, ContractTradeInfo& out) const noexcept {
  convertCtpInstrument(in, out, flavour_ == Flavour::Openctp ? CtpBuild::Openctp : CtpBuild::Futures);
}
