#pragma once
// The menus of a strategy's overlay: the status badge's and the stop text's item lists (the chart
// pane shows them and runs the chosen id), and the context menu of the card and of a trigger line,
// shown as a native popup menu at the cursor. Item texts are UTF-8. UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/types.h"

struct FutureStrategy;

namespace chart::model {

struct CardMenuItem {
  int32_t id = 0;  // 0 with "-": a separator
  std::string text;
  bool checked = false;
  bool operator==(const CardMenuItem&) const = default;
};

// Ids the pane runs (besides 10510 + s: status s, and 4321 + n: split n lots, n 1 to 20).
enum CardMenuId : int32_t {
  kMenuClearCombination = 4309,
  kMenuCombine = 4310,
  kMenuSplitBase = 4321,
  kMenuSplitAll = 4342,  // split every combined lot
  kMenuTrailTicksBase = 10400,  // + k: the k-th of 3, 5, 7, 10, 15, 20, 30, 40, 50, 75, 100 ticks
  kMenuFixedTicks = 10450,
  kMenuProfitShare = 10451,
  kMenuDivisorBase = 10450,  // + 2 .. 4: the divisor 2 .. 4
  kMenuClose = 10501,
  kMenuForceClose = 10502,
  kMenuStatusBase = 10510,
  kMenuStopOff = 10523,
  kMenuTriggerLineSettings = 10600,
  kMenuDeleteTriggerLine = 10601,
};
inline constexpr int32_t kTrailTickChoices[11] = {3, 5, 7, 10, 15, 20, 30, 40, 50, 75, 100};

// The lots a split entry of the context menu asks for: n for "n手", the combined lots for "全部";
// 0 for any other id.
int32_t splitMenuLots(int32_t id, const FutureStrategy& strategy);

std::vector<CardMenuItem> strategyStatusMenuItems(const FutureStrategy& strategy);
std::vector<CardMenuItem> stopMenuItems(const FutureStrategy& strategy);

// The entries of the context menu of the hit part: a stock-option combination's combine and split
// commands for the card and the status badge (hit 1 or 7), a trigger line's settings and deletion
// (hit 3, the line's status given: 0 or 6 only). Submenu entries follow their parent's, marked.
struct ContextMenuEntry {
  CardMenuItem item;
  int32_t depth = 0;      // 1: inside the submenu that precedes it
  bool submenu = false;   // opens the entries of depth 1 that follow
};
std::vector<ContextMenuEntry> strategyContextMenuEntries(const FutureStrategy& strategy, int32_t hitCode,
                                                         int32_t triggerLineStatus);

// Shows the context menu at the cursor for the owner window; the chosen id (0: none or no entries).
// The trigger line is the strategy's live line of that index. Call outside the strategy map's access.
int32_t showStrategyContextMenu(const FutureStrategy& strategy, int32_t hitCode, int32_t triggerLineIndex,
                                platform::ui::HWND owner);

}  // namespace chart::model
