#include "paperctp/paper_day_change.h"

#include <iostream>

#include "paperctp/paper_dates.h"
#include "paperctp/paper_process_state.h"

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
  while (!isWeekday(t)) t += 1;
  return formatOleDate(t, "%Y%m%d");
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
    // Nothing is stored under the provisional day, so no trader object has anything to reload.
    if (day != current) std::cout << "[PaperCTP] back-test trading day taken from the replayed ticks: " << day << std::endl;
    setCurrentTradingDay(day);
    return;
  }
  if (day <= current) return;
  std::cout << "[PaperCTP] replayed ticks entered trading day " << day << ", settling " << current << " first"
            << std::endl;
  settleInto(current, day);
}

SettlementOutcome settleStaleBooks() {
  std::lock_guard<std::mutex> g(tradingDayChangeMutex());
  loadInstrumentTables();
  const std::string current = ensureTradingDay();
  const std::string books = storedBooksTradingDay();
  if (books.empty() || current.empty() || books >= current) return SettlementOutcome{};
  std::cout << "[PaperCTP] stored books are of trading day " << books << ", settling them before " << current
            << std::endl;
  return settleInto(books, current);
}

}  // namespace paperCTP
