// Panes against the faults that would bite every pane built on the base: account-list pushes reaching
// the panes through the client proxy, a pane whose own creation fails, a header bar replaced while
// its click is handled, pane ids across a workspace's floating frames, a floated pane shown with its
// paint, and Direct2D frames that show only what they drew.

#include "pane_base_fixture.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/ui/layered.h"
#include "platform/ui/shown_pixels.h"
#include "proxy_test_support.h"
#include "transport/event_catalogue.h"
#include "contract/zr_contract.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/pane_refs.h"

namespace kestrune_docking_test {

namespace {

// The proxy of a test, installed while it lives; pushes go straight into its account sessions.
class ProxyScope {
public:
    ProxyScope() {
        auto stream = std::make_unique<proxy_test::FakeStreamTransport>();
        stream_ = stream.get();
        proxy_ = std::make_unique<QKClientProxy>(std::make_unique<proxy_test::FakeCommandTransport>(), std::move(stream));
        installClientProxy(proxy_.get());
    }
    ~ProxyScope() {
        installClientProxy(nullptr);
        proxy_.reset();
    }
    QKClientProxy& proxy() { return *proxy_; }
    void push(const char* account, int32_t kind) {
        QKAccountListUpdate u{};
        std::strcpy(u.accountId, account);
        u.kind = kind;
        proxy_->onAccountListUpdate(u);
    }

private:
    proxy_test::QueuePoster ui_;
    proxy_test::FakeStreamTransport* stream_ = nullptr;
    std::unique_ptr<QKClientProxy> proxy_;
};

// A pane that takes ticks itself.
class TickPane : public TestPane, public ITickMarketDataHandler {
public:
    void onTick(const QKTick&) override {}
    uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
};

}  // namespace

TEST_F(PaneBaseTest, DockingMendATickHandlingPanesSubscriptionsGoWithItsWindow) {
    ProxyScope scope;
    constexpr int kTickPaneType = 9107;
    static const bool registered = [] {
        registerPaneType(kTickPaneType, [] { return new TickPane; }, true, false);
        return true;
    }();
    (void)registered;
    auto* p = dynamic_cast<TickPane*>(createPaneByType(kTickPaneType, u"T", 1061, ws_->manager.hwnd()));
    ASSERT_NE(p, nullptr);
    ws_->manager.dockPane(p, nullptr, 0.5f);
    TickSubscriptions& ticks = scope.proxy().ticks();
    const std::size_t before = ticks.subscriberCount();
    tillerbay::ZRContract rb("rb2510", 0);
    rb.exchange_type = 0;
    ASSERT_EQ(ticks.subscribeTickForWindow(&rb, p, kTickModeQueued, true), 0);
    ASSERT_EQ(ticks.subscriberCount(), before + 1);
    // Destroyed without a close (as a layout loaded over it would be): nothing delivers to it later.
    p->destroyWindow();
    EXPECT_EQ(ticks.subscriberCount(), before);
}

TEST_F(PaneBaseTest, DockingMendAccountListChangesReachThePaneUntilItsWindowGoes) {
    ProxyScope scope;
    TypedSub& listeners = scope.proxy().listeners();
    const int32_t accountsBefore = listeners.totalCount(kSubAccounts);
    TestPane* p = pane(1040);
    ASSERT_NE(p, nullptr);
    const auto key = reinterpret_cast<TypedSub::Key>(p->hwnd());
    EXPECT_TRUE(listeners.hasListener(key));
    EXPECT_EQ(listeners.totalCount(kSubAccounts), accountsBefore + 1);  // subscribed once, for the window

    // Logins (kind 1) and logouts (kind 2) reach the pane; other kinds do not.
    const uint64_t rev = p->stateRevision();
    scope.push("M1", 1);
    scope.push("M1", 3);
    scope.push("M1", 2);
    EXPECT_TRUE(uit::PumpUntil([&] { return p->stateRevision() == rev + 2; }));
    PumpFor(5);
    EXPECT_EQ(p->stateRevision(), rev + 2);
    EXPECT_EQ(p->dataChanged, 2);

    DestroyWindow(reinterpret_cast<HWND>(key));
    EXPECT_FALSE(listeners.hasListener(key));
    EXPECT_EQ(listeners.totalCount(kSubAccounts), accountsBefore);
    scope.push("M1", 1);  // nobody left to post to
    PumpFor(5);
}

namespace {

int g_refusingPanesFreed = 0;

// A pane class whose own WM_CREATE fails after the base's part succeeded.
class RefusingPane : public TestPane {
public:
    ~RefusingPane() override { ++g_refusingPanesFreed; }
    platform::ui::LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_CREATE) {
            if (TestPane::windowProc(m, w, l) == -1) return -1;
            return -1;
        }
        return TestPane::windowProc(m, w, l);
    }
};
constexpr int kRefusingPaneType = 9141;

}  // namespace

