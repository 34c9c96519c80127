// The strategy, trigger-line, multi-leg and auto-trade commands of the client proxy: the records they
// fill and the two ways they are sent (called back on the UI thread, or waited for), with the
// refusals made before sending, the stale-data popup of answer 2011 and the local revision bump. A
// checked command carries the revision of the copy its caller read; the back end tells this front
// end's own changes since from another client's.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/text_util.h"
#include "core/trace_print_utf8.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/sender_support.h"
#include "transport/proxy/strategy_command_record.h"
#include "transport/proxy/strategy_revision_bump.h"

using namespace proxy_detail;

namespace {

const char* const kTradeLocked = "策略已锁定交易, 已拦下本笔";
const char* const kNotSendable = "目标账户未登录或正在关闭, 命令未发送";

// Steady-clock time of the last popup; INT64_MIN means none has been shown yet.
std::atomic<int64_t> g_lastPopupMs{INT64_MIN};
std::atomic<void (*)(const char*, const char*)> g_popup{nullptr};

int64_t tickMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// UI thread: the popup telling the user that another client changed the data, once per 2 s.
void showStalePopup() {
  const int64_t now = tickMs();
  const int64_t last = g_lastPopupMs.load();
  // The sentinel is tested first because now - INT64_MIN would overflow. With a popup at 10,000
  // ms, one at 11,500 is dropped and one at 12,000 is shown; a dropped one does not extend the
  // interval, since only a passed test stores the time.
  if (last != INT64_MIN && now - last < 2000) return;
  g_lastPopupMs.store(now);
  if (auto* popup = g_popup.load()) popup("操作被拒绝", "数据已被其他客户端修改\n界面已同步最新状态, 请确认后重试");
}

// Codes the front end holds back itself while the strategy they name is locked for trading.
bool isTradeLockedCode(int32_t code) {
  return (code >= 431 && code <= 436) || code == 731 || code == 732;
}

// Reads the lock from the local strategy copy. A strategy the client map does not have counts as
// unlocked, so the command goes on to the next check.
bool tradeLocked(const StrategyCommandRecord& r) {
  if (!isTradeLockedCode(r.code)) return false;
  auto s = getClientFutureStrategy(r.strategyId);
  return s && s->is_trade_locked != 0;
}

// Wraps the whole record as the command's binary payload. The account id is also copied into the
// command itself, beside the one inside the record.
QKCommand commandOf(const StrategyCommandRecord& r) {
  QKCommand c = blankCommand(static_cast<uint16_t>(r.code));
  copyFixedText(c.accountId, r.accountId);
  setBinaryPayload(c, r);
  return c;
}

// The account of an id from the front end's account list, or null.
CTPAccount* accountOf(const char* id) { return (id && id[0]) ? tillerbay::findAccountById(id) : nullptr; }

// Takes both ids from the account found in the list rather than from the caller's strategy or
// contract.
void setIdentity(StrategyCommandRecord& r, const CTPAccount& a) {
  copyFixedText(r.userId, a.user_id);
  copyFixedText(r.accountId, a.id);
}

// Returns a pointer into the strategy, or to a literal when it is null or has no legs, so copy the
// text while the strategy is still held.
const char* firstLegContract(const FutureStrategy* s) {
  return s && s->leg_count > 0 ? s->legs[0].contract : "";
}

// N is deduced from the array, so the write is bounded by the field's own size and always
// terminated.
template <std::size_t N>
void setDecimal(char (&field)[N], long long v) {
  std::snprintf(field, N, "%lld", v);
}

}  // namespace

void QKClientProxy::setStaleDataPopup(void (*popup)(const char* title, const char* text)) noexcept {
  g_popup.store(popup);
}

void QKClientProxy::resetStaleDataPopupClockForTest() noexcept { g_lastPopupMs.store(INT64_MIN); }

// Needs a command channel, a non-empty account id and a logged-in account, tested in that order so
// the login lookup never sees a null or empty id.
bool QKClientProxy::canSend(const char* accountId) const {
  return command_ && accountId && accountId[0] && isAccountLoggedIn(accountId);
}

