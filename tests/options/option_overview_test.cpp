// The option overview pane in a workspace on the offscreen UI, its data part fed by the test: the
// views it binds, the title and the product change, the tabs and the "3D" button by synthetic clicks,
// the wheel zoom's limits, its state, a close during a load, a link without an account, and its
// picture with a chain against a kept reference.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "app/kestrune_app.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "docking_fixture.h"
#include "gfx_test_support.h"
#include "options/overview/atm_vol_view.h"
#include "options/overview/iv_smile_view.h"
#include "options/overview/surface_view_parts.h"
#include "options/overview/overview_header.h"
#include "options/overview/overview_pane.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"
#include "scale_at_dpi.h"
#include "vol_chain_fixture.h"

namespace {

using namespace kestrune_docking_test;
using options::SubViewPoint;
using options::SubViewRect;
using tillerbay::ZRContract;
namespace pui = platform::ui;

// The pane type id of this program's tests: SetUp registers the factory under it and then asks the
// workspace for a pane of that type, so both must use the same number.
constexpr int kTestOverviewType = 9121;

// What the test's sources hand out; one instance for the process's test pane type.
struct Feed {
    // The chain that sources() and fillChain() take their data from. It is shared by every test of
    // the process, so a test that changed it would change what the later ones see.
    vol_fixture::VolChain fixture;
    // Guards holdDownloads for the waiting download. The counter below is atomic instead, so a
    // test can poll it without taking the lock.
    std::mutex mutex;
    std::condition_variable released;
    bool holdDownloads = false;
    std::atomic<int> downloadsWaiting{0};

