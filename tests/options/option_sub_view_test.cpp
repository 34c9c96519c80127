#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "options/chain/option_chain.h"
#include "options/chain/option_sub_view.h"

namespace {

using options::COptionSubView;
using options::SubViewPoint;

// A view that only remembers the cursor, as a view that becomes active later needs to.
class CursorView : public COptionSubView {
public:
    void onMouseMove(std::uint32_t, SubViewPoint point) override { last = point; }
    SubViewPoint last{-1, -1};
};

TEST(OptionChain, SubViewBaseIgnoresWhatItDoesNotOverride) {
    std::vector<std::unique_ptr<COptionSubView>> views;
    views.push_back(std::make_unique<COptionSubView>());
    views.push_back(std::make_unique<CursorView>());
    auto* pane = reinterpret_cast<CDockingOptionUnderlyingOverviewWnd*>(0x1000);
    options::OptionChain chain;
    for (auto& view : views) {
        EXPECT_EQ(view->hostPane, nullptr);
        EXPECT_EQ(view->chain, nullptr);
        EXPECT_FALSE(view->active);
        view->attach(pane);
        EXPECT_EQ(view->hostPane, pane);
        view->chain = &chain;
    }
    views[0]->active = true;
    // Every hook of the plain base does nothing, whatever the arguments.
    for (auto& view : views) {
        view->buildTitleButtons(nullptr);
        view->paint(nullptr, {0, 0, 100, 100}, true);
        view->paint(nullptr, {0, 0, 0, 0}, false);
        view->layout(nullptr, {0, 0, 100, 100});
        view->onMouseWheel(0, -120, {10, 10});
        view->onButtonDown(1, {5, 5});
        view->onButtonUp(1, {5, 5});
        view->recompute(true);
        view->recompute(false);
        view->rebuildDeviceResources(nullptr);
        // Mouse moves go to every view, active or not.
        view->onMouseMove(0, {42, 7});
    }
    const auto* cursor = static_cast<CursorView*>(views[1].get());
    EXPECT_FALSE(cursor->active);
    EXPECT_EQ(cursor->last.x, 42);
    EXPECT_EQ(cursor->last.y, 7);
}

}  // namespace
