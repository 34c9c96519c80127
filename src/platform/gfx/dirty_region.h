#pragma once
// DirtyRegion: a set of the pixels of a target, kept as a grid of at most 64 × 64 tiles. Drawing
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
    DirtyRegion() = default;
    DirtyRegion(int width, int height) { reset(width, height); }

    // An empty region over a target of that size (sides below 0 count as 0).
    void reset(int width, int height);
    void clear() { rows_.fill(0); }
    void addAll();
    void add(const RECT& r);  // cut to the target; an empty rectangle adds nothing
    // Regions over targets of another size add their bounds.
    void unite(const DirtyRegion& other);
    DirtyRegion intersected(const DirtyRegion& other) const;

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
    std::uint64_t allColumns() const noexcept { return columns_ >= 64 ? ~0ull : (1ull << columns_) - 1; }

    int width_ = 0, height_ = 0;
    int tileW_ = 1, tileH_ = 1;
    int columns_ = 0, rowCount_ = 0;
    std::array<std::uint64_t, 64> rows_{};  // bit c of rows_[r]: the tile at column c, row r
};

}  // namespace platform::gfx
