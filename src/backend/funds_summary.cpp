/*
 * Describes the funds summary as a table of rows, each with a sign, a label, an emphasis flag and
 * a function that computes its value from a balance record. The table is built on the first
 * request and shared by later ones. It holds no account data: figures arise only when a caller
 * applies a row's function to a record.
 */
#include "backend/funds_summary.h"

#include <string>

#include "backend/account_ledger.h"
#include "core/code_page.h"

namespace {

// Margin as a percentage of equity: 30000 on 120000 gives 25. Zero or negative equity gives 0
// instead of a division.
double riskRatio(const QKBalanceUpdate& r) {
  const double e = fundsSummaryEquity(r);
  return e > 0 ? r.currMargin / e * 100.0 : 0.0;
}
// Long options add to equity and short ones reduce it: 100000 with 5000 long and 2000 short gives
// 103000.
double marketValueEquity(const QKBalanceUpdate& r) {
  return fundsSummaryEquity(r) + r.optionLongValue - r.optionShortValue;
}

// Each row's label points into the labels array of the same object, so a copied or moved Table
// would still point at the old one.
struct Table {
  std::string labels[kFundsSummaryRowCount];
  FundsSummaryRow rows[kFundsSummaryRowCount];
  Table() {
    struct Spec {
      FundsSign sign;
      const char* label;
      bool emphasis;
      double (*value)(const QKBalanceUpdate&);
    };
    using S = FundsSign;
    // The entries must match kFundsSummaryRowCount: one too many does not compile, one too few
    // leaves a row with a null label and function.
    static constexpr Spec specs[kFundsSummaryRowCount] = {
        {S::Minus, "上次质押金额", false, [](const QKBalanceUpdate& r) { return r.preMortgage; }},
        {S::Plus, "质押金额", false, [](const QKBalanceUpdate& r) { return r.mortgage; }},
        {S::Minus, "今日出金", false, [](const QKBalanceUpdate& r) { return r.withdraw; }},
        {S::Plus, "今日入金", false, [](const QKBalanceUpdate& r) { return r.deposit; }},
        {S::Subtotal, "静态权益", true, [](const QKBalanceUpdate& r) { return r.staticEquity; }},
        {S::Plus, "平仓盈亏", false, [](const QKBalanceUpdate& r) { return r.closeProfit; }},
        {S::Plus, "持仓盈亏", false, [](const QKBalanceUpdate& r) { return r.positionProfit; }},
        {S::Minus, "手续费", false, [](const QKBalanceUpdate& r) { return r.commission; }},
        {S::Plus, "权利金收支", false, [](const QKBalanceUpdate& r) { return r.premiumIn - r.premiumOut; }},
        {S::Subtotal, "动态权益", true, [](const QKBalanceUpdate& r) { return r.dynamicEquity; }},
        {S::Minus, "占用保证金", false, [](const QKBalanceUpdate& r) { return r.currMargin; }},
        {S::Minus, "冻结保证金", false, [](const QKBalanceUpdate& r) { return r.frozenMargin; }},
        {S::Minus, "冻结手续费", false, [](const QKBalanceUpdate& r) { return r.frozenCommission; }},
        {S::Minus, "冻结权利金", false, [](const QKBalanceUpdate& r) { return r.frozenCash; }},
        {S::Plus, "信用额度", false, [](const QKBalanceUpdate& r) { return r.credit; }},
        {S::Subtotal, "可用资金", true, [](const QKBalanceUpdate& r) { return r.available; }},
        {S::None, "风险率%", true, &riskRatio},
        {S::None, "期权多头市值", false, [](const QKBalanceUpdate& r) { return r.optionLongValue; }},
        {S::None, "期权空头市值", false, [](const QKBalanceUpdate& r) { return r.optionShortValue; }},
        {S::None, "市值权益", false, &marketValueEquity},
    };
    // Labels are GBK like every display text of the balance pane, converted once.
    for (std::size_t i = 0; i < kFundsSummaryRowCount; ++i) {
      labels[i] = utf8ToAcpString(specs[i].label);
      rows[i] = FundsSummaryRow{specs[i].sign, labels[i].c_str(), specs[i].emphasis, specs[i].value};
    }
  }
};

}  // namespace

// Pledged amounts, credit and frozen funds do not enter this figure.
double fundsSummaryEquity(const QKBalanceUpdate& r) noexcept {
  return r.deposit + r.preBalance - r.withdraw + r.closeProfit + r.positionProfit - r.commission + r.cashIn +
         (r.premiumIn - r.premiumOut);
}

// The returned array stays valid until the program's static objects are destroyed.
const FundsSummaryRow* fundsSummaryRows() noexcept {
  static const Table table;
  return table.rows;
}

const char* fundsSignText(FundsSign sign) noexcept {
  switch (sign) {
    case FundsSign::Plus: return "+";
    case FundsSign::Minus: return "-";
    case FundsSign::Subtotal: return "=";
    default: return " ";
  }
}
