// Multi-leg contract senders of the client proxy: existence check (601) and save (602) of a
// combination, leg edits (616, 617, 619), the automatic name (618) and the quick spread auto-trade
// (739).

#include <algorithm>
#include <cstring>

#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_support.h"
#include "transport/proxy/strategy_command_record.h"
#include "transport/proxy/strategy_revision_bump.h"

using namespace proxy_detail;

namespace {

const char* const kNotSendable = "目标账户未登录或正在关闭, 命令未发送";
const char* const kTooManyLegs = "组合腿数超过4条, 命令未发送";

CTPAccount* accountOf(const char* id) { return (id && id[0]) ? tillerbay::findAccountById(id) : nullptr; }

template <class Result>
Result resultFromBody(const QKResponse& p) {
  Result r{};
  if (p.result == kResultOk) {
    const std::size_t n = p.bodyLength > 0 ? std::min<std::size_t>(p.bodyLength, sizeof r) : sizeof r;
    std::memcpy(r.data(), p.body, n);
  }
  return r;
}

}  // namespace

bool QKClientProxy::multilegContractExists(const ZRContract* contract) {
  if (!command_ || !contract) return false;
  QKCommand c = blankCommand(601);
  copyFixedText(c.name, contract->userId);
  copyFixedText(c.accountId, contract->accountId);
  setTextPayload(c, contract->GUID);
  return sendAndWait(c).result == 1;
}

QKClientProxy::WaitResult QKClientProxy::saveMultilegContract(ZRContract* contract) {
  if (!contract) return {-1, "组合对象为空，命令未发送"};
  if (!command_) return {-1, "命令通道未就绪，命令未发送"};
  MultilegContractWire w;
  if (!toMultilegContractWire(*contract, w, true)) return {-1, kTooManyLegs};
  QKCommand c = blankCommand(602);
  copyFixedText(c.accountId, contract->accountId);
  setBinaryPayload(c, w);
  const QKResponse r = sendAndWait(c);
  if (r.result != kResultOk) return {r.result, r.message};
  const std::string body = responseBodyText(r, 32);
  if (!body.empty()) copyFixedText(contract->GUID, body.c_str());
  return {0, ""};
}

template <class Result>
void QKClientProxy::sendMultilegEdit(uint16_t code, const ZRContract* d, const FutureStrategy* s, bool strategyForm,
                                     const std::function<void(StrategyCommandRecord&)>& fill,
                                     std::function<void(int32_t, const char*, const Result&)> cb) {
  if (!cb) return;
  const char* accountId = (strategyForm && s) ? s->account_id : (d && d->accountId[0]) ? d->accountId : nullptr;
  CTPAccount* a = accountOf(accountId);
  auto refuse = [&](const std::string& text) {
    postToUiThread([cb, text] { cb(-1, text.c_str(), Result{}); });
  };
  if (!a) return refuse(buildNotLoggedInRefusal(d, strategyForm ? s : nullptr, code).message);
  StrategyCommandRecord r = makeStrategyCommandRecord(code);
  copyFixedText(r.userId, a->user_id);
  copyFixedText(r.accountId, a->id);
  const FutureStrategy* withStrategy = strategyForm ? s : nullptr;
  r.strategyId = withStrategy ? withStrategy->id : 0;
  if (d && d->contract[0]) copyFixedText(r.contract, d->contract);
  else if (withStrategy && withStrategy->leg_count > 0) copyFixedText(r.contract, withStrategy->legs[0].contract);
  if (withStrategy) {
    r.expectedRevision = withStrategy->revision;
    r.checkRevision = 1;
  }
  if (d && d->GUID[0]) copyFixedText(r.text1, d->GUID);
  if (fill) fill(r);
  if (r.code < 0) return refuse(kTooManyLegs);  // the fill refused the record
  if (!canSend(r.accountId)) return refuse(kNotSendable);
  QKCommand c = blankCommand(code);
  copyFixedText(c.accountId, r.accountId);
  setBinaryPayload(c, r);
  // As for the other strategy commands, the back end's counter moved unless it answered 2011: the
  // local copy follows before the caller hears the answer, so the next edit is checked against it.
  const StrategyCommandEcho echo = echoOf(r);
  command_->sendCommand(c, [cb, echo](const QKResponse& p) {
    const int32_t result = p.result == kResultOk ? 0 : -1;
    const std::string message = p.result == kResultOk ? "" : p.message;
    const Result record = resultFromBody<Result>(p);
    const bool stale = p.result == kStaleRevision;
    postToUiThread([cb, echo, stale, result, message, record] {
      if (!stale) bumpLocalRevision(echo);
      cb(result, message.c_str(), record);
    });
  });
}