    // The lambdas capture this Feed by pointer, so it must outlive every pane made from them; the
    // static in feed() sees to that.
    options::OverviewDataSources sources() {
        options::OverviewDataSources s;
        s.root = ::testing::TempDir();
        s.queryUnderlyings = [this](int, const char*) { return fixture.chain.underlyings; };
        s.downloadDayBars = [this](const ZRContract&) {
            // A unique_lock, because wait() gives the mutex up while it sleeps. The predicate is
            // tested first, so with no hold set the download passes straight through. The count
            // rises before the wait and falls after it: a held download shows as 1 for as long as
            // it is parked.
            std::unique_lock<std::mutex> lock(mutex);
            ++downloadsWaiting;
            released.wait(lock, [this] { return !holdDownloads; });
            --downloadsWaiting;
        };
        s.completeDayBars = [](const ZRContract&) {};
        // No day series, snapshot or quote ever comes from these sources; a test that needs quotes
        // or option lists puts them into the chain with fillChain().
        s.loadDaySeries = [](const ZRContract&) -> std::optional<KlineBarSeries> { return std::nullopt; };
        s.fetchSnapshots = [](const std::vector<std::string>&, std::vector<tillerbay::MarketSnapshotRecord>&) { return false; };
        s.latestQuote = [](int, const char*, QKTick&) { return false; };
        // A fixed clock, so that nothing computed from it depends on the day the tests run.
        s.now = [] { return std::int64_t{1741000000}; };
        return s;
    }
    void release() {
        {
            // The flag changes under the mutex. Otherwise the change could fall between a waiter's
            // look at the predicate and its sleep, and the notification would be lost.
            std::lock_guard<std::mutex> lock(mutex);
            holdDownloads = false;
        }
        // Notified after the lock is gone, so a woken download does not run straight into a mutex
        // still held here.
        released.notify_all();
    }
};
Feed& feed() {
    static Feed f;
    return f;
}

// The contract name is stored as GBK, while the tests compare titles in UTF-8, so each title check
// also covers the conversion. The account is empty unless given, which is the case the link test
// needs.
std::unique_ptr<ZRContract> product(const char* account = "") {
    auto p = std::make_unique<ZRContract>("rb", tillerbay::kContractFuture);
    std::strcpy(p->contractName, platform::os::utf8ToGbk("螺纹钢").c_str());
    std::strcpy(p->product, "rb");
    std::strcpy(p->accountId, account);
    return p;
}

// Packs a position as mouse messages carry it, x in the low word and y in the high one. Fractions
// are cut off: 50.5 becomes 50.
pui::LPARAM at(float x, float y) { return pui::MAKELPARAM(static_cast<int>(x), static_cast<int>(y)); }

class OptionOverview : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // The context belongs to the process and outlives a test, so only the first SetUp that
        // finds none creates it.
        if (tillerbay::d3dGlobalContext() == nullptr) {
            ASSERT_TRUE(tillerbay::createD3DGlobalContext());
        }
        // Each test's pane starts without the state an earlier one saved.
        std::filesystem::remove_all(std::filesystem::path(appRootDir()) / "data" / "window" / "optview");
        // The initialiser of a static local runs once, so the type is registered a single time
        // although SetUp runs for each test. The factory itself runs for every pane and calls
        // feed().sources() afresh.
        static const bool registered = [] {
            registerPaneType(kTestOverviewType, [] { return new CDockingOptionUnderlyingOverviewWnd(feed().sources()); },
                             true, false);
            return true;
        }();
        (void)registered;
        // Comes after the saved state is removed and the type is registered, since the pane made
        // next depends on both.
        setUpWorkspace("optview", 7121);
        pane_ = static_cast<CDockingOptionUnderlyingOverviewWnd*>(pane(u"vol", 2101, kTestOverviewType));
        ASSERT_NE(pane_, nullptr);
        resize(1000, 480);
    }
    void TearDown() override {
        // Released first: a download still parked in the feed would otherwise never end, and
        // closing the data part could meet a loader that cannot finish. It also clears the hold
        // for the next test, as the feed is shared.
        feed().release();
        // The pointer is still null when an assertion stopped SetUp before the pane was made.
        if (pane_ != nullptr) pane_->data().close();
        WorkspaceTest::TearDown();
    }
    // The window procedure is called directly, not through the message queue, so the new size has
    // been handled when this returns.
    void resize(int w, int h) { pane_->windowProc(pui::WM_SIZE, 0, pui::MAKELPARAM(w, h)); }
    void click(SubViewPoint p) {
        pane_->windowProc(pui::WM_LBUTTONDOWN, 0, at(p.x, p.y));
        pane_->windowProc(pui::WM_LBUTTONUP, 0, at(p.x, p.y));
    }
    static SubViewPoint centre(const SubViewRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // The fixture's states and open interest in the chain the pane built.
    void fillChain() {
        options::OptionChain* chain = pane_->data().chain();
        ASSERT_NE(chain, nullptr);
        chain->statesByKey = feed().fixture.chain.statesByKey;
        chain->quotesByCode = feed().fixture.chain.quotesByCode;
        // Only this expiry gets option lists; the states and quotes above are copied for all keys.
        for (const char* key : {"2504"}) {
            for (auto* list : {&feed().fixture.chain.callsByKey, &feed().fixture.chain.putsByKey}) {
                // The address of the fixture's list tells which side is being copied, so calls
                // land in calls and puts in puts.
                auto& out = (list == &feed().fixture.chain.callsByKey ? chain->callsByKey : chain->putsByKey)[key];
                // Emptied before filling, so options already there are not doubled. Each option is
                // cloned because the pane's chain must own its own objects, apart from the shared
                // fixture's.
                out.clear();
                for (const auto& o : (*list)[key]) out.emplace_back(o->clone());
            }
        }
    }
    // Also true when no load has ever begun, so it says something only after setUnderlying().
    bool loaded() { return !pane_->data().loading(); }

    CDockingOptionUnderlyingOverviewWnd* pane_ = nullptr;
};

TEST(OptionOverviewHeader, StrictTabHitsAndGroupDots) {
    // Two tabs with a one-pixel gap between 50 and 51. A hit must lie strictly inside: x = 50 is
    // the first tab's right edge and x = 51 the second's left edge, so both give -1, while 52
    // gives tab 1. The top and bottom edges, y = 0 and y = 24, miss as well.
    const std::vector<SubViewRect> tabs{{0, 0, 50, 24}, {51, 0, 120, 24}};
    const struct {
        SubViewPoint p;
        int tab;
    } hits[] = {{{25, 12}, 0}, {{50, 12}, -1}, {{51, 12}, -1}, {{52, 12}, 1}, {{10, 0}, -1}, {{10, 24}, -1}, {{130, 5}, -1}};
    for (const auto& h : hits) EXPECT_EQ(options::hitOverviewTab(tabs, h.p), h.tab) << h.p.x << "," << h.p.y;
    EXPECT_EQ(options::linkGroupDotColour(-1), 0x808080u);
    EXPECT_EQ(options::linkGroupDotColour(9), options::linkGroupDotColour(0));
    EXPECT_EQ(options::linkGroupDotColour(1), 0x0000FFu);
}

