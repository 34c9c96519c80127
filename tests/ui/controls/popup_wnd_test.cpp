// The popup window base: metrics, placement in the work area, the close protocol with its veto, the
// owner given back before the close action, and the modal loop's result, also when a quit ends it.

#include "chart/engine/draw/gdi_primitives.h"
#include "ui_fixture.h"

#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "platform/gfx/dc.h"
#include "ui/controls/popup_wnd.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

class TestPopup : public CPopupWndBase {
public:
    int paints = 0;
    bool bodyOnBitmap = false;  // the last body was drawn on a memory bitmap, not on the window
    int bodyWidth = 0;
    bool veto = false;
    int* closes = nullptr;
    std::function<void()> after;
    void paintBody(platform::gfx::DC& dc, const RECT&) override {
        ++paints;
        bodyOnBitmap = dc.GetCurrentObject(platform::gfx::GdiKind::Bitmap) != nullptr;
        const platform::gfx::Image* surface = dc.SurfaceImage();
        bodyWidth = surface != nullptr ? surface->width() : 0;
    }
    bool mayClose(int) override { return !veto; }
    std::function<void()> closeAction(int32_t) override {
        if (closes != nullptr) ++*closes;
        return after;
    }
};

class PopupTest : public UiTest {};

TEST_F(PopupTest, SizesFollowTheForm) {
    auto& owner = top(RECT{0, 0, 800, 600});
    for (bool thin : {false, true}) {
        auto* p = new TestPopup;
        p->thinFrame = thin;
        ASSERT_TRUE(p->createWithTitle("Title", owner.hwnd()));
        p->placeCentered(300, 200, owner.hwnd());
        RECT r;
        GetWindowRect(p->hwnd(), &r);
        EXPECT_EQ(Width(r), thin ? 302 : 308);
        EXPECT_EQ(Height(r), thin ? 202 : 231);
        EXPECT_EQ(r.left, (800 - Width(r)) / 2);
        UpdateWindow(p->hwnd());
        EXPECT_GE(p->paints, 1);
        // Into a bitmap of the client's size, copied to the window in one go.
        EXPECT_TRUE(p->bodyOnBitmap) << thin;
        RECT client;
        GetClientRect(p->hwnd(), &client);
        EXPECT_EQ(p->bodyWidth, client.right) << thin;
        DestroyWindow(p->hwnd());
    }
    // Near the right edge the popup ends at the work area's edge, never left of or above it.
    auto* p = new TestPopup;
    ASSERT_TRUE(p->create(u"x", nullptr));
    auto& edge = top(RECT{1180, -50, 1280, 50});
    p->placeCentered(300, 200, edge.hwnd());
    RECT r;
    GetWindowRect(p->hwnd(), &r);
    const RECT work = chart::engine::getMonitorWorkArea(POINT{1230, 0});
    EXPECT_EQ(r.right, work.right);
    EXPECT_EQ(r.top, work.top);
    DestroyWindow(p->hwnd());
}

TEST_F(PopupTest, EscClosesOnceThroughTheProtocolAndGivesTheOwnerBack) {
    auto& owner = top(RECT{0, 0, 800, 600});
    const int before = openPopupCount();
    auto* p = new TestPopup;
    int closes = 0;
    bool ownerEnabledAtAction = false;
    p->closes = &closes;
    p->after = [&] { ownerEnabledAtAction = IsWindowEnabled(owner.hwnd()); };
    ASSERT_TRUE(p->createWithTitle("T", owner.hwnd()));
    p->placeCentered(200, 100, owner.hwnd());
    p->disableOwner(owner.hwnd());
    EXPECT_FALSE(IsWindowEnabled(owner.hwnd()));
    EXPECT_EQ(openPopupCount(), before + 1);

    p->veto = true;
    SendMessage(p->hwnd(), WM_KEYDOWN, 0x1B, 0);
    uit::PumpFor(5);
    EXPECT_EQ(closes, 0);  // vetoed: still open
    p->veto = false;
    const HWND h = p->hwnd();
    SendMessage(h, WM_KEYDOWN, 0x1B, 0);
    SendMessage(h, WM_KEYDOWN, 0x1B, 0);
    ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(ownerEnabledAtAction);
    EXPECT_EQ(openPopupCount(), before);
}

TEST_F(PopupTest, ModalLoopReturnsTheResultAndLetsGoOfItsSlots) {
    auto& owner = top(RECT{0, 0, 800, 600});
    auto* p = new TestPopup;
    ASSERT_TRUE(p->create(u"ask", owner.hwnd()));
    p->placeCentered(200, 100, owner.hwnd());
    const HWND h = p->hwnd();
    owner.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_USER + 5) return false;
        *p->resultSlot = 2;  // what a derived popup writes before its close
        PostMessage(h, kPopupCloseMessage, 2, 0);
        return true;
    };
    PostMessage(owner.hwnd(), WM_USER + 5, 0, 0);
    EXPECT_EQ(p->runModalLoop(), 2);
    EXPECT_FALSE(IsWindow(h));
    owner.handler = nullptr;

    // A quit ends the loop with the result so far; the popup lives on without the loop's slots.
    auto* q = new TestPopup;
    ASSERT_TRUE(q->create(u"ask", owner.hwnd()));
    int32_t result = -7;
    bool slotsCleared = false;
    owner.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_USER + 6) return false;
        PostQuitMessage(3);
        result = q->runModalLoop();
        slotsCleared = q->resultSlot == nullptr && q->loopDoneSlot == nullptr;
        return true;
    };
    PostMessage(owner.hwnd(), WM_USER + 6, 0, 0);
    EXPECT_EQ(RunMessageLoop(), 3);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(slotsCleared);
    EXPECT_TRUE(IsWindow(q->hwnd()));
    owner.handler = nullptr;
    DestroyWindow(q->hwnd());
}

}  // namespace
