// Pane linking: a pick in one pane reaches the chart, DOM and multi-leg panes of its link group in its
// workspace, each with its own contract clone; refused broadcasts change nothing.

#include "docking_fixture.h"

#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <thread>

#include "contract/zr_contract.h"
#include "shared/strategy_model/future_strategy.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/workspace.h"

namespace kestrune_docking_test {

using tillerbay::ZRContract;

class LinkPane : public QKDockingPane, public PaneLinkTarget {
public:
    std::vector<std::string> codes;  // the contracts delivered, in order
    std::vector<const ZRContract*> given;
    int lastLeg = -2;
    void onPaneLink(int, const PaneLinkBinding& b) override {
        codes.push_back(b.contract->displayKey());
        given.push_back(b.contract);
        lastLeg = b.legIndex;
    }
};

// A chart that hands on the combination it shows.
class ShowingChart : public LinkPane, public PaneLinkSource {
public:
    std::unique_ptr<ZRContract> shown;
    bool relinkTo(int kind) override {
        if (kind != kLinkMultiLegs || !shown) return false;
        return broadcastPaneLink(hwnd(), PaneLinkContext(this, shown.get(), nullptr), kLinkMultiLegs) > 0;
    }
};

constexpr int kChart = 12, kDom = 13, kMultiLeg = 20;

class PaneLink : public DockingTest {
protected:
    void SetUp() override {
        DockingTest::SetUp();
        // The chart's, the ladder's and the combination window's types make link panes for these
        // tests only: the program's entries come back at the end (or go, where there were none), for
        // the tests that read the registry after them.
        for (int type : {kChart, kDom, kMultiLeg}) {
            const auto it = PaneTypeRegistry().find(type);
            saved_.emplace_back(type, it == PaneTypeRegistry().end() ? std::nullopt : std::optional(it->second));
            registerPaneType(type, [] { return new LinkPane; }, true, false);
        }
        host_ = &top(RECT{0, 0, 600, 400});
        ws_ = QKWorkspaceList::instance().createWorkspace("link_test", u"Link", host_->hwnd(), 31240);
        ASSERT_NE(ws_, nullptr);
        MoveWindow(ws_->manager.hwnd(), 0, 0, 600, 400, false);
        ws_->setVisible(true);
        QKWorkspaceList::instance().current = ws_;
    }
    void TearDown() override {
        QKWorkspaceList::instance().removeWorkspace(ws_);
        for (auto& [type, entry] : saved_) {
            if (entry) PaneTypeRegistry()[type] = *entry;
            else PaneTypeRegistry().erase(type);
        }
        DockingTest::TearDown();
    }
    ShowingChart* showingChart(int id) {
        registerPaneType(kChart, [] { return new ShowingChart; }, true, false);
        auto* p = static_cast<ShowingChart*>(createPaneByType(kChart, u"chart", id, ws_->manager.hwnd()));
        registerPaneType(kChart, [] { return new LinkPane; }, true, false);
        ws_->manager.dockPane(p, nullptr, 0.5f);
        return p;
    }

    std::vector<std::pair<int, std::optional<PaneTypeEntry>>> saved_;
    LinkPane* docked(int type, int id, QKDockingPaneFrame* into = nullptr) {
        auto* p = static_cast<LinkPane*>(createPaneByType(type, u"p", id, ws_->manager.hwnd()));
        ws_->manager.dockPane(p, into, 0.5f);
        return p;
    }
    static std::unique_ptr<ZRContract> contract(const char* code, const char* account) {
        auto c = std::make_unique<ZRContract>(code, 0);
        std::strcpy(c->accountId, account);
        return c;
    }

