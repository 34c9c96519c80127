// The term-structure view without a pane: the three lines keep a slot and a label per expiry, the
// history of the last trading days by expiry, and the product's volatility by expiry and strike for
// each side, with the option codes its points hand over.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "options/overview/term_structure_view.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"
#include "platform/os/code_page.h"
#include "view_chain_fixture.h"
#include "vol_chain_fixture.h"

namespace {

using namespace options;

class TermStructureView : public ChainViewTest<COptionSubView_TermStructure> {
protected:
    TermStructureView() : ChainViewTest(8, 0.5) {}
    std::vector<SurfacePoint> points() const { return view.surface()->points() ? *view.surface()->points() : std::vector<SurfacePoint>{}; }
};

TEST_F(TermStructureView, TermStructureViewKeepsASlotAndLabelPerExpiry) {
    vol_fixture::VolChain vols;
    view.chain = &vols.chain;
    vols.chain.statesByKey["2504"].expiryYmd = 20250421;
    vols.chain.statesByKey["2505"].expiryYmd = 20250522;
    view.buildTitleButtons(vols.underlyings[0].get());
    view.rebuild();
    OptionIVPlot* plot = view.plot();
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(plot->series.size(), 3u);  // call, ATM, put
    ASSERT_EQ(plot->labels.size(), 3u);
    EXPECT_EQ(platform::os::gbkToUtf8(plot->labels[0]), "202504\n35天");
    EXPECT_EQ(platform::os::gbkToUtf8(plot->labels[1]), "202505\n66天");
    EXPECT_EQ(plot->labels[2], "");  // no valid smile: an empty slot, the later labels in place
    EXPECT_DOUBLE_EQ(plot->series[1]->valueAt(1), 19.0);
    EXPECT_TRUE(std::isnan(plot->series[1]->valueAt(2)));
    EXPECT_EQ(plot->tooltipProvider(nullptr, 1, 1), "2505: 19.00");
    EXPECT_EQ(plot->tooltipProvider(nullptr, 1, 5), "");
    // The title bar is built once per product.
    ui::docking::CPaneHeaderBar* bar = view.headerBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->buttons().size(), 5u);
    view.buildTitleButtons(vols.underlyings[0].get());
    EXPECT_EQ(view.headerBar(), bar);
    view.buildTitleButtons(nullptr);
    EXPECT_EQ(view.headerBar(), nullptr);
    EXPECT_EQ(view.plot(), nullptr);
}

TEST_F(TermStructureView, TermStructureViewHistoryOfTheLastDays) {
    view.selectMode(2);  // ATM
    std::vector<SurfacePoint> atm = points();
    ASSERT_EQ(atm.size(), 8u);
    view.setDayCount(5);
    atm = points();
    ASSERT_EQ(atm.size(), 5u);
    for (const SurfacePoint& p : atm) {
        EXPECT_EQ(p.host.callCode[0], '\0');  // nothing to link
        EXPECT_GT(p.y, 0.15f);
        EXPECT_LT(p.y, 0.3f);
        EXPECT_EQ(p.z, 0);
    }
    // The newest bar first, at the last position of the day list.
    EXPECT_EQ(atm[0].x, 4);
    EXPECT_STREQ(atm[0].xText, "2025-03-10");
    EXPECT_STREQ(atm[0].zText, "2025-03-21");
    // The same mode again builds its data again.
    view.setDayCount(20);
    view.selectMode(2);
    EXPECT_EQ(points().size(), 8u);
}

TEST_F(TermStructureView, TermStructureViewVolSurfaceBySide) {
    const double T = yearFractionToExpiry(consecutiveDays(8).back(), chain_fixture::kExpiry);
    fixture.quote(3500, T, consecutiveDays(8).back());
    // The 3200 call refuses to solve (a price of 0); the 3300 put has no quote.
    fixture.chain.quotesByCode["rb2504C3200"].lastPrice = 0;
    fixture.chain.quotesByCode.erase("rb2504P3300");
    view.selectMode(4);
    std::vector<SurfacePoint> mean = points();
    ASSERT_EQ(mean.size(), 9u);
    for (const SurfacePoint& p : mean) {
        const double K = p.zValue;
        EXPECT_NEAR(p.y, chain_fixture::smileVol(K, 3500), 2e-3) << K;
        EXPECT_EQ(std::string(p.host.callCode), "rb2504C" + std::to_string(static_cast<int>(K)));
        EXPECT_EQ(std::string(p.host.putCode), "rb2504P" + std::to_string(static_cast<int>(K)));
        EXPECT_EQ(p.host.contractKind, tillerbay::kContractFutureOption);
        EXPECT_EQ(p.x, 0);
    }
    EXPECT_STREQ(mean[1].zText, "3200.0");  // the option's tick of 0.5
    view.setSide(1);
    std::vector<SurfacePoint> calls = points();
    EXPECT_EQ(calls.size(), 8u);  // not the 3200 strike
    for (const SurfacePoint& p : calls) {
        EXPECT_NE(p.zValue, 3200);
        EXPECT_EQ(p.host.putCode[0], '\0');
    }
    view.setSide(-1);
    std::vector<SurfacePoint> puts = points();
    EXPECT_EQ(puts.size(), 8u);  // not the 3300 strike
    for (const SurfacePoint& p : puts) {
        EXPECT_NE(p.zValue, 3300);
        EXPECT_EQ(p.host.callCode[0], '\0');
    }
}

}  // namespace
