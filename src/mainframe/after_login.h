#pragma once
// What the main frame does once trading accounts have logged in: it asks the back end for each
// account's strategy/position reconciliation, opens the reconciliation report when a strategy's legs
// and the broker's positions differ, a leg is left over or a leg expires, and lets every live pane
// refresh its data. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "transport/proxy/row_table.h"

inline constexpr int kStrategyPositionReportPaneType = 34;

// Only while the frame's window exists.
// `frame` is the main frame.
void afterAccountsLoggedIn(platform::ui::Window* frame, const std::vector<std::string>& accountIds);

struct ReconcileCounts {
  int mismatched = 0;  // a position difference or a left-over leg
  int expiring = 0;    // an expiry mark
};
// Rows of 248 bytes; shorter rows are not counted.
ReconcileCounts countReconcileRows(const RowBytes& rows);

// The answer of one account's reconciliation (result 0 only).
void promptStrategyPositionReconcile(platform::ui::Window* frame, const std::string& accountId, int32_t result,
                                     const RowBytes& rows);
