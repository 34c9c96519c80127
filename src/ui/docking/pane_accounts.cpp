#include "ui/docking/pane_accounts.h"

#include <algorithm>

#include "contract/frontend_account_list.h"
#include "transport/proxy/client_proxy.h"

namespace ui::docking {

namespace {
std::function<std::vector<std::string>()>& source() {
    static std::function<std::vector<std::string>()> s;
    return s;
}
}  // namespace

void setLoggedInAccountsSource(std::function<std::vector<std::string>()> s) { source() = std::move(s); }

std::vector<std::string> loggedInAccountIds() {
    std::vector<std::string> ids;
    if (source()) {
        ids = source()();
    } else if (QKClientProxy* proxy = clientProxy()) {
        ids = proxy->loggedInAccounts();
    } else if (tillerbay::frontendAccountList) {
        for (const auto& a : *tillerbay::frontendAccountList)
            if (a && a->id[0] != '\0' && a->login_attempt_state == 1) ids.emplace_back(a->id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool isTradingAccountLoggedIn(const std::string& accountId) {
    if (accountId.empty()) return false;
    const auto ids = loggedInAccountIds();
    return std::binary_search(ids.begin(), ids.end(), accountId);
}

std::string accountDisplayName(const std::string& accountId) {
    if (accountId.empty()) return {};
    if (clientProxy() == nullptr) return accountId;
    const CTPAccount* a = tillerbay::findAccountById(accountId.c_str());
    if (a == nullptr || a->account_name[0] == '\0') return accountId;
    return a->account_name;
}

std::map<std::string, std::string> buildAccountDisplayNameMap() {
    std::map<std::string, std::string> out;
    if (clientProxy() == nullptr || !tillerbay::frontendAccountList) return out;
    for (const auto& a : *tillerbay::frontendAccountList) {
        if (!a || a->id[0] == '\0') continue;
        out[a->id] = a->account_name[0] != '\0' ? a->account_name : a->id;
    }
    return out;
}

}  // namespace ui::docking
