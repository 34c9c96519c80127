// The themed scroll bar: its geometry, clamping, arrows and track clicks with their repeat, thumb
// drags, hot parts and the notifications the owner gets.

#include "docking_fixture.h"

#include <filesystem>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "ui/docking/scroll_bar.h"
#include "ui/docking/theme_manager.h"

namespace kestrune_docking_test {

namespace {

struct GeometryCase {
    RECT client;
    bool horizontal;
    int32_t maximum, page, position;
    int arrow;
    bool hasThumb;
    int thumbStart, thumbLength;  // along the bar
};

}  // namespace

TEST(ScrollBarGeometry, ArrowsTrackAndThumbFollowTheRangeAndPosition) {
    const GeometryCase cases[] = {
        // A bar shorter than twice its breadth splits its length between the arrows: no track.
        {{0, 0, 17, 20}, false, 99, 10, 0, 10, false, 0, 0},
        // 100 positions, 10 visible: track 168 px, thumb 16 (the arrow length is its least), at the start.
        {{0, 0, 16, 200}, false, 99, 10, 0, 16, true, 16, 16},
        // At maxPos (90) the thumb reaches the track's end.
        {{0, 0, 16, 200}, false, 99, 10, 90, 16, true, 168, 16},
        // Half the content visible: the thumb is half the track.
        {{0, 0, 200, 16}, true, 99, 50, 25, 16, true, 16 + 42, 84},
        // A page as large as the content leaves no thumb.
        {{0, 0, 16, 200}, false, 9, 10, 0, 16, false, 0, 0},
    };
    for (const GeometryCase& c : cases) {
        const QKScrollBarGeometry g = scrollBarGeometry(c.client, c.horizontal, 0, c.maximum, c.page, c.position);
        SCOPED_TRACE(::testing::Message() << "max " << c.maximum << " page " << c.page << " pos " << c.position);
        EXPECT_EQ(g.arrowLength, c.arrow);
        EXPECT_EQ(g.hasThumb, c.hasThumb);
        if (!c.hasThumb) continue;
        EXPECT_EQ(c.horizontal ? g.thumb.left : g.thumb.top, c.thumbStart);
        EXPECT_EQ(g.thumbLength, c.thumbLength);
    }
    const QKScrollBarGeometry g = scrollBarGeometry({0, 0, 16, 200}, false, 0, 99, 10, 45);
    EXPECT_EQ(scrollBarHitTest(g, false, {8, 3}), kScrollFirstArrow);
    EXPECT_EQ(scrollBarHitTest(g, false, {8, 196}), kScrollSecondArrow);
    EXPECT_EQ(scrollBarHitTest(g, false, {8, 20}), kScrollTrackBefore);
    EXPECT_EQ(scrollBarHitTest(g, false, {8, g.thumb.top + 2}), kScrollThumb);
    EXPECT_EQ(scrollBarHitTest(g, false, {8, 180}), kScrollTrackAfter);
    EXPECT_EQ(scrollBarHitTest(g, false, {20, 100}), kScrollNone);
}

class ScrollBarWindow : public DockingTest {
protected:
    void SetUp() override {
        DockingTest::SetUp();
        parent_ = &top(RECT{100, 100, 300, 400});
        ASSERT_TRUE(bar_.create(false, parent_->hwnd(), 7));
        MoveWindow(bar_.hwnd(), 10, 10, 16, 200, true);
        ShowWindow(bar_.hwnd(), SW_SHOWNOACTIVATE);
        bar_.onScroll = [this](int32_t p) { reported_.push_back(p); };
        bar_.setRange(99, 10);
    }
    void TearDown() override {
        if (bar_.hwnd()) DestroyWindow(bar_.hwnd());
        DockingTest::TearDown();
    }
    POINT screen(int x, int y) {
        POINT p{x, y};
        ClientToScreen(bar_.hwnd(), &p);
        return p;
    }
    void timer() { SendMessage(bar_.hwnd(), WM_TIMER, QKScrollBar::kRepeatTimer, 0); }

