/*
 * Creates the simulated trader objects, runs their session and answers the requests the paper CTP
 * does not carry out. The factory prepares the shared books for the first live object only, then
 * hands each object to the registry, which keeps it alive until Release. A client goes through
 * Init, ReqAuthenticate and ReqUserLogin in that order; authenticated_ and loggedIn_ record how
 * far it has come, and the ids stored at authentication are what later requests are checked
 * against. In the request methods, -1 means refused with no callback, while 0 means that an answer
 * or an error answer was given.
 */
#include "paperctp/paper_trader_api.h"

#include <cmath>
#include <cstring>

#include "paperctp/paper_config.h"
#include "paperctp/paper_dates.h"
#include "paperctp/paper_day_change.h"
#include "paperctp/paper_keys.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_tables.h"
#include "paperctp/sample_calendar.h"
#include "paperctp/paper_texts.h"
#include "core/text_util.h"
#include "platform/os/clock.h"

namespace paperCTP {

namespace {

// Empties the seven account-data tables, in the file and in memory.
void clearRuntimeTables() {
  // The instrument, margin rate and commission rate tables are not listed, so they outlive a
  // reset.
  static const char* const tables[] = {"CThostFtdcInvestorPositionField", "CThostFtdcInvestorPositionDetailField",
                                       "CThostFtdcOrderField",            "CThostFtdcTradeField",
                                       "CThostFtdcTradingAccountField",   "CloseDetail",
                                       "SettlementData"};
  for (const char* t : tables) paperStore().Delete(std::string("DELETE FROM '") + t + "';");
}

}  // namespace

CThostFtdcTraderApi* createPaperTraderApi(const char* /*flowPath*/) {
  // Only with no live trader may the shared books be loaded, cleared or settled; a second object
  // must not disturb those the first is trading on.
  if (liveTraderApis()->empty()) {
    loadInstrumentTables();
    // A new back-test starts from empty books only when the back end asks for it; its trading day
    // and its clock then come afresh from its ticks (the replay begins again: the clock of the
    // earlier run's last tick would stamp the new run's orders).
    if (localRunningMode.load() == BACKTEST_MODE && paperBackendSettings().reset_on_login) {
      // Counted first: the replay's run of the earlier books halts before it plays its next line.
      countBooksStartedAfresh();
      clearRuntimeTables();
      // While the day is empty tickMoment dates no tick, so intakeTick leaves the clock alone
      // until a day is set.
      setCurrentTradingDay(std::string());
      // intakeTick only ever moves the clock forward. Left at the end of the earlier run, it would
      // ignore every tick of a replay that starts at an earlier time.
      simulatedClock.store(0.0);
      // Until the replay plays its next tick, what it played last is the earlier run's.
      markReplayBegunAgain();
    }
    // Books left at an earlier trading day are settled before anyone trades on them.
    settleStaleBooks();
  }
  auto api = std::make_shared<CPaperTraderApi>();
  // From here ticks can reach the object, but matchAdmittedTick returns at once until it is logged
  // in.
  registerTraderApi(api);
  return api.get();
}

CPaperTraderApi::CPaperTraderApi() {
  // Seconds of the wall clock, so two objects created within the same second share a front id.
  frontId_ = static_cast<int>(platform::os::wallClockMs() / 1000);
  successRspInfo_.ErrorID = 0;
  copyText(successRspInfo_.ErrorMsg, "success");
  errorRspInfo_.ErrorID = -1;
  copyText(errorRspInfo_.ErrorMsg, "error");
  tradingAccount_.PreBalance = initialBalance();
  tradingAccount_.Balance = initialBalance();
  // Nothing is used or frozen yet, so all of it is available.
  tradingAccount_.Available = initialBalance();
}

// In real time marks are written in batches, so those noted since the last batch would be lost
// without the write here.
CPaperTraderApi::~CPaperTraderApi() {
  frontConnected_.store(false);
  writeUnwrittenMarks();
  callbackQueue_.stop();
}

// `self` is taken before unregistering because the registry's reference may be the last one:
// without it the object could be destroyed while this method still runs. The caller holds a plain
// pointer and must not use it afterwards.
void CPaperTraderApi::Release() {
  std::shared_ptr<CPaperTraderApi> self;
  try {
    self = shared_from_this();
  } catch (const std::bad_weak_ptr&) {
    return;  // not owned by the registry (never created through the factory)
  }
  unregisterTraderApi(this);
  // `self` is the last owner now: the object is destroyed when it goes.
}

// The default rates are in place before OnFrontConnected is queued, so a client that reacts to the
// callback finds them. Until this has run, ReqAuthenticate returns -1.
void CPaperTraderApi::Init() {
  frontConnected_.store(true);
  {
    std::lock_guard<std::mutex> g(positionsMutex_);
    setDefaultRates();
  }
  CallbackMessage m;
  m.kind = CallbackKind::OnFrontConnected;
  callbackQueue_.push(m);
}

void CPaperTraderApi::dropFrontLinkForTest() {
  // A second drop without a restore in between queues no second OnFrontDisconnected. Only the link
  // flags change here; authenticated_ and loggedIn_ keep their values.
  if (linkDown_.load()) return;
  CallbackMessage m;
  m.kind = CallbackKind::OnFrontDisconnected;
  callbackQueue_.push(m);
  linkDown_.store(true);
  frontConnected_.store(false);
}

void CPaperTraderApi::restoreFrontLinkForTest() {
  if (!linkDown_.load()) return;
  // The flags are set before the callback is queued: a client that authenticates from within
  // OnFrontConnected would otherwise still find the link down and get -1.
  linkDown_.store(false);
  frontConnected_.store(true);
  CallbackMessage m;
  m.kind = CallbackKind::OnFrontConnected;
  callbackQueue_.push(m);
}

const char* CPaperTraderApi::GetTradingDay() {
  const std::string day = ensureTradingDay();
  std::lock_guard<std::mutex> g(dayTextMutex_);
  // The text is reassigned only when the day changes, so a pointer handed out earlier stays good
  // while the day stands. A caller that needs the text beyond a day change must copy it.
  if (tradingDayText_ != day) tradingDayText_ = day;
  return tradingDayText_.c_str();
}

void CPaperTraderApi::RegisterFensUserInfo(CThostFtdcFensUserInfoField*) {
  // A user-info record is never read as a tick; ticks come through handleTick.
}

int CPaperTraderApi::ReqQuoteInsert(CThostFtdcInputQuoteField*, int) {
  // Quotes are not simulated, and a quote record is never read as a tick.
  return -1;
}

void CPaperTraderApi::loadInstrumentTables() { paperCTP::loadInstrumentTables(); }

std::string CPaperTraderApi::ensureTradingDay() { return paperCTP::ensureTradingDay(); }

void CPaperTraderApi::copyErrorText(CThostFtdcRspInfoField& info, const std::string& text) {
  // A text too long for the field is cut before a character, never inside one.
  copyText(info.ErrorMsg, std::string_view(text).substr(0, characterCutLength(text.data(), text.size(), sizeof info.ErrorMsg - 1)));
}

// Check loggedIn_ first, as the callers here do: before authentication both stored ids are empty,
// and a record with blank ids would match.
bool CPaperTraderApi::idsMatch(const char* brokerId, const char* investorId) const {
  return brokerId_ == brokerId && userId_ == investorId;
}

// Gives every known instrument the same rates, replacing entries already there; the caller must
// hold positionsMutex_. Margin is 10% of contract value and commission 1.0 per lot: one lot at
// 3500 with a multiplier of 10 ties up 3500, and opening three lots costs 3. The ratios not set
// stay zero from the {} initialisation.
void CPaperTraderApi::setDefaultRates() {
  for (const auto& [id, inst] : instrumentsSnapshot()) {
    CThostFtdcInstrumentMarginRateField m{};
    copyText(m.ExchangeID, textOf(inst.ExchangeID));
    copyText(m.InstrumentID, id);
    m.LongMarginRatioByMoney = 0.1;
    m.ShortMarginRatioByMoney = 0.1;
    marginRates_[id] = m;
    CThostFtdcInstrumentCommissionRateField c{};
    copyText(c.ExchangeID, textOf(inst.ExchangeID));
    copyText(c.InstrumentID, id);
    c.OpenRatioByVolume = 1.0;
    c.CloseRatioByVolume = 1.0;
    c.CloseTodayRatioByVolume = 1.0;
    commissionRates_[id] = c;
  }
}

// ---- session -------------------------------------------------------------------------------

int CPaperTraderApi::ReqAuthenticate(CThostFtdcReqAuthenticateField* req, int requestId) {
  if (!req || !frontConnected_.load()) return -1;
  CThostFtdcRspAuthenticateField rsp{};
  copyText(rsp.BrokerID, textOf(req->BrokerID));
  copyText(rsp.UserID, textOf(req->UserID));
  copyText(rsp.UserProductInfo, textOf(req->UserProductInfo));
  copyText(rsp.AppID, textOf(req->AppID));
  const std::string_view user = textOf(req->UserID), broker = textOf(req->BrokerID);
  if (user.empty() || broker.empty()) {
    answerError(CallbackKind::OnRspAuthenticate, &rsp, gbkText("CTP:认证失败(UserID和BrokerID不能为空哦)"), requestId);
    return 0;
  }
  {
    // The lock covers the ids together with tradingAccount_, which the tick path changes under the
    // same mutex.
    std::lock_guard<std::mutex> g(positionsMutex_);
    // The first authentication binds the object to its user and broker for good. ReqUserLogout
    // does not clear the ids, so another account needs another object.
    if ((!userId_.empty() && userId_ != user) || (!brokerId_.empty() && brokerId_ != broker)) {
      answerError(CallbackKind::OnRspAuthenticate, &rsp,
                  gbkText("CTP:认证失败(UserID和BrokerID需要和上次登录时相同哦)"), requestId);
      return 0;
    }
    userId_ = std::string(user);
    brokerId_ = std::string(broker);
    copyText(tradingAccount_.AccountID, user);
    copyText(tradingAccount_.BrokerID, broker);
  }
  // Set only after the ids are stored, so a login that sees the flag has ids to compare with.
  authenticated_.store(true);
  answer(CallbackKind::OnRspAuthenticate, &rsp, requestId);
  return 0;
}

int CPaperTraderApi::ReqUserLogin(CThostFtdcReqUserLoginField* req, int requestId) {
  if (!req) return -1;
  CThostFtdcRspUserLoginField rsp{};
  copyText(rsp.BrokerID, textOf(req->BrokerID));
  copyText(rsp.UserID, textOf(req->UserID));
  if (!authenticated_.load()) {
    answerError(CallbackKind::OnRspUserLogin, &rsp, gbkText("CTP:登录失败(没有认证)"), requestId);
    return 0;
  }
  if (textOf(req->UserID) != userId_ || textOf(req->BrokerID) != brokerId_) {
    answerError(CallbackKind::OnRspUserLogin, &rsp, gbkText("CTP:登录失败(UserID和BrokerID需要和认证时相同哦)"),
                requestId);
    return 0;
  }
  loggedIn_.store(true);
  // Loaded before the answer is given, so a client acting on OnRspUserLogin finds its account
  // state there.
  loadAccountState();
  copyText(rsp.TradingDay, ensureTradingDay());
  const std::string loginTime = formatOleDate(localNow(), "%H:%M:%S");
  copyText(rsp.LoginTime, loginTime);
  copyText(rsp.SystemName, "PaperCTP");
  // CTP clients number their orders upwards from MaxOrderRef. CTP tells orders apart by front,
  // session and reference together, so the new session id drawn below keeps references that start
  // over from clashing with those of an earlier login.
  copyText(rsp.MaxOrderRef, "1");
  rsp.FrontID = frontId_;
  {
    std::lock_guard<std::mutex> g(ordersMutex_);
    sessionId_ = nextSessionId();
    rsp.SessionID = sessionId_;
  }
  // The exchange times repeat the login time, formatted once, so all the time fields agree to the
  // second.
  copyText(rsp.SHFETime, loginTime);
  copyText(rsp.DCETime, loginTime);
  copyText(rsp.CZCETime, loginTime);
  copyText(rsp.FFEXTime, loginTime);
  copyText(rsp.INETime, loginTime);
  answer(CallbackKind::OnRspUserLogin, &rsp, requestId);
  return 0;
}

int CPaperTraderApi::ReqUserLogout(CThostFtdcUserLogoutField* req, int requestId) {
  if (!req || !loggedIn_.load() || textOf(req->UserID) != userId_ || textOf(req->BrokerID) != brokerId_) return -1;
  // Both flags fall, so the next login needs ReqAuthenticate again, with the same ids. Once
  // loggedIn_ is false, ticks no longer match this object's orders or mark its positions.
  authenticated_.store(false);
  loggedIn_.store(false);
  CThostFtdcUserLogoutField rsp{};
  copyText(rsp.BrokerID, textOf(req->BrokerID));
  copyText(rsp.UserID, textOf(req->UserID));
  answer(CallbackKind::OnRspUserLogout, &rsp, requestId);
  return 0;
}

int CPaperTraderApi::ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* req, int requestId) {
  if (!req || !loggedIn_.load() || textOf(req->UserID) != userId_ || textOf(req->BrokerID) != brokerId_) return -1;
  // The record type is spelled out because a nullptr gives the template nothing to deduce it from.
  // The request itself counts as accepted: the refusal reaches the client through the callback,
  // and the return value is 0.
  answerError<CThostFtdcUserPasswordUpdateField>(CallbackKind::OnRspUserPasswordUpdate, nullptr,
                                                 "Update password is not supported in this system.", requestId);
  return 0;
}

