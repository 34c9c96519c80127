#include "panes/settings/autotrade/autotrade_list_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/code_page.h"
#include "core/period_name.h"
#include "shared/records/display_names.h"

namespace panes::settings {

namespace {

constexpr std::size_t kIndicatorNameOffset = 40, kIndicatorNameSize = 129;

std::string fixedText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

std::string autotradeIndicatorName(const AutotradeRow& row) {
  return fixedText(reinterpret_cast<const char*>(row.kindPart + kIndicatorNameOffset), kIndicatorNameSize - 1);
}

std::string autotradeRowName(const AutotradeRow& row) {
  std::string algorithm = row.type == 1 ? autotradeIndicatorName(row) : std::string();
  if (algorithm.empty()) algorithm = autotradeTypeName(row.type);
  const char* period = periodName(row.periodType);
  return fixedText(row.contract, sizeof row.contract) + "-" + (period != nullptr ? period : "") + "-" + algorithm;
}

std::string autotradeStatusText(const AutotradeRow& row) {
  const char* text = row.isArchived != 0 ? "归档" : row.isEnabled == 0 ? "挂起" : row.isCanOpen != 0 ? "正常" : "观察";
  return utf8ToAcpString(text);
}

std::string autotradeProfitText(const AutotradeRow& row) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", row.totalFinalGainLoss);
  return text;
}

int32_t autotradeStoredStatus(const AutotradeRow& row) { return row.isArchived != 0 ? 2 : row.isEnabled != 0 ? 1 : 0; }

void sortRowsBySequence(std::vector<AutotradeRow>& rows) {
  std::sort(rows.begin(), rows.end(), [](const AutotradeRow& a, const AutotradeRow& b) { return a.sequence < b.sequence; });
}

void sortRowsByIdAscending(std::vector<AutotradeRow>& rows) {
  std::sort(rows.begin(), rows.end(), [](const AutotradeRow& a, const AutotradeRow& b) { return a.id < b.id; });
}

void sortRowsByIdDescending(std::vector<AutotradeRow>& rows) {
  std::sort(rows.begin(), rows.end(), [](const AutotradeRow& a, const AutotradeRow& b) { return a.id > b.id; });
}

void sortRowsByProfit(std::vector<AutotradeRow>& rows, bool descending) {
  std::sort(rows.begin(), rows.end(), [descending](const AutotradeRow& a, const AutotradeRow& b) {
    return descending ? a.totalFinalGainLoss > b.totalFinalGainLoss : a.totalFinalGainLoss < b.totalFinalGainLoss;
  });
}

bool replaceRowById(std::vector<AutotradeRow>& rows, const AutotradeRow& record) {
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const AutotradeRow& r) { return r.id == record.id; });
  if (it == rows.end()) return false;
  *it = record;
  return true;
}

bool removeRowById(std::vector<AutotradeRow>& rows, int64_t id) {
  const auto it = std::find_if(rows.begin(), rows.end(), [id](const AutotradeRow& r) { return r.id == id; });
  if (it == rows.end()) return false;
  rows.erase(it);
  return true;
}

}  // namespace panes::settings
