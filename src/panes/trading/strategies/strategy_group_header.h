#pragma once
// The header row over one account's strategies in the strategy list: a full-width bar with the fold
// mark, the account's display name, how many strategies it lists and how many run, their summed
// profit (position plus floating, from the client strategy cache) and an add button on the right.
// Texts are GBK. Drawing on the UI thread.

#include <string>
#include <vector>

#include "panes/trading/strategies/strategy_cells.h"
#include "panes/trading/strategies/strategy_rows.h"
#include "platform/gfx/dc.h"
#include "platform/ui/types.h"

namespace panes::trading {

struct StrategyGroupHeader {
  std::string fold;     // "[+]" folded, "[-]" open
  std::string name;     // display name, "(空账户)" for an empty account id
  std::string count;    // strategies listed
  std::string running;  // of those, status 1
  std::string total;    // summed profit
  platform::ui::COLORREF totalColour = 0xFFFFFF;
};

// The summed profit: "%+.2f", or "%+.4f亿" of it in units of 100,000,000 from that magnitude on; "-"
// when not finite. Gains green above 0.001, losses red below -0.001, white between.
StrategyCell groupTotalCell(double sum);

// `displayName` is the account's alias, else its id (GBK).
StrategyGroupHeader strategyGroupHeader(const std::string& displayName, bool folded,
                                        const std::vector<StrategyRef>& strategies);

// Draws the header in `row` at the UI scale; gives the add button's rectangle.
platform::ui::RECT drawStrategyGroupHeader(platform::gfx::DC& dc, const platform::ui::RECT& row,
                                           const StrategyGroupHeader& header, float scale);

}  // namespace panes::trading