int CPaperTraderApi::ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField* req,
                                                     int requestId) {
  // The account id is compared with the user id because ReqAuthenticate gives the trading account
  // the user's id as its own.
  if (!req || !loggedIn_.load() || textOf(req->AccountID) != userId_ || textOf(req->BrokerID) != brokerId_)
    return -1;
  answerError<CThostFtdcTradingAccountPasswordUpdateField>(CallbackKind::OnRspTradingAccountPasswordUpdate, nullptr,
                                                           "Update password is not supported in this system.",
                                                           requestId);
  return 0;
}

// ---- parked orders and settlement confirm ----------------------------------------------------

int CPaperTraderApi::ReqParkedOrderInsert(CThostFtdcParkedOrderField* req, int requestId) {
  // The parked-order requests share one pattern: a wrong session or foreign ids give -1 and
  // silence, anything else gets a refusal under the request's own callback kind, so a client
  // waiting for that callback is not left hanging.
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  answerError<CThostFtdcParkedOrderField>(CallbackKind::OnRspParkedOrderInsert, nullptr,
                                          "Parked order is not supported in this system.", requestId);
  return 0;
}

int CPaperTraderApi::ReqParkedOrderAction(CThostFtdcParkedOrderActionField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  answerError<CThostFtdcParkedOrderActionField>(CallbackKind::OnRspParkedOrderAction, nullptr,
                                                "Parked order is not supported in this system.", requestId);
  return 0;
}

