/*
 * Dispatches four command codes to handlers that each take a pre-filled response by value and
 * return it, so a failed check leaves through refuse without touching shared state. Three of them
 * finish on the calling thread. The switch command copies what it needs out of the account, starts
 * a thread and answers at once; its outcome appears only in the log. Those threads live in one
 * mutex-guarded list, which is trimmed at each accepted switch and emptied by joinMdSwitchThreads.
 */
#include "backend/md_switch_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/acct_registry.h"
#include "backend/backend_config.h"
#include "shared/runtime/backend_flags.h"
#include "shared/records/ctp_account.h"
#include "backend/node_command_router.h"
#include "backend/node_command_support.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_links.h"
#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "core/trace_print.h"

namespace {

// One account of the login set as it arrives in the payload. The layout is fixed by the size check
// below: 33 + 33 + 130 text bytes end at 196, so the integer is aligned without padding and the
// record takes 204 bytes.
struct LoginSessionEntry {
  char accountId[33];
  char brokerId[33];
  char investorId[130];
  int32_t exchangeKind;
  char spare[4];
};
static_assert(sizeof(LoginSessionEntry) == 204);
struct LoginSessionSet {
  int32_t header;
  int32_t count;
  LoginSessionEntry entries[32];
};
static_assert(sizeof(LoginSessionSet) == 6536);
struct MdAnchorSlot {
  int32_t exchangeKind;
  char anchorAccount[36];
};
// Reply body of the login command. Only the first n slots are filled, without gaps, and the rest
// stay zero.
struct MdAnchorReport {
  int32_t header;
  int32_t n;
  MdAnchorSlot slots[8];
};
static_assert(sizeof(MdAnchorReport) == 328);

// The flag is shared with the running thread, so it outlives whichever side lets go first. A
// std::thread must be joined before its entry is erased, because destroying a joinable one
// terminates the process.
struct SwitchThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};
std::mutex g_switchMutex;
std::list<SwitchThread> g_switches;  // guarded by g_switchMutex

// Also used for the positive answer of a switch: it sets code and text on its own copy of the
// response and keeps the request id.
QKResponse refuse(QKResponse r, int32_t code, const char* text) {
  setResponse(r, r.requestId, code, text);
  return r;
}

void logMdPolicyLine(const char* line) {
  TracePrint("%s", utf8ToAcp(line));
  writeBackendTotalLog("-", 0, 0, 0, total_log_level::Info, line);
}

// Joining under the mutex is brief here, since the flag is the last thing a switch thread sets.
// Entries still running are stepped over, so a slow switch never holds up a new one.
void reapFinishedSwitches() {
  std::lock_guard<std::mutex> lock(g_switchMutex);
  for (auto it = g_switches.begin(); it != g_switches.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = g_switches.erase(it);
    } else {
      ++it;
    }
  }
}

// Runs on the switch thread with its own copies of record and target. The client has been answered
// by then, so the reason for a failure can only go to the log.
void runMdSwitch(int kind, MdLoginRecord record, std::string target) {
  std::string reason;
  const bool ok = switchMarketDataSource(kind, record, reason);
  logShutStage("-", "[MD-SWITCH] %s ex=%d 目标=%s%s%s", ok ? "[OK] 完成" : "[X] 失败", kind, target.c_str(),
               reason.empty() ? "" : " 原因: ", reason.c_str());
}

