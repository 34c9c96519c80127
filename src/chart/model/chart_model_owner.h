#pragma once
// What the chart model needs of the pane that owns it: the pane's state section (read and written
// whole by member, "chart" and "byContract"), a way to post the model's messages to the pane's window,
// and the pane's busy counter. The contract chart pane implements it; so does a test pane. The model
// never owns its pane.

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/ui/types.h"

namespace tillerbay {
class D3DWindowContext;
}

namespace chart::model {

// Messages the chart model posts to its pane (wParam and lParam 0 unless said otherwise).
inline constexpr uint32_t kChartModelChanged = 3120;        // rebuild the plots and redraw
inline constexpr uint32_t kIndicatorFormulaEdited = 3122;
inline constexpr uint32_t kNewBarToDomPanes = 3125;          // to every depth-of-market pane
inline constexpr uint32_t kSpreadDownloadEnded = 3127;
inline constexpr uint32_t kMainIndicatorAdded = 3129;
inline constexpr uint32_t kSecondaryIndicatorAdded = 3130;
inline constexpr uint32_t kStrategyDeletedBroadcast = 3123;  // text "%lld|%s": the strategy id and ""

class ChartModelOwner {
 public:
  virtual ~ChartModelOwner() = default;
  // The member of the pane state's "state" section (null when absent).
  virtual Json::Value readStateSection(const char* member) = 0;
  // Replaces that member; false when the pane cannot write now (another thread, no window).
  virtual bool writeStateSection(const char* member, const Json::Value& value) = 0;
  // The pane's window (null while it has none); downloads tell it when they end.
  virtual platform::ui::HWND window() const { return nullptr; }
  // Posts a message to the pane's window; false when it has no live window.
  virtual bool postToPane(uint32_t message, uintptr_t wParam) = 0;
  // Posts a message to every live depth-of-market pane; how many received it.
  virtual int32_t postToDomPanes(uint32_t message) = 0;
  // Posts a message with a text to every pane of the given types in the pane's workspace and link
  // group (the pane broadcast); how many received it.
  virtual int32_t broadcastToLinkedPanes(uint32_t message, const std::string& text,
                                         const std::vector<int32_t>& paneTypes) {
    (void)message, (void)text, (void)paneTypes;
    return 0;
  }
  // The pane's refresh after new data: axes redrawn, drawings refreshed, every layer dirty.
  virtual void refreshAfterNewData() {}
  // Asks the pane to run the model's deferred work again at its next turn (work kept while it was busy).
  virtual void requestDeferredWork() {}
  // The pane's drawing context, for measuring texts (null while it has none).
  virtual tillerbay::D3DWindowContext* measuringContext() const { return nullptr; }
  // Non-zero while the pane is in a state where the chart must not be recalculated.
  virtual int32_t busyCount() const { return 0; }
};

}  // namespace chart::model
