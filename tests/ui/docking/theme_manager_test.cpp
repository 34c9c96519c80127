// The theme manager: palettes, the registered windows told of a change, and the GDI caches.

#include "docking_fixture.h"

#include "ui/docking/theme_manager.h"

namespace kestrune_docking_test {

// Checks the one shared theme manager and the brush, pen and font caches beside it, using recorder
// windows that count the messages they get. The manager lives on from test to test, so the test
// that replaces the classic palette puts the default back and takes its windows off the list
// before it ends. Change notices are looked for only after the message queue has been pumped, and
// display scaling is checked by placing windows at different screen positions.
class ThemeManager : public DockingTest {};

TEST_F(ThemeManager, StartsClassicWithBothPalettes) {
    auto& tm = QKThemeManager::instance();
    EXPECT_EQ(tm.currentThemeName(), u"classic");
    EXPECT_EQ(tm.current().accent, 0xD77800u);
    EXPECT_EQ(tm.current().captionBackground, 0x82604Du);
    ASSERT_NE(tm.find(u"dark"), nullptr);
    EXPECT_EQ(tm.find(u"dark")->dockBackground, 0x1E1E1Eu);
    EXPECT_EQ(tm.find(u"dark")->scrollThumb, 0x5A5A5Au);  // shared by both
    EXPECT_EQ(std::u16string(tm.current().faceName), u"Microsoft YaHei");
    EXPECT_FLOAT_EQ(tm.current().frameFontSize, 12.0f);
}

TEST_F(ThemeManager, RegisteredWindowsHearOfTheCurrentPaletteOnly) {
    auto& tm = QKThemeManager::instance();
    auto& a = top(RECT{10, 10, 60, 60});
    auto& b = top(RECT{70, 10, 120, 60});
    tm.registerWindow(a.hwnd());
    // A handle registered twice is held once, so a single change cannot reach the same window
    // twice.
    tm.registerWindow(a.hwnd());
    tm.registerWindow(b.hwnd());
    tm.registerWindow(nullptr);
    EXPECT_EQ(std::count(tm.registeredWindows().begin(), tm.registeredWindows().end(), a.hwnd()), 1);

    tm.registerTheme(u"dark", darkThemePalette());  // not current: nobody is told
    PumpFor(5);
    EXPECT_EQ(a.count(kThemeChangedMessage), 0);

    ThemePalette p = defaultThemePalette();
    p.accent = 0x123456;
    tm.registerTheme(u"classic", p);
    EXPECT_EQ(tm.current().accent, 0x123456u);
    EXPECT_TRUE(uit::PumpUntil([&] { return a.count(kThemeChangedMessage) == 1 && b.count(kThemeChangedMessage) == 1; }));
    tm.registerTheme(u"classic", defaultThemePalette());
    tm.registerTheme(u"", p);  // ignored
    // Had the empty name been taken for the current theme, the accent would read 0x123456 again.
    EXPECT_EQ(tm.current().accent, 0xD77800u);

    tm.unregisterWindow(a.hwnd());
    tm.unregisterWindow(b.hwnd());
    tm.unregisterWindow(b.hwnd());
    EXPECT_EQ(std::count(tm.registeredWindows().begin(), tm.registeredWindows().end(), b.hwnd()), 0);
    PumpFor(5);
}

TEST_F(ThemeManager, CachesHandOutOneObjectPerKey) {
    EXPECT_EQ(getThemeSolidBrush(0x010203).get(), getThemeSolidBrush(0x010203).get());
    EXPECT_EQ(getThemePen(2, 0x010203).get(), getThemePen(2, 0x010203).get());
    EXPECT_NE(getThemePen(1, 0x010203).get(), getThemePen(2, 0x010203).get());
    // Earlier tests may have filled the cache, so its growth is measured; it is exactly two only
    // while nothing before has asked for these two keys.
    const size_t before = themeCacheSizes().fonts;
    auto f0 = getCachedFont(nullptr, 0, false);
    auto f1 = getCachedFont(nullptr, 1, false);
    EXPECT_EQ(themeCacheSizes().fonts, before + 2);  // the key holds the height as given
    ASSERT_TRUE(f0 && f1);
    const auto* font0 = static_cast<const platform::gfx::Font*>(f0.get());
    // A height of 0 is raised to one pixel, because GDI reads lfHeight 0 as its own default size.
    EXPECT_EQ(font0->logFont.lfHeight, -1);
    EXPECT_EQ(std::u16string(font0->logFont.lfFaceName), u"Microsoft YaHei");
    EXPECT_EQ(getCachedFont(u"Microsoft YaHei", 13, true).get(), getCachedFont(u"Microsoft YaHei", 13, true).get());
}

TEST_F(ThemeManager, FontAndLengthsFollowTheWindowDpi) {
    auto& on96 = top(RECT{10, 10, 60, 60});
    auto& on144 = top(RECT{1300, 10, 1360, 60});
    EXPECT_EQ(windowDpi(on144.hwnd()), 144u);
    const auto* f = static_cast<const platform::gfx::Font*>(getThemeFont(on144.hwnd()).get());
    // 12 × 144 / 96 = 18; the minus sign asks GDI for character height instead of cell height.
    EXPECT_EQ(f->logFont.lfHeight, -18);
    f = static_cast<const platform::gfx::Font*>(getThemeFont(on96.hwnd()).get());
    EXPECT_EQ(f->logFont.lfHeight, -12);
    // 3 × 144 / 96 = 4.5 is rounded up to 5, and a length of 0 still gives 1.
    EXPECT_EQ(scaleForDpi(3, 144), 5);
    EXPECT_EQ(scaleForDpi(3, 96), 3);
    EXPECT_EQ(scaleForDpi(0, 96), 1);
    EXPECT_EQ(windowDpi(nullptr), GetDpiForSystem() != 0 ? GetDpiForSystem() : 96u);
}

}  // namespace kestrune_docking_test
