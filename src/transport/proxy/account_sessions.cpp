// Account sessions of the client proxy: the account-list pushes, the purge of everything the front
// end holds for an account that went away, the reconciliation after the stream channel reconnected,
// the combination and leg-order history pushes.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_set>

#include "contract/frontend_services.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_record_maps.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/proxy_messages.h"

// Works on a copy so that the id can be cut to 32 characters before it serves as a C string and
// map key. Kind 1 adds the account and replays its strategy subscriptions; kind 2 drops its funds
// and purges its session. Both listener slots are served last, so a listener that looks at the
// proxy's account state finds it already changed.
void QKClientProxy::onAccountListUpdate(const QKAccountListUpdate& update) {
  QKAccountListUpdate r = update;
  r.accountId[32] = 0;
  {
    std::lock_guard<std::mutex> lock(accountMutex_);
    if (r.accountId[0] != '\0') {
      if (r.kind == 1) {
        loggedInAccounts_.insert(r.accountId);
        // Counts up at each log-in push and is not lowered at kind 2 here, so a log-in after a
        // log-out gives 2 where loggedInAccounts_ merely holds the id again.
        ++accountLogIns_[r.accountId];
      }
      if (r.kind == 2) loggedInAccounts_.erase(r.accountId);
    }
  }
  if (r.kind == 2) {
    {
      // Taken after accountMutex_ is released: the two locks are not nested, so no lock order
      // arises between them.
      std::lock_guard<std::mutex> lock(fundsMutex_);
      funds_.erase(r.accountId);
    }
    purgeAccountSession(r.accountId);
  }
  if (r.kind == 1) replayStrategySubscriptions(r.accountId);
  listeners_.fanOut(kSlotAccountList, &r);
  listeners_.fanOut(kSlotPaneAccountAdded, &r);
}

// Returns how many strategies, trigger lines, auto-trade states and combinations went; the link
// state, product names and contract data are dropped uncounted. A null or empty account changes
// nothing and gives 0.
uint64_t QKClientProxy::purgeAccountSession(const char* account) {
  if (!account) return 0;
  if (account[0] != '\0') {
    std::lock_guard<std::mutex> lock(linkMutex_);
    linkStates_.erase(account);
  }
  if (account[0] == '\0') return 0;
  // This has to come before the combinations: the pairs it returns are the only record here of
  // which combination each purged strategy used.
  const auto strategies = purgeClientStrategiesOfAccountWithCombos(account);
  const std::size_t triggers = purgeClientTriggerLinesOfAccount(account);
  contracts_.removeProductNames(account);
  // The comparison is bounded by the field's size, so an account_id that fills its field without a
  // terminator is not read past its end.
  const std::size_t autotrades = clientAutotradeStatusMap().eraseIf([&](const int64_t&, const QKAutotradeStatus& s) {
    return std::strncmp(s.account_id, account, sizeof s.account_id) == 0;
  });
  // Combinations go with the strategies that use them: by each purged strategy's combination id.
  std::size_t combos = 0;
  if (!strategies.empty()) {
    // A set, because strategies may share a combination: purged combination ids 3, 0 and 3 leave
    // just {3}, since 0 means that the strategy has none.
    std::unordered_set<int64_t> ids;
    for (const auto& [id, combo] : strategies)
      if (combo != 0) ids.insert(combo);
    combos = clientMultilegContractMap().eraseIf(
        [&](const int64_t& key, const MultilegContractSummary&) { return ids.count(key) != 0; });
  }
  contracts_.dropAccount(account);
  char line[256];
  std::snprintf(line, sizeof line, "[AcctSession] purge account=%s strategy=%zu trigger=%zu autotrade=%zu multileg=%zu\n",
                account, strategies.size(), triggers, autotrades, combos);
  TracePrint("%s", line);
  return strategies.size() + triggers + autotrades + combos;
}

void QKClientProxy::setSignedInUser(const std::string& userId) {
  std::lock_guard<std::mutex> lock(userMutex_);
  signedInUser_ = userId;
}

