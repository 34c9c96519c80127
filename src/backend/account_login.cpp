#include "backend/account_login.h"
#include "broker/abandoned_objects.h"
#include "core/trace_print_utf8.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "backend/account_ledger.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "shared/runtime/backend_flags.h"
#include "shared/records/ctp_account.h"
#include "shared/records/display_names.h"
#include "broker/account_contract_tables.h"
#include "broker/instrument_tables.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_diag.h"
#include "broker/md_dispatcher.h"
#include "broker/md_links.h"
#include "broker/qk_trader_api.h"
#include "broker/trader_session.h"
#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "paperctp/paper_process_state.h"

namespace {

std::mutex g_lookupMutex;
AccountLookup g_lookup;

const char* acctOrDash(const CTPAccount* a) { return (a && a->id[0]) ? a->id : "-"; }

// Releases a trader adapter that no worker owns; abandoned during shut-down.
void dropTrader(QKTraderApi* trader) {
  if (!trader) return;
  trader->Release();
  if (!g_backend_shutting_down.load(std::memory_order_acquire)) delete trader;
  else keepAbandoned(trader);
}

// The anchor's part in the market-data gate: whatever way the login ends, an anchor publishes ready
// (market data and instruments are up) or failed, and wakes the other accounts of its kind.
class GateRecord {
 public:
  GateRecord(int kind, const char* accountId) : kind_(kind), accountId_(accountId) {}
  ~GateRecord() { publish(); }
  void setAnchor(bool on) { anchor_ = on; }
  bool anchor() const { return anchor_; }
  void setReady() { ready_ = true; }
  void publish() {
    if (!anchor_ || published_) return;
    published_ = true;
    char line[256];
    if (ready_) {
      TracePrintUtf8("[MD-GATE] %s %s 的行情锚已就绪, 唤醒同交易所等待者\n", accountId_, exchangeTypeName(kind_));
    } else {
      std::snprintf(line, sizeof line, "%s 的行情连接失败, 同交易所其余账户不再等待", exchangeTypeName(kind_));
      writeBackendTotalLog(accountId_, 0, 0, 0, total_log_level::Error, line);
    }
    publishMdAnchorOutcome(kind_, ready_);
  }

 private:
  int kind_;
  const char* accountId_;
  bool anchor_ = false;
  bool ready_ = false;
  bool published_ = false;
};

long long elapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Market-data gate. Returns false when the account is to be skipped.
bool passMdGate(CTPAccount& account, const LoginProgress& progress, GateRecord& gate) {
  int kind = account.exchange_type;
  if (kind < 0 || kind > 7) return true;
  const char* name = exchangeTypeName(kind);
  std::string anchorId;
  {
    std::lock_guard<std::mutex> lock(mdPolicyMutex);
    if (mdPolicyApplied && mdAnchorAccount[kind][0]) {
      anchorId = mdAnchorAccount[kind];
      // A failed anchor hands its role to the next login of the kind, so the kind is not locked out
      // until the next login batch; the accounts that were waiting when it failed have been told.
      if (anchorId != account.id && mdAnchorState[kind] == kMdAnchorFailed) {
        std::snprintf(mdAnchorAccount[kind], sizeof mdAnchorAccount[kind], "%s", account.id);
        mdAnchorState[kind] = kMdAnchorPending;
        anchorId = account.id;
      }
    }
  }
  char line[512];
  if (!anchorId.empty() && anchorId == account.id) {
    gate.setAnchor(true);
    TracePrintUtf8("[MD-GATE] %s 是 %s 的行情锚, 先行建行情+查合约; 同交易所其余账户等它就绪\n", account.id, name);
    return true;
  }
  if (!anchorId.empty()) {
    TracePrintUtf8("[MD-GATE] %s 非 %s 的行情锚, 等待锚账户[%s]就绪(最长 150 秒)\n", account.id, name, anchorId.c_str());
  }
  auto t0 = std::chrono::steady_clock::now();
  int r = waitForMdAnchor(kind);
  long long waited = elapsedMs(t0);
  const char* shown = anchorId.empty() ? "?" : anchorId.c_str();
  if (r == kMdGateAnchorFailed) {
    reportLoginProgress(&account, progress, "行情连接失败, 本交易所账户暂不可用");
    std::snprintf(line, sizeof line,
                  "提供行情的账户[%s]登录失败, 本交易所其余账户一并跳过(没有行情, 登上去也不能交易); 已等 %lld 毫秒",
                  shown, waited);
    writeBackendTotalLog(account.id, 0, 0, 0, total_log_level::Error, line);
    return false;
  }
  if (r == kMdGateTimedOut) {
    reportLoginProgress(&account, progress, "等待行情连接超时, 本账户跳过");
    std::snprintf(line, sizeof line, "等待提供行情的账户[%s]超时(150秒), 本账户跳过; 已等 %lld 毫秒", shown, waited);
    writeBackendTotalLog(account.id, 0, 0, 0, total_log_level::Error, line);
    return false;
  }
  if (!anchorId.empty()) {
    TracePrintUtf8("[MD-GATE] %s: 锚账户[%s]已就绪, 放行, 等了 %lld 毫秒\n", account.id, shown, waited);
  }
  return true;
}

bool cancelled(const CTPAccount& account, const LoginProgress& progress, const LoginThreadControl& control) {
  if (!control.cancelRequested || !control.cancelRequested(account.id)) return false;
  reportLoginProgress(&account, progress, "登录已取消(用户注销)");
  return true;
}

std::string rootPath(const char* relative) {
  if (!relative || !*relative) return {};
  return backendRootDir() + "/" + relative;
}

// Another account on the local simulated CTP (kind 4) holds a slot in use.
bool otherSimulatedAccountRunning(const std::string& accountId) {
  AccountSlotTable& table = accountSlotTable();
  for (int i = 0; i < kAccountSlotCount; ++i) {
    const uint32_t s = table.state(i) & kSlotStateMask;
    if (s != kSlotActive && s != kSlotTearingDown) continue;
    const std::string held = table.accountId(i);
    if (held.empty() || held == accountId) continue;
    // The registry's records live to shut-down, unlike a worker being torn down meanwhile.
    const CTPAccount* other = lookupAccount(held.c_str(), true);
    if (other != nullptr && other->exchange_type == 4) return true;
  }
  return false;
}

}  // namespace

