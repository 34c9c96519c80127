#pragma once
// The two risk limits of a trading account as the back end keeps them (command 110): a stored value
// replaces the account's field, a missing one leaves it. UI thread or a front-end job; waits for the
// answer.

#include <cstdint>

class QKClientProxy;
struct CTPAccount;

// The command's result (0 on success; the fields are untouched otherwise).
int32_t fetchAccountRiskOptions(QKClientProxy& proxy, CTPAccount& account);
