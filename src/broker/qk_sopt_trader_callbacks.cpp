// QKSoptTraderApi as the stock-option CThostFtdcTraderSpi. Every callback passes the adapter's own
// gate first. Records that both builds share run the futures handling as they are; the others are
// carried into the futures layout first (on the stack) and then handled as the futures adapter's
// openctp flavour handles them. Instruments, combination positions and combination actions are
// handled here.

#include <cstdio>
#include <cstring>

#include "broker/field_copy.h"
#include "broker/qk_sopt_trader_api.h"
#include "broker/sopt_conversions.h"
#include "broker/trader_answers.h"

// Expands to two locals in the callback's own scope, so it must stand as a full statement at the
// top of a void function. Both last until the callback returns and go in reverse order: the mutex
// is freed first, then the gate is left. The gate comes first, so a callback still waiting for the
// mutex is already inside the gate scope. Once the gate refuses entry, the callback returns
// without touching the handlers. The mutex lets one callback at a time through to the handlers and
// is recursive, so code further down on the same thread may lock it again.
#define KS_ADMIT                                                            \
  CallbackGate::Scope scope(ownGate_);                                      \
  if (!scope) return;                                                       \
  std::lock_guard<std::recursive_mutex> delivery(callbackMembersMutex());

// The base class name in the call below is needed: an unqualified call would dispatch virtually
// back to this override and recurse without end. The same holds for the other forwarding
// callbacks.
void QKSoptTraderApi::OnFrontConnected() {
  KS_ADMIT
  QKCtpTraderApi::OnFrontConnected();
}

void QKSoptTraderApi::OnFrontDisconnected(int nReason) {
  KS_ADMIT
  QKCtpTraderApi::OnFrontDisconnected(nReason);
}

// Touches no member, so it needs neither the gate nor the lock.
void QKSoptTraderApi::OnHeartBeatWarning(int) {}

void QKSoptTraderApi::OnRspAuthenticate(CThostFtdcRspAuthenticateField* rsp, CThostFtdcRspInfoField* info, int id,
                                        bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspAuthenticate(rsp, info, id, last);
}

// The record has one type in both builds, so the pointers pass on unchanged and unchecked; a null
// login or info reaches the futures handling as null.
void QKSoptTraderApi::OnRspUserLogin(CThostFtdcRspUserLoginField* login, CThostFtdcRspInfoField* info, int id,
                                     bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspUserLogin(login, info, id, last);
}

void QKSoptTraderApi::OnRspUserLogout(CThostFtdcUserLogoutField* logout, CThostFtdcRspInfoField* info, int id,
                                      bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspUserLogout(logout, info, id, last);
}

void QKSoptTraderApi::OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* rsp, CThostFtdcRspInfoField* info,
                                              int id, bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspUserPasswordUpdate(rsp, info, id, last);
}

void QKSoptTraderApi::OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField* rsp,
                                                        CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspTradingAccountPasswordUpdate(rsp, info, id, last);
}

void QKSoptTraderApi::OnRspOrderInsert(ctp_sopt::CThostFtdcInputOrderField* in, CThostFtdcRspInfoField* info, int id,
                                       bool last) {
  KS_ADMIT
  CThostFtdcInputOrderField f;
  // f is filled by bridged alone and lives in this stack frame, so whatever the futures handling
  // wants to keep it must copy before it returns.
  QKCtpTraderApi::OnRspOrderInsert(bridged(in, f), info, id, last);
}

void QKSoptTraderApi::OnRspOrderAction(ctp_sopt::CThostFtdcInputOrderActionField* in, CThostFtdcRspInfoField* info,
                                       int id, bool last) {
  KS_ADMIT
  CThostFtdcInputOrderActionField f;
  QKCtpTraderApi::OnRspOrderAction(bridged(in, f), info, id, last);
}

void QKSoptTraderApi::OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* rsp,
                                                 CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspSettlementInfoConfirm(rsp, info, id, last);
}

