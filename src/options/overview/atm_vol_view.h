#pragma once
// COptionSubView_Vol: the overview pane's "波动率" view. On the left two charts across the product's
// expiries — the ATM implied volatility and the skew against days to expiry, today against yesterday
// — and on the right one panel per underlying with its calls' and puts' open interest per strike, the
// day's increase, and today's and yesterday's smile. A tooltip follows the cursor; each panel's "3D"
// button opens the smile surface tab on that expiry. Everything comes from the chain's expiry states
// and quotes; the view keeps only its rectangle, the cursor and the buttons of its last paint.
// UI thread only.

#include <string>
#include <vector>

#include "options/chain/option_sub_view.h"

namespace options {

struct VolViewButton {
    SubViewRect rect;
    int expiry;
};

// The tooltip of one paint: title and up to two lines (UTF-8).
struct VolTooltip {
    bool visible = false;
    SubViewPoint point{0, 0};
    std::string title, line1, line2;
};

// Where the view puts its two charts and its grid of expiry panels.
struct VolViewLayout {
    SubViewRect atmChart, skewChart;
    std::vector<SubViewRect> cells;  // one per underlying, in the chain's order
};
VolViewLayout layoutVolView(const SubViewRect& content, int underlyings);

// The width the tooltip box allows a text: 13 px per three-byte character, 10 per two-byte, 7 per ASCII.
int estimateTooltipTextWidth(const std::string& utf8);
// The tooltip box for a cursor point inside the view: right of and below the cursor unless that passes
// the view's right or bottom edge, never left of or above the view.
SubViewRect placeVolTooltip(const VolTooltip& tip, const SubViewRect& view);

// The day-tick step of the expiry charts: 10, 20, 50, 100, 200, 400 ... until at most six steps fit.
int dayTickStep(double maxDays);

class COptionSubView_Vol : public COptionSubView {
public:
    void paint(tillerbay::D3DWindowContext* context, const SubViewRect& content, bool direct3D) override;
    void layout(tillerbay::D3DWindowContext* context, const SubViewRect& content) override;
    void onMouseMove(std::uint32_t keys, SubViewPoint point) override;
    void onButtonDown(std::uint32_t keys, SubViewPoint point) override;

    const std::vector<VolViewButton>& buttonHits() const { return buttonHits_; }
    const VolTooltip& tooltip() const { return tooltip_; }
    SubViewRect viewRect{0, 0, 0, 0};
    SubViewPoint cursorPoint{-1, -1};

private:
    void drawExpiryChart(tillerbay::D3DWindowContext* ctx, const SubViewRect& r, int kind);
    void drawExpiryPanel(tillerbay::D3DWindowContext* ctx, const SubViewRect& r, int index);
    void drawTooltip(tillerbay::D3DWindowContext* ctx);

    std::vector<VolViewButton> buttonHits_;
    VolTooltip tooltip_;
};

}  // namespace options
