/*
 * Starts and stops accounts on command and retires all of them at shut-down. A start puts the
 * account in the logging-in set and launches a login thread, which calls back here to ask for
 * cancels, to leave the set and, if cancelled late, to tear its worker down. A stop leaves a
 * cancel request while the account logs in; afterwards it claims the slot and retires the worker
 * itself. Shut-down closes the guard to new stops, waits for those inside, joins the login threads
 * and then retires what the slots still hold.
 */
#include "backend/account_lifecycle.h"
#include "core/trace_print_utf8.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "backend/account_login.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "backend/backend_config.h"
#include "shared/runtime/backend_flags.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "backend/transport_hooks.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_diag.h"
#include "core/backend_total_log.h"
#include "platform/os/thread.h"

namespace {

// The sign bit of the guard means closed, and the bits below count the stops under way. With two
// stops inside, closing turns 2 into min + 2; each one that leaves subtracts 1, and with the sign
// bit masked off 0 remains once both are gone.
constexpr int64_t kGuardClosed = std::numeric_limits<int64_t>::min();

std::mutex g_loginThreadsMutex;
std::set<std::string> g_loggingIn;               // guarded by g_loginThreadsMutex
std::map<std::string, std::thread> g_threads;    // guarded by g_loginThreadsMutex
std::set<std::string> g_cancelRequests;          // guarded by g_loginThreadsMutex
std::atomic<int64_t> g_lifecycleGuard{0};

// A simulated account trades on the local simulated CTP (exchange kind 4): PAPERCTP, the further ones
// conf/backend.json names, or an account row of kind 4.
bool isSimulated(const std::string& id) {
  if (isConfiguredPaperAccount(id.c_str())) return true;
  const CTPAccount* account = lookupAccount(id.c_str(), true);
  return account != nullptr && account->exchange_type == 4;
}

bool backtestEnabled() { return isPaperCtpEnabled(); }

// The accounts logging in or holding a slot in use, the requested one left out (login-threads lock held).
std::vector<std::string> accountsInUse(const std::string& except) {
  std::vector<std::string> ids;
  for (const auto& other : g_loggingIn)
    if (other != except) ids.push_back(other);
  AccountSlotTable& table = accountSlotTable();
  for (int i = 0; i < kAccountSlotCount; ++i) {
    uint32_t s = table.state(i) & kSlotStateMask;
    // A worker being torn down still counts, so a real account cannot start while the last
    // simulated one is on its way out.
    if (s != kSlotActive && s != kSlotTearingDown) continue;
    std::string held = table.accountId(i);
    if (!held.empty() && held != except) ids.push_back(held);
  }
  return ids;
}

// True when the simulated-accounts rule refuses the start (login-threads lock held): simulated
// accounts log in and run beside each other, never beside a real account, and only while the
// back-test is enabled.
bool paperRuleRefuses(const std::string& id) {
  const bool simulated = isSimulated(id);
  if (simulated && !backtestEnabled()) return true;
  // With PAPERCTP running, a second simulated account compares true with true and passes, while a
  // real one compares true with false and is refused; two real accounts pass too.
  for (const std::string& other : accountsInUse(id))
    if (isSimulated(other) != simulated) return true;
  return false;
}

bool paperInUse() {
  for (const std::string& id : accountsInUse(std::string()))
    if (isSimulated(id)) return true;
  return false;
}

QKResponse answer(const QKCommand& cmd, int32_t result, const char* message = "") {
  QKResponse r;
  std::memset(&r, 0, sizeof r);
  setResponse(r, cmd.requestId, result, message);
  return r;
}

std::string commandAccount(const QKCommand& cmd) {
  // The field may be filled to its last byte without a terminator, so its size bounds the length.
  return std::string(cmd.accountId, strnlen(cmd.accountId, sizeof cmd.accountId));
}

}  // namespace

bool loginCancelRequested(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(g_loginThreadsMutex);
  // Only looks: the request stays in place, so the login can ask again at a later stage.
  return g_cancelRequests.count(accountId) != 0;
}

bool finishLoginThread(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(g_loginThreadsMutex);
  // Shares its lock with the check in StopAccount: a stop that came earlier is reported by the
  // return value, one that comes later no longer finds the account here and goes for its slot.
  g_loggingIn.erase(accountId);
  return g_cancelRequests.erase(accountId) != 0;
}

bool tearDownAccountWorker(const std::string& id) {
  AccountSlotTable& table = accountSlotTable();
  int slot = table.findAccountSlot(id.c_str());
  // Winning beginTeardown gives the caller the sole right to retire the worker; StopAccount and
  // shut-down go through the same call, so the worker is not deleted twice.
  if (slot < 0 || !table.beginTeardown(slot)) return false;
  AccountWorker* base = table.worker(slot);
  if (!base) {
    table.freeSlot(slot);
    return false;
  }
  retireAccountWorker(base, id.c_str(), true);
  return true;
}

