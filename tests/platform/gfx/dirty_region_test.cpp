// The region of changed pixels: tiles marked by rectangles read back as a few disjoint rectangles
// holding every pixel added, and the set operations the compositor composes frames with.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gfx/dirty_region.h"

using namespace platform::gfx;

namespace {

bool covered(const std::vector<RECT>& rects, int x, int y) {
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

bool disjoint(const std::vector<RECT>& rects) {
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) {
            RECT both{};
            if (IntersectRect(&both, rects[i], rects[j])) return false;
        }
    return true;
}

}  // namespace

TEST(DirtyRegion, ACrosshairIsTwoThinStripsNotTheScreen) {
    DirtyRegion region(1920, 1080);  // tiles of 15 x 9 pixels
    EXPECT_TRUE(region.empty());
    EXPECT_TRUE(region.rects().empty());
    region.add(RECT{0, 500, 1920, 503});   // the horizontal line
    region.add(RECT{900, 0, 903, 1080});   // the vertical line
    const std::vector<RECT> rects = region.rects();
    EXPECT_TRUE(disjoint(rects));
    EXPECT_LE(rects.size(), 3u);
    for (int x : {0, 1919, 901})
        for (int y : {500, 502}) EXPECT_TRUE(covered(rects, x, y)) << x << "," << y;
    for (int y : {0, 1079}) EXPECT_TRUE(covered(rects, 901, y)) << y;
    EXPECT_FALSE(covered(rects, 100, 100));
    EXPECT_LT(region.area(), 1920 * 1080 / 20);
    EXPECT_EQ(region.bounds(), (RECT{0, 0, 1920, 1080}));
    EXPECT_FALSE(region.isAll());
}

TEST(DirtyRegion, RectanglesAreCutToTheTargetAndEveryPixelAddedIsCovered) {
    struct Case {
        RECT added;
        RECT bounds;  // of the region, on tile edges, cut to 1000 x 700 (tiles of 8 x 6)
    };
    const Case cases[] = {
        {{-20, -20, 3, 3}, {0, 0, 8, 6}},
        {{999, 699, 3000, 3000}, {992, 696, 1000, 700}},
        {{500, 10, 520, 12}, {496, 6, 520, 12}},  // across the two words of a row's tiles
        {{10, 10, 10, 50}, {}},                   // no width
        {{30, 40, 20, 60}, {}},                   // reversed
        {{2000, 10, 3000, 20}, {}},               // outside
        {{0, 0, 1000, 700}, {0, 0, 1000, 700}},
    };
    for (const Case& k : cases) {
        DirtyRegion region(1000, 700);
        region.add(k.added);
        EXPECT_EQ(region.bounds(), k.bounds) << k.added.left << "," << k.added.top;
        const std::vector<RECT> rects = region.rects();
        EXPECT_TRUE(disjoint(rects));
        for (int y = std::max(0, k.added.top); y < std::min(700, k.added.bottom); ++y)
            for (int x = std::max(0, k.added.left); x < std::min(1000, k.added.right); ++x)
                ASSERT_TRUE(covered(rects, x, y)) << x << "," << y;
    }
    DirtyRegion whole(1000, 700);
    whole.add(RECT{0, 0, 1000, 700});
    EXPECT_TRUE(whole.isAll());
    EXPECT_EQ(whole.rects(), (std::vector<RECT>{{0, 0, 1000, 700}}));
    DirtyRegion small(40, 40);  // one pixel a tile: exact
    small.add(RECT{3, 4, 9, 12});
    EXPECT_EQ(small.rects(), (std::vector<RECT>{{3, 4, 9, 12}}));
    EXPECT_EQ(small.area(), 6 * 8);
}

TEST(DirtyRegion, UnionAndIntersectionOfRegionsOverOneTarget) {
    DirtyRegion a(64, 64), b(64, 64);
    a.add(RECT{0, 0, 10, 10});
    b.add(RECT{5, 5, 20, 20});
    DirtyRegion both = a.intersected(b);
    EXPECT_EQ(both.rects(), (std::vector<RECT>{{5, 5, 10, 10}}));
    a.unite(b);
    const std::vector<RECT> rects = a.rects();
    EXPECT_TRUE(disjoint(rects));
    EXPECT_EQ(a.area(), 100 + 225 - 25);
    EXPECT_EQ(a.bounds(), (RECT{0, 0, 20, 20}));
    // Another target's region adds its bounds.
    DirtyRegion other(32, 32);
    other.add(RECT{30, 30, 32, 32});
    DirtyRegion c(64, 64);
    c.unite(other);
    EXPECT_EQ(c.rects(), (std::vector<RECT>{{30, 30, 32, 32}}));
    DirtyRegion all(64, 64);
    all.addAll();
    EXPECT_TRUE(all.isAll());
    EXPECT_EQ(all.intersected(b), b);
    DirtyRegion none;
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.isAll());
    EXPECT_EQ(none.bounds(), RECT{});
}
