#pragma once
// The pattern pane's link to one contract chart pane: dragging the pane's target onto a chart links it
// (dropped on the chart's plot it also anchors the query at the bar under the cursor), the drag
// windows show the chart, the bar and what releasing does, and the one-second check keeps the link:
// it links again after a restart to the chart of the saved pane id in the pane's workspace, follows
// the chart's contract or unlinks on a change (follow or locked mode), drops a chart that closed or
// moved away, unlinks when the pane itself moved to another workspace, and asks for a query when one
// is due. The linked chart shows the anchor mark the link sets. UI thread only.

#include <cstdint>
#include <string>

#include "platform/ui/types.h"

namespace ui::docking {
class CDockingWndZRBase;
}

namespace tillerbay {

inline constexpr std::uint64_t kPatternQueryPeriodMs = 10'000;
// "松手: 以该K线为截止匹配", "松手: 跟随最新K线(实时)" (GBK).
extern const char* const kPatternTipAnchorText;
extern const char* const kPatternTipFollowText;

// What the link asks of the pane that holds it.
class PatternLinkHost {
 public:
  virtual ~PatternLinkHost() = default;
  // The pattern pane itself.
  virtual ui::docking::CDockingWndZRBase* linkPane() = 0;
  // The query result and the mini charts are emptied.
  virtual void dropQueryResult() = 0;
  virtual void saveLinkState() = 0;
  virtual void repaintLink() = 0;
  // A job of the pane is queued or running.
  virtual bool linkBusy() const = 0;
  virtual void startLinkQuery() = 0;
};

class PatternChartLink {
 public:
  explicit PatternChartLink(PatternLinkHost& host) : host_(host) {}

  // Left press on the drag target: capture, dragging, cross cursor.
  void beginDrag();
  // A move while dragging (pane client coordinates).
  void dragMove(platform::ui::POINT p);
  // The release while dragging (pane client coordinates): links to the chart under the drop.
  void drop(platform::ui::POINT p);
  // The capture went away: the drag windows hidden, no drag.
  void endDrag();
  // The one-second check; `nowMs` the steady clock.
  void check(std::uint64_t nowMs);
  // "回最新": the anchor goes, a query follows at once, the chart's mark is cleared.
  void backToLatest();
  // The pane is going: the linked chart's mark is cleared and a drag ended.
  void paneDestroyed();

  bool linked() const { return chartWindow != nullptr; }
  // The workspace key of the pane now; empty without one.
  std::string paneWorkspaceKey() const;

  std::string linkWorkspaceKey;
  std::int32_t linkPaneId = 0;
  platform::ui::HWND chartWindow = nullptr;
  std::string contract;
  double minTick = 0;
  bool followMode = false;  // true: locked (a contract change unlinks)
  bool dragging = false;
  platform::ui::HWND dragHoverWindow = nullptr;
  std::int64_t anchorX = 0;
  std::uint64_t lastQueryTick = 0;

 private:
  void unlinkCompletely();
  PatternLinkHost& host_;
};

}  // namespace tillerbay