// Sends without blocking and reports through postToUiThread, refusals included, so the callback
// gets its result by the same route in every case. Without a callback nothing is sent at all. The
// lock is tested before the login, so a locked strategy reports the lock even if its account is
// logged out as well.
void QKClientProxy::sendStrategyCommand(const StrategyCommandRecord& record, ResultCallback callback) {
  if (!callback) return;
  if (tradeLocked(record)) {
    postToUiThread([cb = std::move(callback)] { cb(-1, kTradeLocked, ""); });
    return;
  }
  if (!canSend(record.accountId)) {
    postToUiThread([cb = std::move(callback)] { cb(-1, kNotSendable, ""); });
    return;
  }
  QKCommand c = commandOf(record);
  stampIdempotencyKey(c);
  // Only these few fields are kept for the answer, so the callback does not have to carry the
  // 6,912-byte record.
  const StrategyCommandEcho echo = echoOf(record);
  command_->sendCommand(c, [echo, cb = std::move(callback)](const QKResponse& p) {
    // The caller sees just 0 or -1; the back end's own result code stays here, where it decides
    // between the popup and the revision raise.
    const int32_t result = p.result == kResultOk ? 0 : -1;
    // Message and body are copied into strings because the posted job may run after the response
    // has gone.
    std::string message = p.result == kResultOk ? "" : p.message;
    std::string body = responseBodyText(p);
    const bool stale = p.result == kStaleRevision;
    // The back end raised its counter with the answer: so does the local copy, at once, so that a
    // command built before the callback runs on the UI thread carries the new revision.
    if (!stale) bumpLocalRevision(echo);
    postToUiThread([=] {
      if (stale) showStalePopup();
      cb(result, message.c_str(), body.c_str());
    });
  });
}

// Sends and blocks until the answer is there. The two local refusals return before anything is
// sent and leave body as it was; after an answer body is filled for failures too, so check the
// code before using it.
QKClientProxy::WaitResult QKClientProxy::sendStrategyCommandSync(const StrategyCommandRecord& record, std::string* body) {
  if (tradeLocked(record)) return {-1, kTradeLocked};
  if (!canSend(record.accountId)) return {-1, kNotSendable};
  QKCommand c = commandOf(record);
  const QKResponse p = sendAndWait(c);
  const StrategyCommandEcho echo = echoOf(record);
  WaitResult w{0, ""};
  if (p.result != kResultOk) w = {-1, p.message};
  // Raised before the caller goes on: its next command (often at once, on the same thread) carries it.
  if (p.result == kStaleRevision) postToUiThread([] { showStalePopup(); });
  else bumpLocalRevision(echo);
  if (body) *body = responseBodyText(p);
  return w;
}

// Fills what the strategy commands share: identity, strategy id, contract and the revision check.
// Returns false for a null strategy or an account that is not in the list, and the record must
// then not be sent. The contract is the one passed in if it has a code, otherwise the strategy's
// first leg.
bool QKClientProxy::fillStrategyCommon(StrategyCommandRecord& r, const FutureStrategy* s, const ZRContract* contract) {
  if (!s) return false;
  CTPAccount* a = accountOf(s->account_id);
  if (!a) return false;
  setIdentity(r, *a);
  r.strategyId = s->id;
  r.triggerLineId = 0;
  copyFixedText(r.contract, (contract && contract->contract[0]) ? contract->contract : firstLegContract(s));
  // The revision of the copy the caller passed, not of the newest local one, so an edit based on
  // old data can be recognised as stale.
  r.expectedRevision = s->revision;
  r.checkRevision = 1;
  return true;
}

// The common path of the callback senders: shared fields first, then fill for the command's own
// arguments, then the send. That order lets fill read or override the shared fields. fill runs
// before this returns, so the lambdas below can capture their arguments by reference, and it runs
// only once s is known to be non-null, so they can read the strategy without testing it.
void QKClientProxy::sendFilled(StrategyCommandRecord& r, const FutureStrategy* s, const ZRContract* contract,
                               ResultCallback cb, const std::function<void(StrategyCommandRecord&)>& fill) {
  if (!cb) return;
  if (!fillStrategyCommon(r, s, contract)) {
    reportCommandNotSent(std::move(cb));
    return;
  }
  if (fill) fill(r);
  sendStrategyCommand(r, std::move(cb));
}