void setAccountLookup(AccountLookup lookup) {
  std::lock_guard<std::mutex> lock(g_lookupMutex);
  g_lookup = std::move(lookup);
}

CTPAccount* lookupAccount(const char* accountId, bool cachedOnly) {
  if (!accountId || !*accountId) return nullptr;
  AccountLookup lookup;
  {
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    lookup = g_lookup;
  }
  return lookup ? lookup(accountId, cachedOnly) : nullptr;
}

void releaseStoppedAccountContracts(const char* accountId) {
  if (!accountId || !*accountId) return;
  if (CTPAccount* account = lookupAccount(accountId, true))
    if (AccountLedger* ledger = account->ledger()) ledger->unbindContracts();
  releaseAccountContractTable(accountId);
}

void retireAccountWorker(AccountWorker* worker, const char* accountId, bool registered) {
  if (!worker) return;
  const std::string id = accountId ? accountId : "";
  const int exchangeType = worker->exchangeType();
  auto* managed = dynamic_cast<ManagedAccountWorker*>(worker);
  if (managed != nullptr) managed->clearAll();
  if (registered) accountSlotTable().unregister_worker(id.c_str());
  detachWorkerFromMarketData(worker);
  // A worker whose run loop outlived the bound keeps what its thread may still read.
  if (managed == nullptr || !managed->leftAllocated()) {
    delete worker;
    releaseStoppedAccountContracts(id.c_str());
  }
  if (registered) publishAccountStateEvent(id.c_str(), exchangeType, 2);
}

void reportLoginProgress(const CTPAccount* account, const LoginProgress& progress, const char* utf8Text) {
  const char* text = utf8Text ? utf8Text : "";
  if (progress) progress(text);
  if (*text) writeBackendTotalLog(acctOrDash(account), 0, 0, 0, total_log_level::Info, text);
}

