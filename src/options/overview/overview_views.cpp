/*
 * Creates the concrete sub-views behind base pointers and forwards the smile view's expiry calls,
 * so a caller can work with a forward declaration of that class.
 */
#include "options/overview/overview_views.h"

#include "options/overview/atm_vol_view.h"
#include "options/overview/iv_smile_view.h"
#include "options/overview/skew_view.h"
#include "options/overview/term_structure_view.h"

namespace options {

std::vector<std::unique_ptr<COptionSubView>> makeOverviewSubViews() {
    std::vector<std::unique_ptr<COptionSubView>> views;
    // Push order fixes each view's index: volatility is 0, the smile 3.
    views.push_back(std::make_unique<COptionSubView_Vol>());
    views.push_back(std::make_unique<COptionSubView_TermStructure>());
    views.push_back(std::make_unique<COptionSubView_Skew>());
    views.push_back(std::make_unique<COptionSubView_IVSmile>());
    return views;
}

// A null view or one of another class gives null.
COptionSubView_IVSmile* asSmileView(COptionSubView* view) { return dynamic_cast<COptionSubView_IVSmile*>(view); }

void showSmileExpiry(COptionSubView_IVSmile& smile, int expiry) { smile.showExpiry(expiry); }

int smileSelectedExpiry(const COptionSubView_IVSmile& smile) { return smile.selectedExpiry(); }

}  // namespace options
