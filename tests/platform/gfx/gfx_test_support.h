#pragma once
// Pixel tests of the graphics layer: the offscreen GUI object every test needs, and the comparison of
// a drawn image with its kept reference PNG (references/<name>.png beside the tests). On a mismatch
// the drawn image is written to <build>/tests/platform/gfx/actual/<name>.png. With the environment
// variable KESTRUNE_UPDATE_REFERENCES=1 a missing or different reference is written instead (for a
// person to look at before keeping it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"

inline void ensureOffscreenGui() {
    namespace fs = std::filesystem;
    if (!platform::gfx::HasGuiInstance()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const char* base = std::getenv("KESTRUNE_TEST_TMP");
        const fs::path dir = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
                             ("xdg-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    ASSERT_TRUE(platform::gfx::EnsureGuiInstance());
}

class GfxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureOffscreenGui(); }
};

struct PixelDiff {
    int differing = 0;   // pixels whose channels differ by more than the tolerance
    int maxChannel = 0;  // largest channel difference seen
};

inline PixelDiff comparePixels(const platform::gfx::Image& a, const platform::gfx::Image& b, int tolerance) {
    PixelDiff d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int c = std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
                worst = std::max(worst, c);
            }
            d.maxChannel = std::max(d.maxChannel, worst);
            if (worst > tolerance) ++d.differing;
        }
    return d;
}

// Expects `img` to match references/<name>.png: at most `maxDiffering` pixels may differ by more than
// `tolerance` in any channel (text edges move a little between FreeType builds).
inline void expectMatchesReference(const platform::gfx::Image& img, const std::string& name, int tolerance = 24,
                                   int maxDiffering = 0) {
    namespace fs = std::filesystem;
    const fs::path ref = fs::path(KS_GFX_REFERENCES) / (name + ".png");
    const bool update = std::getenv("KESTRUNE_UPDATE_REFERENCES") != nullptr &&
                        std::string(std::getenv("KESTRUNE_UPDATE_REFERENCES")) == "1";
    auto kept = platform::gfx::Image::loadPng(ref.string());
    bool same = kept && kept->width() == img.width() && kept->height() == img.height();
    PixelDiff diff;
    if (same) {
        // References are stored premultiplied-converted; compare in the same format.
        platform::gfx::Image drawn(img.width(), img.height(), platform::gfx::PixelFormat::Argb32Premultiplied);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) drawn.setPixel(x, y, img.pixel(x, y));
        diff = comparePixels(drawn, *kept, tolerance);
        same = diff.differing <= maxDiffering;
    }
    if (same) return;
    if (update) {
        ASSERT_TRUE(img.savePng(ref.string())) << ref;
        return;
    }
    const fs::path actual = fs::path(KS_GFX_ACTUALS) / (name + ".png");
    fs::create_directories(actual.parent_path());
    img.savePng(actual.string());
    if (!kept) ADD_FAILURE() << "no reference " << ref << "; the drawn image is " << actual;
    else
        ADD_FAILURE() << name << ": " << diff.differing << " pixels differ by more than " << tolerance
                      << " (largest difference " << diff.maxChannel << "); reference " << ref << ", drawn " << actual;
}
