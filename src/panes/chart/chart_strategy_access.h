#pragma once
// What the contract chart pane reads and changes of a strategy in the front end's strategy map: the
// strategy label's anchor on the chart, its drag state, a copy of the record, the anchor update sent
// to the back end. Each operation is one guarded pass over the map (withClientStrategy): a call made
// from inside another one on the same thread throws std::logic_error, and none keeps a reference to
// the map's entry after it returns. An id the map does not hold makes an operation answer false and
// change nothing. UI thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gfx/d2d_types.h"

struct ClientStrategyAnnex;
struct FutureStrategy;
namespace chart::engine {
class ZRXYPlot;
}
namespace tillerbay {
class ZRContract;
}

namespace panes::chart {

struct StrategyAnchor {
  float x = 0.0f, y = 0.0f;
  bool placed = false;  // x or y not 0
};

// The label's stored pixel anchor.
bool getStrategyAnchor(int64_t strategyId, StrategyAnchor& out);

// The anchor follows the pixel (x, y) of the sub-plot: its time key becomes the time of the bar nearest
// to x (0 when the plot shows no bar) and its price the plot's value at y; the pixel is stored and the
// label marked as moved.
bool setStrategyAnchorFromPixel(int64_t strategyId, const ::chart::engine::ZRXYPlot& subPlot, float x, float y);

// Clears the moved mark.
bool clearStrategyAnchorMoved(int64_t strategyId);

// Whether the label may be dragged (its status is neither -1 nor 3); false for an unknown id.
bool isStrategyOverlayDraggable(int64_t strategyId);

// The offset of the label's anchor from the press point.
bool beginStrategyOverlayDrag(int64_t strategyId, float mouseX, float mouseY, platform::gfx::PointF& pressOffset);

// Runs the work on the strategy and its chart state inside the guard (the press handling and the
// trailing-stop drag of the strategy overlay); the work must not use these operations itself.
using StrategyOverlayWork = std::function<void(FutureStrategy&, ClientStrategyAnnex&)>;
bool applyStrategyOverlayPress(int64_t strategyId, const StrategyOverlayWork& work);
bool dragStrategyTrailStop(int64_t strategyId, bool& dragTaken, const StrategyOverlayWork& work);

// The strategy record and the label's status and display values.
bool copyClientStrategy(int64_t strategyId, FutureStrategy& out, int32_t& status, int32_t& display);

// Copies the anchor's time key and price inside the guard and hands them, with the contract, to the
// sender outside it; the sender's text is empty on success, else the reason shown to the user. False
// when the map has no such strategy (nothing is sent).
using AnchorSender = std::function<std::string(const tillerbay::ZRContract& contract, const FutureStrategy& strategy)>;
bool sendStrategyAnchorUpdate(int64_t strategyId, const tillerbay::ZRContract& contract, const AnchorSender& send,
                              std::string* failure = nullptr);

// The text the label's button at the position shows (empty: none), produced inside the guard.
using ButtonTipText = std::function<std::string(const FutureStrategy&, const ClientStrategyAnnex&, platform::gfx::PointF)>;
bool strategyButtonToolTipUnderLock(int64_t strategyId, platform::gfx::PointF position, const ButtonTipText& tip,
                                    std::string& text);

}  // namespace panes::chart
