#include "paperctp/paper_day_change.h"

#include "paperctp/paper_dates.h"
#include "paperctp/paper_process_state.h"
#include "core/trace_print_utf8.h"

#include <cmath>

namespace paperCTP {

namespace {

// Settles T into N with the change lock held.
SettlementOutcome settleInto(const std::string& T, const std::string& N) {
  SettlementRun run(paperStore());
  return run.run(T, N);
}

}  // namespace

std::mutex& tradingDayChangeMutex() {
  static std::mutex m;
  return m;
}

std::string tradingDayOfMoment(double date) {
  double t = date + 0.16666666666666666;
  // Every tick asks: the day of the last moment asked on this thread is kept, and reused for a
  // moment of the same calendar day that is not within seconds of its edges (where the formatted
  // moment could round into the next day).
  thread_local double keptDay = -1e300;
  thread_local std::string kept;
  const double day = std::floor(t);
  const double within = t - day;
  const bool clearOfEdges = within > 1e-6 && within < 0.9999;
  if (clearOfEdges && day == keptDay) return kept;
  while (!isWeekday(t)) t += 1;
  std::string formatted = formatOleDate(t, "%Y%m%d");
  if (clearOfEdges) {
    keptDay = day;
    kept = formatted;
  }
  return formatted;
}

void enterTradingDayOfTick(const std::string& day) {
  if (day.size() != 8) return;
  // Cheap test first: most ticks are of the current day.
  if (!isTradingDayProvisional()) {
    const std::string current = currentTradingDay();
    if (current.empty() || day <= current) return;
  }
  std::lock_guard<std::mutex> g(tradingDayChangeMutex());
  const std::string current = currentTradingDay();
  if (current.empty()) return;
  if (isTradingDayProvisional()) {
    // A back-test without stored books takes the day of its first tick; nothing was traded before.
    // Nothing but the funds is stored under the provisional day, so no trader object has anything
    // to reload.
    if (day != current) TracePrintUtf8("[PaperCTP] 回测交易日取自回放行情: %s\n", day.c_str());
    setCurrentTradingDay(day);
    // The funds row of an account logged in meanwhile was written under the provisional day.
    giveLiveAccountsTheFirstTicksDay(day);
    return;
  }
  if (day <= current) return;
  TracePrintUtf8("[PaperCTP] 回放行情进入交易日 %s, 先结算 %s\n", day.c_str(), current.c_str());
  settleInto(current, day);
}

SettlementOutcome settleStaleBooks() {
  std::lock_guard<std::mutex> g(tradingDayChangeMutex());
  loadInstrumentTables();
  const std::string current = ensureTradingDay();
  const std::string books = storedBooksTradingDay();
  if (books.empty() || current.empty() || books >= current) return SettlementOutcome{};
  TracePrintUtf8("[PaperCTP] 已存账簿属于交易日 %s, 在 %s 之前先结算\n", books.c_str(), current.c_str());
  return settleInto(books, current);
}

}  // namespace paperCTP