// A refused combination action reaches the worker through the error callback: its report will never
// come, and an action report carrying the refused volume would be taken for a done combination.
void QKSoptTraderApi::reportCombActionRefused(const ctp_sopt::CThostFtdcInputCombActionField* input,
                                              const CThostFtdcRspInfoField* info) {
  // info is read below without further checks, so a null one ends here, and without a handler no
  // text is built.
  if (!onError || info == nullptr) return;
  // Zero-filled, so a null input still gives a valid message with an empty ref and instrument. The
  // sizes leave room for 12 and 30 characters and the terminator.
  char ref[13] = {};
  char instrument[31] = {};
  if (input) {
    copyField(ref, input->CombActionRef);
    copyField(instrument, input->InstrumentID);
  }
  // 200 bytes hold the longest text: 46 fixed characters, 12 of ref, 30 of instrument, 11 for a
  // negative ten-digit error number and 80 of message make 179, plus the terminator. The precision
  // in %.80s also stops the read after 80 bytes. A longer format or field needs this sum done
  // again, or snprintf cuts the end off.
  char text[200];
  std::snprintf(text, sizeof text, "Trader CombAction refused ref=%s instrument=%s [%d] %.80s", ref, instrument,
                info->ErrorID, info->ErrorMsg);
  // Runs with the delivery mutex held, so a slow handler holds up the other callbacks. text is
  // gone when this function returns.
  onError(info->ErrorID, text);
}

void QKSoptTraderApi::OnRspCombActionInsert(ctp_sopt::CThostFtdcInputCombActionField* input,
                                            CThostFtdcRspInfoField* info, int, bool) {
  KS_ADMIT
  if (isRspError(info)) reportCombActionRefused(input, info);  // an accepted action is followed by its report
}

// Nothing here remembers refs, so this callback and OnRspCombActionInsert each call onError for an
// error they carry.
void QKSoptTraderApi::OnErrRtnCombActionInsert(ctp_sopt::CThostFtdcInputCombActionField* input,
                                               CThostFtdcRspInfoField* info) {
  KS_ADMIT
  if (isRspError(info)) reportCombActionRefused(input, info);
}

void QKSoptTraderApi::OnRspQryOrder(ctp_sopt::CThostFtdcOrderField* in, CThostFtdcRspInfoField* info, int id,
                                    bool last) {
  KS_ADMIT
  CThostFtdcOrderField f;
  // There is no early return for a null record: a CTP query without rows answers with a null
  // record and last set, and the futures handling still has to see that the list has ended. The
  // other query answers forward in the same way.
  QKCtpTraderApi::OnRspQryOrder(bridged(in, f), info, id, last);
}

void QKSoptTraderApi::OnRspQryTrade(ctp_sopt::CThostFtdcTradeField* in, CThostFtdcRspInfoField* info, int id,
                                    bool last) {
  KS_ADMIT
  CThostFtdcTradeField f;
  QKCtpTraderApi::OnRspQryTrade(bridged(in, f), info, id, last);
}

void QKSoptTraderApi::OnRspQryInvestorPosition(ctp_sopt::CThostFtdcInvestorPositionField* in,
                                               CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  CThostFtdcInvestorPositionField f;
  QKCtpTraderApi::OnRspQryInvestorPosition(bridged(in, f), info, id, last);
}

// Account records are common to both builds, so no local copy is made, unlike in the position
// answer above.
void QKSoptTraderApi::OnRspQryTradingAccount(CThostFtdcTradingAccountField* in, CThostFtdcRspInfoField* info, int id,
                                             bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspQryTradingAccount(in, info, id, last);
}

void QKSoptTraderApi::OnRspQryInstrumentMarginRate(ctp_sopt::CThostFtdcInstrumentMarginRateField* in,
                                                   CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  CThostFtdcInstrumentMarginRateField f;
  QKCtpTraderApi::OnRspQryInstrumentMarginRate(bridged(in, f), info, id, last);
}

void QKSoptTraderApi::OnRspQryInstrumentCommissionRate(ctp_sopt::CThostFtdcInstrumentCommissionRateField* in,
                                                       CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  CThostFtdcInstrumentCommissionRateField f;
  QKCtpTraderApi::OnRspQryInstrumentCommissionRate(bridged(in, f), info, id, last);
}

void QKSoptTraderApi::OnRspQryExchange(CThostFtdcExchangeField* in, CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspQryExchange(in, info, id, last);
}

void QKSoptTraderApi::OnRspQryProduct(ctp_sopt::CThostFtdcProductField* in, CThostFtdcRspInfoField* info, int id,
                                      bool last) {
  KS_ADMIT
  CThostFtdcProductField f;
  QKCtpTraderApi::OnRspQryProduct(bridged(in, f), info, id, last);
}

// Does not pass through the futures handling of instruments. The row is converted directly into
// instrumentScratch_, a member reused from row to row, so it may be used only under the mutex that
// KS_ADMIT takes. The event handed over is this adapter's own, separate from the base's load wait.
void QKSoptTraderApi::OnRspQryInstrument(ctp_sopt::CThostFtdcInstrumentField* in, CThostFtdcRspInfoField* info,
                                         int requestId, bool isLast) {
  KS_ADMIT
  deliverInstrumentAnswer(*this, instrumentScratch_, soptInstrumentsLoaded_, in, info, requestId, isLast,
                          convertSoptInstrument);
}

