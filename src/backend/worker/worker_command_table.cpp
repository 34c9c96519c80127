// The account commands of the worker's command handler beyond the order commands: funds and option
// republishing, password changes, snapshot subscriptions, contract limits, diagnostics and tables,
// and the hand-over of strategy commands to the strategy engine. Run-loop thread only.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/commission_refresh_thread.h"
#include "backend/worker/copy_deviation_row.h"
#include "backend/node_command_support.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_account_queries.h"
#include "backend/worker/worker_command_counts.h"
#include "backend/worker/worker_events.h"
#include "backend/worker/worker_text.h"
#include "broker/qk_trader_api.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "db/cppsqlite3.h"
#include "db/message_volume_data.h"
#include "db/program_database.h"
#include "db/settlement_data.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

// Overwrites secret bytes so that the compiler cannot drop the stores.
void wipeBytes(void* p, std::size_t n) noexcept {
  volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) b[i] = 0;
}

bool sameText(const char* a, std::size_t aCap, const char* b) {
  return std::strncmp(a, b, aCap) == 0;
}

bool isStrategyCommand(uint16_t code) noexcept {
  return (code >= 403 && code <= 405) || (code >= 430 && code <= 438) || (code >= 450 && code <= 460) ||
         (code >= 510 && code <= 513) || (code >= 610 && code <= 619) ||
         (code >= 730 && code <= 742) || code == 903;
}

// A worker keeps at most 16 shadow relations.
constexpr int kCopyDeviationRowsMax = 16;

struct DailyEquityWireRow {
  char tradingDay[9];
  char pad9[7];
  double beginEquity, endEquity, dayProfit, marginUsed;
};
static_assert(sizeof(DailyEquityWireRow) == 48);

}  // namespace

bool CTPAccountWorker::commandIdsAreOwn(const QKCommand& c) const {
  if (account_ == nullptr) return true;
  if (c.accountId[0] != '\0' && !sameText(c.accountId, sizeof c.accountId, account_->id)) return false;
  // New strategies carry the user and account ids at the head of their payload.
  if ((c.code == 404 || c.code == 405) && commandPayloadBytes(c) >= 66) {
    const char* user = reinterpret_cast<const char*>(c.payload);
    const char* acct = user + 33;
    if (user[0] != '\0' && strnlen(user, 33) < 33 && std::strcmp(user, account_->user_id) != 0) return false;
    if (acct[0] != '\0' && strnlen(acct, 33) < 33 && std::strcmp(acct, account_->id) != 0) return false;
  }
  return true;
}

