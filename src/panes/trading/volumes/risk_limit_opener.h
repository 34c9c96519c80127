#pragma once
// How a pane opens the order risk-control pane: through the main frame, installed by the program's
// wiring. Without one nothing opens. UI thread.

#include <functional>

namespace panes::trading {

void installRiskLimitPaneOpener(std::function<void()> open);
// True when an opener was installed and called.
bool openRiskLimitPane();

}  // namespace panes::trading