// Tells the user first, even when no account is logged in, then asks for fresh snapshots account
// by account. The account list and the user id are copies, so no lock of this method is held while
// the requests go out.
void QKClientProxy::reconcileAfterStreamReconnect() {
  const std::vector<std::string> accounts = loggedInAccounts();
  std::string text = "推送通道已重连，正在与服务端对账（持仓/委托/组合持仓/资金/策略/触发线）";
  if (accounts.empty()) text += "：当前无已登录账户，无需对账";
  else text += "：" + std::to_string(accounts.size()) + " 个账户";
  text += "。算法交易/多腿组合界面请手动刷新复核。";
  auto notice = std::make_unique<tillerbay::UiNotice>();
  notice->time = static_cast<int64_t>(std::time(nullptr));
  notice->level = 2;
  copyFixedText(notice->text, utf8ToAcpString(text).c_str());
  // Once the post succeeds the message's receiver owns the notice; if it fails, the unique_ptr
  // still holds it and frees it on return.
  if (postProxyMessage(tillerbay::kUiNoticeMessage, 0, notice.get())) notice.release();
  std::string user;
  {
    std::lock_guard<std::mutex> lock(userMutex_);
    user = signedInUser_;
  }
  for (const auto& a : accounts) {
    requestPositionSnapshot(a.c_str());
    requestOrderSnapshot(a.c_str());
    requestCombPositionSnapshot(a.c_str());
    requestBalanceSnapshot(a.c_str());
    requestTriggerLineSnapshot(a.c_str());
    // The callback captures nothing and looks the proxy up when the answer arrives, because the
    // proxy may be gone by then. The result code is ignored: an empty list simply stores nothing.
    queryStrategies(user.c_str(), a.c_str(), 0, [](const std::vector<FutureStrategy>& list, int32_t) {
      QKClientProxy* proxy = clientProxy();
      if (!proxy) return;
      // As a broadcast: a strategy the map holds keeps a revision newer than the list's.
      for (const auto& s : list) proxy->upsertClientStrategy(s.id, std::make_shared<FutureStrategy>(s));
    });
  }
}

// Gathers one history from a run of records: first clears what an unfinished run left, last hands
// the list out. A single record that is both first and last with order id 0 means "no orders", and
// the listeners then get an empty vector.
void QKClientProxy::onLegOrderHistoryRecord(const unsigned char* record) {
  LegOrderHistoryRecord w;
  std::memcpy(&w, record, sizeof w);
  if (w.first) legHistory_.clear();
  if (!(w.first && w.last && w.order.id == 0)) legHistory_.push_back(w.order);
  if (!w.last) return;
  // The listeners get the address of the member itself, which is emptied on the next line, so one
  // that keeps the orders must copy them.
  listeners_.fanOut(kSlotLegOrderHistory, &legHistory_);
  legHistory_.clear();
}

// The slot carries an untyped pointer, so the cast here must match what is fanned out: ChunkedSets
// passes the first byte of one auto-trade record. An empty cb reaches setSlot as an empty
// callback.
void QKClientProxy::setAutotradeListener(TypedSub::Key key, std::function<void(const unsigned char*)> cb) {
  TypedSub::Callback wrapped;
  if (cb) wrapped = [cb = std::move(cb)](const void* r) { cb(static_cast<const unsigned char*>(r)); };
  listeners_.setSlot(key, kSlotAutotradeRecords, std::move(wrapped));
}

void QKClientProxy::setLegOrderHistoryListener(TypedSub::Key key,
                                               std::function<void(const std::vector<StrategyHistoryLegOrder>&)> cb) {
  TypedSub::Callback wrapped;
  if (cb)
    wrapped = [cb = std::move(cb)](const void* r) { cb(*static_cast<const std::vector<StrategyHistoryLegOrder>*>(r)); };
  listeners_.setSlot(key, kSlotLegOrderHistory, std::move(wrapped));
}