bool CTPAccountWorker::handleAccountCommand(QKCommand& c, QKResponse& r) {
  const uint16_t code = c.code;
  if (!commandIdsAreOwn(c)) {
    // Also wipes a password change meant for another account.
    if (code == 122 || code == 123) wipeBytes(c.payload, sizeof c.payload);
    setResponse(r, c.requestId, kResultInvalidArgument, "账户不符: 命令的账户或用户不属于本账户");
    return true;
  }
  switch (code) {
    case 106:
      if (account_ != nullptr) refreshFunds(wallSeconds() * 1000);
      setResponse(r, c.requestId, kResultOk, "");
      return true;
    case 112:
      handleAccountOption(c, r);
      return true;
    case 122:
    case 123:
      handlePasswordChange(c, r);
      return true;
    case 320: {
      // The broker's funds record that the set-up queried.
      setResponse(r, c.requestId, kResultOk, "");
      static_assert(sizeof fundsBaseline_ == 248);
      std::memcpy(r.body, &fundsBaseline_, sizeof fundsBaseline_);
      r.bodyLength = static_cast<int32_t>(sizeof fundsBaseline_);
      return true;
    }
    case 403:
      handleSetStrategyStatus(c, r);
      return true;
    case 331:
      republishOrders();
      setResponse(r, c.requestId, kResultOk, "");
      return true;
    case 340: {
      noteCommissionRefreshRequest();
      const std::size_t n = commandPayloadBytes(c);
      if (commissionThread_ && n > 0) {
        std::vector<std::string> codes;
        const char* p = reinterpret_cast<const char*>(c.payload);
        std::size_t start = 0;
        for (std::size_t i = 0; i <= n; ++i) {
          if (i == n || p[i] == '\n') {
            std::string line(p + start, i - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) codes.push_back(std::move(line));
            start = i + 1;
          }
        }
        if (!codes.empty()) commissionThread_->requestMany(codes);
      }
      setResponse(r, c.requestId, kResultOk, "");
      return true;
    }
    case 470: {
      const long long id = std::strtoll(c.idText, nullptr, 10);
      if (id > 0) {
        fullSnapshotSubscriptions_.insert(id);
        TracePrintUtf8("[SUB-STRAT] full 订阅 sid=%lld 集合=%zu acct=%s\n", id, fullSnapshotSubscriptions_.size(),
                       account_ ? account_->id : "");
      }
      setResponse(r, c.requestId, id > 0 ? kResultOk : kResultInvalidArgument, "");
      return true;
    }
    case 471:
      fullSnapshotSubscriptions_.erase(std::strtoll(c.idText, nullptr, 10));
      setResponse(r, c.requestId, kResultOk, "");
      return true;
    case 472:
      liteStrategyUpdates_ = true;
      TracePrintUtf8("[SUB-STRAT] lite 开启 acct=%s\n", account_ ? account_->id : "");
      setResponse(r, c.requestId, kResultOk, "");
      return true;
    case 473:
      liteStrategyUpdates_ = false;
      setResponse(r, c.requestId, kResultOk, "");
      return true;
    case 820:
    case 821:
    case 822:
      handleContractLimitCommand(c, r);
      return true;
    case 900: {
      const std::string text = legOrderQueueText();
      setResponse(r, c.requestId, kResultOk, "");
      const std::size_t n = std::min<std::size_t>(text.size(), sizeof r.body - 1);
      std::memcpy(r.body, text.data(), n);
      r.bodyLength = static_cast<int32_t>(n);
      return true;
    }
    case 902: {
      std::vector<QKMessageVolumeRow> rows = messageVolume_.activeRows();
      std::stable_sort(rows.begin(), rows.end(),
                       [](const QKMessageVolumeRow& a, const QKMessageVolumeRow& b) { return a.total > b.total; });
      setResponse(r, c.requestId, kResultOk, "");
      replyRecordPage(r, rows.data(), sizeof(QKMessageVolumeRow), static_cast<int>(rows.size()), c.volume);
      return true;
    }
    case 904: {
      CopyDeviationRow rows[kCopyDeviationRowsMax];
      const int n = hooks_->copyDeviationRows(*this, rows, kCopyDeviationRowsMax);
      setResponse(r, c.requestId, kResultOk, "");
      replyRecordPage(r, rows, sizeof(CopyDeviationRow), std::clamp(n, 0, kCopyDeviationRowsMax), 0);
      return true;
    }
    case 908:
      handleDailyEquity(c, r);
      return true;
    case 522: {
      setResponse(r, c.requestId, kResultOk, "");
      const std::string count = std::to_string(publishActiveTriggerLines(false));
      std::memcpy(r.body, count.data(), count.size());
      r.bodyLength = static_cast<int32_t>(count.size());
      return true;
    }
    case 700:
      handleAddAutoTrade(c, r);
      return true;
    default:
      break;
  }
  if (handleAccountQueryCommand(c, r)) return true;
  if (isStrategyCommand(code)) {
    handleStrategyCommand(c, r);
    return true;
  }
  return false;
}

void CTPAccountWorker::handleAccountOption(const QKCommand& c, QKResponse& r) {
  // The option block: the strategy position cap and the daily loss that stops opening (8 bytes).
  constexpr std::size_t kBlock = 8;
  std::size_t n = (c.volume >= 1 && c.volume <= 8192) ? static_cast<std::size_t>(c.volume) : kBlock;
  if (n > kBlock) {
    setResponse(r, c.requestId, kResultInvalidArgument, "unknown account option bytes");
    return;
  }
  if (c.payloadLength > 0 && static_cast<std::size_t>(c.payloadLength) < n) {
    setResponse(r, c.requestId, kResultInvalidArgument, "account option payload too short");
    return;
  }
  if (account_ == nullptr) {
    setResponse(r, c.requestId, kResultInvalidArgument, "account option applied");
    return;
  }
  unsigned char block[kBlock];
  {
    std::lock_guard<std::mutex> lock(account_->record_lock);
    std::memcpy(block, &account_->m_single_strategy_hold_position_upper_limit, 4);
    std::memcpy(block + 4, &account_->m_n_max_loss_per_day_to_open_position, 4);
    std::memcpy(block, c.payload, n);
    std::memcpy(&account_->m_single_strategy_hold_position_upper_limit, block, 4);
    std::memcpy(&account_->m_n_max_loss_per_day_to_open_position, block + 4, 4);
  }
  setResponse(r, c.requestId, kResultOk, "account option applied");
}

