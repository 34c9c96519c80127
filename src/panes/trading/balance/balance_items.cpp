/*
 * Turns one balance record into an ordered list of label, value and colour cells, the account cell
 * first. The exchange kind picks which figures appear, and a missing record keeps the same cells
 * with "-" as the value, so the layout does not depend on whether figures have arrived. Labels are
 * written in UTF-8 here and converted before they leave.
 */
#include "panes/trading/balance/balance_items.h"

#include <cmath>
#include <cstdio>

#include "backend/account_ledger.h"
#include "backend/funds_summary.h"
#include "core/code_page.h"

namespace panes::trading {

namespace {

enum class Tint { Neutral, BySign };

std::string money(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// NaN fails both comparisons and so takes the neutral colour, as zero does.
platform::ui::COLORREF signColour(double v) {
  if (v > 0) return kBalancePositive;
  if (v < 0) return kBalanceNegative;
  return kBalanceNeutral;
}

}  // namespace

// Long options add to the equity and short ones reduce it: 100000 with 3000 long and 1200 short
// gives 101800.
double equityWithOptions(const QKBalanceUpdate& r) noexcept {
  return fundsSummaryEquity(r) + r.optionLongValue - r.optionShortValue;
}

std::vector<BalanceItem> buildBalanceItems(const BalanceSubject& subject, const QKBalanceUpdate* funds) {
  const int32_t kind = subject.exchangeKind;
  // No shown account counts as the futures kind, so the list then has 13 cells; kind 3 has 11, and
  // kinds outside 0 to 4 have 10.
  const bool futuresKind = !subject.shown || kind == 0 || kind == 1 || kind == 2 || kind == 4;
  const bool stockOptions = subject.shown && kind == 3;
  std::vector<BalanceItem> items;
  items.push_back({utf8ToAcpString("账号"), subject.shown && !subject.investorId.empty() ? subject.investorId : "-",
                   kBalanceNeutral});
  // A value that must be finite to show (the option profits), tinted by sign or not.
  auto add = [&](const char* label, double (*value)(const QKBalanceUpdate&), Tint tint, bool finiteOnly = false) {
    BalanceItem item{utf8ToAcpString(label), "-", kBalanceNeutral};
    if (funds != nullptr) {
      const double v = value(*funds);
      // An option profit that is infinite or NaN keeps the "-" and the neutral colour set above;
      // the other figures are printed whatever they hold.
      if (!finiteOnly || std::isfinite(v)) {
        item.value = money(v);
        if (tint == Tint::BySign) item.colour = signColour(v);
      }
    }
    items.push_back(std::move(item));
  };
  add("上次结算准备金", [](const QKBalanceUpdate& r) { return r.preBalance; }, Tint::Neutral);
  if (futuresKind) {
    add("动态权益(含期权)", [](const QKBalanceUpdate& r) { return equityWithOptions(r); }, Tint::Neutral);
    add("期货浮动盈亏", [](const QKBalanceUpdate& r) { return r.futuresFloatProfit; }, Tint::BySign);
  } else if (stockOptions) {
    add("动态权益", [](const QKBalanceUpdate& r) { return r.dynamicEquity; }, Tint::Neutral);
  }
  add("期权浮动盈亏", [](const QKBalanceUpdate& r) { return r.optionFloatProfit; }, Tint::BySign, true);
  add("保证金", [](const QKBalanceUpdate& r) { return r.currMargin; }, Tint::Neutral);
  add("可用资金", [](const QKBalanceUpdate& r) { return r.available; }, Tint::Neutral);
  if (futuresKind) add("期货平仓盈亏", [](const QKBalanceUpdate& r) { return r.closeProfit; }, Tint::BySign);
  add("期权平仓盈亏", [](const QKBalanceUpdate& r) { return r.optionCloseProfit; }, Tint::BySign, true);
  add("手续费", [](const QKBalanceUpdate& r) { return r.commission; }, Tint::Neutral);
  add("权利金(支出)", [](const QKBalanceUpdate& r) { return r.premiumOut; }, Tint::Neutral);
  add("权利金(收入)", [](const QKBalanceUpdate& r) { return r.premiumIn; }, Tint::Neutral);
  add("权利金(净)", [](const QKBalanceUpdate& r) { return r.premiumIn - r.premiumOut; }, Tint::Neutral);
  return items;
}

std::vector<BalanceItem> balanceChoiceItems() {
  return {BalanceItem{utf8ToAcpString("账号"), utf8ToAcpString("未选择"), kBalanceNeutral}};
}

std::string balanceChoiceHint(std::size_t loggedInAccounts) {
  char text[256];
  // Truncation at 256 bytes could split a UTF-8 character before the conversion, so a longer
  // wording needs a larger buffer.
  std::snprintf(text, sizeof text, "已登录 %zu 个账户: 点击\"账号\"旁的图标, 选择要查看资金的账户", loggedInAccounts);
  return utf8ToAcpString(text);
}

}  // namespace panes::trading
