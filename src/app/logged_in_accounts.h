#pragma once
// The logged-in trading accounts as the client proxy counts them, for the main frame and the panes:
// whether several are logged in, and the id of the only one. Any thread (the proxy's set is copied
// under its lock).

#include <string>

// True when a client proxy exists and at least two trading accounts are logged in.
bool hasMultipleLoggedInAccounts();
// The id of the only logged-in trading account; empty when none or several are, or without a proxy.
std::string getSoleLoggedInAccount();