TEST_F(PaneBaseTest, DockingMendAPaneWhoseOwnCreateFailsIsRefusedAndFreedOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    registerPaneType(kRefusingPaneType, [] { return new RefusingPane; }, true, false);
    EXPECT_EXIT(
        {
            const size_t live = livePanes().size();
            QKDockingPane* p = createPaneByType(kRefusingPaneType, u"R", 1041, ws_->manager.hwnd());
            const bool ok = p == nullptr && livePanes().size() == live && g_refusingPanesFreed == 1;
            std::_Exit(ok ? 0 : 3);  // no static clean-up of the parent's windows
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// A pane that rebuilds its header bar when one of its buttons is clicked.
class RebuildingPane : public TestPane {
public:
    void onHeaderButton(int id) override {
        TestPane::onHeaderButton(id);
        buildHeaderBar({"X", "Y"}, id, true, -1);
    }
};
constexpr int kRebuildingPaneType = 9142;

}  // namespace

TEST_F(PaneBaseTest, DockingMendAHeaderClickOutlivesTheBarItReplaces) {
    registerPaneType(kRebuildingPaneType, [] { return new RebuildingPane; }, true, false);
    auto* p = static_cast<RebuildingPane*>(createPaneByType(kRebuildingPaneType, u"H", 1042, ws_->manager.hwnd()));
    ASSERT_NE(p, nullptr);
    ws_->manager.dockPane(p, nullptr, 0.5f);
    p->buildHeaderBar({"A", "B"}, 0, true, -1);
    uint32_t clicked = 0;
    std::string text;
    p->headerBar()->onClick = [&](uint32_t id, const char* t) {
        clicked = id;
        text = t;
    };
    SendMessage(p->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(150, 5));  // button 1 ("B")
    EXPECT_EQ(p->lastHeaderButton, 1);
    EXPECT_EQ(clicked, 1u);
    EXPECT_EQ(text, "B");
    EXPECT_EQ(p->headerBar()->buttons()[0]->text, "X");
    DestroyWindow(p->hwnd());
}

TEST_F(PaneBaseTest, DockingMendPaneIdsAreUniqueAcrossTheWorkspacesFloatingFrames) {
    TestPane* docked = pane(1043);
    TestPane* floated = pane(1044);
    ASSERT_NE(docked, nullptr);
    ASSERT_NE(floated, nullptr);
    QKDockingMiniFrame* mini = asMiniFrame(ws_->manager.floatPane(floated, RECT{50, 50, 350, 250}, true));
    ASSERT_NE(mini, nullptr);
    const HWND inner = mini->hostedManager()->hwnd();
    // The floating frame's manager stands for its workspace: the docked pane's id is taken there.
    EXPECT_EQ(createPaneByType(kBasePaneType, u"dup", 1043, inner), nullptr);
    EXPECT_EQ(createPaneByType(kBasePaneType, u"dup", 1044, ws_->manager.hwnd()), nullptr);
    QKDockingPane* fresh = createPaneByType(kBasePaneType, u"new", 1045, inner);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(QKWorkspaceList::instance().findPaneWorkspace(fresh), ws_);
    // Another workspace may use the id.
    QKWorkspace* other = makeWorkspace("b");
    ASSERT_NE(other, nullptr);
    QKDockingPane* elsewhere = createPaneByType(kBasePaneType, u"b", 1043, other->manager.hwnd());
    EXPECT_NE(elsewhere, nullptr);
    for (QKDockingPane* p : {static_cast<QKDockingPane*>(docked), static_cast<QKDockingPane*>(floated), fresh, elsewhere})
        if (p != nullptr) DestroyWindow(p->hwnd());
}

TEST_F(PaneBaseTest, DockingMendAFloatedPaneShowsOnceItHasPainted) {
    TestPane* p = pane(1046);
    ASSERT_NE(p, nullptr);
    ShowWindow(p->hwnd(), SW_SHOW);
    UpdateWindow(p->hwnd());
    ASSERT_GT(p->gdiPaints, 0);  // painted once already while docked
    QKWorkspaceList::instance().current = ws_;
    floatPaneInCurrentWorkspace(p, RECT{100, 100, 400, 300});
    QKDockingMiniFrame* mini = nullptr;
    for (FloatingFrame* f : ws_->manager.floats()) mini = asMiniFrame(f);
    ASSERT_NE(mini, nullptr);
    ASSERT_TRUE(IsWindowVisible(mini->hwnd()));
    const int paints = PaintCount(p->hwnd());
    ASSERT_TRUE(uit::PumpUntil([&] { return PaintCount(p->hwnd()) > paints; }));
    EXPECT_TRUE(uit::PumpUntil([&] { return !IsWindowCloaked(mini->hwnd()); }));
    QKWorkspaceList::instance().current = nullptr;
    DestroyWindow(p->hwnd());
}

namespace {

// A Direct2D pane that fills one rectangle per frame (none: draws nothing).
class FramePane : public TestPane {
public:
    std::optional<RECT> fill;
    void paintDirect2D(D2DHwndSurface& context, const RECT& client, bool d3d) override {
        TestPane::paintDirect2D(context, client, d3d);
        if (d3d || !fill || context.target() == nullptr) return;
        if (auto* brush = context.brush(0x0000FF)) context.target()->FillRectangle(rectF(*fill), *brush);
    }
};
constexpr int kFramePaneType = 9143;

}  // namespace

TEST_F(PaneBaseTest, DockingMendADirect2DFrameShowsOnlyWhatItDrew) {
    registerPaneType(kFramePaneType, [] { return new FramePane; }, true, false);
    for (const bool persist : {false, true}) {
        SCOPED_TRACE(persist ? "persist-layer" : "plain");
        auto* p = static_cast<FramePane*>(createPaneByType(kFramePaneType, u"F", 1047, ws_->manager.hwnd()));
        ASSERT_NE(p, nullptr);
        ws_->manager.dockPane(p, nullptr, 0.5f);
        p->useD2D = true;
        p->keepLayer = persist;
        ShowWindow(p->hwnd(), SW_SHOW);
        p->fill = RECT{10, 10, 30, 30};
        InvalidateRect(p->hwnd(), nullptr, false);
        UpdateWindow(p->hwnd());
        ASSERT_NE(p->renderContext(), nullptr);
        EXPECT_EQ(p->renderContext()->image().pixel(20, 20), 0xFFFF0000u);
        p->fill = RECT{40, 10, 60, 30};
        InvalidateRect(p->hwnd(), nullptr, false);
        UpdateWindow(p->hwnd());
        EXPECT_EQ(p->renderContext()->image().pixel(20, 20), 0xFF000000u);  // the last frame's square is gone
        EXPECT_EQ(p->renderContext()->image().pixel(50, 20), 0xFFFF0000u);
        // What the window shows is that frame, whole: also after a paint of only part of the window.
        auto shown = [&](int x, int y) {
            int w = 0;
            const std::vector<uint32_t> px = uit::KeptClientPixels(p->hwnd(), &w);
            return px.empty() ? 0u : px[static_cast<size_t>(y * w + x)];
        };
        EXPECT_EQ(shown(20, 20), 0xFF000000u);
        EXPECT_EQ(shown(50, 20), 0xFFFF0000u);
        p->fill = RECT{70, 10, 90, 30};
        const RECT part{65, 5, 95, 35};
        InvalidateRect(p->hwnd(), &part, false);
        UpdateWindow(p->hwnd());
        EXPECT_EQ(shown(80, 20), 0xFFFF0000u) << "the new square";
        EXPECT_EQ(shown(50, 20), 0xFF000000u) << "the frame before it is gone, though outside the painted part";
        DestroyWindow(p->hwnd());
        PumpFor(1);
    }
}

// What the window system shows of a Direct2D pane is the frame its last paint drew, whole, as soon as
// that paint returns: after a paint of part of the window too, and for a paint the toolkit runs itself.
TEST_F(PaneBaseTest, TraderReadsTheNewestDirect2DFrameOnTheWindowWhenItsPaintReturns) {
    registerPaneType(kFramePaneType, [] { return new FramePane; }, true, false);
    for (const bool persist : {false, true}) {
        SCOPED_TRACE(persist ? "persist-layer" : "plain");
        auto* p = static_cast<FramePane*>(createPaneByType(kFramePaneType, u"F", 1048, ws_->manager.hwnd()));
        ASSERT_NE(p, nullptr);
        ws_->manager.dockPane(p, nullptr, 0.5f);
        p->useD2D = true;
        p->keepLayer = persist;
        ShowWindow(p->hwnd(), SW_SHOW);
        const auto shown = [&](int x, int y) {
            int w = 0;
            const std::vector<uint32_t> px = uit::ShownClientPixels(p->hwnd(), &w);
            return px.empty() ? 0u : px[static_cast<size_t>(y * w + x)] | 0xFF000000u;
        };
        p->fill = RECT{10, 10, 30, 30};
        InvalidateRect(p->hwnd(), nullptr, false);
        UpdateWindow(p->hwnd());
        ASSERT_EQ(shown(20, 20), 0xFFFF0000u) << "the first frame is on the window";
        // A frame painted for a small part of the window: all of it is on the window once UpdateWindow returns.
        const struct {
            RECT fill, asked;
            POINT now, gone;
        } frames[] = {{{40, 10, 60, 30}, {35, 5, 65, 35}, {50, 20}, {20, 20}},
                      {{70, 10, 90, 30}, {65, 5, 95, 35}, {80, 20}, {50, 20}},
                      {{10, 40, 30, 60}, {5, 35, 35, 65}, {20, 50}, {80, 20}}};
        for (const auto& f : frames) {
            SCOPED_TRACE(f.now.x);
            p->fill = f.fill;
            InvalidateRect(p->hwnd(), &f.asked, false);
            UpdateWindow(p->hwnd());
            EXPECT_EQ(shown(f.now.x, f.now.y), 0xFFFF0000u) << "the newest frame's square";
            EXPECT_EQ(shown(f.gone.x, f.gone.y), 0xFF000000u) << "only that frame: the one before is gone";
        }
        // A paint the toolkit runs from its own queue: the whole frame is shown once that paint ran.
        p->fill = RECT{40, 40, 60, 60};
        const int paints = PaintCount(p->hwnd());
        const RECT part{35, 35, 65, 65};
        InvalidateRect(p->hwnd(), &part, false);
        ASSERT_TRUE(uit::PumpUntil([&] { return PaintCount(p->hwnd()) > paints; }));
        EXPECT_EQ(shown(50, 50), 0xFFFF0000u);
        EXPECT_EQ(shown(20, 50), 0xFF000000u);
        DestroyWindow(p->hwnd());
        PumpFor(1);
    }
}

}  // namespace kestrune_docking_test