ManagedAccountWorker* loginAccount(CTPAccount& account, const LoginProgress& progress,
                                   const LoginThreadControl& control) {
  const int kind = account.exchange_type;
  char text[512];
  std::string name = acpToUtf8(account.account_name);

  // 1. Already running.
  int slot = accountSlotTable().findAccountSlot(account.id);
  if (slot >= 0 && accountSlotTable().ready(slot)) {
    if (auto* running = dynamic_cast<ManagedAccountWorker*>(accountSlotTable().worker(slot))) {
      // An elected anchor that is up already releases its kind at once.
      if (mdAnchorOf(kind) == account.id) publishMdAnchorOutcome(kind, true);
      std::snprintf(text, sizeof text, "账户已登录, 跳过 %s-%s", name.c_str(), account.investor_id);
      reportLoginProgress(&account, progress, text);
      return running;
    }
  }

  // 2. Market-data gate.
  GateRecord gate(kind, account.id);
  if (!passMdGate(account, progress, gate)) return nullptr;
  if (cancelled(account, progress, control)) return nullptr;

  // 3. Needs.
  bool kindOk = kind >= 0 && kind <= 7;
  bool needLink = !kindOk || !hasMarketDataLink(kind);
  bool needInstruments = !kindOk || !contractTableReady[kind].load();

  // 4. Market-data link.
  if (needLink) {
    reportLoginProgress(&account, progress, "行情服务器连接中...");
    MdLoginRecord rec;
    copyFixedText(rec.broker_id, account.broker_id);
    copyFixedText(rec.investor_id, account.investor_id);
    copyFixedText(rec.password, account.password);
    copyFixedText(rec.md_front, account.md_address);
    if (account.md_interface[0]) copyFixedText(rec.md_dll, rootPath(account.md_interface).c_str());
    bool ok;
    {
      std::lock_guard<std::mutex> lock(mdSetupMutex());
      ok = init_exchange_md(kind, rec);
    }
    std::memset(rec.password, 0, sizeof rec.password);
    if (!ok) {
      reportLoginProgress(&account, progress, "行情服务器连接失败");
      return nullptr;
    }
    if (cancelled(account, progress, control)) return nullptr;
  }

  // 5-7. Trader.
  std::snprintf(text, sizeof text, "开始连接 %s-%s", name.c_str(), account.investor_id);
  reportLoginProgress(&account, progress, text);
  std::string traderLib = rootPath(account.trade_interface);
  std::string error;
  QKTraderApi* trader = init_trader(&account, traderLib.c_str(), &error);
  if (!trader) {
    std::snprintf(text, sizeof text, "交易账户登录失败 %s-%s: %s", name.c_str(), account.investor_id,
                  error.empty() ? "(无错误详情)" : error.c_str());  // init_trader's text is UTF-8 already
    reportLoginProgress(&account, progress, text);
    return nullptr;
  }
  std::snprintf(text, sizeof text, "交易账户登录成功 %s-%s", name.c_str(), account.investor_id);
  reportLoginProgress(&account, progress, text);
  if (cancelled(account, progress, control)) {
    dropTrader(trader);
    return nullptr;
  }

  AccountWorkerServices services = accountWorkerServices();

  // 8. Exchanges and instruments.
  if (needInstruments) {
    ExchangeList exchanges;
    auto t0 = std::chrono::steady_clock::now();
    int rc = trader->QueryExchanges(exchanges, 10000);
    long long ms = elapsedMs(t0);
    std::snprintf(text, sizeof text, "[交易所查询] rc=%d 条数=%zu 耗时=%lldms%s", rc, exchanges.size(), ms,
                  ms < 1000 ? "  [!] 不足 1 秒, 紧随的合约查询可能落在流控窗内" : "");
    writeBackendTotalLog(account.id, 0, 0, 0, rc == 0 ? total_log_level::Info : total_log_level::Error, text);
    if (services.publishExchangeList) services.publishExchangeList(account, exchanges);
    if (services.publishProductList) services.publishProductList(account);
    reportLoginProgress(&account, progress, "查询全市场合约...");
    bool ok;
    {
      std::lock_guard<std::mutex> lock(mdSetupMutex());
      ok = init_instruments(kind, trader);
      if (ok && services.prepareContractTable)
        if (auto table = instrumentTable(kind)) services.prepareContractTable(*table, kind);
    }
    auto table = instrumentTable(kind);
    std::size_t count = table ? table->size() : 0;
    if (!ok) {
      std::snprintf(text, sizeof text, "合约查询失败! 已装填 %zu 条", count);
      reportLoginProgress(&account, progress, text);
      dropTrader(trader);
      return nullptr;
    }
    std::snprintf(text, sizeof text, "合约查询完成. 装填 %zu 条", count);
    reportLoginProgress(&account, progress, text);
  }

  // 9. Market data and instruments are up: from here on the anchor reports ready.
  gate.setReady();
  if (cancelled(account, progress, control)) {
    dropTrader(trader);
    return nullptr;
  }

  // 10. The worker takes the trader adapter.
  ManagedAccountWorker* worker = services.createWorker ? services.createWorker(account, services.database) : nullptr;
  if (!worker) {
    reportLoginProgress(&account, progress, "账户工作线程创建失败, 账户未启动");
    dropTrader(trader);
    return nullptr;
  }
  worker->attachTrader(trader);

  // 11. Ticks of the kind reach the worker.
  if (kindOk) {
    MdDispatcher& d = mdDispatcher(kind);
    d.post(MdControlCommand::addSubscriber(worker));
    d.wake();
  }

  // 12. The account's own contract table.
  if (kindOk) {
    FIX_STRING_OBJECT_POOL_MAP* copy = copyContractTable(instrumentTable(kind).get());
    if (copy && storeAccountContractTable(account.id, copy))
      TracePrintUtf8("[COMMISSION] %s 重复登录: 已释放上一轮的合约表\n", account.id);
  }

  // 13-14. Registration and set-up.
  bool registered = accountSlotTable().register_worker(account.id, worker);
  if (!registered || !worker->setup()) {
    reportLoginProgress(&account, progress, "账户基线查询失败(资金/持仓), 账户未启动");
    retireAccountWorker(worker, account.id, registered);
    return nullptr;
  }
  if (cancelled(account, progress, control)) {
    retireAccountWorker(worker, account.id, true);
    return nullptr;
  }

  // 15. Running.
  unsigned char empty[64] = {};
  worker->pushCodedEvent(120, empty);
  slot = accountSlotTable().findAccountSlot(account.id);
  if (slot >= 0)
    accountSlotTable().setReady(slot, true);
  else
    TracePrintUtf8("[SLOT] [X] Step6 找不到槽 account=%s (register_worker 未成功?)\n", account.id);
  return worker;
}