void CTPAccountWorker::handlePasswordChange(QKCommand& c, QKResponse& r) {
  QKTraderApi* t = trader();
  if (t == nullptr) {
    wipeBytes(c.payload, sizeof c.payload);
    setResponse(r, c.requestId, -2, "");
    return;
  }
  // Old and new password, split at the first line feed; further line feeds are dropped.
  char oldPassword[129] = {};
  char newPassword[129] = {};
  const std::size_t n = commandPayloadBytes(c);
  const char* p = reinterpret_cast<const char*>(c.payload);
  std::size_t i = 0, o = 0, w = 0;
  for (; i < n && p[i] != '\n'; ++i)
    if (o < sizeof oldPassword - 1) oldPassword[o++] = p[i];
  for (++i; i < n; ++i)
    if (p[i] != '\n' && w < sizeof newPassword - 1) newPassword[w++] = p[i];
  wipeBytes(c.payload, sizeof c.payload);
  const int rc = c.code == 122 ? t->UpdateUserPassword(oldPassword, newPassword, 5000)
                               : t->UpdateTradingAccountPassword(oldPassword, newPassword, 5000);
  wipeBytes(oldPassword, sizeof oldPassword);
  wipeBytes(newPassword, sizeof newPassword);
  setResponse(r, c.requestId, rc, "");
  const char* body = nullptr;
  if (rc == kTraderNotSupported) {
    body = "该账户类型不支持修改资金密码";
  } else {
    const char* last = t->LastPasswordErrorMsg();
    if (last != nullptr && last[0] != '\0') body = last;
  }
  if (body != nullptr) {
    const std::string text = body == nullptr ? "" : (rc == kTraderNotSupported ? std::string(body) : acpToUtf8(body));
    const std::size_t len = std::min<std::size_t>(text.size(), sizeof r.body - 1);
    std::memcpy(r.body, text.data(), len);
    r.bodyLength = static_cast<int32_t>(len);
  }
}

void CTPAccountWorker::handleStrategyCommand(const QKCommand& c, QKResponse& r) {
  std::string result, body;
  if (c.code >= 616 && c.code <= 619 && c.payloadLength <= 0) {
    static const char* const kNames[] = {"multileg_set_leg", "multileg_set_leg_num", "multileg_query_auto_name",
                                         "multileg_set_leg_price_mode"};
    char msg[96];
    std::snprintf(msg, sizeof msg, "bad %s payload", kNames[c.code - 616]);
    setResponse(r, c.requestId, kResultInvalidArgument, msg);
    return;
  }
  if (!hooks_->handleStrategyCommand(*this, c, result, body)) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "strategy engine not running: command %u", static_cast<unsigned>(c.code));
    setResponse(r, c.requestId, kResultNotSupported, msg);
    return;
  }
  if (answerDeferred_) return;
  fillStrategyResponse(c.requestId, c.code, std::move(result), body, r);
}

void CTPAccountWorker::fillStrategyResponse(int32_t requestId, uint16_t code, std::string result,
                                            const std::string& body, QKResponse& r) {
  if (result == "version_conflict") {
    setResponse(r, requestId, 2011, "数据已被其他客户端修改，请刷新后重试");
    return;
  }
  if ((code == 404 || code == 405) && result != "ok") {
    // The refusals of a new strategy and of the position import are argument errors.
    setResponse(r, requestId, kResultInvalidArgument, result.c_str());
    return;
  }
  if (result != "ok") {
    if (result.empty()) result = "操作失败(无错误描述)";
    char line[512];
    std::snprintf(line, sizeof line, "%s\t错误\t命令失败: %.400s | cmd_enum: %d", nowBeijingText(), result.c_str(),
                  static_cast<int>(code));
    if (accountLog_) accountLog_->appendLine(utf8ToAcp(line));
    setResponse(r, requestId, -1, result.c_str());
  } else {
    setResponse(r, requestId, kResultOk, "");
  }
  const std::size_t n = std::min<std::size_t>(body.size(), sizeof r.body - 1);
  std::memcpy(r.body, body.data(), n);
  r.bodyLength = static_cast<int32_t>(n);
}

void CTPAccountWorker::answerStrategyCommand(int32_t requestId, uint16_t code, const std::string& result) {
  auto r = std::make_unique<QKResponse>();
  std::memset(r.get(), 0, sizeof(QKResponse));
  fillStrategyResponse(requestId, code, result, std::string(), *r);
  respond(*r);
}