int CPaperTraderApi::ReqRemoveParkedOrder(CThostFtdcRemoveParkedOrderField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  answerError<CThostFtdcRemoveParkedOrderField>(CallbackKind::OnRspRemoveParkedOrder, nullptr,
                                                "Parked order is not supported in this system.", requestId);
  return 0;
}

int CPaperTraderApi::ReqRemoveParkedOrderAction(CThostFtdcRemoveParkedOrderActionField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  answerError<CThostFtdcRemoveParkedOrderActionField>(CallbackKind::OnRspRemoveParkedOrderAction, nullptr,
                                                      "Parked order is not supported in this system.", requestId);
  return 0;
}

int CPaperTraderApi::ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  const std::string day = ensureTradingDay();
  const std::string time = formatOleDate(localNow(), "%H:%M:%S");
  // Confirms only rows of the newest statement day that are still unconfirmed. A repeated
  // confirmation matches no row, so the day and time of the first one stand. The values are bound
  // by position and must keep the order of the question marks.
  paperStore().Update(
      "UPDATE 'SettlementData' SET ConfirmDay=?, ConfirmTime=? WHERE BrokerID=? AND InvestorID=? AND "
      "ConfirmDay='' AND TradingDay=(SELECT MAX(TradingDay) FROM 'SettlementData');",
      {day, time, brokerId_, userId_});
  // Echoes the caller's own record, whether or not the update changed a row, so confirming with no
  // statement stored also succeeds.
  answer(CallbackKind::OnRspSettlementInfoConfirm, req, requestId);
  return 0;
}

}  // namespace paperCTP