#define KS_SIMPLE_STRATEGY_SENDER(Name, Code)                                                              \
  void QKClientProxy::Name(const ZRContract* contract, const FutureStrategy* strategy, ResultCallback cb) { \
    StrategyCommandRecord r = makeStrategyCommandRecord(Code);                                            \
    sendFilled(r, strategy, contract, std::move(cb), {});                                                  \
  }
// Both closes carry the shared fields alone, hence the empty fill.
KS_SIMPLE_STRATEGY_SENDER(sendStrategyForceClose, 431)
KS_SIMPLE_STRATEGY_SENDER(sendStrategyNormalClose, 432)
#undef KS_SIMPLE_STRATEGY_SENDER

void QKClientProxy::sendStrategyOpenPositionExist(const ZRContract* contract, const FutureStrategy* s, int32_t a,
                                                  int32_t b, ResultCallback cb) {
  // The two numbers go out unchanged as the first two integer arguments.
  StrategyCommandRecord r = makeStrategyCommandRecord(433);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) {
    x.intArg1 = a;
    x.intArg2 = b;
  });
}

void QKClientProxy::sendStrategyIncreasePosition(const ZRContract* contract, const FutureStrategy* s, int32_t volume,
                                                 ResultCallback cb) {
  // Increase (434) and decrease (435) differ only in their code: the volume is passed on as given,
  // and no sign is applied here.
  StrategyCommandRecord r = makeStrategyCommandRecord(434);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) { x.intArg1 = volume; });
}

void QKClientProxy::sendStrategyDecreasePosition(const ZRContract* contract, const FutureStrategy* s, int32_t volume,
                                                 ResultCallback cb) {
  StrategyCommandRecord r = makeStrategyCommandRecord(435);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) { x.intArg1 = volume; });
}

void QKClientProxy::sendStrategyExecuteLegPosition(const ZRContract* contract, const FutureStrategy* s,
                                                   const char* text1, const char* text2, int32_t a, int32_t b,
                                                   ResultCallback cb) {
  StrategyCommandRecord r = makeStrategyCommandRecord(436);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) {
    // A null text is sent as an empty one, so callers may leave either out.
    copyFixedText(x.text1, text1 ? text1 : "");
    copyFixedText(x.text2, text2 ? text2 : "");
    x.intArg1 = a;
    x.intArg2 = b;
  });
}

void QKClientProxy::sendStrategyCreateFromPosition(const ZRContract* contract, const FutureStrategy* s, int32_t a,
                                                   int32_t b, double value, ResultCallback cb) {
  StrategyCommandRecord r = makeStrategyCommandRecord(438);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) {
    // Reads the id that fillStrategyCommon has just stored, so the strategy is named in both
    // strategyId and idArg1.
    x.idArg1 = x.strategyId;
    x.intArg1 = a;
    x.intArg2 = b;
    x.value1 = value;
  });
}

void QKClientProxy::sendStrategyUpdateName(const ZRContract* contract, const FutureStrategy* s, ResultCallback cb) {
  StrategyCommandRecord r = makeStrategyCommandRecord(450);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) {
    copyFixedText(x.text1, s->strategy_name);
    // A missing sub-name is sent as a dash, so the field is never empty.
    copyFixedText(x.text2, s->strategy_sub_name[0] ? s->strategy_sub_name : "-");
  });
}

void QKClientProxy::sendStrategyUpdateTradeLock(const ZRContract* contract, const FutureStrategy* s, bool lock,
                                                ResultCallback cb) {
  // The new lock state travels as 1 or 0. Code 457 is not among the codes tradeLocked holds back,
  // so a locked strategy can still be unlocked.
  StrategyCommandRecord r = makeStrategyCommandRecord(457);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) { x.intArg1 = lock ? 1 : 0; });
}

void QKClientProxy::sendStrategyUpdateLegTradeLock(const ZRContract* contract, const FutureStrategy* s, int64_t legId,
                                                   bool lock, ResultCallback cb) {
  StrategyCommandRecord r = makeStrategyCommandRecord(458);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) {
    // The leg id goes as decimal text, so 42 becomes "42"; the lock state takes the first integer
    // argument.
    setDecimal(x.text1, static_cast<long long>(legId));
    x.intArg1 = lock ? 1 : 0;
  });
}