TEST_F(OptionOverview, OptionOverviewBindsItsViewsAndShowsTheProduct) {
    ASSERT_EQ(pane_->subViews().size(), 4u);
    EXPECT_NE(dynamic_cast<options::COptionSubView_Vol*>(pane_->subViews()[0].get()), nullptr);
    EXPECT_EQ(pane_->activeIndex(), 0);
    EXPECT_TRUE(pane_->subViews()[0]->active);
    EXPECT_EQ(pane_->title(), "波动率分析");
    for (const auto& view : pane_->subViews()) {
        EXPECT_EQ(view->hostPane, pane_);
        EXPECT_EQ(view->chain, nullptr);
    }

    EXPECT_EQ(pane_->emptyHint(),
              "尚未选择期权产品: 点左上角[选择产品], 选一个期权品种后这里显示它的波动率、期限结构、偏度与曲面");
    const auto p = product();
    pane_->setUnderlying(p.get());
    EXPECT_EQ(pane_->emptyHint(), "");
    EXPECT_EQ(pane_->title(), "波动率分析-螺纹钢");
    // The qualified call reads the base pane's own UTF-16 title, so the caption kept there is
    // checked apart from the overview's UTF-8 one.
    EXPECT_EQ(platform::os::utf16ToUtf8(pane_->QKDockingPane::title()), "波动率分析-螺纹钢");
    ASSERT_NE(pane_->data().chain(), nullptr);
    EXPECT_EQ(pane_->data().chain()->underlyings.size(), 3u);
    for (const auto& view : pane_->subViews()) EXPECT_EQ(view->chain, pane_->data().chain());
    // The load has to be over before the starts are counted, so that the comparison below concerns
    // the second setUnderlying() alone.
    ASSERT_TRUE(pui::testing::PumpUntil([&] { return loaded(); }));
    // The product already shown: only the title is refreshed, no load starts.
    const int starts = pane_->data().loaderStarts();
    pane_->setUnderlying(p.get());
    EXPECT_EQ(pane_->data().loaderStarts(), starts);
    EXPECT_EQ(pane_->title(), "波动率分析-螺纹钢");
}

TEST_F(OptionOverview, OptionOverviewTabsButtonAndWheel) {
    const auto p = product();
    pane_->setUnderlying(p.get());
    fillChain();
    ASSERT_TRUE(pane_->renderFrame());
    const std::vector<SubViewRect> tabs = pane_->tabRects();
    // Five rectangles for four views: the first belongs to no view, so view i is opened by tabs[i
    // + 1]. The click on tabs[2] therefore activates view 1.
    ASSERT_EQ(tabs.size(), 5u);
    click(centre(tabs[2]));
    EXPECT_EQ(pane_->activeIndex(), 1);
    // Cutting off the fraction can only move the point further left, so it cannot slip inside this
    // tab.
    click({tabs[3].left, centre(tabs[3]).y});  // on the edge: nothing
    EXPECT_EQ(pane_->activeIndex(), 1);
    click(centre(tabs[4]));
    EXPECT_EQ(pane_->activeIndex(), 3);
    EXPECT_TRUE(pane_->subViews()[3]->active);
    EXPECT_FALSE(pane_->subViews()[1]->active);
    click(centre(tabs[1]));
    EXPECT_EQ(pane_->activeIndex(), 0);

    // The "3D" button of the first expiry panel opens the surface tab.
    ASSERT_TRUE(pane_->renderFrame());
    const auto* vol = static_cast<options::COptionSubView_Vol*>(pane_->subViews()[0].get());
    ASSERT_EQ(vol->buttonHits().size(), 2u);
    click(centre(vol->buttonHits()[1].rect));
    EXPECT_EQ(pane_->activeIndex(), 3);
    ASSERT_NE(pane_->smileView(), nullptr);
    EXPECT_EQ(pane_->smileView()->selectedExpiry(), 2);  // the second expiry, kept 1-based

    // Each notch moves the zoom by 0.1, within 0.1 and 5.
    EXPECT_FLOAT_EQ(pane_->zoom(), 1.0f);
    // The wheel delta sits in the high word; the cast keeps the bit pattern of -120, one notch. A
    // negative delta raises the zoom, here from 1.0 to 1.1.
    pane_->windowProc(pui::WM_MOUSEWHEEL, pui::MAKEWPARAM(0, static_cast<pui::WORD>(-120)), at(100, 100));
    EXPECT_NEAR(pane_->zoom(), 1.1f, 1e-5);
    // Sixty more notches would lead from 1.1 to 7.1, so the upper limit must stop them. The sixty
    // back would lead from 5 to -1 and end at the lower limit.
    for (int i = 0; i < 60; ++i)
        pane_->windowProc(pui::WM_MOUSEWHEEL, pui::MAKEWPARAM(0, static_cast<pui::WORD>(-120)), at(100, 100));
    EXPECT_FLOAT_EQ(pane_->zoom(), 5.0f);
    for (int i = 0; i < 60; ++i) pane_->windowProc(pui::WM_MOUSEWHEEL, pui::MAKEWPARAM(0, 120), at(100, 100));
    EXPECT_FLOAT_EQ(pane_->zoom(), 0.1f);
    EXPECT_FLOAT_EQ(pane_->surface()->context()->camera->nearPlane, 0.1f);
    // The field of view is the zoom times a quarter of pi: at 0.1 that is about 0.0785 radians.
    EXPECT_NEAR(pane_->surface()->context()->camera->fieldOfView, 0.1f * 0.7853982f, 1e-6);
}

