#include "panes/settings/login/login_selection.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <utility>

#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"

namespace {

constexpr int kLocalSimulatedKind = 4;

}  // namespace

LoginSelection::LoginSelection(std::vector<CTPAccount*> accounts, QKClientProxy* proxy)
    : accounts_(std::move(accounts)), proxy_(proxy) {
  rebuild();
}

int LoginSelection::tickedCount() const noexcept { return std::accumulate(selection_.begin(), selection_.end(), 0); }

void LoginSelection::rebuild() {
  failure_.clear();
  selection_.assign(accounts_.size(), 0);
  anchors_.assign(accounts_.size(), 0);
  for (std::size_t i = 0; i < accounts_.size(); ++i) selection_[i] = accounts_[i]->is_login != 0 ? 1 : 0;
  applySelectionRules();
  loadMdAnchorFromBackend();
}

void LoginSelection::applySelectionRules() {
  bool anyLocal = false;
  for (std::size_t i = 0; i < accounts_.size(); ++i)
    if (selection_[i] && accounts_[i]->exchange_type == kLocalSimulatedKind) anyLocal = true;
  if (!anyLocal) return;
  for (std::size_t i = 0; i < accounts_.size(); ++i)
    if (accounts_[i]->exchange_type != kLocalSimulatedKind) selection_[i] = 0;
}

void LoginSelection::untickForRule(std::size_t row) {
  selection_[row] = 0;
  accounts_[row]->is_login = 0;
  if (proxy_) (void)proxy_->setAccountLoginFlag(accounts_[row]->id, 0);
  ensureMdAnchor(accounts_[row]->exchange_type);
}

void LoginSelection::toggle(std::size_t row) {
  if (row >= accounts_.size()) return;
  selection_[row] = selection_[row] ? 0 : 1;
  const bool local = accounts_[row]->exchange_type == kLocalSimulatedKind;
  if (selection_[row]) {
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
      if (i == row || !selection_[i]) continue;
      if (local != (accounts_[i]->exchange_type == kLocalSimulatedKind)) untickForRule(i);
    }
  }
  accounts_[row]->is_login = selection_[row];
  if (proxy_) (void)proxy_->setAccountLoginFlag(accounts_[row]->id, selection_[row]);
  ensureMdAnchor(accounts_[row]->exchange_type);
}

void LoginSelection::pickAnchor(std::size_t row) {
  if (row >= accounts_.size() || !selection_[row]) return;
  failure_.clear();
  setMdAnchorRow(row, true);
}

void LoginSelection::setMdAnchorRow(std::size_t row, bool send) {
  anchors_.resize(accounts_.size(), 0);
  const CTPAccount& a = *accounts_[row];
  for (std::size_t i = 0; i < accounts_.size(); ++i)
    if (accounts_[i]->exchange_type == a.exchange_type) anchors_[i] = 0;
  anchors_[row] = 1;
  if (!send || proxy_ == nullptr) return;
  std::string error;
  if (!proxy_->SetMdAccount(a.exchange_type, a.id, a.broker_id, a.investor_id, &error)) {
    TracePrintUtf8("[R7b] setMdAccount 失败 ex=%d acct=%s: %s\n", a.exchange_type, a.id, error.c_str());
    failure_ = utf8ToAcpString("设置行情账户失败: " + error);
  }
}

void LoginSelection::ensureMdAnchor(int exchangeType) {
  for (std::size_t i = 0; i < accounts_.size(); ++i)
    if (accounts_[i]->exchange_type == exchangeType && anchors_[i] && selection_[i]) return;
  for (std::size_t i = 0; i < accounts_.size(); ++i) {
    if (accounts_[i]->exchange_type == exchangeType && selection_[i]) {
      setMdAnchorRow(i, false);
      return;
    }
  }
  for (std::size_t i = 0; i < accounts_.size(); ++i)
    if (accounts_[i]->exchange_type == exchangeType) anchors_[i] = 0;
}

void LoginSelection::loadMdAnchorFromBackend() {
  anchors_.resize(accounts_.size(), 0);
  std::set<int> done;
  for (const CTPAccount* a : accounts_) {
    const int kind = a->exchange_type;
    if (kind < 0 || kind > 7 || !done.insert(kind).second) continue;
    std::string chosen, error, serving;
    bool switchAllowed = false;
    bool answered = false;
    if (proxy_ != nullptr) {
      answered = proxy_->QueryMdAccount(kind, &chosen, &error, &switchAllowed, &serving);
      if (!answered) {
        TracePrintUtf8("[R7b] [!] queryMdAccount(ex=%d) 失败: %s —— 锚圈按'第一个勾选'猜, 仅显示用\n", kind,
                       error.c_str());
        if (failure_.empty()) failure_ = utf8ToAcpString("查询行情账户失败: " + error);
      }
    }
    if (answered && !chosen.empty()) {
      const auto match = std::find_if(accounts_.begin(), accounts_.end(),
                                      [&](const CTPAccount* b) { return b->exchange_type == kind && chosen == b->id; });
      if (match != accounts_.end()) {
        const auto row = static_cast<std::size_t>(match - accounts_.begin());
        if (selection_[row])
          anchors_[row] = 1;
        else
          ensureMdAnchor(kind);
        continue;
      }
    }
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
      if (accounts_[i]->exchange_type == kind && selection_[i]) {
        anchors_[i] = 1;
        break;
      }
    }
  }
}
