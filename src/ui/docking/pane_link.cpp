/*
 * Carries a contract or strategy pick from one pane to the others of its link group. A
 * PaneLinkContext records the source pane, its workspace key and its group; broadcastPaneLink
 * checks that record against the present state, copies the data and calls onPaneLink on the
 * matching panes. askLinkGroup runs the other way: a pane asks the charts of its group to send
 * what they show. Both pick their panes from the live-pane list and compare workspaces through the
 * workspace list.
 */
#include "ui/docking/pane_link.h"

#include <algorithm>
#include <vector>

#include "app/ui_scale.h"
#include "contract/zr_contract.h"
#include "platform/os/thread.h"
#include "platform/ui/window.h"
#include "shared/strategy_model/future_strategy.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/workspace.h"

namespace ui::docking {

namespace pui = platform::ui;

namespace {

// The pointer is looked up in the live list before it is dereferenced, so a pane deleted since the
// context was built is not touched. The id comparison then catches a newer pane that happens to
// sit at the same address.
bool isLive(const QKDockingPane* pane, int paneId) {
  const auto& live = livePanes();
  return pane != nullptr && std::find(live.begin(), live.end(), pane) != live.end() && !pane->destroyed() &&
         pane->paneId() == paneId;
}

constexpr int kChartType = 12, kDomType = 13, kMultiLegType = 20;

}  // namespace

PaneLinkContext::PaneLinkContext(QKDockingPane* sourcePane, const ZRContract* c, std::shared_ptr<FutureStrategy> s)
    : contract(c), strategy(std::move(s)) {
  auto& list = QKWorkspaceList::instance();
  if (sourcePane != nullptr) {
    source = sourcePane;
    sourcePaneId = sourcePane->paneId();
    linkGroup = sourcePane->linkGroup();
    QKWorkspace* ws = list.findPaneWorkspace(sourcePane);
    workspaceKey = ws != nullptr ? ws->key : std::string();
    valid = ws != nullptr || list.workspaces().empty();
  } else {
    QKWorkspace* ws = list.findPaneWorkspace(activeDockingPane());
    if (ws == nullptr || !ws->visible) ws = list.current;
    workspaceKey = ws != nullptr ? ws->key : std::string();
    valid = ws != nullptr || list.workspaces().empty();
  }
  // Kept beside the pointer so that the broadcast can refuse a strategy whose id has changed in
  // between.
  strategyId = strategy ? strategy->id : 0;
}

int broadcastPaneLink(pui::HWND sourceWindow, const PaneLinkContext& c, int flags) {
  if (sourceWindow == nullptr || !pui::IsWindow(sourceWindow)) return 0;
  if (static_cast<long long>(pui::GetWindowThreadProcessId(sourceWindow, nullptr)) != platform::os::currentThreadId())
    return 0;
  if (flags < 1 || flags > 7 || !c.valid) return 0;
  if (c.source != nullptr && !isLive(c.source, c.sourcePaneId)) return 0;
  auto& list = QKWorkspaceList::instance();
  QKWorkspace* ws = nullptr;
  if (!c.workspaceKey.empty()) {
    ws = list.findByKey(c.workspaceKey);
    // With no workspaces at all, ws stays null and the panes are not filtered by workspace.
    if (ws == nullptr && !list.workspaces().empty()) return 0;
  }
  if (c.contract == nullptr || c.contract->accountId[0] == 0) return 0;
  if (c.strategy) {
    if (std::string_view(c.strategy->account_id) != std::string_view(c.contract->accountId)) return 0;
    if (c.strategy->id != c.strategyId) return 0;
  }
  if (c.legIndex < -1 || (c.strategyId == 0 && c.legIndex != -1)) return 0;
  // With leg_count 2 the indexes 0 and 1 pass and 2 is refused; -1, the whole strategy, passes
  // too.
  if (c.strategy && c.legIndex >= c.strategy->leg_count) return 0;
  if (c.linkMode == kLinkSetLegs && c.legSelection == nullptr && c.autoTrade == nullptr) return 0;

  // One clone and one strategy copy serve every target of this call. The clone is freed on return,
  // so a receiver that wants to keep the contract needs its own copy.
  std::unique_ptr<ZRContract> clone(c.contract->clone());
  PaneLinkBinding binding;
  binding.contract = clone.get();
  if (c.strategy) binding.strategy = std::make_shared<FutureStrategy>(*c.strategy);
  binding.strategyId = c.strategyId;
  binding.legIndex = c.legIndex;
  binding.linkMode = c.linkMode;
  binding.legSelection = c.legSelection;
  binding.autoTrade = c.autoTrade;

  auto targets = [&](int type, bool sourceOnly) {
    std::vector<QKDockingPane*> out;
    if (sourceOnly) {
      if (c.source != nullptr && c.source->paneType() == type) out.push_back(c.source);
      return out;
    }
    // The source pane is not left out: it receives its own pick when its type and group match.
    for (QKDockingPane* p : livePanes()) {
      if (p->paneType() != type || p->destroyed() || p->linkGroup() != c.linkGroup) continue;
      if (ws != nullptr && list.findPaneWorkspace(p) != ws) continue;
      out.push_back(p);
    }
    return out;
  };
  int updated = 0;
  auto deliver = [&](QKDockingPane* p, int kind) {
    // A pane of the right type that does not implement PaneLinkTarget is skipped and not counted.
    auto* target = dynamic_cast<PaneLinkTarget*>(p);
    if (target == nullptr) return;
    UiScaleScope scale(p->hwnd());
    target->onPaneLink(kind, binding);
    ++updated;
  };
  if (flags & kLinkCharts)
    for (QKDockingPane* p : targets(kChartType, c.chartsSourceOnly)) {
      auto* frame = static_cast<QKDockingPaneFrame*>(p->frame());
      // Of the charts sharing a frame only the active one follows. A source-only link skips this
      // test, so the source chart is updated even when it is not its frame's active pane.
      if (c.chartsSourceOnly || (frame != nullptr && frame->activePane() == p)) deliver(p, kLinkCharts);
    }
  if (flags & kLinkDoms)
    for (QKDockingPane* p : targets(kDomType, c.domSourceOnly)) deliver(p, kLinkDoms);
  if (flags & kLinkMultiLegs)
    for (QKDockingPane* p : targets(kMultiLegType, false)) deliver(p, kLinkMultiLegs);
  return updated;
}

bool askLinkGroup(QKDockingPane* asker, int kind) {
  if (asker == nullptr || asker->destroyed()) return false;
  auto& list = QKWorkspaceList::instance();
  QKWorkspace* ws = list.findPaneWorkspace(asker);
  std::vector<QKDockingPane*> charts;
  for (QKDockingPane* p : livePanes()) {
    if (p == asker || p->paneType() != kChartType || p->destroyed() || p->linkGroup() != asker->linkGroup()) continue;
    // A null workspace is compared like any other: an asker in none matches only charts in none.
    if (list.findPaneWorkspace(p) != ws) continue;
    charts.push_back(p);
  }
  const auto inFront = [](QKDockingPane* p) {
    auto* frame = static_cast<QKDockingPaneFrame*>(p->frame());
    return frame != nullptr && frame->activePane() == p;
  };
  // Charts A, B, C with only B in front become B, A, C; those behind keep their order.
  std::stable_partition(charts.begin(), charts.end(), inFront);
  // The first chart that hands something on ends the search, so the asker gets one answer rather
  // than several in a row.
  for (QKDockingPane* p : charts)
    if (auto* source = dynamic_cast<PaneLinkSource*>(p); source != nullptr && source->relinkTo(kind)) return true;
  return false;
}

}  // namespace ui::docking
