/*
 * Holds one replaceable callback in a function-local static, built on first use; while it is
 * empty, opening returns false.
 */
#include "panes/trading/volumes/risk_limit_opener.h"

#include <utility>

namespace panes::trading {

namespace {

std::function<void()>& opener() {
  static std::function<void()> open;
  return open;
}

}  // namespace

void installRiskLimitPaneOpener(std::function<void()> open) { opener() = std::move(open); }

bool openRiskLimitPane() {
  if (!opener()) return false;
  opener()();
  return true;
}

}  // namespace panes::trading