void CTPAccountWorker::handleContractLimitCommand(const QKCommand& c, QKResponse& r) {
  if (database_ == nullptr || account_ == nullptr) {
    setResponse(r, c.requestId, kResultNotLoggedIn, "no account database");
    return;
  }
  try {
    if (c.code == 820) {
      std::vector<ContractLimitSetting> rows;
      loadContractLimitSettings(*database_, account_->id, rows);
      setResponse(r, c.requestId, kResultOk, "");
      replyRecordPage(r, rows.data(), sizeof(ContractLimitSetting), static_cast<int>(rows.size()), c.volume);
      return;
    }
    if (c.code == 821) {
      ContractLimitSetting setting;
      if (!copyCommandPayload(c, &setting, sizeof setting) || setting.contract[0] == '\0') {
        setResponse(r, c.requestId, kResultInvalidArgument, "contract missing");
        return;
      }
      setting.contract[sizeof setting.contract - 1] = '\0';
      if (setting.order_limit < 0 || setting.cancel_limit < 0 || setting.filled_limit < 0 ||
          setting.cancel_fak_limit < 0 || setting.info_limit < 0) {
        setResponse(r, c.requestId, kResultInvalidArgument, "limit values must not be negative");
        return;
      }
      writeContractLimitSetting(*database_, account_->id, setting);
    } else {
      char contract[33] = {};
      std::memcpy(contract, c.payload, std::min<std::size_t>(commandPayloadBytes(c), 32));
      if (contract[0] == '\0') {
        setResponse(r, c.requestId, kResultInvalidArgument, "contract missing");
        return;
      }
      deleteContractLimitSettingRow(*database_, account_->id, contract);
    }
  } catch (const CppSQLite3Exception& e) {
    setResponse(r, c.requestId, kResultExecFailed, e.errorMessage());
    return;
  }
  applyContractLimits();
  setResponse(r, c.requestId, kResultOk, "");
}

void CTPAccountWorker::handleDailyEquity(const QKCommand& c, QKResponse& r) {
  if (database_ == nullptr || account_ == nullptr) {
    setResponse(r, c.requestId, kResultNotLoggedIn, "no account database");
    return;
  }
  char first[9] = {}, last[9] = {};
  if (commandPayloadBytes(c) >= 18) {
    std::memcpy(first, c.payload, 8);
    std::memcpy(last, c.payload + 9, 8);
  }
  std::vector<DailyEquityRow> rows;
  queryDailyEquityRange(*database_, account_->id, first, last, rows);
  std::vector<DailyEquityWireRow> wire(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::memset(&wire[i], 0, sizeof wire[i]);
    std::memcpy(wire[i].tradingDay, rows[i].trading_day, 8);
    wire[i].beginEquity = rows[i].begin_equity;
    wire[i].endEquity = rows[i].end_equity;
    wire[i].dayProfit = rows[i].day_pnl;
    wire[i].marginUsed = rows[i].margin_used;
  }
  setResponse(r, c.requestId, kResultOk, "");
  replyRecordPage(r, wire.data(), sizeof(DailyEquityWireRow), static_cast<int>(wire.size()), c.volume);
}

void CTPAccountWorker::republishOrders() {
  // The book again in its order, the first record flagged (byte 656) and the last (byte 657); an
  // empty book is one zero record with both flags, naming the account so that its rows clear.
  QKOrderUpdate u;
  std::memset(&u, 0, sizeof u);
  if (orderBook_.empty()) {
    if (account_ != nullptr) copyFixedText(u.order.reserved0, account_->id);
    u.marker = 0x0101;
    pushWorkerEvent(*this, 2, 0, &u, sizeof u, false);
    return;
  }
  std::size_t i = 0;
  for (const auto& [key, order] : orderBook_) {
    std::memset(&u, 0, sizeof u);
    u.order = order;
    if (u.order.reserved0[0] == '\0' && account_ != nullptr) copyFixedText(u.order.reserved0, account_->id);
    u.marker = static_cast<uint16_t>((i == 0 ? 0x0001 : 0) | (i + 1 == orderBook_.size() ? 0x0100 : 0));
    pushWorkerEvent(*this, 2, 0, &u, sizeof u, false);
    ++i;
  }
}

std::string CTPAccountWorker::legOrderQueueText() {
  std::string text;
  legOrderQueue_.forEach([&](const char* underlying, LegOrderQueueByAccount* byAccount) {
    byAccount->forEach([&](const char*, LegOrderQueueList* list) {
      char line[96];
      std::snprintf(line, sizeof line, "%.40s:  %d\n", underlying, static_cast<int>(list->size()));
      if (text.size() + std::strlen(line) <= 7935) text += line;
    });
  });
  return text;
}
