#pragma once
// The overview pane's sub-views, made and reached here so that the pane and the views it hosts do
// not include each other.

#include <memory>
#include <vector>

#include "options/chain/option_sub_view.h"

namespace options {

class COptionSubView_IVSmile;

// The four sub-views in tab order: ATM volatility, term structure, skew, IV smile.
std::vector<std::unique_ptr<COptionSubView>> makeOverviewSubViews();
// The view as the IV smile view, or null.
COptionSubView_IVSmile* asSmileView(COptionSubView* view);
void showSmileExpiry(COptionSubView_IVSmile& smile, int expiry);
// 1-based; 0 none.
int smileSelectedExpiry(const COptionSubView_IVSmile& smile);

}  // namespace options
