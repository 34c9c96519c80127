// The broker's frozen funds followed by the account's books: an order or trade report that changes
// what the counter holds back for working orders (an open order, or the buy-back of an option,
// accepted, trading or ending), and the books taken over afresh, ask the counter's funds again; the
// run loop's next pass takes the frozen margin, premium and fees into the ledger and sends the funds
// when they moved, so its available funds are the counter's.

#include <memory>
#include <mutex>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/account_query_thread.h"
#include "backend/worker/ctp_account_worker.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"

namespace {

// An opening order freezes margin (or, buying an option, its premium); so does an option bought back.
bool freezesFunds(int32_t offsetFlag, int32_t direction, const ContractTradeInfo* info) {
  return offsetFlag == 0 || (info != nullptr && info->isOption && direction == 0);
}

}  // namespace

void CTPAccountWorker::followFrozenFunds(const QKOrderData& order, const ContractTradeInfo* info) {
  if (!freezesFunds(order.offsetFlag, order.direction, info)) return;
  // The report of an order's end may come before the counter gives its freeze back: asked once more.
  const bool ended = order.status == order_status::AllTraded || order.status == order_status::Cancelled ||
                     order.status == order_status::PartCancelled || order.status == order_status::Rejected;
  askFrozenFundsAgain(ended);
}

void CTPAccountWorker::followFrozenFunds(const QKTradeData& trade, const ContractTradeInfo* info) {
  // The counter gives back the traded lots' freeze with the trade, which may come after the order's
  // report was answered.
  if (freezesFunds(trade.offsetFlag, trade.direction, info)) askFrozenFundsAgain(false);
}

void CTPAccountWorker::frozenFundsBooksTaken() {
  ++frozenFunds_->booksTaken;  // a frozen-funds answer asked before is of the old books
  // The books' figures are those of a query that may be older than the counter's now (an order that
  // ended while the books were asked is told to nobody afterwards).
  frozenFunds_->due = true;
}

void CTPAccountWorker::askFrozenFundsAgain(bool ended) {
  if (account_ == nullptr || account_->ledger() == nullptr || !queryThread_) return;
  if (ended) frozenFunds_->confirm = true;
  if (frozenFunds_->inFlight) {
    frozenFunds_->again = true;
    return;
  }
  askFrozenFunds();
}

void CTPAccountWorker::askFrozenFunds() {
  FrozenFundsFollow& f = *frozenFunds_;
  f.inFlight = true;
  f.again = false;
  f.due = false;
  const unsigned askedAt = f.booksTaken;
  // The answer keeps the record alive: a worker gone meanwhile leaves it nobody to read it.
  std::shared_ptr<FrozenFundsFollow> follow = frozenFunds_;
  queryThread_->queryTradingAccountAsync([follow, askedAt](std::vector<QKAccountData>&& rows, bool ok) {
    std::lock_guard<std::mutex> lock(follow->mutex);
    follow->answered = true;
    follow->ok = ok && !rows.empty();
    follow->askedAt = askedAt;
    if (follow->ok) {
      follow->frozenMargin = rows.back().FrozenMargin;
      follow->frozenCash = rows.back().FrozenCash;
      follow->frozenCommission = rows.back().FrozenCommission;
    }
  });
}

void CTPAccountWorker::takeFrozenFunds() {
  FrozenFundsFollow& f = *frozenFunds_;
  if (!f.inFlight) {
    if (f.due) askFrozenFundsAgain(false);
    return;
  }
  bool ok = false, current = false;
  double margin = 0, cash = 0, commission = 0;
  {
    std::lock_guard<std::mutex> lock(f.mutex);
    if (!f.answered) return;
    f.answered = false;
    ok = f.ok;
    current = f.askedAt == f.booksTaken;
    margin = f.frozenMargin;
    cash = f.frozenCash;
    commission = f.frozenCommission;
  }
  f.inFlight = false;
  AccountLedger* ledger = account_ != nullptr ? account_->ledger() : nullptr;
  // A report may come before the counter has booked what it tells (a cancel before the freeze is
  // given back): an answer that moved the figures is asked once more, until two answers agree.
  bool moved = false;
  if (ok && current && ledger != nullptr) moved = ledger->takeBrokerFrozen(margin, cash, commission);
  if (moved) pushLedgerFunds(*ledger);
  // An order changed while the answer was under way, or the books were taken afresh meanwhile.
  if (f.again || f.due || moved || (ok && !current)) {
    askFrozenFunds();
  } else if (f.confirm) {
    f.confirm = false;
    askFrozenFunds();
  }
}

bool CTPAccountWorker::frozenFundsAnswerWaitingForTest() const {
  std::lock_guard<std::mutex> lock(frozenFunds_->mutex);
  return frozenFunds_->answered;
}