QKResponse StartAccount(const QKCommand& cmd) {
  if (g_backend_shutting_down.load()) return answer(cmd, kResultNotConnected);
  std::string id = commandAccount(cmd);
  CTPAccount* account = lookupAccount(id.c_str(), false);
  if (!account) {
    char line[160];
    std::snprintf(line, sizeof line, "StartAccount 被拒: 后端库中未找到该账户 id=%s", id.c_str());
    writeBackendTotalLog(id.empty() ? "-" : id.c_str(), 0, 0, 0, total_log_level::Error, line);
    TracePrintUtf8("[lifecycle] %s\n", line);
    return answer(cmd, kResultNotLoggedIn);
  }
  // The simulated account is made without an owner: it belongs to the user who starts it, so that
  // the commands the user's front end sends for it are the account's own.
  if (account->user_id[0] == '\0' && cmd.userId[0] != '\0') copyFixedText(account->user_id, std::string(cmd.userId, strnlen(cmd.userId, sizeof cmd.userId)).c_str());
  int kind = account->exchange_type;
  std::thread finished;  // the account's last login thread, joined once the lock is released
  {
    std::lock_guard<std::mutex> lock(g_loginThreadsMutex);
    if (g_backend_shutting_down.load()) return answer(cmd, kResultNotConnected);
    if (g_loggingIn.count(id)) return answer(cmd, kResultOk);
    if (paperRuleRefuses(id)) return answer(cmd, kResultInvalidArgument, "模拟回测须单独登录，且需启用模拟回测。");
    auto it = g_threads.find(id);
    if (it != g_threads.end()) {
      // Not logging in, so that thread has done its last step; it may still be on its way out,
      // taking this lock, so it is joined outside it.
      finished = std::move(it->second);
      // The emplace below leaves an existing key alone, so the moved-out entry has to go first.
      g_threads.erase(it);
    }
    // Entered before the thread exists; its finishLoginThread needs this lock and so cannot run
    // before g_threads holds the thread.
    g_loggingIn.insert(id);
    g_cancelRequests.erase(id);
    try {
      LoginThreadControl control{loginCancelRequested, finishLoginThread, tearDownAccountWorker};
      g_threads.emplace(id, std::thread(runLoginThread, id, kind, std::move(control)));
    } catch (...) {
      g_loggingIn.erase(id);
      if (finished.joinable()) finished.join();
      throw;  // the transport's handler answers the resource error
    }
  }
  if (finished.joinable()) finished.join();
  return answer(cmd, kResultOk);
}

QKResponse StopAccount(const QKCommand& cmd) {
  int64_t v = g_lifecycleGuard.load();
  // A plain increment could enter after shut-down has closed the guard; a failed exchange reloads
  // v, and the sign is tested again before the next try.
  do {
    if (v < 0) return answer(cmd, kResultNotConnected);
  } while (!g_lifecycleGuard.compare_exchange_weak(v, v + 1));
  // Lowers the count on each return path; being declared before id and the lock, it goes last,
  // after the worker has been retired.
  struct Leave {
    ~Leave() { g_lifecycleGuard.fetch_sub(1); }
  } leave;

  std::string id = commandAccount(cmd);
  logShutStage(id.c_str(), "StopAccount 受理(用户注销) acct=%s", id.c_str());
  {
    // A login in progress is cancelled; it checks between its stages and never brings the account up.
    std::lock_guard<std::mutex> lock(g_loginThreadsMutex);
    // Comes before the slot lookup because a login registers its worker before it finishes;
    // retiring that worker here would delete it under the login thread.
    if (g_loggingIn.count(id)) {
      g_cancelRequests.insert(id);
      logShutStage(id.c_str(), "StopAccount 取消登录: 该账户仍在登录中 acct=%s", id.c_str());
      return answer(cmd, kResultLoggingIn, "账户仍在登录中, 已取消本次登录");
    }
  }
  AccountSlotTable& table = accountSlotTable();
  int slot = table.findAccountSlot(id.c_str());
  if (slot < 0) {
    logShutStage(id.c_str(), "StopAccount 无事可做: 该账户当前未在运行 acct=%s", id.c_str());
    return answer(cmd, kResultOk);
  }
  // Ok here does not mean that the worker is gone: the other party may still be at work on it.
  if (!table.beginTeardown(slot)) {
    logShutStage(id.c_str(), "StopAccount 让出: 已有另一方在拆除该账户 acct=%s", id.c_str());
    return answer(cmd, kResultOk);
  }
  AccountWorker* base = table.worker(slot);
  if (!base) {
    logShutStage(id.c_str(), "StopAccount 异常: 槽已占用但 worker 为空, 已释放槽 acct=%s", id.c_str());
    table.freeSlot(slot);
    return answer(cmd, kResultOk);
  }
  retireAccountWorker(base, id.c_str(), true);
  logShutStage(id.c_str(), "StopAccount 完成 acct=%s", id.c_str());
  return answer(cmd, kResultOk);
}