void runLoginThread(std::string accountId, int exchangeType, LoginThreadControl control) {
  CTPAccount* account = lookupAccount(accountId.c_str(), true);
  std::string last;
  ManagedAccountWorker* worker = nullptr;
  // Whether this log-in began the simulated books afresh (the counter empties them for the first
  // trader object made while none lives).
  const uint64_t freshBefore = paperCTP::booksStartedAfresh();
  try {
    if (account) {
      LoginProgress progress = [&](const char* t) {
        if (t && *t) last = t;
        emitAccountConnEvent(account->id, exchangeType, 100, 1, 0, t);
      };
      worker = loginAccount(*account, progress, control);
    }
  } catch (const std::exception& e) {
    TracePrintUtf8("[LOGIN] [X] acct=%s 登录线程异常: %s\n", accountId.c_str(), e.what());
  }
  // Leaving the logging-in set and looking for a cancel is one step, so a stop either cancels this
  // login or finds the running account afterwards, never neither.
  if (control.finish && control.finish(accountId) && worker) {
    if (control.tearDown) control.tearDown(accountId);
    worker = nullptr;
    last = "登录已取消(用户注销)";
  }
  if (!worker) {
    emitAccountConnEvent(accountId.c_str(), exchangeType, 102, 0, 2003, last.empty() ? "登录失败" : last.c_str());
    return;
  }
  emitAccountConnEvent(account->id, exchangeType, 101, 4, 0, "登录成功");
  publishAccountStateEvent(account->id, exchangeType, 1);
  // The first simulated account to run starts the replay; the others trade on the ticks it plays.
  // Books begun afresh (重新开始 logs every simulated account out and in again) start it too, from its
  // first day, as it plays, is paused or has ended: another account's log-in or log-out under way
  // meanwhile must not leave a replay that had ended stopped (starting a replay that plays for the
  // books it began with does nothing).
  const bool beganAfresh = paperCTP::booksStartedAfresh() != freshBefore;
  if (exchangeType == 4 && (beganAfresh || !otherSimulatedAccountRunning(accountId))) {
    auto link = marketDataLink(4);
    AccountWorkerServices services = accountWorkerServices();
    if (!link || !services.startPaperReplay || !services.startPaperReplay(*link))
      TracePrintUtf8("[PAPERCTP] [!!] 登录成功但回放器未就绪(init_exchange_md 没走到?) —— 无行情\n");
  }
}