void QKClientProxy::setMultilegLeg(const ZRContract* d, const FutureStrategy* s, int32_t legIndex, const char* contract,
                                   int32_t value, SetLegCallback cb) {
  sendMultilegEdit<QKMultilegSetLegResult>(616, d, s, true, [&](StrategyCommandRecord& r) {
    r.intArg1 = legIndex;
    r.intArg2 = value;
    if (contract && contract[0]) copyFixedText(r.contract, contract);
    if (d) copyFixedText(r.text2, d->contract);
  }, std::move(cb));
}

void QKClientProxy::setMultilegLegNum(const ZRContract* d, const FutureStrategy* s, int32_t legIndex, int32_t num,
                                      SetLegCallback cb) {
  sendMultilegEdit<QKMultilegSetLegResult>(617, d, s, true, [&](StrategyCommandRecord& r) {
    r.intArg1 = legIndex;
    r.intArg2 = num;
  }, std::move(cb));
}

void QKClientProxy::setMultilegLegPriceMode(const ZRContract* d, int32_t legIndex, int32_t priceMode,
                                            SetLegCallback cb) {
  sendMultilegEdit<QKMultilegSetLegResult>(619, d, nullptr, false, [&](StrategyCommandRecord& r) {
    r.intArg1 = legIndex;
    r.intArg2 = priceMode;
  }, std::move(cb));
}

void QKClientProxy::queryMultilegAutoName(const ZRContract* d, const FutureStrategy* s, AutoNameCallback cb) {
  sendMultilegEdit<QKMultilegAutoNameResult>(618, d, s, true, [&](StrategyCommandRecord& r) {
    if (s || !d || d->legList.empty()) return;
    MultilegContractWire w;
    if (!toMultilegContractWire(*d, w, false)) {
      r.code = -1;  // more than four legs: never sent cut
      return;
    }
    std::memcpy(r.blob, &w, sizeof w);
    r.blobLength = sizeof w;
  }, std::move(cb));
}

void QKClientProxy::quickCreateSpreadAutotrade(const char* accountId, const char* contract, int32_t valueA,
                                               const char* text, int32_t valueB, ResultCallback cb) {
  if (!cb) return;
  CTPAccount* a = accountOf(accountId);
  if (!a) return reportCommandNotSent(std::move(cb));
  StrategyCommandRecord r = makeStrategyCommandRecord(739);
  copyFixedText(r.userId, a->user_id);
  copyFixedText(r.accountId, a->id);
  copyFixedText(r.contract, contract ? contract : "");
  copyFixedText(r.text1, text ? text : "");
  r.intArg1 = valueA;
  r.intArg2 = valueB;
  if (!canSend(r.accountId)) return reportCommandNotSent(std::move(cb));
  QKCommand c = blankCommand(739);
  copyFixedText(c.accountId, r.accountId);
  setBinaryPayload(c, r);
  stampIdempotencyKey(c);
  command_->sendCommand(c, [cb = std::move(cb)](const QKResponse& p) {
    const int32_t result = p.result == kResultOk ? 0 : -1;
    const std::string message = p.result == kResultOk ? "" : p.message;
    const std::string body = responseBodyText(p);
    postToUiThread([cb, result, message, body] { cb(result, message.c_str(), body.c_str()); });
  });
}
