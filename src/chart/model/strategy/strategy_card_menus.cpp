/*
 * Builds the overlay's menus in two stages: plain item lists derived from the strategy's fields,
 * and a native popup made from such a list. The list functions touch no window and change nothing,
 * so what a menu offers can be checked without showing it. showStrategyContextMenu looks up the
 * trigger line's status, asks strategyContextMenuEntries for the entries and returns the chosen
 * id. Running the command is left to the caller, which can turn a split id back into lots with
 * splitMenuLots.
 */
#include "chart/model/strategy/strategy_card_menus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "chart/model/strategy/strategy_card_text.h"
#include "core/code_page.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_trigger_lines.h"

namespace chart::model {

namespace {

// The last split id is 4321 + 20 = 4341, directly below kMenuSplitAll at 4342; a larger limit
// would make the two collide.
constexpr int32_t kMostSplitEntries = 20;

CardMenuItem separator() { return {0, "-", false}; }

// The format must take exactly one int, as it arrives as a plain pointer. Results beyond 63 bytes
// are cut.
std::string formatted(const char* format, int32_t n) {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

}  // namespace

// Id 4324 gives 3 lots, while 4321 itself gives 0 because n starts at 1. The limit to the combined
// lots is kept by strategyContextMenuEntries, not here.
int32_t splitMenuLots(int32_t id, const FutureStrategy& s) {
  if (id == kMenuSplitAll) return s.comb_volume;
  if (id > kMenuSplitBase && id <= kMenuSplitBase + kMostSplitEntries) return id - kMenuSplitBase;
  return 0;
}

std::vector<CardMenuItem> strategyStatusMenuItems(const FutureStrategy& s) {
  if (s.status == 0) {
    std::vector<CardMenuItem> items{{kMenuClose, "关闭", false}};
    // Any non-zero quantity counts, so a negative one also brings the entry for status 1.
    if (s.accumulate_quantity != 0) items.push_back({kMenuStatusBase + 1, "改为-正常", false});
    items.push_back(separator());
    items.push_back({kMenuForceClose, "强制关闭", false});
    return items;
  }
  if (s.status == 1) return {{kMenuStatusBase + 3, "改为-关闭", false}, separator(), {kMenuForceClose, "强制关闭", false}};
  return {{kMenuStatusBase + 1, "正常", false}};
}

std::vector<CardMenuItem> stopMenuItems(const FutureStrategy& s) {
  const bool on = strategyStopLossOn(s);
  // Same lower bound of 2 as in stopModeText, so the menu and the card show the same divisor: a
  // stored 0 reads as /2 in both.
  const int32_t divisor = std::max(2, s.trail_stop_divisor);
  const bool shared = on && s.trail_stop_type == 1;
  std::vector<CardMenuItem> items{{kMenuStopOff, "不止损", !on}, separator(),
                                  {kMenuFixedTicks, "固定tick跟随", on && s.trail_stop_type == 0},
                                  {kMenuProfitShare, formatted("初始止损+浮盈/%d", divisor), shared}};
  // The divisor rows appear only while profit sharing is active. Their ids run from 10452 to 10454
  // and so stay clear of 10450 and 10451, although the base equals kMenuFixedTicks.
  if (shared)
    for (int32_t d = 2; d <= 4; ++d) items.push_back({kMenuDivisorBase + d, formatted("    浮盈分母 /%d", d), d == divisor});
  items.push_back(separator());
  // The row to check is found by comparing texts: a stored 7 yields "7 tick" and checks the
  // fourth... third row, while a stored 8 matches none.
  const std::string current = formatted("%d tick", s.trail_stop_tick);
  for (int32_t k = 0; k < 11; ++k) {
    std::string text = formatted("%d tick", kTrailTickChoices[k]);
    // Has to be worked out before the next statement moves text away.
    const bool checked = on && text == current;
    items.push_back({kMenuTrailTicksBase + k, std::move(text), checked});
  }
  return items;
}

std::vector<ContextMenuEntry> strategyContextMenuEntries(const FutureStrategy& s, int32_t hitCode,
                                                         int32_t triggerLineStatus) {
  std::vector<ContextMenuEntry> out;
  if (hitCode == 1 || hitCode == 7) {
    const bool stockOptionCombination = (s.status == 0 || s.status == 1) && s.contract_type == 1 && s.is_multi_leg == 1;
    if (!stockOptionCombination) return out;
    // The quantity is compared by size only: -5 with 3 combined lots still offers to combine, -3
    // with 3 does not.
    if (std::abs(s.accumulate_quantity) != s.comb_volume) out.push_back({{kMenuCombine, "组合申请", false}, 0, false});
    if (s.comb_volume > 0) {
      // With 25 combined lots the submenu lists 1 to 20 and then the entry for all 25; with 3 it
      // lists 1 to 3 and the entry for all.
      const int32_t most = std::min(kMostSplitEntries, s.comb_volume);
      out.push_back({{0, "组合拆分", false}, 0, true});
      for (int32_t n = 1; n <= most; ++n) out.push_back({{kMenuSplitBase + n, formatted("%d手", n), false}, 1, false});
      out.push_back({separator(), 1, false});
      out.push_back({{kMenuSplitAll, "全部", false}, 1, false});
    }
    out.push_back({{kMenuClearCombination, "清除组合信息", false}, 0, false});
  } else if (hitCode == 3 && (triggerLineStatus == 0 || triggerLineStatus == 6)) {
    out.push_back({{kMenuTriggerLineSettings, "设置", false}, 0, false});
    out.push_back({separator(), 0, false});
    out.push_back({{kMenuDeleteTriggerLine, "删除触发线", false}, 0, false});
  }
  return out;
}

int32_t showStrategyContextMenu(const FutureStrategy& s, int32_t hitCode, int32_t triggerLineIndex,
                                platform::ui::HWND owner) {
  namespace ui = platform::ui;
  // -1 matches neither status that strategyContextMenuEntries accepts for a trigger line.
  int32_t lineStatus = -1;
  if (hitCode == 3) {
    const std::vector<std::shared_ptr<TriggerOrder>> lines = snapshotOfClientTriggerLinesOfStrategy(s.id);
    // The index is checked against the snapshot just taken; if it does not fit, the result is 0,
    // the same as when nothing is chosen.
    if (triggerLineIndex < 0 || triggerLineIndex >= static_cast<int32_t>(lines.size())) return 0;
    lineStatus = lines[static_cast<size_t>(triggerLineIndex)]->status;
  }
  const std::vector<ContextMenuEntry> entries = strategyContextMenuEntries(s, hitCode, lineStatus);
  // Leaves before a native menu exists, so there is nothing to destroy.
  if (entries.empty()) return 0;
  ui::HMENU menu = ui::CreatePopupMenu();
  ui::HMENU sub = nullptr;
  std::u16string subText;
  const auto append = [](ui::HMENU m, const CardMenuItem& item) {
    if (item.id == 0 && item.text == "-") {
      ui::AppendMenuW(m, ui::MF_SEPARATOR, 0, nullptr);
      return;
    }
    const std::u16string text = utf8ToCString(item.text);
    ui::AppendMenuW(m, ui::MF_STRING | (item.checked ? ui::MF_CHECKED : 0), static_cast<uintptr_t>(item.id),
                    text.c_str());
  };
  // Hangs the filled submenu into the main menu. It runs at the next entry of depth 0, before that
  // entry is added, which keeps the submenu in its listed place.
  const auto closeSub = [&] {
    if (sub == nullptr) return;
    ui::AppendMenuW(menu, ui::MF_POPUP, reinterpret_cast<uintptr_t>(sub), subText.c_str());
    sub = nullptr;
  };
  for (const ContextMenuEntry& e : entries) {
    if (e.depth == 0) closeSub();
    if (e.submenu) {
      sub = ui::CreatePopupMenu();
      subText = utf8ToCString(e.item.text);
    } else {
      append(e.depth == 1 && sub != nullptr ? sub : menu, e.item);
    }
  }
  // A submenu at the end of the list has no later entry to attach it. Unattached, it would not be
  // shown, nor be freed by DestroyMenu, which destroys a menu together with its submenus.
  closeSub();
  ui::POINT at{};
  ui::GetCursorPos(&at);
  // TPM_RETURNCMD makes the call return the chosen id itself, or 0 when the menu is dismissed.
  const ui::UINT chosen = ui::TrackPopupMenu(menu, ui::TPM_RETURNCMD | ui::TPM_LEFTALIGN, at.x, at.y, owner);
  ui::DestroyMenu(menu);
  return static_cast<int32_t>(chosen);
}

}  // namespace chart::model