void QKClientProxy::sendStrategyMultilegUpdateLeg(const ZRContract* contract, const FutureStrategy* s, int32_t legIndex,
                                                  ResultCallback cb) {
  if (!cb) return;
  // The bound is the smaller of the leg count and four. With leg_count 2, index 1 passes and index
  // 2 is refused; with leg_count 6, index 4 is refused although it is below the count. This runs
  // before the lambda indexes legs.
  if (!s || legIndex < 0 || legIndex >= std::min(s->leg_count, kMaxCommandLegs)) {
    reportCommandNotSent(std::move(cb));
    return;
  }
  StrategyCommandRecord r = makeStrategyCommandRecord(611);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) {
    x.intArg1 = legIndex;
    // Converted in a local of its own type and then copied, as the blob is plain bytes. Its 688
    // bytes fit well within the blob's 6,144.
    StrategyLegWire w;
    toStrategyLegWire(s->legs[legIndex], w);
    std::memcpy(x.blob, &w, sizeof w);
    x.blobLength = sizeof w;
  });
}

void QKClientProxy::sendStrategyUpdateTrailstop(const ZRContract* contract, const FutureStrategy* s, ResultCallback cb,
                                                uint8_t flag) {
  StrategyCommandRecord r = makeStrategyCommandRecord(451);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) {
    x.intArg1 = s->trail_stop_tick;
    x.intArg2 = s->trail_stop_type;
    // The divisor is never sent below 2: 0 and 1 go out as 2, while 5 stays 5.
    x.intArg3 = std::max(2, s->trail_stop_divisor);
    x.intArg4 = flag;
    // The four value slots have a fixed order: initial stop, trailing stop, then the hhv and llv
    // prices.
    x.value1 = s->actual_init_stop_price;
    x.value2 = s->actual_trail_stop_price;
    x.value3 = s->hhv_price;
    x.value4 = s->llv_price;
  });
}

void QKClientProxy::updateStrategyTrailStopAndSetting(const ZRContract* contract, const FutureStrategy* s,
                                                      ResultCallback cb) {
  StrategyCommandRecord r = makeStrategyCommandRecord(452);
  sendFilled(r, s, contract, std::move(cb), [&](StrategyCommandRecord& x) {
    // strnlen keeps the read inside setting_config even if it has no terminator. The cap of 6,143
    // leaves at least one zero byte in the 6,144-byte blob, and blobLength does not count it.
    const std::size_t n = std::min<std::size_t>(strnlen(s->setting_config, sizeof s->setting_config), 6143);
    std::memcpy(x.blob, s->setting_config, n);
    x.blobLength = static_cast<int32_t>(n);
  });
}

// Waits for the answer and drops the response body. A null strategy and an unknown account both
// end in the refusal below, before any sending.
QKClientProxy::WaitResult QKClientProxy::sendStrategyUpdateXy(const ZRContract* contract, const FutureStrategy* s) {
  StrategyCommandRecord r = makeStrategyCommandRecord(430);
  if (!fillStrategyCommon(r, s, contract)) {
    const RefusalResult f = buildNotLoggedInRefusal(contract, s, 430);
    return {f.result, f.message};
  }
  // The value slots are doubles, so x is converted while y goes as it is.
  r.value1 = static_cast<double>(s->x);
  r.value2 = s->y;
  return sendStrategyCommandSync(r, nullptr);
}

