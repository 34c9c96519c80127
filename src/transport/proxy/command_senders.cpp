// The client proxy's senders of account, group, settlement, limit, table, order and republish commands.

#include <chrono>
#include <cstdio>
#include <cstring>

#include "backend/account_commands.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_support.h"

using namespace proxy_detail;

namespace {

int64_t wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

QKResponse QKClientProxy::sendAndWait(QKCommand& command) {
  auto future = submit(command);
  return await_response_for_code(future, command.code);
}

// Null and an empty id both mean the default account. The result is still empty when no account is
// logged in, so callers test it again before sending. defaultAccountId locks accountMutex_, which
// the caller therefore must not hold.
std::string QKClientProxy::accountOrDefault(const char* accountId) const {
  if (accountId && accountId[0]) return accountId;
  return defaultAccountId();
}

bool QKClientProxy::StartAccount(const char* accountId, std::string* outText, int32_t* outCode) {
  // Set before the checks so that each early return reports an invalid argument; the answer's code
  // replaces it once one arrives.
  if (outCode) *outCode = kResultInvalidArgument;
  if (!accountId || !accountId[0]) {
    if (outText) *outText = "账户 id 为空";
    return false;
  }
  if (!command_) {
    if (outText) *outText = "transport 未就绪";
    return false;
  }
  QKCommand c = blankCommand(120);
  copyFixedText(c.accountId, accountId);
  {
    // An account without an owner (the simulated one) becomes the starting user's.
    std::lock_guard<std::mutex> lock(userMutex_);
    copyFixedText(c.userId, signedInUser_.c_str());
  }
  const QKResponse r = sendAndWait(c);
  if (outCode) *outCode = r.result;
  if (r.result == kResultOk) {
    TracePrintUtf8("[proxy] StartAccount 受理 acct=%s\n", accountId);
    return true;
  }
  TracePrintUtf8("[proxy] StartAccount 被拒 acct=%s code=%d\n", accountId, r.result);
  if (outText) *outText = std::string("账户启动请求被拒 ") + accountId;
  return false;
}

void QKClientProxy::StopAccount(const char* accountId, int32_t exchangeType) {
  if (!accountId || !accountId[0] || !command_) return;
  QKCommand c = blankCommand(121);
  copyFixedText(c.accountId, accountId);
  // Reads the account's log-in mark, 0 when it has none, and holds accountMutex_ only for the
  // lookup, not across the wait for the answer. If it is 3 before the command and 4 after the
  // answer, the update below is skipped.
  const auto logIns = [&] {
    std::lock_guard<std::mutex> lock(accountMutex_);
    const auto it = accountLogIns_.find(accountId);
    return it == accountLogIns_.end() ? uint64_t{0} : it->second;
  };
  const uint64_t stopped = logIns();
  if (sendAndWait(c).result != kResultOk) return;
  // The account is gone for the front end at once, as if the back end had pushed it; unless it logged
  // in again while this answer was on its way (the back end's own push of the log-out came first and
  // the user logged in at once): the new session is not the one stopped.
  if (logIns() != stopped) return;
  QKAccountListUpdate u;
  std::memset(&u, 0, sizeof u);
  u.kind = 2;
  u.exchangeType = exchangeType;
  u.timeMs = wallMs();
  copyFixedText(u.accountId, accountId);
  onAccountListUpdate(u);
}

// Builds plain copies from the shared front-end list; a list not yet set gives an empty result and
// null entries are skipped. The two names are converted from the system's ANSI code page to UTF-8,
// while the ids are copied as they are.
std::vector<QKAccountConfig> QKClientProxy::getAccountList() const {
  std::vector<QKAccountConfig> out;
  if (!tillerbay::frontendAccountList) return out;
  for (const auto& a : *tillerbay::frontendAccountList) {
    if (!a) continue;
    QKAccountConfig c;
    std::memset(&c, 0, sizeof c);
    copyFixedText(c.accountId, a->id);
    copyFixedText(c.userId, a->user_id);
    c.exchangeType = a->exchange_type;
    copyUtf8Text(c.accountName, acpToUtf8(a->account_name));
    copyUtf8Text(c.brokerName, acpToUtf8(a->broker_name));
    c.isLogin = a->is_login;
    out.push_back(c);
  }
  return out;
}

bool QKClientProxy::isAccountLoggedIn(const char* accountId) const {
  if (!accountId || !accountId[0]) return false;
  std::lock_guard<std::mutex> lock(accountMutex_);
  return loggedInAccounts_.count(accountId) != 0;
}

// Gives the first element in the container's own order; the copy is made while the lock is held,
// so it outlives a later log-out.
std::string QKClientProxy::defaultAccountId() const {
  std::lock_guard<std::mutex> lock(accountMutex_);
  return loggedInAccounts_.empty() ? std::string() : *loggedInAccounts_.begin();
}

std::vector<std::string> QKClientProxy::loggedInAccounts() const {
  std::lock_guard<std::mutex> lock(accountMutex_);
  return {loggedInAccounts_.begin(), loggedInAccounts_.end()};
}

// Both passwords come by reference so that the wipes at the end clear the very strings that
// changeTradingPassword and changeFundsPassword received by value. A result of -2 means that there
// was no transport or no account, and the text is set only for the missing account.
int32_t QKClientProxy::changePassword(uint16_t code, const char* accountId, std::string& oldPassword,
                                      std::string& newPassword, int32_t* outCode, std::string* outText) {
  // The back end splits the payload at its first line feed: a password holding one cannot travel
  // whole and is refused here instead of being changed to something else.
  const bool badText = oldPassword.find('\n') != std::string::npos || newPassword.find('\n') != std::string::npos ||
                       oldPassword.size() > 128 || newPassword.size() > 128;
  // Never another account's password: a change names its account or is not sent.
  const std::string account = accountId ? accountId : "";
  int32_t result;
  if (!command_ || account.empty()) {
    result = -2;
    if (outText && account.empty()) *outText = "未指定账户, 命令未发送";
  } else if (badText) {
    result = kResultInvalidArgument;
    if (outText) *outText = "密码含换行或超过128字节, 命令未发送";
  } else {
    QKCommand c = blankCommand(code);
    copyFixedText(c.accountId, account.c_str());
    // Joined by one line feed, so two passwords of 128 bytes give 257 bytes. This buffer is a
    // further copy and is wiped as soon as the payload holds the text.
    std::string text = oldPassword + "\n" + newPassword;
    setTextPayload(c, text);
    wipe(text.data(), text.size());
    auto future = submit(c);
    wipe(c.payload, sizeof c.payload);  // the transport wipes its own copy once sent
    const QKResponse r = await_response_for_code(future, code);
    result = r.result;
    if (outText) *outText = responseBodyText(r);
  }
  wipe(oldPassword.data(), oldPassword.size());
  wipe(newPassword.data(), newPassword.size());
  if (outCode) *outCode = result;
  return result;
}

// The strings are taken by value: the wipe clears these parameters, and a caller that passes
// copies still has its own to clear.
int32_t QKClientProxy::changeTradingPassword(const char* accountId, std::string oldPassword, std::string newPassword,
                                             int32_t* outCode, std::string* outText) {
  return changePassword(122, accountId, oldPassword, newPassword, outCode, outText);
}

int32_t QKClientProxy::changeFundsPassword(const char* accountId, std::string oldPassword, std::string newPassword,
                                           int32_t* outCode, std::string* outText) {
  return changePassword(123, accountId, oldPassword, newPassword, outCode, outText);
}

int32_t QKClientProxy::saveAccountGroup(const AccountGroupRecord& group, int64_t* outId, std::string* outText) {
  if (!command_) return kResultInvalidArgument;
  QKCommand c = blankCommand(116);
  setBinaryPayload(c, group);
  const QKResponse r = sendAndWait(c);
  if (outText) *outText = r.message;
  if (r.result == kResultOk && r.bodyLength >= 8 && outId) std::memcpy(outId, r.body, 8);
  return r.result;
}

int32_t QKClientProxy::deleteAccountGroup(int64_t groupId, std::string* outText, bool force, std::string* outDetail) {
  if (!command_ || groupId == 0) return kResultInvalidArgument;
  QKCommand c = blankCommand(117);
  setBinaryPayload(c, groupId);
  c.volume = force ? 1 : 0;
  const QKResponse r = sendAndWait(c);
  if (outText) *outText = r.message;
  if (outDetail) *outDetail = responseBodyText(r);
  return r.result;
}

int32_t QKClientProxy::querySettlementStatement(const char* accountId, const char* tradingDay) {
  const std::string account = accountOrDefault(accountId);
  if (!command_ || account.empty()) return -1;
  QKCommand c = blankCommand(324);
  copyFixedText(c.accountId, account.c_str());
  setTextPayload(c, tradingDay ? tradingDay : "");
  return sendAndWait(c).result;
}

int32_t QKClientProxy::queryNotices(const char* accountId, int32_t kind) {
  const std::string account = accountOrDefault(accountId);
  if (!command_ || account.empty()) return -1;
  QKCommand c = blankCommand(kind == 1 ? 327 : 326);
  copyFixedText(c.accountId, account.c_str());
  return sendAndWait(c).result;
}

// Sends one contract code per line, so legs A and B travel as A, line feed, B, line feed; null
// legs and empty codes are left out, and with none left nothing is sent. The future from submit is
// dropped, so the caller learns no outcome.
void QKClientProxy::requestCommissionRefresh(const char* accountId, const ZRContract* contract) {
  if (!contract) return;
  std::string codes;
  for (const auto& leg : contract->legList)
    if (leg && leg->contract[0]) codes += std::string(leg->contract) + "\n";
  const std::string account = accountOrDefault(accountId);
  if (codes.empty() || !command_ || account.empty()) return;
  QKCommand c = blankCommand(340);
  copyFixedText(c.accountId, account.c_str());
  setTextPayload(c, codes);
  submit(c);
}

int32_t QKClientProxy::queryContractLimitSettings(const char* accountId, std::vector<ContractLimitSetting>& out,
                                                  bool* truncated) {
  if (truncated) *truncated = false;
  if (!command_ || !accountId || !accountId[0]) return kResultInvalidArgument;
  QKCommand c = blankCommand(820);
  copyFixedText(c.accountId, accountId);
  RowBytes rows;
  // Every page up to the worker's total; a malformed later page keeps the rows before it, cut short.
  bool cut = false;
  const int32_t code = pagedQuery(c, sizeof(ContractLimitSetting), rows, &cut);
  // A failure without cut is returned and leaves out as it was. A failure with cut still counts as
  // success: the rows that arrived are appended, and truncated tells the caller that the list is
  // incomplete.
  if (code != kResultOk && !cut) return code;
  for (const auto& row : rows) {
    ContractLimitSetting s;
    std::memcpy(&s, row.data(), sizeof s);
    out.push_back(s);
  }
  if (truncated) *truncated = cut;
  return kResultOk;
}

int32_t QKClientProxy::saveContractLimitSetting(const char* accountId, const ContractLimitSetting& setting) {
  if (!command_ || !accountId || !accountId[0] || setting.contract[0] == '\0') return kResultInvalidArgument;
  QKCommand c = blankCommand(821);
  copyFixedText(c.accountId, accountId);
  setBinaryPayload(c, setting);
  return sendAndWait(c).result;
}

int32_t QKClientProxy::deleteContractLimitSetting(const char* accountId, const char* contract) {
  if (!command_ || !accountId || !accountId[0] || !contract || !contract[0]) return kResultInvalidArgument;
  QKCommand c = blankCommand(822);
  copyFixedText(c.accountId, accountId);
  setTextPayload(c, contract);
  return sendAndWait(c).result;
}

// Waits for the whole table; queryMessageVolumesAsync sends the same command without waiting, and
// the 56-byte record size has to stay equal in both.
int32_t QKClientProxy::queryMessageVolumes(const char* accountId, RowBytes& out) {
  if (!command_ || !accountId || !accountId[0]) return kResultInvalidArgument;
  QKCommand c = blankCommand(902);
  copyFixedText(c.accountId, accountId);
  return pagedQuery(c, 56, out);
}

void QKClientProxy::sendRowQuery(QKCommand& c, int32_t recordSize, RowsCallback callback) {
  if (!callback) return;
  if (!command_ || c.accountId[0] == '\0') {
    postToUiThread([cb = std::move(callback)] { cb(kResultInvalidArgument, RowBytes{}, false); });
    return;
  }
  stampIdempotencyKey(c);
  command_->sendCommand(c, [recordSize, cb = std::move(callback)](const QKResponse& r) {
    // Parsed inside the response handler and then held by shared pointer, because the posted
    // function may run after the response is gone.
    auto rows = std::make_shared<RowBytes>();
    const RowTable t = readRowTable(r, recordSize, rows.get());
    postToUiThread([cb, rows, t] { cb(t.code, *rows, t.truncated); });
  });
}

// Fetches a table page by page: each answer's handler sends the next request with the same
// received buffer, and the callback is posted once, after the last page or a failure. The proxy
// has to outlive the exchange, since the handler captures this.
void QKClientProxy::sendPagedRowQuery(QKCommand c, int32_t recordSize, RowsCallback callback,
                                      std::shared_ptr<RowBytes> received) {
  if (!callback) return;
  if (!received) received = std::make_shared<RowBytes>();
  if (!command_ || c.accountId[0] == '\0') {
    postToUiThread([cb = std::move(callback)] { cb(kResultInvalidArgument, RowBytes{}, false); });
    return;
  }
  // Volume carries the number of rows already held, which says where the next page begins: 250
  // rows in pages of 100 are asked for with 0, 100 and 200.
  c.volume = static_cast<int32_t>(received->size());
  // Only the copy is stamped; c goes into the handler as it was, so the next page is stamped
  // afresh.
  QKCommand stamped = c;
  stampIdempotencyKey(stamped);
  command_->sendCommand(stamped, [this, c, recordSize, received, cb = std::move(callback)](const QKResponse& r) mutable {
    // 0 marks a page with nothing before it, whose failure goes to the callback as a failure
    // instead of a shortened success.
    const std::size_t before = received->size();
    const RowTable t = readRowTable(r, recordSize, received.get());
    if (t.code != kResultOk && before > 0) {
      // A later page failed: what came stays, said to be cut short.
      postToUiThread([cb, received] { cb(kResultOk, *received, true); });
      return;
    }
    // The count test ends the exchange when a page brings no rows although the total promises
    // more; without it the same request would repeat for as long as such pages came. With 200 rows
    // held of 250, the callback then gets the 200 and the cut flag.
    if (t.code == kResultOk && t.count > 0 && static_cast<int32_t>(received->size()) < t.total) {
      sendPagedRowQuery(c, recordSize, std::move(cb), received);
      return;
    }
    const bool cut = t.code == kResultOk && static_cast<int32_t>(received->size()) < t.total;
    postToUiThread([cb, received, code = t.code, cut] { cb(code, code == kResultOk ? *received : RowBytes{}, cut); });
  });
}

// A null account becomes an empty one, which sendPagedRowQuery answers through the callback with
// kResultInvalidArgument.
void QKClientProxy::queryMessageVolumesAsync(const char* accountId, RowsCallback callback) {
  QKCommand c = blankCommand(902);
  copyFixedText(c.accountId, accountId ? accountId : "");
  sendPagedRowQuery(c, 56, std::move(callback));
}

void QKClientProxy::queryFollowDeviations(const char* accountId, std::function<void(int32_t, const RowBytes&)> callback) {
  // Tested here because the lambda below is a non-empty callback even around an empty one, so the
  // test in sendRowQuery would not catch it.
  if (!callback) return;
  QKCommand c = blankCommand(904);
  copyFixedText(c.accountId, accountId ? accountId : "");
  sendRowQuery(c, 232, [cb = std::move(callback)](int32_t code, const RowBytes& rows, bool) { cb(code, rows); });
}

void QKClientProxy::queryStrategyPositionReconcile(const char* accountId, RowsCallback callback) {
  QKCommand c = blankCommand(905);
  copyFixedText(c.accountId, accountId ? accountId : "");
  sendRowQuery(c, 248, std::move(callback));
}

void QKClientProxy::queryDailyEquity(const char* accountId, const char* firstDay, const char* lastDay,
                                     RowsCallback callback) {
  QKCommand c = blankCommand(908);
  copyFixedText(c.accountId, accountId ? accountId : "");
  // Two slots of 9 bytes, the second starting at byte 9: an eight-character day leaves a zero byte
  // at the end of its slot, and a missing day leaves its slot empty.
  char days[18] = {};
  copyFixedText(days, 9, firstDay ? firstDay : "");
  copyFixedText(days + 9, 9, lastDay ? lastDay : "");
  std::memcpy(c.payload, days, sizeof days);
  c.payloadLength = sizeof days;
  sendPagedRowQuery(c, 48, std::move(callback));
}

// Unlike the row queries, this returns without calling back when the transport or the account is
// missing, and the callback runs in the response handler rather than being posted to the UI
// thread. Its text points into the response, so a callback that needs it later has to copy it.
void QKClientProxy::downloadSettlements(const char* accountId, std::function<void(const char*, bool)> callback) {
  if (!command_ || !accountId || !accountId[0]) return;
  QKCommand c = blankCommand(906);
  copyFixedText(c.accountId, accountId);
  setBinaryPayload(c, int32_t{6});
  stampIdempotencyKey(c);
  command_->sendCommand(c, [cb = std::move(callback)](const QKResponse& r) {
    if (r.result != kResultOk) TracePrintUtf8("[结算单] 下载命令被拒: code=%d msg=%s\n", r.result, r.message);
    // Stays 0 when the body is shorter than 4 bytes; the callback gets true only for an accepted
    // command whose first body value is not 0.
    int32_t first = 0;
    if (r.bodyLength >= 4) std::memcpy(&first, r.body, 4);
    if (cb) cb(r.message, r.result == kResultOk && r.bodyLength >= 4 && first != 0);
  });
}

void QKClientProxy::cancelSettlementDownload(const char* accountId) {
  if (!command_ || !accountId || !accountId[0]) return;
  QKCommand c = blankCommand(907);
  copyFixedText(c.accountId, accountId);
  stampIdempotencyKey(c);
  command_->sendCommand(c, [](const QKResponse& r) {
    if (r.result != kResultOk) TracePrintUtf8("[结算单] 取消命令被拒: code=%d msg=%s\n", r.result, r.message);
  });
}

// Asks in the name of the default account and appends one string per non-empty line; without an
// account, a transport or an accepted answer, out stays as it was.
void QKClientProxy::queryEngineDiagnostics(std::vector<std::string>& out) {
  const std::string account = defaultAccountId();
  if (!command_ || account.empty()) return;
  QKCommand c = blankCommand(900);
  copyFixedText(c.accountId, account.c_str());
  const QKResponse r = sendAndWait(c);
  if (r.result != kResultOk) return;
  const std::string text = responseBodyText(r);
  std::size_t start = 0;
  while (start < text.size()) {
    // Two line feeds in a row give an empty piece, which is skipped; the last line needs no line
    // feed, because the end of the text then closes it.
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

void QKClientProxy::requestPoolStatusLog() {
  const std::string account = defaultAccountId();
  if (!command_ || account.empty()) return;
  QKCommand c = blankCommand(901);
  copyFixedText(c.accountId, account.c_str());
  submit(c);
}

// Hands the future to the caller without waiting. The account is the one named in the order, with
// no fall-back to the default account here.
std::future<QKResponse> QKClientProxy::insertOrder(const OrderRequest& order) {
  QKCommand c = blankCommand(302);
  copyFixedText(c.accountId, order.accountId);
  copyFixedText(c.contract, order.contract);
  copyFixedText(c.exchange, order.exchange);
  copyFixedText(c.orderRef, order.orderRef);
  c.direction = order.direction;
  c.offsetFlag = order.offsetFlag;
  c.orderKind = order.orderKind;
  c.price = order.price;
  c.volume = order.volume;
  return submit(c);
}

std::future<QKResponse> QKClientProxy::cancelOrder(const char* orderRef, const char* contract, const char* exchange,
                                                   const char* accountId) {
  QKCommand c = blankCommand(301);
  copyFixedText(c.orderRef, orderRef ? orderRef : "");
  copyFixedText(c.contract, contract ? contract : "");
  copyFixedText(c.exchange, exchange ? exchange : "");
  copyFixedText(c.accountId, accountId ? accountId : "");
  return submit(c);
}

std::future<QKResponse> QKClientProxy::requestAccountCommand(uint16_t code, const char* accountId) {
  QKCommand c = blankCommand(code);
  copyFixedText(c.accountId, accountId ? accountId : "");
  return submit(c);
}

// The ids are written whatever the code is: when addStrategy leaves newId alone, the strategy and
// its legs end up with id 0. On success the returned text is empty; otherwise it carries the code,
// the reason if there is one, and the account.
std::pair<int32_t, std::string> QKClientProxy::addStrategyAndAdoptId(FutureStrategy* strategy) {
  int64_t newId = 0;
  std::string reason;
  const int32_t code = addStrategy(strategy, &newId, &reason);
  if (strategy) {
    strategy->id = newId;
    // Keeps the low 32 bits of the id: 4294967301, which is 4294967296 + 5, gives 5.
    strategy->sequence = static_cast<int32_t>(newId & 0xFFFFFFFF);
    strategy->multileg_contract_id = newId;
    for (auto& leg : strategy->legs) leg.strategy_id = newId;
  }
  if (code == kResultOk) return {code, {}};
  std::string text = "新增策略失败 (code=" + std::to_string(code) + ")";
  if (!reason.empty()) text += ": " + reason;
  text += "  [accountId=";
  text += (strategy && strategy->account_id[0]) ? strategy->account_id : "(empty)";
  text += "]";
  return {code, text};
}
