#pragma once
// What panes ask about the trading accounts: which are logged in, and the names the account filter
// shows. Texts in the active code page (GBK) unless said. UI thread.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace ui::docking {

// The logged-in account ids in sorted order. By default the client proxy's, without one the front
// end's account list entries whose login succeeded; the application may install its own source (an empty function restores it).
std::vector<std::string> loggedInAccountIds();
void setLoggedInAccountsSource(std::function<std::vector<std::string>()> source);
bool isTradingAccountLoggedIn(const std::string& accountId);

// Empty for an empty id; the id without a client proxy, without a listed account or a name.
std::string accountDisplayName(const std::string& accountId);
// Every listed account with an id: its name, else its id. Empty without a client proxy.
std::map<std::string, std::string> buildAccountDisplayNameMap();
// The width of an account column: the widest display text of the logged-in accounts in font slot 2,
// measured on the pane window's device context (the screen's without one), plus 20; 0 without the
// client proxy or a logged-in account.
int measureAccountFilterWidth(platform::ui::HWND paneWindow);

}  // namespace ui::docking
