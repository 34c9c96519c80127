/*
 * Sums accounts by treating the stretch of the record from preBalance up to reserved248 as an
 * array of doubles, then works four derived amounts out again from the sums.
 */
#include "panes/trading/multibalance/funds_total.h"

#include <cstddef>
#include <cstring>

namespace panes::trading {

namespace {

constexpr std::size_t kFirstAmount = offsetof(QKBalanceUpdate, preBalance);
constexpr std::size_t kAmounts = (offsetof(QKBalanceUpdate, reserved248) - kFirstAmount) / sizeof(double);

}  // namespace

QKBalanceUpdate totalFunds(const std::map<std::string, QKBalanceUpdate>& funds) {
  double sum[kAmounts] = {};
  for (const auto& [id, record] : funds) {
    double amounts[kAmounts];
    std::memcpy(amounts, reinterpret_cast<const unsigned char*>(&record) + kFirstAmount, sizeof amounts);
    for (std::size_t i = 0; i < kAmounts; ++i) sum[i] += amounts[i];
  }
  QKBalanceUpdate t{};
  std::memcpy(reinterpret_cast<unsigned char*>(&t) + kFirstAmount, sum, sizeof sum);
  // Each step feeds the next, so the order matters: pre-balance 100, deposit 50 and withdrawal 30
  // give a static equity of 120, which the balance then starts from.
  t.staticEquity = t.preBalance + t.deposit - t.withdraw;
  t.balance = t.staticEquity + t.closeProfit + t.positionProfit - t.commission + t.cashIn;
  t.dynamicEquity = t.premiumIn - t.premiumOut + t.balance;
  t.available = t.dynamicEquity - t.currMargin - t.frozenMargin - t.frozenCommission - t.frozenCash;
  return t;
}

}  // namespace panes::trading
