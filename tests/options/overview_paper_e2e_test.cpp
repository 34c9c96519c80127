// The option overview pane in a workspace on the real back end with the simulated CTP, in one process:
// the paper account's option day (two expiries of rb) with its day bars and snapshots from a local
// HTTPS server. The product is picked for the paper account; while its day bars load the title and
// the progress show; then each tab draws from the chain it built: the ATM and skew charts with an
// expiry panel each, the three term lines and their 3-D histories, the skew plot and surface, the
// smile surface, whose picked point opens "认购"/"认沽" and links the put to the chart and DOM panes of
// the pane's link group with the paper account. The first tab's picture at scales 1 and 1.5 equals
// its kept reference.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "docking_fixture.h"
#include "gfx_test_support.h"
#include "options/overview/atm_vol_view.h"
#include "options/overview/iv_smile_view.h"
#include "options/overview/overview_pane.h"
#include "options/overview/skew_view.h"
#include "options/overview/surface_view_parts.h"
#include "options/overview/term_structure_view.h"
#include "paper_option_day.h"
#include "platform/os/code_page.h"
#include "popup_menu_clicks.h"
#include "scale_at_dpi.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/loopback_proxy.h"
#include "ui/docking/pane_link.h"

namespace {

using namespace kestrune_docking_test;
using namespace option_day;
using options::SurfacePoint;
using options::SurfacePlotView;
namespace fs = std::filesystem;
namespace pui = platform::ui;

constexpr int kPaperOverviewType = 9131;

// A chart (12) or DOM (13) pane of the link group that keeps what the links hand it.
class LinkedPane : public ui::docking::CDockingWndZRBase, public ui::docking::PaneLinkTarget {
public:
    std::vector<std::string> links;  // "<kind>|<contract>|<account>"
    void onPaneLink(int kind, const ui::docking::PaneLinkBinding& b) override {
        links.push_back(std::to_string(kind) + "|" + (b.contract != nullptr ? b.contract->contract : "") + "|" +
                        (b.contract != nullptr ? b.contract->accountId : ""));
    }
};

// The pane's sources: the option day's underlyings, day bars from the data service (the second
// expiry's download waits at a gate the test opens), snapshots from the service and a fixed clock.
struct Feed {
    std::vector<std::unique_ptr<tillerbay::ZRContract>> underlyings;
    std::atomic<std::int64_t> now{kNow};
    std::mutex mutex;
    std::condition_variable opened;
    bool gateOpen = false;
    std::atomic<int> waiting{0};
    int downloads = 0;
    fs::path root;

    options::OverviewDataSources sources() {
        options::OverviewDataSources s = options::defaultOverviewDataSources();
        s.root = root.string();
        s.queryUnderlyings = [this](int, const char*) {
            std::vector<const tillerbay::ZRContract*> out;
            for (const auto& u : underlyings) out.push_back(u.get());
            return out;
        };
        s.downloadDayBars = [this](const tillerbay::ZRContract&) {
            std::unique_lock<std::mutex> lock(mutex);
            if (++downloads != 2) return;
            ++waiting;
            opened.wait(lock, [this] { return gateOpen; });
            --waiting;
        };
        s.completeDayBars = [](const tillerbay::ZRContract&) {};
        s.loadDaySeries = [](const tillerbay::ZRContract& c) { return fetchKlineBars(c.contract, options::kDayPeriod, 0, 4); };
        s.now = [this] { return now.load(); };
        return s;
    }
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            gateOpen = true;
        }
        opened.notify_all();
    }
};
Feed* g_feed = nullptr;

