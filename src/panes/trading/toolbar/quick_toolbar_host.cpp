/*
 * Keeps one process-wide set of callbacks, with empty members until an install replaces the whole
 * set.
 */
#include "panes/trading/toolbar/quick_toolbar_host.h"

namespace panes::trading {

namespace {

QuickToolbarHost& host() {
  static QuickToolbarHost h;
  return h;
}

}  // namespace

void installQuickToolbarHost(QuickToolbarHost h) { host() = std::move(h); }
const QuickToolbarHost& quickToolbarHost() { return host(); }

}  // namespace panes::trading
