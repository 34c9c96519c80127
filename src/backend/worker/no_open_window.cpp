/*
 * Works on clock times written as HHMM numbers, which order like minutes of the day but cannot be
 * subtracted directly. The start of a window is therefore computed in minutes and turned back
 * before the comparison.
 */
#include "backend/worker/no_open_window.h"

#include <cstring>

namespace {

int toMinutes(int hhmm) { return (hhmm / 100) * 60 + hhmm % 100; }

bool inWindow(int now, int start, int boundary) {
  if (start <= boundary) return now >= start && now < boundary;
  return now >= start || now < boundary;  // wraps past midnight
}

}  // namespace

bool isInPreCloseWindow(int nowHhmm, int closeHhmm, int minutes) noexcept {
  if (closeHhmm < 0 || minutes <= 0) return false;
  // Close 100 (01:00) with 90 minutes gives 60 - 90 = -30, then 1410, so the window starts at 2330
  // and wraps: 2345 and 30 lie inside, 100 does not.
  int start = (toMinutes(closeHhmm) - minutes) % 1440;
  if (start < 0) start += 1440;
  const int startHhmm = (start / 60) * 100 + start % 60;
  return inWindow(nowHhmm, startHhmm, closeHhmm);
}

bool isNoOpenWindow(bool financial, int dayCloseHhmm, int nightCloseHhmm, int nowHhmm, int minutes) noexcept {
  if (minutes <= 0) return false;
  if (!financial && isInPreCloseWindow(nowHhmm, 1015, minutes)) return true;
  if (isInPreCloseWindow(nowHhmm, 1130, minutes)) return true;
  return isInPreCloseWindow(nowHhmm, dayCloseHhmm, minutes) || isInPreCloseWindow(nowHhmm, nightCloseHhmm, minutes);
}

bool isFinancialExchange(const char* exchangeId) noexcept {
  if (exchangeId == nullptr) return false;
  return std::strcmp(exchangeId, "CFFEX") == 0 || std::strcmp(exchangeId, "SSE") == 0 ||
         std::strcmp(exchangeId, "SZSE") == 0;
}
