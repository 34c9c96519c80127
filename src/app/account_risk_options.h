#pragma once
// The two risk limits of a trading account and its take-over switch as the back end keeps them: read (command 110, a stored
// value replaces the account's field, a missing one leaves it) and stored (command 111). UI thread or
// a front-end job; waits for the answers.

#include <cstdint>

class QKClientProxy;
struct CTPAccount;

// The command's result (0 on success; the fields are untouched otherwise). `takeOverExternalOrders`,
// when given, takes the account's stored take-over switch (off when the answer has none).
int32_t fetchAccountRiskOptions(QKClientProxy& proxy, CTPAccount& account, bool* takeOverExternalOrders = nullptr);
// Stores the two limits of the account (command 111 once per option, the position cap first) as
// decimal text; the answers are not examined.
void saveAccountRiskOptions(QKClientProxy& proxy, const CTPAccount& account, int32_t positionCap, int32_t dailyLossLimit);
// Stores the account's switch for taking over other terminals' working orders at its next login
// (command 111, "1" or "0"); the back end's result.
int32_t saveAccountTakeOverExternalOrders(QKClientProxy& proxy, const CTPAccount& account, bool on);
