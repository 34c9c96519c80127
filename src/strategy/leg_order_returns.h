#pragma once
// What the order reports of batch leg orders share: the status character a report shows on lines
// and batches, the report classes, the resting-order test and the report's update of a trigger
// line. The handlers themselves are FutureStrategyTools members (leg_order_report_handling.cpp).

#include <cstdint>

struct QKOrderData;
struct StrategyBatchLegOrder;
struct StrategyTriggerLine;

// How the re-post of a cancelled leg order's remainder ended.
enum class LegRepost {
  Placed,     // queued again at the best price
  Blocked,    // a resting order placed by hand (or a leg order without a batch): not placed again
  Exhausted,  // a resting order past its 200 re-posts: ended
  GivenUp,    // an immediate order past 999 attempts: ended
};

// The status character of an order status: 1 "b", 2 "3", 3 "1", 4 "0", 5 "5", 6 "2", 7 "4", else "a".
char orderStatusCharacter(int32_t status);
// Cancelled, with or without a part fill.
bool isCancellationReport(int32_t status);
// Part traded, all traded, or cancelled after a part fill.
bool reportCarriesTradedVolume(int32_t status);
// A leg order at its own limit price (its own or its batch's price mode 2).
bool isRestingLegOrder(const StrategyBatchLegOrder& leg);
// The node's resend count, at least 1: the most send attempts of a leg order.
int orderRetryLimit();
// The report's status character on the line, its traded volume (when the report carries one) and
// the filled status on an all-traded report; true when the volume or the status changed.
bool applyReportToLine(StrategyTriggerLine& line, const QKOrderData& order);
