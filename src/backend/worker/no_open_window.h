#pragma once
// The no-open rule before a close: in the last N minutes before a session boundary no opening order
// is sent. Windows cover [boundary - N minutes, boundary) on minutes of the day (a window that starts
// before midnight wraps); commodity exchanges also close at 10:15 for the morning break, every
// exchange at 11:30.

// True when `nowHhmm` lies in the N minutes before `closeHhmm` (false for a close below 0 or N <= 0;
// a close of 0 is midnight).
bool isInPreCloseWindow(int nowHhmm, int closeHhmm, int minutes) noexcept;
// The whole rule: financial exchanges (CFFEX, SSE, SZSE) skip the 10:15 break.
bool isNoOpenWindow(bool financial, int dayCloseHhmm, int nightCloseHhmm, int nowHhmm, int minutes) noexcept;
// CFFEX, SSE and SZSE.
bool isFinancialExchange(const char* exchangeId) noexcept;
