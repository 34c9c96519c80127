#include "panes/settings/login/login_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "app/account_risk_options.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "panes/settings/login/login_selection.h"
#include "shared/records/ctp_account.h"
#include "shared/records/display_names.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_records.h"
#include "transport/proxy/session_records.h"

namespace {

constexpr int kLocalSimulatedKind = 4;
constexpr int32_t kEventConnecting = 100;
constexpr int32_t kEventConnected = 101;

std::string fixedText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

std::string kindName(int exchangeType) {
  return gbk(exchangeType == kLocalSimulatedKind ? "模拟回测" : exchangeTypeName(exchangeType));
}

}  // namespace

LoginRunOutcome loginRunOutcome(int loggedIn, bool contractsReady, const std::string& errorList) {
  LoginRunOutcome out;
  if (loggedIn <= 0) {
    out.show = true;
    out.title = gbk("登录失败");
    out.leftAligned = !errorList.empty();
    out.text = errorList.empty() ? gbk("未能登录交易服务器。") : errorList;
    return out;
  }
  if (!contractsReady) {
    out.show = true;
    out.title = gbk("合约加载失败");
    out.text = gbk("账户已登录, 但合约数据加载超时。\n请检查网络后重试登录。");
    return out;
  }
  out.endsWithOk = true;
  if (errorList.empty()) return out;
  out.show = true;
  out.title = gbk("部分账户登录失败");
  out.text = errorList + gbk("其余账户已登录.");
  out.leftAligned = true;
  return out;
}

LoginRun::LoginRun(QKClientProxy* proxy, StatusChanged statusChanged, Finished finished, LoginRunBounds bounds)
    : proxy_(proxy), statusChanged_(std::move(statusChanged)), finished_(std::move(finished)), bounds_(bounds) {}

LoginRun::~LoginRun() {
  join();
  if (listenerRegistered_ && proxy_ != nullptr) proxy_->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
}

bool LoginRun::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

void LoginRun::join() {
  if (thread_.joinable()) thread_.join();
}

void LoginRun::forgetAccounts() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_) listed_.clear();
}

std::string LoginRun::status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sharedStatus_;
}

void LoginRun::setStatus(std::string text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sharedStatus_ = std::move(text);
  }
  if (statusChanged_) statusChanged_();
}

bool LoginRun::start(const LoginSelection& selection) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return false;
    running_ = true;
  }
  join();  // the previous run's thread has posted its end already
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listed_ = selection.accounts();
  }
  if (proxy_ != nullptr && !listenerRegistered_) {
    proxy_->setAccountConnectionListener(reinterpret_cast<TypedSub::Key>(this),
                                         [this](int32_t code, const unsigned char* record) { onConnectionEvent(code, record); });
    listenerRegistered_ = true;
  }
  std::vector<Row> rows;
  for (std::size_t i = 0; i < selection.size(); ++i)
    if (selection.ticked(i) && selection.account(i) != nullptr) rows.push_back({selection.account(i), selection.anchor(i)});
  thread_ = std::thread([this, rows = std::move(rows)]() mutable {
    const int count = body(std::move(rows));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
    }
    if (finished_) finished_(count);
  });
  return true;
}

