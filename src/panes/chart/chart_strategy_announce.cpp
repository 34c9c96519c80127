/*
 * Sends a text to other panes as posted window messages, each receiver getting a heap copy of its
 * own. broadcastStrategyToPanes turns a mask into pane types and joins id and text; it and the
 * pane's own broadcastToLinkedPanes then go through postTextToLinkedPanes, which selects panes by
 * workspace and link group and counts the posts that succeeded.
 */
#include "panes/chart/chart_strategy_announce.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/message_loop.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/workspace.h"

namespace panes::chart {

namespace pui = platform::ui;

int32_t postTextToLinkedPanes(CDockingContractChartWnd& pane, uint32_t message, uintptr_t wParam,
                              const std::string& text, const std::vector<int32_t>& paneTypes) {
  const auto& frameOf = ui::docking::paneBaseServices().mainFrameWindow;
  if (!frameOf || frameOf() == nullptr) return 0;
  const ui::docking::QKWorkspaceList& list = ui::docking::QKWorkspaceList::instance();
  const ui::docking::QKWorkspace* home = list.findPaneWorkspace(&pane);
  const int32_t group = pane.linkGroup();
  int32_t sent = 0;
  for (const int32_t type : paneTypes) {
    std::vector<ui::docking::CDockingWndZRBase*> panes;
    // With workspaces present but the source in none of them, the list stays empty and nothing is
    // sent.
    if (list.workspaces().empty()) ui::docking::collectPanesOfType(type, panes, 1);
    else if (home != nullptr) ui::docking::collectPanesOfTypeInWorkspace(type, home, panes);
    for (ui::docking::CDockingWndZRBase* p : panes) {
      // A source in group 3 skips panes of group 2 and also those of group -1; only a source of -1
      // reaches all groups.
      if (p == nullptr || p->hwnd() == nullptr || (group != -1 && p->linkGroup() != group)) continue;
      // One copy for each pane, since each receiver frees its own; a shared buffer would be freed
      // twice.
      char* copy = strdup(text.c_str());
      if (copy == nullptr) continue;
      if (pui::PostMessage(p->hwnd(), message, wParam, reinterpret_cast<pui::LPARAM>(copy))) ++sent;
      else std::free(copy);
    }
  }
  return sent;
}

int32_t CDockingContractChartWnd::broadcastToLinkedPanes(uint32_t message, const std::string& text,
                                                         const std::vector<int32_t>& paneTypes) {
  return postTextToLinkedPanes(*this, message, 0, text, paneTypes);
}

int32_t broadcastStrategyToPanes(CDockingContractChartWnd& pane, int64_t strategyId, int32_t value, int32_t mask,
                                 const std::string& text) {
  // The longest id takes 20 characters, so with the bar and the terminator at least 50 bytes
  // remain for the text; snprintf cuts what is longer.
  char message[72];
  std::snprintf(message, sizeof message, "%lld|%s", static_cast<long long>(strategyId), text.c_str());
  static constexpr struct {
    int32_t bit, paneType;
  } kTargets[] = {{kAnnounceStrategyLists, 17}, {kAnnounceDoms, 13}, {kAnnounceMultiLegs, 20}};
  std::vector<int32_t> types;
  // A mask of 5 (1 and 4) yields the types 17 and 20.
  for (const auto& target : kTargets)
    if ((mask & target.bit) != 0) types.push_back(target.paneType);
  return postTextToLinkedPanes(pane, kStrategyAnnounced, value != 0 ? 1 : 0, message, types);
}

}  // namespace panes::chart