TEST_F(OptionOverview, OptionOverviewPicture) {
    const auto p = product("PAPERCTP");
    pane_->setUnderlying(p.get());
    ASSERT_TRUE(pui::testing::PumpUntil([&] { return loaded(); }));
    // Filled once the load has ended, so that loading and filling do not overlap and the picture
    // shows the fixture's data.
    fillChain();
    // Moves the mouse outside the window, so no hover effect gets into the picture.
    pane_->windowProc(pui::WM_MOUSEMOVE, 0, at(-1, -1));
    ASSERT_TRUE(pane_->renderFrame());
    expectMatchesReference(pane_->surface()->context()->swapChain->Color().image(), "option_overview", 24, 120);
}

// The same pane made at 150 %: its header, tabs and views drawn at that scale.
class OptionOverviewAtScale150 : public OptionOverview {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which makes the pane: 144 dpi against the usual 96
        // gives the factor 1.5.
        kestrune_ui_test::scaleAtDpi(144);
        OptionOverview::SetUp();
    }
    void TearDown() override {
        OptionOverview::TearDown();
        // Reset only after the pane's workspace is torn down, and always reset, since the scale
        // would otherwise carry over into later tests.
        kestrune_ui_test::resetScale();
    }
};

TEST_F(OptionOverviewAtScale150, OptionOverviewPictureAtScale150) {
    // The base size of 1000 by 480 times 1.5, so the layout has the same room in proportion.
    resize(1500, 720);
    const auto p = product("PAPERCTP");
    pane_->setUnderlying(p.get());
    ASSERT_TRUE(pui::testing::PumpUntil([&] { return loaded(); }));
    fillChain();
    pane_->windowProc(pui::WM_MOUSEMOVE, 0, at(-1, -1));
    ASSERT_TRUE(pane_->renderFrame());
    expectMatchesReference(pane_->surface()->context()->swapChain->Color().image(), "option_overview_scale_1_5", 24, 180);
}