// Shared by the four trigger-line commands. Either the strategy or the line may be null, but not
// both, and 511 and 512 need the line because their arguments are read from it. Account, line id
// and revision come from the line when there is one, whereas the strategy id comes from the
// strategy first.
QKClientProxy::WaitResult QKClientProxy::sendTriggerLineCommand(uint16_t code, const ZRContract* contract,
                                                                const FutureStrategy* s, TriggerOrder* line) {
  if (!s && !line) return {-1, "触发线命令缺少策略和触发线, 命令未发送"};
  if ((code == 511 || code == 512) && !line) return {-1, "触发线命令缺少触发线, 命令未发送"};
  StrategyCommandRecord r = makeStrategyCommandRecord(code);
  // One of the two is non-null after the first test, so the fallback to the strategy cannot
  // dereference null.
  CTPAccount* a = accountOf(line ? line->account_id : s->account_id);
  if (!a) {
    const RefusalResult f = buildNotLoggedInRefusal(contract, s, code);
    return {f.result, f.message};
  }
  setIdentity(r, *a);
  r.strategyId = s ? s->id : line->strategy_id;
  r.triggerLineId = line ? line->id : 0;
  // Picks the first contract that has a code: the one passed in, then the line's, then the
  // strategy's first leg. With no strategy the last step yields an empty text.
  const char* code32 = (contract && contract->contract[0]) ? contract->contract
                       : (line && line->contract[0])        ? line->contract
                                                            : firstLegContract(s);
  copyFixedText(r.contract, code32);
  // With a line, the revision sent is the line's own counter, which moves separately from the
  // strategy's.
  r.expectedRevision = line ? line->revision : s->revision;
  r.checkRevision = 1;
  switch (code) {
    // A new line has too many fields for the argument slots, so it travels as a wire struct in the
    // blob.
    case 510: {
      TriggerLineWire w;
      fillTriggerLineWire(w, line);
      std::memcpy(r.blob, &w, sizeof w);
      r.blobLength = sizeof w;
      break;
    }
    case 511:
      // 511 carries the line's action, horizon, position and timing settings; its coordinates are
      // not part of it and go with 512.
      r.intArg1 = line->trigged_action;
      r.intArg2 = line->horizon_type;
      r.intArg3 = line->trigged_position;
      r.intArg4 = line->is_on_time;
      r.intArg5 = line->on_time_long;
      // Empty texts are replaced by a placeholder, a dash for the description and 0 for the two
      // names, so none of the three fields goes out empty.
      copyFixedText(r.text1, line->trigged_desc[0] ? line->trigged_desc : "-");
      r.idArg1 = line->action_strategy_id;
      copyFixedText(r.text2, line->action_strategy_name[0] ? line->action_strategy_name : "0");
      r.idArg2 = line->action_strategy_leg_id;
      copyFixedText(r.text3, line->action_strategy_leg_name[0] ? line->action_strategy_leg_name : "0");
      break;
    case 512:
      // Both end points go in every time, in the order x1, y1, x2, y2, even if only one has moved.
      r.value1 = static_cast<double>(line->x1);
      r.value2 = line->y1;
      r.value3 = static_cast<double>(line->x2);
      r.value4 = line->y2;
      break;
    // 513 needs no arguments beyond the ids set above.
    default:
      break;
  }
  std::string body;
  WaitResult w = sendStrategyCommandSync(r, &body);
  // The answer to a successful add holds the new line's id as decimal text: a body of "1234" sets
  // line->id to 1234. Later updates and the delete send that id, so the caller should keep using
  // the same object. After a failure the id is unchanged.
  if (code == 510 && w.code == 0 && line && !body.empty()) line->id = std::strtoll(body.c_str(), nullptr, 10);
  return w;
}

QKClientProxy::WaitResult QKClientProxy::sendTriggerLineAdd(const ZRContract* c, const FutureStrategy* s, TriggerOrder* l) {
  return sendTriggerLineCommand(510, c, s, l);
}
QKClientProxy::WaitResult QKClientProxy::sendTriggerLineUpdatePrice(const ZRContract* c, const FutureStrategy* s,
                                                                    TriggerOrder* l) {
  // Despite the name this sends 511, the action settings; a moved line is sent by
  // sendTriggerLineUpdateXy.
  return sendTriggerLineCommand(511, c, s, l);
}
QKClientProxy::WaitResult QKClientProxy::sendTriggerLineUpdateXy(const ZRContract* c, const FutureStrategy* s,
                                                                 TriggerOrder* l) {
  return sendTriggerLineCommand(512, c, s, l);
}
QKClientProxy::WaitResult QKClientProxy::sendTriggerLineDelete(const ZRContract* c, const FutureStrategy* s,
                                                               TriggerOrder* l) {
  return sendTriggerLineCommand(513, c, s, l);
}

