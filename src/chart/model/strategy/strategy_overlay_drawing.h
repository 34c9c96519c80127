#pragma once
// Drawing a strategy's overlay on the price plot: the information card with its buttons, the labels
// of the position and its P&L at their prices, the trailing stop with its tag and the initial-stop
// mark, and markers of the strategy's trades. What is drawn and where goes into the strategy's
// overlay state, which the hit test reads. Runs inside a guarded access of the strategy map, UI
// thread; the strategy's trades come from the chart model (asked for once when it has none).

#include <cstdint>

#include "platform/gfx/d2d_types.h"
#include "platform/gfx/gdi_objects.h"

struct ClientStrategyAnnex;
struct FutureStrategy;
struct StrategyOverlayState;
namespace chart::engine {
class ZRXYPlot;
}
namespace tillerbay {
class D3DWindowContext;
}
namespace platform::gfx {
class DC;
}

namespace chart::model {

class ZRContractStatistics;

// Feeds the state's position figures from the strategy the back end keeps up to date and its annex:
// heldPnl the held position's P&L (its label at the held position's average price), floatPnl the
// strategy's whole P&L, closed results included (its label at the strategy's average cost); per leg
// the same two figures. A chart of one leg of a combination puts the labels at that leg's averages.
void refreshStrategyPositionFigures(const FutureStrategy& strategy, const ClientStrategyAnnex& annex,
                                    StrategyOverlayState& state);

// Places and draws what the state's drawFlags ask for (bit 0 card, 1 labels and trailing stop, 2 trade
// markers) over the plot's rectangle.
void drawStrategyOverlay(const FutureStrategy& strategy, StrategyOverlayState& state, ZRContractStatistics* model,
                         tillerbay::D3DWindowContext* window, const chart::engine::ZRXYPlot& plot,
                         const platform::gfx::RectF& rect);

// The two position labels: flags 1 their lines across the plot, 2 their texts and axis tags.
void drawPositionLabels(const FutureStrategy& strategy, const StrategyOverlayState& state,
                        tillerbay::D3DWindowContext* window, const chart::engine::ZRXYPlot& plot,
                        const platform::gfx::RectF& rect, int32_t flags);

// The trailing-stop line, its text and tag, and the initial-stop mark; records the tag's x.
void drawTrailingStop(const FutureStrategy& strategy, StrategyOverlayState& state, const ZRContractStatistics* model,
                      tillerbay::D3DWindowContext* window, const chart::engine::ZRXYPlot& plot,
                      const platform::gfx::RectF& rect);

// The strategy's last trades as markers with labels (at most the configured number plus one).
void drawTradeMarkers(const FutureStrategy& strategy, ZRContractStatistics* model, tillerbay::D3DWindowContext* window,
                      const chart::engine::ZRXYPlot& plot, const platform::gfx::RectF& rect);

// The card itself at the state's position (measured first).
void drawStrategyCard(const FutureStrategy& strategy, StrategyOverlayState& state, tillerbay::D3DWindowContext* window);

// A padlock of size a at the top-left point: red locked, orange partly locked, else light grey; the
// hover highlight behind it. The rectangle it covers.
platform::gfx::RectF drawLockIcon(tillerbay::D3DWindowContext* window, platform::gfx::PointF at, float a, bool locked,
                                  bool hover, bool partlyLocked);

// The same padlock drawn with a GDI pen on a device context (the body a closed 5-point polyline), for
// the GDI-painted panes; the rectangle it covers.
platform::gfx::RECT drawLockIconGdi(platform::gfx::DC* dc, platform::gfx::POINT at, int32_t a, bool locked,
                                    const platform::gfx::HGDIOBJ& pen);

// The price text of a value on the tick ("%.2f" for ticks of 0.01 and above when asked).
void formatStrategyPrice(double price, double tick, char* out, int size);

}  // namespace chart::model
