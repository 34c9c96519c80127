#pragma once
// The five drop-marker icons of the docking drag (0 dock left, 1 top, 2 right, 3 bottom, 4 as tabs):
// 72 × 72 premultiplied BGRA images kept run-length encoded (runs of a count 1 to 255 and the four
// channel bytes of the pixel it repeats, in row order), decoded once on first use, and scaled to the
// size asked by an area-weighted average, each size cached for the process. UI thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/dc.h"

namespace ui::docking {

constexpr int kDropMarkerIconSide = 72;

struct DropMarkerIconSource {
    const uint8_t* data;
    size_t size;
};
extern const DropMarkerIconSource kDropMarkerIconSources[5];

// 72 × 72 × 4 bytes: the runs expanded; a final run with fewer than four channel bytes is ignored, a
// short image is completed with zero bytes and runs past the end are cut.
std::vector<uint8_t> decodeDropMarkerIcon(const uint8_t* data, size_t size);
// The decoded icon `index` (0 to 4), decoded on first use.
const std::vector<uint8_t>& dropMarkerIconPixels(int index);
// The icon scaled to n × n: each channel the overlap-weighted mean of the source pixels under the
// destination pixel's box, rounded half up.
std::vector<uint8_t> scaleDropMarkerIcon(const std::vector<uint8_t>& source, int n);

// Draws icon `index` at (x, y), n × n pixels, alpha-blended; nothing for n ≤ 0 or an unknown index.
void drawDropMarkerIcon(platform::gfx::DC& dc, int x, int y, int n, int index);

}  // namespace ui::docking