    kestrune_ui_test::Recorder* parent_ = nullptr;
    QKScrollBar bar_;
    std::vector<int32_t> reported_;
};

TEST_F(ScrollBarWindow, PositionsAreClampedAndOnlyUserChangesAreReported) {
    EXPECT_EQ(bar_.maxPosition(), 90);
    bar_.setPosition(200);
    EXPECT_EQ(bar_.position(), 90);
    bar_.setPosition(-5);
    EXPECT_EQ(bar_.position(), 0);
    bar_.setPosition(50);
    bar_.setRange(20, 30);  // the page now exceeds the content
    EXPECT_EQ(bar_.position(), 0);
    EXPECT_FALSE(bar_.geometry().hasThumb);
    bar_.setRange(-4, 0);
    EXPECT_EQ(bar_.maximum(), 0);
    EXPECT_EQ(bar_.page(), 1);
    EXPECT_TRUE(reported_.empty());
    bar_.setRange(99, 10);
    bar_.scrollTo(95);
    bar_.scrollTo(90);  // unchanged: no second report
    EXPECT_EQ(reported_, std::vector<int32_t>{90});
}

TEST_F(ScrollBarWindow, ArrowsStepAtThePressThenRepeatWhileTheCursorStaysOnThem) {
    const POINT down = screen(8, 195);
    uit::MouseMove(down);
    uit::MouseDown(1, down);
    EXPECT_EQ(bar_.pressedPart(), kScrollSecondArrow);
    EXPECT_EQ(GetCapture(), bar_.hwnd());
    EXPECT_EQ(reported_, std::vector<int32_t>{1});
    timer();
    timer();
    EXPECT_EQ(bar_.position(), 3);
    // Off the arrow the stepping pauses; back on it, it goes on.
    uit::MouseMove(screen(8, 100));
    timer();
    EXPECT_EQ(bar_.position(), 3);
    uit::MouseMove(down);
    timer();
    EXPECT_EQ(bar_.position(), 4);
    uit::MouseUp(1, down);
    EXPECT_EQ(bar_.pressedPart(), kScrollNone);
    EXPECT_EQ(GetCapture(), nullptr);
    timer();
    EXPECT_EQ(bar_.position(), 4);
    // The first arrow steps back.
    uit::Click(1, screen(8, 4));
    EXPECT_EQ(bar_.position(), 3);
    EXPECT_EQ(reported_, (std::vector<int32_t>{1, 2, 3, 4, 3}));
}

TEST_F(ScrollBarWindow, TrackClicksPageUntilTheThumbPassesTheCursor) {
    // Below the thumb: a page down per step.
    const POINT after = screen(8, 120);
    uit::MouseMove(after);
    uit::MouseDown(1, after);
    EXPECT_EQ(bar_.pressedPart(), kScrollTrackAfter);
    EXPECT_EQ(bar_.position(), 10);
    for (int i = 0; i < 10; ++i) timer();
    // At 60 the thumb (117 … 133) lies under the cursor: the stepping stops there.
    const int32_t stopped = bar_.position();
    EXPECT_EQ(stopped, 60);
    uit::MouseUp(1, after);
    // Above the thumb: a page up.
    uit::Click(1, screen(8, 20));
    EXPECT_EQ(bar_.position(), stopped - 10);
    // Capture lost to another window ends the press.
    const POINT before = screen(8, 20);
    uit::MouseDown(1, before);
    EXPECT_EQ(bar_.pressedPart(), kScrollTrackBefore);
    SetCapture(parent_->hwnd());
    EXPECT_EQ(bar_.pressedPart(), kScrollNone);
    ReleaseCapture();
    uit::MouseUp(1, before);
}

TEST_F(ScrollBarWindow, DraggingTheThumbToTheEndGivesExactlyTheLastPosition) {
    const RECT thumb = bar_.geometry().thumb;
    const POINT grab = screen(8, thumb.top + 5);
    uit::MouseMove(grab);
    uit::MouseDown(1, grab);
    EXPECT_EQ(bar_.pressedPart(), kScrollThumb);
    EXPECT_TRUE(reported_.empty());
    uit::MouseMove(screen(8, thumb.top + 5 + 76));  // half the free track (152 px)
    EXPECT_EQ(bar_.position(), 45);
    uit::MouseMove(screen(8, 400));                 // far past the end
    EXPECT_EQ(bar_.position(), 90);
    uit::MouseMove(screen(8, 420));                 // still the end: no report
    uit::MouseMove(screen(8, -50));
    EXPECT_EQ(bar_.position(), 0);
    uit::MouseUp(1, screen(8, -50));
    EXPECT_EQ(reported_, (std::vector<int32_t>{45, 90, 0}));
    timer();  // no repeat for a thumb
    EXPECT_EQ(bar_.position(), 0);
}

TEST_F(ScrollBarWindow, HotPartFollowsThePointerAndIsDrawnInItsColour) {
    bar_.setPosition(45);
    const RECT thumb = bar_.geometry().thumb;
    uit::MouseMove(screen(8, thumb.top + 4));
    EXPECT_EQ(bar_.hotPart(), kScrollThumb);
    PumpFor(20);
    const std::string path = uit::OutputPath("scroll_bar_hot.png");
    ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{100, 100, 300, 400}));
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    POINT inThumb = screen(8, thumb.top + 4), inTrack = screen(8, 30), inArrow = screen(8, 2);
    const ui::docking::ThemePalette& t = QKThemeManager::instance().current();
    auto rgb = [&](POINT p) {
        const uint32_t px = shot->pixel(p.x - 100, p.y - 100);
        return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
    };
    EXPECT_EQ(rgb(inThumb), t.scrollHot);
    EXPECT_EQ(rgb(inTrack), t.scrollTrack);
    EXPECT_EQ(rgb(inArrow), t.scrollButton);
    std::filesystem::remove(path);
    uit::MouseMove(screen(100, 100));  // onto the parent: the bar is left
    EXPECT_TRUE(uit::PumpUntil([&] { return bar_.hotPart() == kScrollNone; }));
}

}  // namespace kestrune_docking_test