QKResponse setMdAccount(const QKCommand& c, QKResponse r) {
  // The length must match exactly: a shorter payload would be zero-filled by the copy and its
  // missing fields would read as empty texts, which can mean removal below.
  if (c.payloadLength != static_cast<int32_t>(sizeof(MdAccountWire))) {
    char text[128];
    std::snprintf(text, sizeof text, "载荷长度不符: 收到 %d, 期望 %d(调用方漏设 payload_len?)", c.payloadLength,
                  static_cast<int>(sizeof(MdAccountWire)));
    return refuse(r, kResultInvalidArgument, text);
  }
  MdAccountWire w;
  copyCommandPayload(c, &w, sizeof w);
  // The unsigned cast covers both ends with one comparison: -1 becomes 4294967295 and is refused
  // just like 8.
  if (static_cast<uint32_t>(w.exchangeType) > 7) {
    char text[64];
    std::snprintf(text, sizeof text, "exchange_type 越界: %d", w.exchangeType);
    return refuse(r, kResultInvalidArgument, text);
  }
  MdAccountEntry entry{};
  std::snprintf(entry.account_id, sizeof entry.account_id, "%.32s", commandText(w.accountId).c_str());
  std::snprintf(entry.broker_id, sizeof entry.broker_id, "%.15s", commandText(w.brokerId).c_str());
  std::snprintf(entry.investor_id, sizeof entry.investor_id, "%.127s", commandText(w.investorId).c_str());
  // An entry needs either an account id or both broker and investor. With no account id and only a
  // broker, for example, the request counts as a removal and a null entry is passed on.
  const bool remove = entry.account_id[0] == '\0' && (entry.broker_id[0] == '\0' || entry.investor_id[0] == '\0');
  if (!save_md_account(w.exchangeType, remove ? nullptr : &entry)) {
    return refuse(r, kResultExecFailed, "写 conf/backend.json 失败(路径/权限?)");
  }
  return r;
}

QKResponse queryMdAccount(const QKCommand& c, QKResponse r) {
  const int kind = c.volume;
  if (static_cast<uint32_t>(kind) > 7) {
    char text[64];
    std::snprintf(text, sizeof text, "exchange_type 越界: %d", kind);
    return refuse(r, kResultInvalidArgument, text);
  }
  MdAccountWire w{};
  w.header = 24;
  w.exchangeType = kind;
  const BackendConfig& config = backendConfig();
  w.switchAllowed = config.mdSwitchAllow;
  // The account in use is reported even when nothing is configured; in that case the three
  // configured texts stay empty.
  copyFixedText(w.currentUser, marketDataAccountName(kind).c_str());
  MdAccountEntry entry{};
  if (readMdAccount(kind, entry)) {
    copyFixedText(w.accountId, entry.account_id);
    copyFixedText(w.brokerId, entry.broker_id);
    copyFixedText(w.investorId, entry.investor_id);
  }
  std::memcpy(r.body, &w, sizeof w);
  r.bodyLength = sizeof w;
  return r;
}

QKResponse beginLoginSession(const QKCommand& c, QKResponse r) {
  if (c.payloadLength != static_cast<int32_t>(sizeof(LoginSessionSet))) {
    char text[128];
    std::snprintf(text, sizeof text, "载荷长度不符: 收到 %d, 期望 %d", c.payloadLength,
                  static_cast<int>(sizeof(LoginSessionSet)));
    return refuse(r, kResultInvalidArgument, text);
  }
  auto set = std::make_unique<LoginSessionSet>();
  copyCommandPayload(c, set.get(), sizeof *set);
  // The count comes from the client and bounds the loop over a fixed array: 40 becomes 32 and -1
  // becomes 0. Either change is traced, and the command carries on with what is left.
  const int count = std::clamp(set->count, 0, 32);
  if (count != set->count) {
    TracePrint("%s", utf8ToAcp(("[MD-POLICY] [!] BeginLoginSession 集合被截断: " + std::to_string(set->count) + " → " +
                                std::to_string(count))
                                   .c_str()));
  }
  std::vector<MdLoginSetEntry> entries;
  for (int i = 0; i < count; ++i) {
    const LoginSessionEntry& e = set->entries[i];
    MdLoginSetEntry m;
    m.accountId = commandText(e.accountId);
    m.brokerId = commandText(e.brokerId);
    // Reads at most 127 of the 130 bytes, so a text without a terminator cannot run into the next
    // field.
    m.investorId = std::string(e.investorId, strnlen(e.investorId, 127));
    m.label = m.accountId;
    m.exchangeType = e.exchangeKind;
    entries.push_back(std::move(m));
  }
  // Must come before the report, which reads back the anchors that hold once the policy has been
  // applied.
  applyMdPolicy(entries.data(), count, &logMdPolicyLine);
  MdAnchorReport report{};
  report.header = 24;
  for (int kind = 0; kind < 8 && report.n < 8; ++kind) {
    const std::string anchor = mdAnchorOf(kind);
    // Kinds without an anchor take no slot. If only kinds 2 and 5 have one, slots 0 and 1 carry
    // them and n is 2.
    if (anchor.empty()) continue;
    report.slots[report.n].exchangeKind = kind;
    std::snprintf(report.slots[report.n].anchorAccount, sizeof report.slots[report.n].anchorAccount, "%.32s",
                  anchor.c_str());
    ++report.n;
  }
  std::memcpy(r.body, &report, sizeof report);
  r.bodyLength = sizeof report;
  return r;
}

