// The IV smile view without a pane: the points of one expiry over its last trading days, days on
// which one side has no bar, a side whose solve fails, positions shared with another expiry, and the
// mode buttons without a chosen expiry.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "options/overview/iv_smile_view.h"
#include "view_chain_fixture.h"

namespace {

using namespace options;

class IvSmileView : public ChainViewTest<COptionSubView_IVSmile> {
protected:
    IvSmileView() : ChainViewTest(3, 1) {}
    void SetUp() override {
        ChainViewTest::SetUp();
        view.buildTitleButtons(&fixture.underlying);
    }
    const std::vector<SurfacePoint>& points() const { return *view.surface()->points(); }
    int pointsAt(double strike) const {
        int n = 0;
        for (const SurfacePoint& p : points()) n += p.zValue == strike;
        return n;
    }
};

TEST_F(IvSmileView, IvSmileViewPointsOfTheChosenExpiry) {
    view.setDayCount(5);  // 5 days asked, 3 bars: 3 days
    ASSERT_NE(view.surface()->points(), nullptr);
    EXPECT_EQ(points().size(), 9u * 3);
    for (const SurfacePoint& p : points()) {
        EXPECT_GT(p.y, 0.1f);
        EXPECT_LT(p.y, 0.4f);
        EXPECT_EQ(std::string(p.host.putCode).substr(0, 7), "rb2504P");
        EXPECT_EQ(p.host.contractKind, tillerbay::kContractFutureOption);
    }
    EXPECT_EQ(points()[0].x, 2);  // the newest day first
    EXPECT_EQ(points()[0].z, 0);
    EXPECT_STREQ(points()[0].zText, "3100");
    ASSERT_NE(view.headerBar(), nullptr);
    EXPECT_EQ(view.headerBar()->buttons().size(), 1u);
    EXPECT_EQ(view.headerBar()->buttons()[0]->text, "2504");
}

TEST_F(IvSmileView, IvSmileViewDropsOrHalvesDaysOfOneSide) {
    // The 3500 put lacks the middle day; the 3400 call's newest close lies below its intrinsic value.
    auto put = std::make_unique<KlineBarSeries>();
    const auto* full = fixture.chain.seriesByCode["rb2504P3500"].get();
    for (int i : {0, 2}) put->bars.push_back({full->timeAt(i), full->valueAt(i), full->valueAt(i), full->valueAt(i), full->valueAt(i), 1});
    fixture.chain.seriesByCode["rb2504P3500"] = toBarSeries(*put);
    auto* call = fixture.chain.seriesByCode["rb2504C3400"].get();
    const double putClose = fixture.chain.seriesByCode["rb2504P3400"]->valueAt(2);
    call->setBar(2, call->timeAt(2), 1, 1, 1, 1, 1);
    view.rebuild();
    EXPECT_EQ(pointsAt(3500), 2);
    EXPECT_EQ(pointsAt(3400), 3);
    // The newest 3400 point is the put's volatility alone.
    int checked = 0;
    for (const SurfacePoint& p : points()) {
        if (p.zValue != 3400 || p.x != 2) continue;
        ++checked;
        BlackScholesModel m{};
        m.S = 3500;
        m.K = 3400;
        m.r = m.q = fixture.chain.rate;
        m.sigma = 0.1;
        m.T = std::floor((chain_fixture::kExpiry - static_cast<double>(consecutiveDays(3).back())) / 86400) / 365;
        EXPECT_NEAR(p.y, m.impliedVolatility(-1, putClose, 1e-6), 1e-5);
    }
    EXPECT_EQ(checked, 1);
}

TEST_F(IvSmileView, IvSmileViewSkipsTheExpiryDay) {
    // The newest bar falls on the options' expiry day: no time is left, so that day has no points.
    const std::int32_t newest = static_cast<std::int32_t>(consecutiveDays(3).back());
    for (auto* lists : {&fixture.chain.callsByKey, &fixture.chain.putsByKey})
        for (auto& [key, list] : *lists)
            for (auto& o : list) o->expireDate = newest;
    view.setDayCount(5);
    EXPECT_EQ(points().size(), 9u * 2);
    for (const SurfacePoint& p : points()) EXPECT_NE(p.x, 2) << p.xText;
}

TEST_F(IvSmileView, IvSmileViewSharesPositionsAndNeedsAnExpiry) {
    // Another expiry with a lower strike and an earlier day widens both lists.
    tillerbay::ZRContract other("rb2505", tillerbay::kContractFuture);
    std::strcpy(other.contractMonth, "2505");
    fixture.chain.underlyings.push_back(&other);
    fixture.chain.callsByKey["2505"].push_back(chain_fixture::option(1, 3000));
    auto bars = std::make_unique<KlineBarSeries>();
    for (std::int64_t t : {consecutiveDays(1)[0] - 86400, consecutiveDays(1)[0]}) bars->bars.push_back({t, 3520, 3520, 3520, 3520, 1});
    fixture.chain.seriesByCode["2505"] = toBarSeries(*bars);
    view.rebuild();
    EXPECT_EQ(points()[0].z, 1);  // 3100 after 3000
    EXPECT_EQ(points()[0].x, 3);  // after the other expiry's earlier day

    // Without a chosen expiry the mode buttons still switch the surface.
    view.showExpiry(-1);
    EXPECT_EQ(view.selectedExpiry(), 0);
    view.layout(nullptr, {0, 0, 400, 300});
    const SubViewRect& flat = view.surfaceButtonRect();
    view.onButtonDown(0, {(flat.left + flat.right) / 2, (flat.top + flat.bottom) / 2});
    EXPECT_EQ(view.surface()->mode, 0);
    const SubViewRect& dots = view.scatterButtonRect();
    view.onButtonDown(0, {(dots.left + dots.right) / 2, (dots.top + dots.bottom) / 2});
    EXPECT_EQ(view.surface()->mode, 1);
}

}  // namespace
