#pragma once
// Pane linking: panes of one workspace that share a link group follow each other. When the user picks
// a contract or a strategy in one pane, broadcastPaneLink hands the pick to the chart panes (type 12),
// DOM panes (13) and multi-leg property panes (20) of the same group. The receivers implement
// PaneLinkTarget; each gets its own clone of the contract (released after the broadcast) and a private
// copy of the strategy. UI thread only: a call from another thread changes nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/types.h"

namespace tillerbay {
class ZRContract;
struct ZRAutoTradeData;
}
struct FutureStrategy;

namespace ui::docking {

using tillerbay::ZRContract;

class QKDockingPane;

inline constexpr int kLinkCharts = 1, kLinkDoms = 2, kLinkMultiLegs = 4;

// Leg selection modes of the charts: leave it, clear it (default), set it. An auto-trade is linked in
// mode 2 with its record attached in place of a leg selection.
inline constexpr int kLinkKeepLegs = 0, kLinkClearLegs = 1, kLinkSetLegs = 2, kLinkAutoTrade = 2;

struct PaneLinkBinding {
  const ZRContract* contract = nullptr;       // the broadcast's clone, valid during the call
  std::shared_ptr<FutureStrategy> strategy;   // a private copy, may be empty
  int64_t strategyId = 0;
  int32_t legIndex = -1;                      // -1 the whole strategy
  int32_t linkMode = kLinkClearLegs;
  const void* legSelection = nullptr;         // mode kLinkSetLegs only
  const tillerbay::ZRAutoTradeData* autoTrade = nullptr;  // the linked auto-trade, valid during the call
};

// Implemented by the panes that follow a link: `kind` is kLinkCharts, kLinkDoms or kLinkMultiLegs.
class PaneLinkTarget {
 public:
  virtual void onPaneLink(int kind, const PaneLinkBinding& binding) = 0;

 protected:
  ~PaneLinkTarget() = default;
};

// Implemented by the panes that can hand on what they show (the charts): relinkTo broadcasts the
// pane's contract to the panes of `kind` in its group; false when it shows nothing for them.
class PaneLinkSource {
 public:
  virtual bool relinkTo(int kind) = 0;

 protected:
  ~PaneLinkSource() = default;
};

struct PaneLinkContext {
  QKDockingPane* source = nullptr;  // checked against the live panes before use
  int sourcePaneId = 0;
  std::string workspaceKey;
  int32_t linkGroup = 0;
  bool valid = false;
  const ZRContract* contract = nullptr;  // not owned
  std::shared_ptr<FutureStrategy> strategy;
  int64_t strategyId = 0;
  int32_t legIndex = -1;
  int32_t linkMode = kLinkClearLegs;
  const void* legSelection = nullptr;
  const tillerbay::ZRAutoTradeData* autoTrade = nullptr;  // not owned
  bool chartsSourceOnly = false;
  bool domSourceOnly = false;

  // With a source pane: its workspace and link group. Without one: the active pane's workspace when
  // that is visible, else the current one; valid when a workspace was found or none exists at all.
  PaneLinkContext(QKDockingPane* sourcePane, const ZRContract* contract, std::shared_ptr<FutureStrategy> strategy);
};

// Delivers the context to the targets the flags name (1..7); the number of panes updated, 0 when the
// call is refused (another thread, bad flags, a gone source, an unknown workspace, no contract or no
// account, a strategy of another account or id, a leg index that does not fit).
int broadcastPaneLink(platform::ui::HWND sourceWindow, const PaneLinkContext& context, int flags);

// A pane that shows nothing yet asks the chart panes of its workspace and link group (the ones in
// front of their frames first) to hand on what they show to the panes of `kind`; true when one did.
// UI thread.
bool askLinkGroup(QKDockingPane* asker, int kind);

}  // namespace ui::docking
