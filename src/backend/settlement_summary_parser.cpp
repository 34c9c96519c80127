#include "backend/settlement_summary_parser.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/code_page.h"

namespace {

bool isNumberByte(char c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// The GBK form of a UTF-8 label, converted once.
const std::string& gbk(const char* utf8) {
  thread_local std::string scratch;
  scratch = utf8ToAcpString(utf8);
  return scratch;
}

struct GbkLabels {
  std::string balanceBf = utf8ToAcpString("期初结存");
  std::string balanceCf = utf8ToAcpString("期末结存");
  std::string deposit = utf8ToAcpString("出入金");
  std::string summary = utf8ToAcpString("资金状况");
};
const GbkLabels& labels() {
  static const GbkLabels instance;
  return instance;
}

bool fail(std::string* reason, const char* utf8) {
  if (reason != nullptr) *reason = gbk(utf8);
  return false;
}

bool firstNumber(std::string_view text, std::initializer_list<std::string_view> tries, double* value) {
  for (std::string_view label : tries) {
    if (findNumberAfterLabel(text, label, value)) return true;
  }
  return false;
}

}  // namespace

bool findNumberAfterLabel(std::string_view text, std::string_view label, double* value) {
  if (label.empty()) return false;
  const std::size_t at = text.find(label);
  if (at == std::string_view::npos) return false;
  std::size_t i = at + label.size();
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') return false;
    if (isNumberByte(c)) break;
  }
  if (i >= text.size()) return false;
  char digits[64];
  std::size_t n = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',') continue;
    if (!isNumberByte(c)) break;
    if (n + 1 < sizeof digits) digits[n++] = c;
  }
  if (n == 0) return false;
  digits[n] = '\0';
  if (value != nullptr) *value = std::strtod(digits, nullptr);
  return true;
}

bool parseSettlementSummary(std::string_view text, DailyEquityRecord* record, std::string* reason) {
  DailyEquityRecord zero{};
  if (record != nullptr) *record = zero;
  if (reason != nullptr) reason->clear();
  DailyEquityRecord& r = record != nullptr ? *record : zero;
  if (text.empty()) return fail(reason, "结算单为空");

  // The trading day: the first "Date" that is not the end of "Creation Date".
  std::size_t at = 0;
  for (;;) {
    at = text.find("Date", at);
    if (at == std::string_view::npos) return fail(reason, "未找到交易日(Date)");
    if (at >= 9 && text.substr(at - 9, 9) == "Creation ") {
      at += 4;
      continue;
    }
    break;
  }
  double day = 0;
  if (!findNumberAfterLabel(text.substr(at), "Date", &day)) return fail(reason, "未找到交易日(Date)");
  // An eight-digit day, checked before it is converted: a longer number is no trading day.
  if (!(day >= 10000101.0 && day <= 99991231.0) || day != std::floor(day)) return fail(reason, "交易日(Date)不是8位日期");
  std::snprintf(r.trading_day, sizeof r.trading_day, "%08d", static_cast<int>(day));

  std::size_t begin = std::string_view::npos;
  if (text.size() > 14) begin = text.find("Account Summary");
  if (begin == std::string_view::npos && text.size() >= 8) begin = text.find(labels().summary);
  if (begin == std::string_view::npos) return fail(reason, "未找到资金状况段(Account Summary)");
  std::size_t end = text.find("Transaction Record", begin);
  if (end == std::string_view::npos) end = text.size();
  const std::string_view section = text.substr(begin, end - begin);

  if (!firstNumber(section, {"Balance B/F", "Balance b/f", labels().balanceBf}, &r.begin_equity)) {
    return fail(reason, "未找到期初结存(Balance B/F)");
  }
  if (!firstNumber(section, {"Balance C/F", "Balance c/f", labels().balanceCf}, &r.end_equity)) {
    return fail(reason, "未找到期末结存(Balance C/F)");
  }
  if (!firstNumber(section, {"Deposit/Withdrawal", "Deposit/withdrawal", labels().deposit}, &r.deposit_withdraw)) {
    return fail(reason, "未找到出入金(Deposit/Withdrawal)");
  }
  // Each optional field under its label; the premiums and the market value also under the spelling
  // the simulated counter's statement prints ("Premium received", "Market value(equity)").
  struct Optional {
    std::string_view label;
    std::string_view otherSpelling;
    double* field;
  };
  const Optional optional[] = {
      {"Realized P/L", {}, &r.close_profit},
      {"MTM P/L", {}, &r.position_profit},
      {"Exercise P/L", {}, &r.exercise_profit},
      {"Delivery P/L", {}, &r.delivery_profit},
      {"Commission", {}, &r.commission},
      {"Exercise Fee", {}, &r.exercise_fee},
      {"Delivery Fee", {}, &r.delivery_fee},
      {"Premium Received", "Premium received", &r.premium_received},
      {"Premium Paid", "Premium paid", &r.premium_paid},
      {"Margin Occupied", {}, &r.margin_used},
      {"Client Equity", {}, &r.client_equity},
      {"Market Value(equity)", "Market value(equity)", &r.market_value_equity},
      {"Risk Degree", {}, &r.risk_degree},
  };
  for (const Optional& o : optional) {
    if (!findNumberAfterLabel(section, o.label, o.field)) findNumberAfterLabel(section, o.otherSpelling, o.field);
  }
  r.day_pnl = r.end_equity - r.begin_equity - r.deposit_withdraw;
  r.filled = 1;
  return true;
}
