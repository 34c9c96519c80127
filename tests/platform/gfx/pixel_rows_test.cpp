// The whole-vector pixel rows: every length and start around the vector widths writes exactly its n
// pixels, to the value the pixel-at-a-time rule gives, and nothing on either side.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/pixel_rows.h"

using namespace platform::gfx;

namespace {

constexpr std::uint32_t kGuard = 0x5A5A5A5Au;
constexpr std::size_t kRoom = 64;

TEST(PixelRows, FillAndCopyWriteExactlyTheirPixels) {
    std::vector<std::uint32_t> source(kRoom + 8);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint32_t>(i * 0x01030507u) & 0x7FFFFFFFu;
    for (std::size_t start = 0; start < 4; ++start) {
        for (std::size_t n = 0; n <= 40; ++n) {
            std::vector<std::uint32_t> filled(kRoom, kGuard), copied(kRoom, kGuard);
            FillPixels(filled.data() + start, n, 0xFF3232FFu);
            CopyPixelsOverBlack(copied.data() + start, source.data() + 3, n);
            for (std::size_t x = 0; x < kRoom; ++x) {
                const bool inside = x >= start && x < start + n;
                EXPECT_EQ(filled[x], inside ? 0xFF3232FFu : kGuard) << "fill start " << start << " n " << n << " at " << x;
                EXPECT_EQ(copied[x], inside ? (source[x - start + 3] | 0xFF000000u) : kGuard)
                    << "copy start " << start << " n " << n << " at " << x;
            }
        }
    }
}

}  // namespace
