#pragma once
// COptionSubView: the base of the analysis views the option overview pane shows one at a time below
// its tab strip (ATM volatility, term structure, skew, IV smile and surface). A sub-view is not a
// window: the pane owns it, forwards paint, layout, mouse and data events to it, and it draws into the
// pane's render context. Every sub-view reads the pane's option chain.
//
// The pane creates each sub-view with its members zero, calls attach once, and from then on:
// buildTitleButtons for every view around a change of product (null first, then the new product);
// paint and onMouseWheel, onButtonDown, onButtonUp for the active view only; layout, onMouseMove,
// recompute and rebuildDeviceResources for every view. A view overrides only what it needs; the
// base's hooks do nothing.

#include <cstdint>

class CDockingOptionUnderlyingOverviewWnd;

namespace tillerbay {
class D3DWindowContext;
class ZRContract;
}

namespace options {

struct OptionChain;

struct SubViewRect {
    float left, top, right, bottom;
};

struct SubViewPoint {
    float x, y;
};

class COptionSubView {
public:
    virtual ~COptionSubView() = default;
    // Stores the host pane; views that need more do it after calling the base.
    virtual void attach(CDockingOptionUnderlyingOverviewWnd* pane) { hostPane = pane; }
    virtual void buildTitleButtons(const tillerbay::ZRContract* /*product*/) {}
    // Called in both passes: direct3D true for the 3-D pass, false for the 2-D pass.
    virtual void paint(tillerbay::D3DWindowContext* /*context*/, const SubViewRect& /*content*/, bool /*direct3D*/) {}
    virtual void layout(tillerbay::D3DWindowContext* /*context*/, const SubViewRect& /*content*/) {}
    // The point in screen coordinates, as the wheel message delivers it.
    virtual void onMouseWheel(std::uint32_t /*keys*/, std::int16_t /*delta*/, SubViewPoint /*screen*/) {}
    // Client coordinates; inactive views get the moves too, so a view made active knows the cursor.
    virtual void onMouseMove(std::uint32_t /*keys*/, SubViewPoint /*point*/) {}
    virtual void onButtonDown(std::uint32_t /*keys*/, SubViewPoint /*point*/) {}
    virtual void onButtonUp(std::uint32_t /*keys*/, SubViewPoint /*point*/) {}
    // The pane's data changed: full after new quotes or the underlyings' day bars, not full after the
    // options' day bars.
    virtual void recompute(bool /*full*/) {}
    // The pane's render device was rebuilt; views owning device resources recreate them on it.
    virtual void rebuildDeviceResources(tillerbay::D3DWindowContext* /*context*/) {}

    CDockingOptionUnderlyingOverviewWnd* hostPane = nullptr;
    OptionChain* chain = nullptr;  // the pane's chain; null while the product changes
    bool active = false;           // written only by the pane
};

}  // namespace options
