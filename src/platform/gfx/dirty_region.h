#pragma once
// DirtyRegion: a set of the pixels of a target, kept as a grid of at most 128 × 128 tiles. Drawing
// marks the tiles a rectangle reaches; the marked tiles read back as a short list of disjoint
// rectangles (runs of tiles along a row, equal runs of neighbouring rows joined), so what a
// crosshair changes is two thin strips, not the bounding box of the two. Conservative: every pixel
// of a rectangle added lies in the region. Plain value, no locking.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/win_types.h"

namespace platform::gfx {

class DirtyRegion {
public:
    static constexpr int kMaxTiles = 128;  // along each side

    DirtyRegion() = default;
    DirtyRegion(int width, int height) { reset(width, height); }

    // An empty region over a target of that size (sides below 0 count as 0).
    void reset(int width, int height);
    void clear() { rows_.fill(Row{}); }
    void addAll();
    void add(const RECT& r);  // cut to the target; an empty rectangle adds nothing
    // Regions over targets of another size add their bounds.
    void unite(const DirtyRegion& other);
    DirtyRegion intersected(const DirtyRegion& other) const;
    // This region less the other's tiles; another target's region takes nothing away.
    DirtyRegion subtracted(const DirtyRegion& other) const;

    bool empty() const;
    bool isAll() const;
    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    RECT bounds() const;
    // Disjoint rectangles covering the region, cut to the target, top to bottom.
    std::vector<RECT> rects() const;
    // Pixels covered (the area of rects()).
    std::int64_t area() const;

    friend bool operator==(const DirtyRegion&, const DirtyRegion&) = default;

private:
    // Bit c of word c / 64: the tile at column c.
    struct Row {
        std::uint64_t words[2] = {0, 0};
        friend bool operator==(const Row&, const Row&) = default;
    };
    Row allColumns() const noexcept;

    int width_ = 0, height_ = 0;
    int tileW_ = 1, tileH_ = 1;
    int columns_ = 0, rowCount_ = 0;
    std::array<Row, kMaxTiles> rows_{};
};

}  // namespace platform::gfx
