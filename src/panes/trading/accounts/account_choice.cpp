/*
 * Keeps a dropdown of logged-in accounts and the ids behind it in step: ids[i] is the account
 * shown as selector.items[i]. rebuild clears and refills both lists, and the other methods
 * translate between a selector index and an id through ids. Indices shift when accounts log in or
 * out, so a choice is carried across a rebuild by its id, not its index.
 */
#include "panes/trading/accounts/account_choice.h"

#include <algorithm>
#include <cstring>

#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "shared/records/ctp_account.h"
#include "ui/docking/pane_accounts.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "transport/proxy/client_proxy.h"

namespace panes::trading {

namespace {

// A fixed array may be full and hold no terminator, so the search for the end stops at n.
std::string field(const char* text, std::size_t n) { return std::string(text, strnlen(text, n)); }

}  // namespace

std::string accountNameAndInvestor(const std::string& accountId) {
  const CTPAccount* a = tillerbay::frontendAccountList ? tillerbay::findAccountById(accountId.c_str()) : nullptr;
  if (a == nullptr) return accountId;
  const std::string name = field(a->account_name, sizeof a->account_name);
  const std::string investor = field(a->investor_id, sizeof a->investor_id);
  if (!name.empty() && !investor.empty()) return name + "-" + investor;
  if (!name.empty()) return name;
  return investor.empty() ? accountId : investor;
}

void AccountChoice::rebuild(const std::string& filter) {
  ids.clear();
  selector.items.clear();
  selector.selectedIndex = -1;
  selector.placeholder = utf8ToAcpString("(无已登录账户)");
  if (clientProxy() == nullptr) return;
  ids = ui::docking::loggedInAccountIds();
  std::sort(ids.begin(), ids.end());
  if (ids.empty()) return;
  for (const std::string& id : ids) selector.items.push_back(accountNameAndInvestor(id));
  if (filter.empty()) {
    selector.selectedIndex = 0;
    return;
  }
  // A filter that is not listed leaves selectedIndex at -1, so selectedId answers "" and not some
  // other account.
  const auto it = std::find(ids.begin(), ids.end(), filter);
  if (it != ids.end()) selector.selectedIndex = static_cast<int32_t>(it - ids.begin());
  else selector.placeholder = filter + utf8ToAcpString(" (未登录)");
}

std::string AccountChoice::selectedId() const { return idAt(selector.selectedIndex); }

std::string AccountChoice::idAt(int index) const {
  return index >= 0 && index < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(index)] : std::string();
}

void AccountChoice::reselect(const std::string& id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it != ids.end()) selector.selectedIndex = static_cast<int32_t>(it - ids.begin());
}

bool AccountChoice::offerPress(platform::ui::HWND host, platform::ui::POINT p, const std::string& filter,
                               std::function<void(int32_t)> onPick) {
  if (selector.enabled && !platform::ui::IsRectEmpty(selector.rect) && platform::ui::PtInRect(selector.rect, p)) {
    // Read before rebuild, which resets selectedIndex; reselect afterwards overrides what the
    // filter chose.
    const std::string kept = selectedId();
    rebuild(filter);
    if (!kept.empty()) reselect(kept);
    if (ids.empty()) {
      platform::ui::InvalidateRect(host, nullptr, false);
      return true;
    }
  }
  // The index is stored before onPick runs, so selectedId already answers the new account there.
  // The closure holds this, so the object must stay in place while the dropdown can call it.
  return selector.onLButtonDown(host, p, [this, onPick = std::move(onPick)](int32_t index) {
    selector.selectedIndex = index;
    if (onPick) onPick(index);
  });
}

}  // namespace panes::trading
