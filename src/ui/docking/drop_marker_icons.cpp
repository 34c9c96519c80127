/*
 * Turns run-length encoded icons into blended pixels in three steps: decode to 72 × 72 BGRA bytes,
 * average down or up to the asked size, then copy into a bitmap and blend it. Function-local
 * statics keep the decoded bytes per icon and the bitmap per icon and size, so a draw that finds
 * its bitmap skips the first two steps. Neither cache is locked.
 */
#include "ui/docking/drop_marker_icons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "platform/gfx/gdi_objects.h"

namespace ui::docking {

namespace gfx = platform::gfx;

namespace {

constexpr size_t kIconBytes = size_t{kDropMarkerIconSide} * kDropMarkerIconSide * 4;

}  // namespace

std::vector<uint8_t> decodeDropMarkerIcon(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(kIconBytes);
    // Each run takes five bytes; a count of 0 adds no pixel but is still stepped over. The output
    // grows by four bytes and the limit, 20736, is a multiple of four, so it stops exactly there.
    for (size_t i = 0; i + 5 <= size && out.size() < kIconBytes; i += 5)
        for (int k = 0; k < data[i] && out.size() < kIconBytes; ++k) out.insert(out.end(), data + i + 1, data + i + 5);
    out.resize(kIconBytes, 0);
    return out;
}

const std::vector<uint8_t>& dropMarkerIconPixels(int index) {
    static std::vector<uint8_t> decoded[5];
    std::vector<uint8_t>& d = decoded[index];
    // An empty vector means not decoded yet; decoding always yields kIconBytes bytes, so this runs
    // once per icon. The index is not checked here.
    if (d.empty()) d = decodeDropMarkerIcon(kDropMarkerIconSources[index].data, kDropMarkerIconSources[index].size);
    return d;
}

std::vector<uint8_t> scaleDropMarkerIcon(const std::vector<uint8_t>& src, int n) {
    const int S = kDropMarkerIconSide;
    std::vector<uint8_t> out(static_cast<size_t>(n) * n * 4, 0);
    // The source pixels under a destination pixel's box along one axis, with their overlaps.
    auto spans = [&](int i) {
        std::vector<std::pair<int, double>> s;
        // For n = 48, pixel 1 covers 1.5 to 3.0 of the source: source pixel 1 weighs 0.5 and
        // source pixel 2 weighs 1.
        const double a = static_cast<double>(i) * S / n, b = static_cast<double>(i + 1) * S / n;
        for (int p = static_cast<int>(std::floor(a)); p < S && p < b; ++p) {
            const double w = std::min<double>(p + 1, b) - std::max<double>(p, a);
            if (w > 0) s.emplace_back(p, w);
        }
        return s;
    };
    for (int row = 0; row < n; ++row) {
        const auto ys = spans(row);
        for (int col = 0; col < n; ++col) {
            const auto xs = spans(col);
            double sum[4] = {0, 0, 0, 0}, total = 0;
            for (const auto& [sy, wy] : ys)
                for (const auto& [sx, wx] : xs) {
                    const double w = wx * wy;
                    const uint8_t* p = &src[(static_cast<size_t>(sy) * S + sx) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c] * w;
                    total += w;
                }
            uint8_t* d = &out[(static_cast<size_t>(row) * n + col) * 4];
            // The channels are premultiplied by alpha, so they can be averaged independently
            // without dark or bright fringes.
            for (int c = 0; c < 4; ++c)
                d[c] = total > 0 ? static_cast<uint8_t>(std::clamp(std::floor(sum[c] / total + 0.5), 0.0, 255.0)) : 0;
        }
    }
    return out;
}

void drawDropMarkerIcon(gfx::DC& dc, int x, int y, int n, int index) {
    if (n <= 0 || index < 0 || index > 4) return;
    static std::map<std::pair<int, int>, gfx::HGDIOBJ> cache;
    gfx::HGDIOBJ& bitmap = cache[{index, n}];
    if (!bitmap) {
        void* bits = nullptr;
        gfx::HGDIOBJ made = gfx::CreateDIBSection32(n, n, &bits);
        if (!made || bits == nullptr) {
            cache.erase({index, n});  // not cached: the next draw tries again
            return;
        }
        const std::vector<uint8_t> scaled = scaleDropMarkerIcon(dropMarkerIconPixels(index), n);
        // Rows of 32-bit pixels carry no padding, so one copy fills the whole bitmap.
        std::memcpy(bits, scaled.data(), scaled.size());
        bitmap = std::move(made);
    }
    std::unique_ptr<gfx::DC> mem = gfx::DC::CreateCompatibleDC(&dc);
    if (!mem) return;
    mem->SelectObject(bitmap);
    dc.AlphaBlend(x, y, n, n, *mem, 0, 0, n, n, 255, true);
}

}  // namespace ui::docking