void QKSoptTraderApi::OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* in, CThostFtdcRspInfoField* info, int id,
                                             bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspQrySettlementInfo(in, info, id, last);
}

void QKSoptTraderApi::OnRspQryNotice(CThostFtdcNoticeField* in, CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspQryNotice(in, info, id, last);
}

// Goes from the stock-option record straight to the handler's type, with no futures record in
// between. requestId and isLast go along so that the end of the list is not lost.
void QKSoptTraderApi::OnRspQryInvestorPositionCombineDetail(ctp_sopt::CThostFtdcInvestorPositionCombineDetailField* in,
                                                            CThostFtdcRspInfoField* info, int requestId, bool isLast) {
  KS_ADMIT
  deliverListAnswer(*this, onQueryCombPosition, in, info, requestId, isLast, convertSoptCombPosition);
}

void QKSoptTraderApi::OnRspQryOptionInstrTradeCost(ctp_sopt::CThostFtdcOptionInstrTradeCostField* in,
                                                   CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  CThostFtdcOptionInstrTradeCostField f;
  QKCtpTraderApi::OnRspQryOptionInstrTradeCost(bridged(in, f), info, id, last);
}

void QKSoptTraderApi::OnRspQryOptionInstrCommRate(ctp_sopt::CThostFtdcOptionInstrCommRateField* in,
                                                  CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  CThostFtdcOptionInstrCommRateField f;
  QKCtpTraderApi::OnRspQryOptionInstrCommRate(bridged(in, f), info, id, last);
}

// ETF-option rates are carried into the ordinary option commission record and take the same path
// as OnRspQryOptionInstrCommRate. From there on, only the request id and the converted fields can
// tell the two kinds of answer apart.
void QKSoptTraderApi::OnRspQryETFOptionInstrCommRate(ctp_sopt::CThostFtdcETFOptionInstrCommRateField* in,
                                                     CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  CThostFtdcOptionInstrCommRateField f;
  QKCtpTraderApi::OnRspQryOptionInstrCommRate(bridged(in, f), info, id, last);
}

void QKSoptTraderApi::OnRspError(CThostFtdcRspInfoField* info, int id, bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspError(info, id, last);
}

// A pushed report has no request id or last flag, so the handling has only the converted record to
// match it to an order.
void QKSoptTraderApi::OnRtnOrder(ctp_sopt::CThostFtdcOrderField* in) {
  KS_ADMIT
  CThostFtdcOrderField f;
  QKCtpTraderApi::OnRtnOrder(bridged(in, f));
}

void QKSoptTraderApi::OnRtnTrade(ctp_sopt::CThostFtdcTradeField* in) {
  KS_ADMIT
  CThostFtdcTradeField f;
  QKCtpTraderApi::OnRtnTrade(bridged(in, f));
}

void QKSoptTraderApi::OnErrRtnOrderInsert(ctp_sopt::CThostFtdcInputOrderField* in, CThostFtdcRspInfoField* info) {
  KS_ADMIT
  CThostFtdcInputOrderField f;
  QKCtpTraderApi::OnErrRtnOrderInsert(bridged(in, f), info);
}

// Takes the order action record, whereas OnRspOrderAction takes the input record of the action.
// The type of f selects the matching conversion and base overload, so the two are not
// interchangeable.
void QKSoptTraderApi::OnErrRtnOrderAction(ctp_sopt::CThostFtdcOrderActionField* in, CThostFtdcRspInfoField* info) {
  KS_ADMIT
  CThostFtdcOrderActionField f;
  QKCtpTraderApi::OnErrRtnOrderAction(bridged(in, f), info);
}

void QKSoptTraderApi::OnRtnCombAction(ctp_sopt::CThostFtdcCombActionField* in) {
  KS_ADMIT
  if (!in || !onCombAction) return;
  // Reached only with a record and a handler, so no conversion is done for nothing. Refusals do
  // not come this way; they go to onError through reportCombActionRefused.
  QKCombAction out;
  convertSoptCombAction(*in, out);
  onCombAction(out);
}

// The notice stays in the vendor API's own memory, which is valid only during the callback, so
// text that is needed later must be copied by then.
void QKSoptTraderApi::OnRspQryTradingNotice(CThostFtdcTradingNoticeField* in, CThostFtdcRspInfoField* info, int id,
                                            bool last) {
  KS_ADMIT
  QKCtpTraderApi::OnRspQryTradingNotice(in, info, id, last);
}

#undef KS_ADMIT
