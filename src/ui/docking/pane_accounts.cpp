/*
 * Answers which trading accounts are logged in and what to call them. Three sources can supply the
 * ids, and the result is brought into one sorted form that the login test relies on. Display names
 * come from the front end's account list and are used only while a client proxy exists; the column
 * width is measured from those same names.
 */
#include "ui/docking/pane_accounts.h"

#include <algorithm>
#include <memory>

#include "contract/frontend_account_list.h"
#include "platform/gfx/dc.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_header_bar.h"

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
    // The first source present decides, even when it returns nothing: an installed function, then
    // the proxy, then the front end's list.
    if (source()) {
        ids = source()();
    } else if (QKClientProxy* proxy = clientProxy()) {
        ids = proxy->loggedInAccounts();
    } else if (tillerbay::frontendAccountList) {
        for (const auto& a : *tillerbay::frontendAccountList)
            if (a && a->id[0] != '\0' && a->loginAttemptState() == 1) ids.emplace_back(a->id);
    }
    // std::unique drops only neighbouring duplicates and isTradingAccountLoggedIn searches by
    // halves, so both need this sort.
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
        // If an id is listed twice, the later entry's name wins.
        out[a->id] = a->account_name[0] != '\0' ? a->account_name : a->id;
    }
    return out;
}

int measureAccountFilterWidth(platform::ui::HWND paneWindow) {
    QKClientProxy* proxy = clientProxy();
    if (proxy == nullptr) return 0;
    // Asks the proxy directly; an installed source has no effect on the width.
    const std::vector<std::string> ids = proxy->loggedInAccounts();
    if (ids.empty()) return 0;
    platform::ui::HWND window = platform::ui::IsWindow(paneWindow) ? paneWindow : nullptr;
    // Without a pane window a context at the system's DPI measures, as the screen's would.
    std::unique_ptr<platform::gfx::DC> screen;
    platform::ui::HDC dc = window != nullptr ? platform::ui::GetDC(window) : nullptr;
    if (dc == nullptr) {
        screen = platform::gfx::DC::CreateMeasuringDC(static_cast<int>(platform::ui::GetDpiForSystem()));
        dc = screen.get();
    }
    if (dc == nullptr) return 0;
    // The old font goes back before the context is released, since the slot font must not stay
    // selected in it.
    platform::gfx::HGDIOBJ old = dc->SelectObject(uiSlotFont(2));
    int widest = 0;
    for (const std::string& id : ids) {
        const std::string text = accountDisplayName(id);
        platform::ui::SIZE ext{0, 0};
        dc->GetTextExtentPoint32A(text.c_str(), static_cast<int>(text.size()), &ext);
        widest = std::max(widest, static_cast<int>(ext.cx));
    }
    if (old) dc->SelectObject(old);
    // Only a context from GetDC is released here; the measuring one is freed by its unique_ptr.
    if (!screen) platform::ui::ReleaseDC(window, dc);
    // A widest text of 84 gives 104. If all texts measure 0, the result is 0 without the padding.
    return widest > 0 ? widest + 20 : 0;
}

}  // namespace ui::docking
