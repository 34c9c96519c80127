// The skew view without a pane: the skew line keeps a slot and label per expiry, the dynamic skew
// surface over the last trading days, an empty surface without day bars, and the wheel zooming the
// surface in either mode.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chain_fixture.h"
#include "options/overview/skew_view.h"
#include "options/pricing/trading_days.h"
#include "platform/os/code_page.h"
#include "platform/ui/testing.h"
#include "vol_chain_fixture.h"

namespace {

using namespace options;
using chain_fixture::dayBar;

class SkewView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::ui::testing::StartOffscreen(); }
    void SetUp() override { view.attach(nullptr); }
    COptionSubView_Skew view;
};

TEST_F(SkewView, SkewViewLineKeepsASlotPerExpiry) {
    vol_fixture::VolChain vols;
    vols.chain.statesByKey["2504"].expiryYmd = 20250421;
    view.chain = &vols.chain;
    view.buildTitleButtons(vols.underlyings[0].get());
    view.recompute(true);
    OptionIVPlot* plot = view.plot();
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(plot->labels.size(), 3u);
    EXPECT_EQ(platform::os::gbkToUtf8(plot->labels[0]), "202504\n35天");
    EXPECT_EQ(plot->labels[2], "");
    EXPECT_EQ(platform::os::gbkToUtf8(plot->series[0]->ownName), "偏度");
    const double skew = vols.chain.statesByKey["2505"].live.skew;
    char expected[64];
    std::snprintf(expected, sizeof expected, "2505: %.4f", skew);
    EXPECT_EQ(plot->tooltipProvider(nullptr, 0, 1), expected);
    // Mode 1 without day bars: the surface gets an empty sequence.
    view.selectMode(1);
    ASSERT_NE(view.surface()->points(), nullptr);
    EXPECT_TRUE(view.surface()->points()->empty());
    // The title bar is torn down with the product.
    view.buildTitleButtons(nullptr);
    EXPECT_EQ(view.plot(), nullptr);
}

TEST_F(SkewView, SkewViewDynamicSurfaceOverTheLastDays) {
    std::vector<std::int64_t> times;
    for (int i = 0; i < 4; ++i) times.push_back(dayBar(2025, 3, 3) + 86400 * i);
    chain_fixture::Chain fixture(3000, 100, 11, 3500, times);
    fixture.quote(3500, yearFractionToExpiry(times.back(), chain_fixture::kExpiry), times.back());
    view.chain = &fixture.chain;
    view.selectMode(1);
    const std::vector<SurfacePoint>* points = view.surface()->points();
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->size(), 4u);
    // The smile falls with the strike: calls' 25-delta vol below the puts', a negative skew.
    for (const SurfacePoint& p : *points) {
        EXPECT_LT(p.y, 0) << p.xText;
        EXPECT_EQ(p.z, 0);
        EXPECT_STREQ(p.zText, "2025-03-21");
    }
    EXPECT_EQ((*points)[0].x, 3);
    view.setDayCount(5);
    EXPECT_EQ(view.surface()->points()->size(), 4u);
    // The wheel zooms the surface in either mode.
    view.selectMode(0);
    view.onMouseWheel(0, -120, {0, 0});
    EXPECT_FLOAT_EQ(view.surface()->zoom(), 1.0f);  // no device: the surface ignores it
}

}  // namespace
