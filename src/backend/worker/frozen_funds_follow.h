#pragma once
// What the worker follows of the broker's frozen funds: the margin, premium and fees the counter
// holds back for working orders. The counter alone knows the price it freezes at, so whenever an
// order that freezes funds is accepted, trades or ends, and whenever the books are taken over afresh
// (at the log-in, after a settlement), its funds are asked again (one question at a time, one more
// when an order changed meanwhile) and the books take the three frozen figures at the next pass of
// the run loop, so the available funds the program shows stay the counter's.
//
// Threading: `inFlight`, `again`, `confirm`, `due` and `booksTaken` belong to the run loop (the
// log-in's baseline sets them before the run loop starts); the answer arrives on the query thread and
// is kept under `mutex` until the run loop takes it.

#include <mutex>

struct FrozenFundsFollow {
  bool inFlight = false;  // run loop
  bool again = false;     // run loop: an order changed while the question was under way
  bool confirm = false;   // run loop: an order ended; asked once more after the answers agree
  bool due = false;       // run loop: the books were taken afresh; asked at the next pass
  unsigned booksTaken = 0;  // run loop: counts the books taken over afresh; an answer asked before is old

  std::mutex mutex;
  bool answered = false;  // guarded by mutex
  bool ok = false;
  unsigned askedAt = 0;  // booksTaken when the question left
  double frozenMargin = 0, frozenCash = 0, frozenCommission = 0;
};