// The counterpart of fillStrategyCommon for commands on a contract. It sets no strategy id and no
// revision, so checkRevision stays 0 from makeStrategyCommandRecord and bumpLocalRevision does
// nothing for them. False means a null contract or an account that is not in the list.
bool QKClientProxy::fillContractCommon(StrategyCommandRecord& r, const ZRContract* contract) {
  CTPAccount* a = contract ? accountOf(contract->accountId) : nullptr;
  if (!a) return false;
  setIdentity(r, *a);
  copyFixedText(r.contract, contract->contract);
  return true;
}

// Waits for the answer. outText is optional and is written only after a success with a non-empty
// body, so a caller's previous text survives a refusal or failure.
QKClientProxy::WaitResult QKClientProxy::sendMultiContractConvertToMultileg(const char* text, const ZRContract* contract,
                                                                            std::string* outText) {
  StrategyCommandRecord r = makeStrategyCommandRecord(614);
  if (!fillContractCommon(r, contract)) {
    const RefusalResult f = buildNotLoggedInRefusal(contract, nullptr, 614);
    return {f.result, f.message};
  }
  copyFixedText(r.text1, text ? text : "");
  // The name is sent URL-encoded, and a null result from the encoder becomes an empty text.
  // contract is known to be non-null here because fillContractCommon has accepted it.
  const char* encoded = urlEncode(contract->contractName);
  copyFixedText(r.text2, encoded ? encoded : "");
  std::string body;
  WaitResult w = sendStrategyCommandSync(r, &body);
  if (w.code == 0 && !body.empty() && outText) *outText = body;
  return w;
}

void QKClientProxy::sendMultiContractUpdateName(const ZRContract* contract, ResultCallback cb) {
  if (!cb) return;
  StrategyCommandRecord r = makeStrategyCommandRecord(615);
  if (!fillContractCommon(r, contract)) {
    reportCommandNotSent(std::move(cb));
    return;
  }
  // The GUID tells which combination is renamed, and text2 carries its new long name in
  // URL-encoded form.
  copyFixedText(r.text1, contract->GUID);
  const char* encoded = urlEncode(contract->longName);
  copyFixedText(r.text2, encoded ? encoded : "");
  sendStrategyCommand(r, std::move(cb));
}

// The common path of the auto-trade commands, which start from an account id instead of a
// strategy. An account that is not in the list is reported through the callback, and without a
// callback nothing is sent. No revision is set, so these commands go out unchecked.
void QKClientProxy::sendAutotradeCommand(uint16_t code, const char* accountId, int64_t autotradeId,
                                         const char* contract, int32_t value, ResultCallback cb) {
  if (!cb) return;
  StrategyCommandRecord r = makeStrategyCommandRecord(code);
  CTPAccount* a = accountOf(accountId);
  if (!a) {
    reportCommandNotSent(std::move(cb));
    return;
  }
  setIdentity(r, *a);
  // The auto-trade is named by idArg1; strategyId stays zero.
  r.idArg1 = autotradeId;
  copyFixedText(r.contract, contract ? contract : "");
  // The meaning of this slot depends on the code: the debug flag for 735, the status for 733, and
  // the caller's value for 732.
  r.intArg1 = value;
  sendStrategyCommand(r, std::move(cb));
}

void QKClientProxy::sendAutotradeClosePosition(const char* accountId, int64_t autotradeId, const char* contract,
                                               int32_t value, ResultCallback cb) {
  sendAutotradeCommand(732, accountId, autotradeId, contract, value, std::move(cb));
}

void QKClientProxy::sendAutotradeUpdateIsDebug(const char* accountId, int64_t autotradeId, const char* contract,
                                               int32_t debug, ResultCallback cb) {
  sendAutotradeCommand(735, accountId, autotradeId, contract, debug, std::move(cb));
}

void QKClientProxy::sendAutotradeUpdateStatus(const char* accountId, int64_t autotradeId, const char* contract,
                                              int32_t status, ResultCallback cb) {
  sendAutotradeCommand(733, accountId, autotradeId, contract, status, std::move(cb));
}

void QKClientProxy::sendAutotradeDelete(const char* accountId, int64_t autotradeId, const char* contract,
                                        ResultCallback cb) {
  // A delete has no argument of its own, so the value slot is sent as 0.
  sendAutotradeCommand(730, accountId, autotradeId, contract, 0, std::move(cb));
}
