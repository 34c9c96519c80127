#pragma once
// The rows of an account's funds summary, as the balance pane shows them: how the funds build up from
// the previous day's figures to the available funds, then the risk ratio and the option market
// values. The sign column is display only; every value is the record's own.

#include <cstddef>
#include <cstdint>

struct QKBalanceUpdate;

enum class FundsSign : uint8_t { None = 0, Plus = 1, Minus = 2, Subtotal = 3 };

struct FundsSummaryRow {
  FundsSign sign;
  const char* label;  // GBK
  bool emphasis;      // the three subtotals and the risk ratio
  double (*value)(const QKBalanceUpdate& record);
};

inline constexpr std::size_t kFundsSummaryRowCount = 20;

// The table, in display order (row 1 first).
const FundsSummaryRow* fundsSummaryRows() noexcept;
// " ", "+", "-" or "=".
const char* fundsSignText(FundsSign sign) noexcept;
// deposit + previous balance - withdraw + close profit + position profit - commission + cash in +
// (premium received - premium paid).
double fundsSummaryEquity(const QKBalanceUpdate& record) noexcept;