class OptionOverviewPaperEndToEnd : public WorkspaceTest, public ::testing::WithParamInterface<float> {
protected:
    void SetUp() override {
        if (GetParam() != 1.0f) kestrune_ui_test::scaleAtDpi(static_cast<std::uint32_t>(96 * GetParam()));
        WorkspaceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(paper_.boot());
        root_ = paper_.root.path();
        writeOptionDayContracts(root_);
        proxy_ = proxy_test::installLoopbackProxy(29631, 29632);
        ASSERT_TRUE(proxy_) << "the loopback clients connected";
        tillerbay::resetFrontendContractTables();
        std::vector<std::vector<std::string>> released;
        proxy_->setPostLoginHandler([&released](const ContractTables::AccountList& a) { released.push_back(a); });
        std::string text;
        std::int32_t code = 0;
        ASSERT_TRUE(proxy_->StartAccount(kPaperAccountId, &text, &code)) << text;
        ASSERT_TRUE(pump([&] { return proxy_->isAccountLoggedIn(kPaperAccountId) && !released.empty(); }))
            << "the paper account logged in and its contract table reached the front end";
        proxy_->setPostLoginHandler({});
        joinFinishedLoginThreadsForTest();
        ASSERT_NO_FATAL_FAILURE(service_.price(root_));
        fs::create_directories(root_ / "https");
        server_ = std::make_unique<test_http::HttpsTestServer>((root_ / "https").string());
        service_.serve(*server_);

        feed_.root = root_;
        listOptionUnderlyings(feed_.underlyings);
        g_feed = &feed_;
        static const bool registered = [] {
            registerPaneType(kPaperOverviewType, [] { return new CDockingOptionUnderlyingOverviewWnd(g_feed->sources()); },
                             true, false);
            return true;
        }();
        (void)registered;
        for (int type : {12, 13}) {
            kept_.push_back({type, PaneTypeRegistry()[type]});
            registerPaneType(type, [] { return new LinkedPane; }, true, false);
        }
        if (tillerbay::d3dGlobalContext() == nullptr) {
            ASSERT_TRUE(tillerbay::createD3DGlobalContext());
        }
        setUpWorkspace("optpaper", 7131);
        pane_ = static_cast<CDockingOptionUnderlyingOverviewWnd*>(pane(u"vol", 2131, kPaperOverviewType));
        ASSERT_NE(pane_, nullptr);
        chart_ = dynamic_cast<LinkedPane*>(pane(u"chart", 2132, 12));
        dom_ = dynamic_cast<LinkedPane*>(pane(u"dom", 2133, 13));
        ASSERT_NE(chart_, nullptr);
        ASSERT_NE(dom_, nullptr);
        mgr().dockPane(chart_, nullptr, 0.5f);
        mgr().dockPane(dom_, nullptr, 0.5f);
        const int w = static_cast<int>(1000 * GetParam()), h = static_cast<int>(480 * GetParam());
        pane_->windowProc(pui::WM_SIZE, 0, pui::MAKELPARAM(w, h));
    }
    void TearDown() override {
        feed_.open();
        if (pane_ != nullptr) pane_->data().close();
        WorkspaceTest::TearDown();
        for (auto& [type, entry] : kept_) registerPaneType(type, entry.factory, entry.dockable, entry.restoreExcluded);
        g_feed = nullptr;
        if (server_) server_->stop();
        setHttpCaFile({});
        backendShutdown();
        TransportFactory::shutdownLoopback();
        proxy_test::uninstallLoopbackProxy();
        drain();
        proxy_.reset();
        tillerbay::frontendAccountList.reset();
        tillerbay::resetFrontendContractTables();
        kestrune_ui_test::resetScale();
    }
    void drain() {
        for (auto& m : poster_.drain())
            if (m.message == kUiNoticeMessageCode) delete static_cast<tillerbay::UiNotice*>(m.lParam);
    }
    bool pump(const std::function<bool()>& done) {
        return uit::PumpUntil([&] {
            drain();
            return done();
        }, 30000);
    }
    void click(options::SubViewPoint p) {
        const pui::LPARAM at = pui::MAKELPARAM(static_cast<int>(p.x), static_cast<int>(p.y));
        pane_->windowProc(pui::WM_LBUTTONDOWN, 0, at);
        pane_->windowProc(pui::WM_LBUTTONUP, 0, at);
    }
    void openTab(int tab) {
        const std::vector<options::SubViewRect> tabs = pane_->tabRects();
        ASSERT_EQ(tabs.size(), 5u);
        const options::SubViewRect& r = tabs[static_cast<std::size_t>(tab)];
        click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        ASSERT_TRUE(pane_->renderFrame());
    }
    template <class View>
    View* view(int index) {
        return dynamic_cast<View*>(pane_->subViews()[static_cast<std::size_t>(index)].get());
    }
    static std::vector<SurfacePoint> points(const SurfacePlotView* v) {
        return v->surface() != nullptr && v->surface()->points() ? *v->surface()->points() : std::vector<SurfacePoint>{};
    }