TEST_F(OptionOverview, OptionOverviewStateKeepsTabAccountAndProduct) {
    // Picked for an account; without a client proxy the product itself carries none.
    pane_->onProductPicked(0, "rb", platform::os::utf8ToGbk("螺纹钢").c_str(), "PAPERCTP");
    EXPECT_EQ(pane_->title(), "波动率分析-螺纹钢");
    EXPECT_STREQ(pane_->data().product()->accountId, "");
    // The product dies at the end of this statement, so what saveState() writes below must come
    // from what the pane kept for itself.
    pane_->setUnderlying(product("PAPERCTP").get());
    pane_->activateSubView(2);
    Json::Value state;
    pane_->saveState(state);
    const Json::Value& saved = state["optionOverview"];
    EXPECT_EQ(saved["accountId"].asString(), "PAPERCTP");
    EXPECT_EQ(saved["tab"].asInt(), 2);
    EXPECT_EQ(saved["product"]["contract"]["contract"].asString(), "rb");
    EXPECT_EQ(saved["product"]["strategyId"].asInt(), 0);
    EXPECT_EQ(saved["product"]["legIndex"].asInt(), -1);
    EXPECT_TRUE(state.isMember("accountFilter"));

    // A product without an account saves none.
    pane_->setUnderlying(product().get());
    // A fresh value, so nothing left from the first save can hide a missing or extra member.
    Json::Value bare;
    pane_->saveState(bare);
    EXPECT_TRUE(bare["optionOverview"]["product"].empty());

    // Out-of-range tabs and over-long account ids are ignored; a product that cannot be resolved yet
    // stays pending and is saved as it came.
    Json::Value bad;
    // The views are numbered 0 to 3, so 4 is the first index out of range. The tab stays at 2, as
    // activated above.
    bad["optionOverview"]["tab"] = 4;
    bad["optionOverview"]["accountId"] = std::string(33, 'a');
    bad["optionOverview"]["product"]["contract"]["contract"] = "";
    pane_->loadState(bad);
    EXPECT_EQ(pane_->activeIndex(), 2);
    // Still the earlier account: neither the product without one nor the refused id has replaced
    // it.
    EXPECT_EQ(pane_->accountId(), "PAPERCTP");
    EXPECT_FALSE(pane_->pendingProduct().empty());
    EXPECT_FALSE(pane_->applyPendingProduct());
    Json::Value again;
    pane_->saveState(again);
    // The unresolved product survives a load followed by a save unchanged, so saving too early
    // does not lose the user's choice.
    EXPECT_EQ(again["optionOverview"]["product"], bad["optionOverview"]["product"]);
    Json::Value good;
    good["optionOverview"]["tab"] = 3;
    pane_->loadState(good);
    EXPECT_EQ(pane_->activeIndex(), 3);
}

TEST_F(OptionOverview, OptionOverviewRefusesOneCloseDuringALoad) {
    // Set before setUnderlying() starts the load; later, the download might already have passed
    // its wait.
    feed().holdDownloads = true;
    pane_->setUnderlying(product().get());
    // Pumping runs the messages while the loader works. Going on only when a download is parked
    // makes sure that the close really meets a running load.
    ASSERT_TRUE(pui::testing::PumpUntil([&] { return feed().downloadsWaiting.load() == 1; }));
    EXPECT_TRUE(pane_->data().loading());
    EXPECT_FALSE(pane_->mayClose());  // refused, and the load is told to stop
    // Already false although the download is still parked in the feed: the flag follows the
    // request to stop, not the end of the download.
    EXPECT_FALSE(pane_->data().loading());
    feed().release();
    // At zero the download has left its wait, and the second close is then accepted.
    ASSERT_TRUE(pui::testing::PumpUntil([&] { return feed().downloadsWaiting.load() == 0; }));
    EXPECT_TRUE(pane_->mayClose());
}

TEST_F(OptionOverview, OptionOverviewLinksNothingWithoutAnAccount) {
    platform::os::DebugCapture capture;
    // No product is set yet; the call after setUnderlying() covers a product that has no account.
    // The contract codes differ, so each expected line can come from one call only.
    pane_->linkOptionContract("rb2504C3500", tillerbay::kContractFutureOption);
    pane_->setUnderlying(product().get());
    pane_->linkOptionContract("rb2504C3600", tillerbay::kContractFutureOption);
    // The text is converted to GBK because the output is compared byte by byte. The line break
    // added below pins the end of the code, so a longer code would not match.
    const std::string line = "[ACCT-INVARIANT] " + platform::os::utf8ToGbk("期权概览联动: 产品未带账户, 不联动 contract=");
    EXPECT_TRUE(capture.contains(line + "rb2504C3500\n")) << capture.joined();
    EXPECT_TRUE(capture.contains(line + "rb2504C3600\n")) << capture.joined();
    // A picked point with one option code links it at once, without the call-or-put menu.
    options::SurfacePoint callOnly;
    std::strcpy(callOnly.host.callCode, "rb2504C3700");
    bool dragging = true;
    options::linkPickedPoint(pane_, callOnly, 10, 10, dragging);
    EXPECT_TRUE(capture.contains(line + "rb2504C3700\n")) << capture.joined();
    // Linking at once must leave the caller's drag flag as it was.
    EXPECT_TRUE(dragging);
}

}  // namespace