QKResponse switchMdAccount(const QKCommand& c, QKResponse r) {
  const int kind = c.volume;
  char text[200];
  if (static_cast<uint32_t>(kind) > 7) {
    std::snprintf(text, sizeof text, "exchange_type 越界: %d", kind);
    return refuse(r, kResultInvalidArgument, text);
  }
  const std::string target = commandText(c.accountId);
  // Checked before the account lookup, so a forbidden switch gets the same answer whether or not
  // the target exists.
  if (!backendConfig().mdSwitchAllow) {
    logShutStage("-", "[MD-SWITCH] [X] 被 policy 拒绝 ex=%d 目标=%s", kind, target.c_str());
    return refuse(r, 2010, "行情源切换已被配置禁用(md_switch_policy=forbid)。如确需启用, 改 conf/backend.json 后重启");
  }
  CTPAccount* account = AcctRegistry::acquire(target.c_str());
  if (account == nullptr) {
    std::snprintf(text, sizeof text, "后端库中未找到目标账户 id=%s", target.c_str());
    return refuse(r, kResultNotLoggedIn, text);
  }
  if (account->exchange_type != kind) {
    std::snprintf(text, sizeof text, "目标账户不属于该交易所(账户 ex=%d, 请求 ex=%d) —— 行情源只能在同交易所内换",
                  account->exchange_type, kind);
    return refuse(r, kResultInvalidArgument, text);
  }
  // Everything the switch needs is copied here, so the thread never reads the account object.
  MdLoginRecord record;
  std::snprintf(record.broker_id, sizeof record.broker_id, "%s", account->broker_id);
  std::snprintf(record.investor_id, sizeof record.investor_id, "%.43s", account->investor_id);
  std::snprintf(record.password, sizeof record.password, "%.43s", account->password);
  std::snprintf(record.md_front, sizeof record.md_front, "%.63s", account->md_address);
  if (account->md_interface[0] != '\0') {
    std::string root = backendRootDir();
    // An empty root falls back to the current directory, giving "./" plus the interface name.
    if (root.empty()) root = ".";
    std::snprintf(record.md_dll, sizeof record.md_dll, "%s/%s", root.c_str(), account->md_interface);
  }
  reapFinishedSwitches();
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard<std::mutex> lock(g_switchMutex);
    // The thread is created while the lock is held, so no other caller can see the list between
    // its start and its entry. The lambda captures by value because this function returns while it
    // may still be running.
    g_switches.push_back(SwitchThread{std::thread([kind, record, target, done] {
                                        runMdSwitch(kind, record, target);
                                        done->store(true);
                                      }),
                                      done});
  }
  return refuse(r, kResultOk, "切换已受理(结果见日志 [MD-SWITCH])");
}

}  // namespace

QKResponse handleMdAccountCommand(const QKCommand& c) {
  QKResponse r = makeNodeResponse(c);
  switch (c.code) {
    case 230: return setMdAccount(c, r);
    case 231: return queryMdAccount(c, r);
    case 232: return beginLoginSession(c, r);
    case 233: return switchMdAccount(c, r);
    default: return refuse(r, kResultNotSupported, "");
  }
}

void joinMdSwitchThreads() {
  std::list<SwitchThread> all;
  {
    std::lock_guard<std::mutex> lock(g_switchMutex);
    // The list is taken out under the lock and joined after it is released, so waiting for a long
    // switch does not block other users of the mutex. A switch accepted after the swap is not
    // waited for.
    all.swap(g_switches);
  }
  for (SwitchThread& s : all) {
    if (s.thread.joinable()) s.thread.join();
  }
}

void installMdSwitchCommands() { setNodeCommandGroupHandler(NodeCommandGroup::MdAccount, &handleMdAccountCommand); }
