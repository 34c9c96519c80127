// What the order reports of batch leg orders share: the status character, the report classes, the
// resting-order test, the retry limit and the report's update of a trigger line.

#include "strategy/leg_order_returns.h"

#include "core/strategy_trigger_line.h"
#include "db/node_option.h"
#include "shared/records/qk_trade_records.h"
#include "shared/strategy_model/strategy_batch_order.h"

// The range test comes before the table access, so a status outside 0..7 gives 'a' and never
// indexes past the table.
char orderStatusCharacter(int32_t status) {
  static const char kCharacters[] = {'a', 'b', '3', '1', '0', '5', '2', '4'};
  return status >= 0 && status <= 7 ? kCharacters[status] : 'a';
}

bool isCancellationReport(int32_t status) {
  return status == order_status::Cancelled || status == order_status::PartCancelled;
}

bool reportCarriesTradedVolume(int32_t status) {
  return status == order_status::PartTraded || status == order_status::AllTraded ||
         status == order_status::PartCancelled;
}

// The leg's own mode is enough; the batch is asked only when there is one.
bool isRestingLegOrder(const StrategyBatchLegOrder& leg) {
  return leg.priceMode == 2 || (leg.pBatchOrder != nullptr && leg.pBatchOrder->priceMode == 2);
}

int orderRetryLimit() {
  const int retries = nodeOption().m_ctp_order_resend_retry_count;
  return retries > 1 ? retries : 1;
}

// The report's volume replaces the line's and is not added to it: at 2 traded, a part-traded
// report of 5 stores 5 and returns true, and the same report again returns false. A changed status
// character alone does not count as a change.
bool applyReportToLine(StrategyTriggerLine& line, const QKOrderData& order) {
  line.order_status[0] = orderStatusCharacter(order.status);
  line.order_status[1] = '\0';
  bool counted = false;
  if (reportCarriesTradedVolume(order.status) && line.tradedVolume != order.VolumeTraded) {
    line.tradedVolume = order.VolumeTraded;
    counted = true;
  }
  if (order.status == order_status::AllTraded && line.status != kTriggerStatusFilled) {
    line.status = kTriggerStatusFilled;
    counted = true;
  }
  return counted;
}

