#pragma once
// The change of the paper CTP's trading day outside the daily timer: a replayed tick of a later
// trading day (back-test mode) and stored books of an earlier trading day found at start. Either way
// the day the books are of is settled first (its statement, the roll-over of positions, the end of
// its orders with their freezes given back) and only then does the new day begin.
//
// Threading: one process-wide lock serialises every change of day (the timer's settlement takes it
// too), so a day is settled once, whichever thread sees the change first. It is taken with no api or
// store lock held.

#include <mutex>
#include <string>

#include "paperctp/settlement_run.h"

namespace paperCTP {

// The lock every settlement and change of the trading day holds.
std::mutex& tradingDayChangeMutex();

// The trading day of a moment (OLE date, China time): the first Monday-to-Friday day on or after the
// moment plus four hours, so a night session belongs to the next trading day.
std::string tradingDayOfMoment(double date);

// A tick of trading day `day` arrived: a provisional day is replaced by it; a later day than the
// current one settles the current day first. Nothing happens for the current day or an earlier one.
void enterTradingDayOfTick(const std::string& day);

// Settles stored books whose trading day is earlier than the current trading day, rolling them on to
// it. The outcome's tradingDay is empty when there was nothing to settle.
SettlementOutcome settleStaleBooks();

}  // namespace paperCTP