    kestrune_ui_test::Recorder* host_ = nullptr;
    QKWorkspace* ws_ = nullptr;
};

TEST_F(PaneLink, AnEmptyMultiLegPaneTakesWhatTheChartOfItsGroupShows) {
    ShowingChart* blank = showingChart(2101);
    ShowingChart* other = showingChart(2102);
    other->setLinkGroup(3);
    other->shown = contract("SP rb2701&rb2705", "A1");
    LinkPane* legs = docked(kMultiLeg, 2103);
    EXPECT_FALSE(askLinkGroup(legs, kLinkMultiLegs)) << "no chart of its group shows a combination";
    EXPECT_TRUE(legs->codes.empty());
    blank->shown = contract("SP rb2702&rb2706", "A1");
    EXPECT_TRUE(askLinkGroup(legs, kLinkMultiLegs));
    EXPECT_EQ(legs->codes, std::vector<std::string>{blank->shown->displayKey()});
    EXPECT_FALSE(askLinkGroup(nullptr, kLinkMultiLegs));
}

TEST_F(PaneLink, APickReachesTheLinkedPanesOfItsGroup) {
    LinkPane* dom = docked(kDom, 2001);
    LinkPane* chart = docked(kChart, 2002);
    LinkPane* otherGroup = docked(kChart, 2003);
    otherGroup->setLinkGroup(3);
    auto rb = contract("rb2410", "A1");
    PaneLinkContext ctx(dom, rb.get(), nullptr);
    EXPECT_TRUE(ctx.valid);
    EXPECT_EQ(ctx.workspaceKey, "link_test");
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), ctx, kLinkCharts), 1);
    ASSERT_EQ(chart->codes.size(), 1u);
    EXPECT_NE(chart->given[0], rb.get());  // a clone, not the caller's contract
    EXPECT_TRUE(otherGroup->codes.empty());
    // Both kinds: the DOM (the source itself is a DOM of the group) and the chart.
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), ctx, kLinkCharts | kLinkDoms), 2);
    EXPECT_EQ(dom->codes.size(), 1u);
    // A chart that is not the selected tab of its frame keeps its contract unless charts-source-only.
    LinkPane* behind = docked(kChart, 2004, static_cast<QKDockingPaneFrame*>(chart->frame()));
    static_cast<QKDockingPaneFrame*>(chart->frame())->selectTab(0);
    const std::size_t seen = behind->codes.size();
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), ctx, kLinkCharts), 1);
    EXPECT_EQ(behind->codes.size(), seen);
    PaneLinkContext own(behind, rb.get(), nullptr);
    own.chartsSourceOnly = true;
    EXPECT_EQ(broadcastPaneLink(behind->hwnd(), own, kLinkCharts), 1);
    EXPECT_EQ(behind->codes.size(), seen + 1);
}

TEST_F(PaneLink, RefusedBroadcastsUpdateNothing) {
    LinkPane* dom = docked(kDom, 2001);
    LinkPane* chart = docked(kChart, 2002);
    auto rb = contract("rb2410", "A1");
    auto noAccount = contract("rb2410", "");
    PaneLinkContext ctx(dom, rb.get(), nullptr);
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), ctx, 0), 0);
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), ctx, 8), 0);
    EXPECT_EQ(broadcastPaneLink(nullptr, ctx, kLinkCharts), 0);
    int fromWorker = -1;
    std::thread([&] { fromWorker = broadcastPaneLink(dom->hwnd(), ctx, kLinkCharts); }).join();
    EXPECT_EQ(fromWorker, 0);
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), PaneLinkContext(dom, noAccount.get(), nullptr), kLinkCharts), 0);
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), PaneLinkContext(dom, nullptr, nullptr), kLinkCharts), 0);
    // A strategy of another account, or a leg index past its legs.
    auto strategy = std::make_shared<FutureStrategy>();
    strategy->id = 9;
    std::strcpy(strategy->account_id, "B2");
    strategy->leg_count = 2;
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), PaneLinkContext(dom, rb.get(), strategy), kLinkCharts), 0);
    std::strcpy(strategy->account_id, "A1");
    PaneLinkContext leg(dom, rb.get(), strategy);
    leg.legIndex = 2;
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), leg, kLinkCharts), 0);
    leg.legIndex = 1;
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), leg, kLinkCharts), 1);
    EXPECT_EQ(chart->lastLeg, 1);
    // A source that has gone.
    PaneLinkContext gone(chart, rb.get(), nullptr);
    chart->destroyWindow();
    EXPECT_EQ(broadcastPaneLink(dom->hwnd(), gone, kLinkDoms), 0);
    EXPECT_EQ(dom->codes.size(), 0u);
}

}  // namespace kestrune_docking_test
