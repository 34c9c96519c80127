// Reference-counted strategy snapshot subscriptions of the client proxy (commands 470 to 473) and
// their replay when an account comes online.

#include "core/trace_print_utf8.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_support.h"

using namespace proxy_detail;

namespace {

// An id of 0 means no single strategy, as the lite commands pass it: idText then stays as
// blankCommand left it. Any other id goes out as decimal text, so 42 becomes "42". A null account
// becomes an empty one.
QKCommand snapshotCommand(uint16_t code, const char* accountId, int64_t strategyId) {
  QKCommand c = blankCommand(code);
  copyFixedText(c.accountId, accountId ? accountId : "");
  if (strategyId != 0) std::snprintf(c.idText, sizeof c.idText, "%lld", static_cast<long long>(strategyId));
  return c;
}

}  // namespace

int32_t QKClientProxy::subscribeStrategySnapshot(int64_t strategyId) {
  if (strategyId < 1) return kResultInvalidArgument;
  int32_t before;
  {
    std::lock_guard<std::mutex> lock(strategySubMutex_);
    // The post-increment yields the count before this call, so of several callers for one id only
    // the one that sees 0 goes on to send. The lock ends here, before the lookup and submit.
    before = strategySubs_[strategyId]++;
  }
  // The count stays raised even without a command channel, so a later replay still finds this id.
  if (before > 0 || !command_) return kResultOk;
  auto strategy = getClientFutureStrategy(strategyId);
  if (!strategy) {
    TracePrintUtf8("[strategy-sub-WARN] subscribeStrategySnapshot(%lld) 镜像无此策略, 无法路由账户 —— 该策略 200ms "
                   "快照不会推\n",
                   static_cast<long long>(strategyId));
    // The count is kept here too: replayStrategySubscriptions sends the 470 once the strategy can
    // be looked up and its account comes online.
    return kResultStrategyNotFound;
  }
  QKCommand c = snapshotCommand(470, strategy->account_id, strategyId);
  submit(c);
  TracePrintUtf8("[SUB-STRAT] proxy 发 full 订阅 sid=%lld -> acct=%s\n", static_cast<long long>(strategyId),
                 strategy->account_id);
  return kResultOk;
}

void QKClientProxy::unsubscribeStrategySnapshot(int64_t strategyId) {
  if (strategyId <= 0) return;
  {
    std::lock_guard<std::mutex> lock(strategySubMutex_);
    auto it = strategySubs_.find(strategyId);
    if (it == strategySubs_.end()) return;
    // With two subscribers the first call takes 2 to 1 and stops here; the second reaches 0, drops
    // the entry and sends 471.
    if (--it->second > 0) return;
    strategySubs_.erase(it);
  }
  if (!command_) return;
  auto strategy = getClientFutureStrategy(strategyId);
  // A strategy that can no longer be looked up is still unsubscribed, by id with an empty account.
  QKCommand c = snapshotCommand(471, strategy ? strategy->account_id : "", strategyId);
  submit(c);
}

int32_t QKClientProxy::subscribeStrategyLite() {
  int32_t before;
  {
    std::lock_guard<std::mutex> lock(strategySubMutex_);
    before = liteSubs_++;
  }
  if (before != 0 || !command_) return kResultOk;
  const auto accounts = loggedInAccounts();
  TracePrintUtf8("[SUB-STRAT] proxy lite 0->1, 已登录账户 %zu 个%s\n", accounts.size(),
                 accounts.empty() ? "(空: 等登录后 ADDED 重放)" : "");
  // Lite mode is per account, so each logged-in account gets its own 472. With none logged in the
  // loop sends nothing, and liteSubs_ at 1 makes the replay send it later.
  for (const auto& a : accounts) {
    TracePrintUtf8("[SUB-STRAT] proxy 发 lite 订阅 -> acct=%s\n", a.c_str());
    QKCommand c = snapshotCommand(472, a.c_str(), 0);
    submit(c);
  }
  return kResultOk;
}

int32_t QKClientProxy::unsubscribeStrategyLite() {
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(strategySubMutex_);
    // The guard keeps the count from going below zero; an unmatched call leaves last false and
    // sends nothing.
    if (liteSubs_ > 0) last = --liteSubs_ == 0;
  }
  if (!last || !command_) return kResultOk;
  for (const auto& a : loggedInAccounts()) {
    QKCommand c = snapshotCommand(473, a.c_str(), 0);
    submit(c);
  }
  return kResultOk;
}

void QKClientProxy::replayStrategySubscriptions(const char* accountId) {
  if (!command_ || !accountId || !accountId[0]) return;
  std::vector<int64_t> ids;
  int32_t lite;
  {
    std::lock_guard<std::mutex> lock(strategySubMutex_);
    // The ids are copied so that the lookups and submits below run without the mutex.
    for (const auto& [id, count] : strategySubs_)
      if (count > 0) ids.push_back(id);
    lite = liteSubs_;
  }
  if (lite > 0) {
    TracePrintUtf8("[SUB-STRAT] proxy ADDED 重放 lite -> acct=%s\n", accountId);
    QKCommand c = snapshotCommand(472, accountId, 0);
    submit(c);
  }
  for (int64_t id : ids) {
    auto strategy = getClientFutureStrategy(id);
    // Only strategies of the account that came online are replayed; the others wait for their own
    // account's replay.
    if (!strategy || std::strcmp(strategy->account_id, accountId) != 0) continue;
    TracePrintUtf8("[SUB-STRAT] proxy ADDED 重放 full sid=%lld -> acct=%s\n", static_cast<long long>(id), accountId);
    QKCommand c = snapshotCommand(470, accountId, id);
    submit(c);
  }
}