    transport_test::PaperLoopbackBoot paper_;
    fs::path root_;
    proxy_test::QueuePoster poster_;
    std::unique_ptr<QKClientProxy> proxy_;
    Service service_;
    std::unique_ptr<test_http::HttpsTestServer> server_;
    Feed feed_;
    std::vector<std::pair<int, PaneTypeEntry>> kept_;
    CDockingOptionUnderlyingOverviewWnd* pane_ = nullptr;
    LinkedPane* chart_ = nullptr;
    LinkedPane* dom_ = nullptr;
};

TEST_P(OptionOverviewPaperEndToEnd, OptionOverviewOnThePaperOptionDay) {
    // Picked for the paper account: the title at once, the load's progress while the day bars wait.
    pane_->onProductPicked(4, "rb", platform::os::utf8ToGbk("螺纹钢").c_str(), kPaperAccountId);
    EXPECT_EQ(pane_->title(), "波动率分析-螺纹钢");
    ASSERT_NE(pane_->data().product(), nullptr);
    EXPECT_STREQ(pane_->data().product()->accountId, kPaperAccountId);
    ASSERT_TRUE(pump([&] { return feed_.waiting.load() == 1; }));
    EXPECT_TRUE(pane_->data().loading());
    EXPECT_EQ(pane_->data().progressText(), "rb2604");
    EXPECT_DOUBLE_EQ(pane_->data().progress(), 0.5);
    EXPECT_FALSE(pane_->mayClose()) << "a close during the load is refused";
    feed_.open();
    ASSERT_TRUE(pump([&] { return !pane_->data().loading(); }));
    // The refused close stopped that load: the expiry chosen again loads the day bars whole.
    pane_->selectExpiry(-1);
    options::OptionChain& chain = *pane_->data().chain();
    ASSERT_EQ(chain.underlyings.size(), 2u);
    ASSERT_TRUE(pump([&] { return !pane_->data().loading() && chain.seriesByCode.size() == 2 + 36; }))
        << chain.seriesByCode.size() << " day series";
    ASSERT_TRUE(pump([&] { return chain.quotesByCode.size() >= 38; })) << chain.quotesByCode.size() << " quotes";
    feed_.now += 1;
    ASSERT_TRUE(pump([&] {
        return chain.statesByKey.size() == 2 && chain.statesByKey.begin()->second.live.valid &&
               chain.statesByKey.rbegin()->second.live.valid;
    }));

    // "波动率": an expiry panel with its "3D" button per expiry; the picture at the pane's scale.
    ASSERT_NO_FATAL_FAILURE(openTab(1));
    auto* vol = view<options::COptionSubView_Vol>(0);
    ASSERT_NE(vol, nullptr);
    EXPECT_EQ(vol->buttonHits().size(), 2u);
    pane_->windowProc(pui::WM_MOUSEMOVE, 0, pui::MAKELPARAM(-1, -1));
    ASSERT_TRUE(pane_->renderFrame());
    expectMatchesReference(pane_->surface()->context()->swapChain->Color().image(),
                           GetParam() == 1.0f ? "option_overview_paper" : "option_overview_paper_scale_1_5", 24,
                           static_cast<int>(120 * GetParam()));

    // "期限结构": three lines over both expiries, then each line's history by expiry over the two days.
    ASSERT_NO_FATAL_FAILURE(openTab(2));
    auto* term = view<options::COptionSubView_TermStructure>(1);
    ASSERT_NE(term, nullptr);
    // The second's refresh told every view: the lines have the live smiles' values.
    ASSERT_TRUE(pump([&] { return term->plot() != nullptr && term->plot()->series.size() == 3 && !std::isnan(term->plot()->series[1]->valueAt(0)); }));
    ASSERT_EQ(term->plot()->series.size(), 3u);
    for (const auto* line : term->plot()->series) {
        EXPECT_FALSE(std::isnan(line->valueAt(0)));
        EXPECT_FALSE(std::isnan(line->valueAt(1)));
    }
    for (int mode = 1; mode <= 3; ++mode) {
        term->selectMode(mode);
        EXPECT_EQ(points(term).size(), 4u) << "mode " << mode;
        ASSERT_TRUE(pane_->renderFrame());
    }
    term->selectMode(4);  // the volatility by expiry and strike: both codes on every point
    const std::vector<SurfacePoint> surface = points(term);
    EXPECT_EQ(surface.size(), 18u);
    for (const SurfacePoint& p : surface) EXPECT_TRUE(p.host.callCode[0] != '\0' && p.host.putCode[0] != '\0');

    // "偏度": the plot, then its surface.
    ASSERT_NO_FATAL_FAILURE(openTab(3));
    auto* skew = view<options::COptionSubView_Skew>(2);
    ASSERT_NE(skew, nullptr);
    ASSERT_NE(skew->plot(), nullptr);
    EXPECT_FALSE(skew->plot()->series.empty());
    skew->selectMode(1);
    EXPECT_FALSE(points(skew).empty());
    ASSERT_TRUE(pane_->renderFrame());

    // "曲面": the smile surface of the first expiry; its picked point asks call or put, and the put
    // goes to the group's chart and DOM panes with the paper account.
    ASSERT_NO_FATAL_FAILURE(openTab(4));
    auto* smile = view<options::COptionSubView_IVSmile>(3);
    ASSERT_NE(smile, nullptr);
    smile->showExpiry(0);
    ASSERT_TRUE(pump([&] { return !pane_->data().loading() && !points(smile).empty(); }));
    ASSERT_TRUE(pane_->renderFrame());
    const std::vector<SurfacePoint> smilePoints = points(smile);
    const SurfacePoint* both = nullptr;
    for (const SurfacePoint& p : smilePoints)
        if (both == nullptr && p.host.callCode[0] != '\0' && p.host.putCode[0] != '\0') both = &p;
    ASSERT_NE(both, nullptr) << smilePoints.size() << " points";
    bool dragging = true;
    options::linkPickedPoint(pane_, *both, 100, 100, dragging);
    EXPECT_FALSE(dragging);
    ui::controls::CPopupMenuWnd* menu = ui::controls::CPopupMenuWnd::currentMenu;
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(platform::os::gbkToUtf8(menu->items[0].text), "认购");
    EXPECT_EQ(platform::os::gbkToUtf8(menu->items[1].text), "认沽");
    ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(2));
    ASSERT_TRUE(pump([&] { return !chart_->links.empty() && !dom_->links.empty(); }));
    const std::string put = std::string(both->host.putCode) + "|" + kPaperAccountId;
    EXPECT_EQ(chart_->links, std::vector<std::string>{"1|" + put});
    EXPECT_EQ(dom_->links, std::vector<std::string>{"2|" + put});
}

INSTANTIATE_TEST_SUITE_P(Scales, OptionOverviewPaperEndToEnd, ::testing::Values(1.0f, 1.5f),
                         [](const ::testing::TestParamInfo<float>& info) { return info.param == 1.0f ? "Scale100" : "Scale150"; });

}  // namespace
