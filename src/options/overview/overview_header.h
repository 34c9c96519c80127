#pragma once
// The header strip of the option overview pane: the product tab, the four view tabs, the account name
// and the link-group dot, and the load progress bar at the bottom of the pane. Tabs are laid out while
// drawing; hit tests are strict (a point on a tab's edge is outside). UI thread only.

#include <string>
#include <vector>

#include "options/chain/option_sub_view.h"

namespace options {

struct OverviewHeader {
    SubViewRect strip{0, 0, 0, 0};
    SubViewRect groupButton{0, 0, 0, 0};
    float height = 0;               // the header height metric
    std::vector<std::string> texts;  // shown per tab (UTF-8): the product tab first
    int activeTab = -1;             // drawn highlighted
    SubViewPoint hover{-1, -1};
    std::string accountName;  // UTF-8; empty for none
    int linkGroup = 0;
};

// The link-group dot's fill: the nine group colours by group modulo 9, grey for a negative group.
unsigned linkGroupDotColour(int group);

// Draws the strip and returns the tabs' rectangles.
std::vector<SubViewRect> drawOverviewHeader(tillerbay::D3DWindowContext* ctx, const OverviewHeader& header,
                                            float paintWidth);
// The progress bar along the bottom of the paint rectangle, with "<text> <percent>%" on it.
void drawOverviewProgress(tillerbay::D3DWindowContext* ctx, const SubViewRect& paint, double progress,
                          const std::string& text);

// The tab whose rectangle holds the point strictly inside, or -1.
int hitOverviewTab(const std::vector<SubViewRect>& tabs, SubViewPoint point);
bool strictlyInside(const SubViewRect& r, SubViewPoint p);

}  // namespace options