QKResponse handleAccountLifecycleCommand(const QKCommand& cmd) {
  if (cmd.code == 120) return StartAccount(cmd);
  if (cmd.code == 121) return StopAccount(cmd);
  return answer(cmd, kResultNotSupported, "not an account-lifecycle command");
}

void destroyAllAccountWorkers() {
  // From here on new stops are refused, and the loop lets those inside finish with their workers
  // before the slots are walked.
  g_lifecycleGuard.fetch_or(kGuardClosed);
  while ((g_lifecycleGuard.load() & ~kGuardClosed) != 0) platform::os::yieldThread();

  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(g_loginThreadsMutex);
    // Moved out so that the joins run without the lock, which a thread still logging in needs for
    // its cancel checks and its finish.
    for (auto& [id, t] : g_threads) threads.push_back(std::move(t));
    g_threads.clear();
  }
  logShutStage("-", "login-join BEGIN count=%zu", threads.size());
  for (auto& t : threads) {
    if (!t.joinable()) continue;
    if (t.get_id() == std::this_thread::get_id())
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    t.join();
  }
  logShutStage("-", "login-join END");
  {
    std::lock_guard<std::mutex> lock(g_loginThreadsMutex);
    g_loggingIn.clear();
    g_cancelRequests.clear();
  }
  AccountSlotTable& table = accountSlotTable();
  // Comes after the joins, since a login can register a worker as late as its last stages.
  for (int i = 0; i < kAccountSlotCount; ++i) {
    uint32_t s = table.state(i) & kSlotStateMask;
    if (s != kSlotActive && s != kSlotTearingDown) continue;
    AccountWorker* base = table.worker(i);
    if (!base) continue;
    std::string id = table.accountId(i).substr(0, 39);
    if (!table.beginTeardown(i)) {
      logShutStage(id.c_str(), "worker 已在拆除中, 跳过 acct=%s", id.c_str());
      continue;
    }
    logShutStage(id.c_str(), "worker clearAll dispatch acct=%s", id.c_str());
    retireAccountWorker(base, id.c_str(), true);
    logShutStage(id.c_str(), "worker deleted acct=%s", id.c_str());
  }
  logShutStage("-", "destroyAllAccountWorkers END");
}

int getAccountRunState(const char* accountId) {
  if (!accountId || !*accountId) return 0;
  AccountSlotTable& table = accountSlotTable();
  int slot = table.findAccountSlot(accountId);
  // Registration comes before set-up, so a slot counts as running only once it is marked ready;
  // until the login then leaves the set, 2 wins over 1.
  if (slot >= 0 && table.ready(slot) && table.worker(slot)) return 2;
  std::lock_guard<std::mutex> lock(g_loginThreadsMutex);
  return g_loggingIn.count(accountId) ? 1 : 0;
}

bool setLocalBacktestEnabled(bool enable, std::string& reason) {
  // Held over both the check and the switch: StartAccount tests the switch under the same lock, so
  // no simulated login slips in between.
  std::lock_guard<std::mutex> lock(g_loginThreadsMutex);
  if (!enable && paperInUse()) {
    reason = "请先注销模拟回测账户，再关闭模拟回测。";
    return false;
  }
  setPaperCtpOverride(enable ? 1 : 0);
  return true;
}

void installAccountLifecycle() {
  // A back end started again after a shut-down in the same process takes stops again.
  g_lifecycleGuard.fetch_and(~kGuardClosed);
  installCommandHandler(TransportSlot::AccountLifecycle, handleAccountLifecycleCommand);
  setMdAnchorConfigProvider([](int kind) {
    MdAnchorConfig c;
    if (kind < 0 || kind > 7) return c;
    MdAccountEntry entry{};
    c.configured = readMdAccount(kind, entry);
    c.accountId = entry.account_id;
    c.brokerId = entry.broker_id;
    c.investorId = entry.investor_id;
    return c;
  });
}

void joinFinishedLoginThreadsForTest() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(g_loginThreadsMutex);
      // The lock is dropped before each sleep, or finishLoginThread could not empty the set.
      if (g_loggingIn.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(g_loginThreadsMutex);
    for (auto& [id, t] : g_threads) threads.push_back(std::move(t));
    g_threads.clear();
  }
  for (auto& t : threads)
    if (t.joinable()) t.join();
}

// Sets the count to 0 as well, so no stop may be under way: its leaving would bring the guard to
// -1, which reads as closed.
void resetAccountLifecycleForTest() { g_lifecycleGuard.store(0); }