int LoginRun::body(std::vector<Row> rows) {
  errorList_.clear();
  loggedIn_ = 0;
  contractsReady_ = true;

  std::map<int32_t, std::string> anchors;
  if (proxy_ != nullptr) {
    std::vector<LoginRoundAccount> round;
    for (const Row& r : rows) round.push_back({r.account->id, r.account->broker_id, r.account->investor_id, r.account->exchange_type});
    std::string error;
    if (!proxy_->BeginLoginSession(round, &error, &anchors))
      TracePrintUtf8("[R7b] BeginLoginSession 未成功(%s) —— 本轮无锚先行, 按现状登录\n", error.c_str());
  }
  auto isAnchor = [&](const Row& r) {
    const auto it = anchors.find(r.account->exchange_type);
    return it != anchors.end() ? it->second == r.account->id : r.anchor;
  };
  std::vector<Row> ordered;
  for (const Row& r : rows)
    if (isAnchor(r)) ordered.push_back(r);
  for (const Row& r : rows)
    if (!isAnchor(r)) ordered.push_back(r);

  for (const Row& r : ordered) r.account->setLoginAttemptState(0);
  int count = 0;
  for (const Row& r : ordered) {
    CTPAccount& a = *r.account;
    const bool noLibraries = std::find(kindsWithoutLibraries_.begin(), kindsWithoutLibraries_.end(), a.exchange_type) !=
                             kindsWithoutLibraries_.end();
    if (!noLibraries) {
      // The account's two limits as the back end keeps them, stored back.
      if (proxy_ != nullptr) {
        (void)fetchAccountRiskOptions(*proxy_, a);
        saveAccountRiskOptions(*proxy_, a, a.m_single_strategy_hold_position_upper_limit,
                               a.m_n_max_loss_per_day_to_open_position);
      }
      if (startAccountAndWait(a)) {
        ++count;
        a.setLoginAttemptState(1);
        continue;
      }
    }
    a.setLoginAttemptState(2);
    std::string failure = gbk("缺少接口库");
    if (!noLibraries) {
      std::lock_guard<std::mutex> lock(mutex_);
      failure = failureText_;
    }
    const std::string name = fixedText(a.account_name, sizeof a.account_name);
    const std::string prefix = gbk("交易账户登录失败 ") + name + "-" + fixedText(a.investor_id, sizeof a.investor_id) + ": ";
    if (failure.compare(0, prefix.size(), prefix) == 0) failure.erase(0, prefix.size());
    errorList_ += "  - " + name + (failure.empty() ? "" : ": ") + failure + "\n";
  }
  loggedIn_ = count;
  if (count > 0 && proxy_ != nullptr) waitForContracts(ordered);
  return count;
}

void LoginRun::waitForContracts(const std::vector<Row>& rows) {
  std::vector<int32_t> kinds;
  std::set<int32_t> seen;
  for (const CTPAccount* listed : listed_)
    for (const Row& r : rows)
      if (r.account == listed && r.account->loginAttemptState() == 1 && seen.insert(listed->exchange_type).second)
        kinds.push_back(listed->exchange_type);
  setStatus(gbk("正在加载合约数据…"));
  const auto begin = std::chrono::steady_clock::now();
  for (;;) {
    bool ready = true;
    for (int32_t kind : kinds)
      if (kind < 0 || kind > 7 || !proxy_->contractTables().contractReady(kind)) ready = false;
    if (ready) return;
    if (std::chrono::steady_clock::now() - begin >= std::chrono::milliseconds(bounds_.contractWaitMs)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(bounds_.contractPollMs));
  }
  contractsReady_ = false;
  setStatus(gbk("合约数据加载超时"));
}

bool LoginRun::startAccountAndWait(const CTPAccount& account) {
  if (proxy_ == nullptr) return false;
  if (proxy_->isAccountLoggedIn(account.id)) return true;  // logged in by an earlier run
  {
    std::lock_guard<std::mutex> lock(mutex_);
    currentAccountId_ = account.id;
    outcome_ = 0;
    failureText_.clear();
  }
  std::string text;
  int32_t code = 0;
  bool accepted = proxy_->StartAccount(account.id, &text, &code);
  std::unique_lock<std::mutex> lock(mutex_);
  if (accepted)
    wake_.wait_for(lock, std::chrono::milliseconds(bounds_.connectWaitMs), [this] { return outcome_ != 0; });
  const bool connected = accepted && outcome_ == 1;
  currentAccountId_.clear();
  return connected;
}

void LoginRun::onConnectionEvent(int32_t code, const unsigned char* record) {
  QKAccountConnectionEvent e;
  std::memcpy(&e, record, sizeof e);
  const std::string id = fixedText(e.accountId, sizeof e.accountId);
  const std::string message = gbk(fixedText(e.message, sizeof e.message).c_str());
  bool decided = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!message.empty()) {
      std::string name = id;
      for (const CTPAccount* a : listed_)
        if (id == a->id) name = fixedText(a->account_name, sizeof a->account_name);
      sharedStatus_ = name + " [" + kindName(e.exchangeType) + "]: " + message;
    }
    if (!currentAccountId_.empty() && currentAccountId_ == id && code != kEventConnecting) {
      outcome_ = code == kEventConnected ? 1 : 2;
      if (outcome_ == 2) failureText_ = message;
      decided = true;
    }
  }
  if (decided) wake_.notify_all();
  if (statusChanged_) statusChanged_();
}
