/*
 * Tracks which part of a pixel surface is marked, as a grid of tiles with one bit per tile and two
 * 64-bit words per row. A size must be set first, since it fixes the tile size that later calls
 * divide by. Rectangles are then rounded outwards to whole tiles and merged in, and regions of
 * equal size combine word by word. Reading back turns runs of bits into pixel rectangles cut to
 * the surface, so results can cover more than was added.
 */
#include "platform/gfx/dirty_region.h"

#include <algorithm>
#include <bit>

namespace platform::gfx {

namespace {

// Rounds up so that kMaxTiles tiles span the side; the floor of 1 keeps a zero side from giving a
// zero divisor.
int tileSide(int side) { return std::max(1, (side + DirtyRegion::kMaxTiles - 1) / DirtyRegion::kMaxTiles); }

// Bits first..last (inclusive) of one 64-bit word, with first and last in 0..63.
std::uint64_t bitRange(int first, int last) {
    const int n = last - first + 1;
    // A full word is handled apart because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t ones = n >= 64 ? ~0ull : (1ull << n) - 1;
    return ones << first;
}

// The first column from `from` whose bit is `set`, or 128.
template <class Row>
int nextWith(const Row& row, int from, bool set) {
    // Looking for a clear bit inverts the word, so both searches become a search for the lowest
    // set bit. The mask drops columns before `from`, in the first word only.
    for (int word = from / 64; word < 2; ++word) {
        std::uint64_t bits = set ? row.words[word] : ~row.words[word];
        const int start = word == from / 64 ? from % 64 : 0;
        bits &= ~0ull << start;
        if (bits != 0) return word * 64 + std::countr_zero(bits);
    }
    return 128;
}

}  // namespace

void DirtyRegion::reset(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    tileW_ = tileSide(width_);
    tileH_ = tileSide(height_);
    columns_ = (width_ + tileW_ - 1) / tileW_;
    rowCount_ = (height_ + tileH_ - 1) / tileH_;
    clear();
}

// With 100 columns, word 0 is full and word 1 holds bits 0 to 35; bits past the last column stay
// clear, which isAll relies on for its comparison.
DirtyRegion::Row DirtyRegion::allColumns() const noexcept {
    Row all;
    if (columns_ > 0) all.words[0] = bitRange(0, std::min(columns_, 64) - 1);
    if (columns_ > 64) all.words[1] = bitRange(0, columns_ - 65);
    return all;
}

void DirtyRegion::addAll() {
    const Row all = allColumns();
    for (int r = 0; r < rowCount_; ++r) rows_[static_cast<std::size_t>(r)] = all;
}

void DirtyRegion::add(const RECT& r) {
    const int l = std::max(r.left, 0), t = std::max(r.top, 0);
    const int rr = std::min(r.right, width_), b = std::min(r.bottom, height_);
    if (rr <= l || b <= t) return;
    // Right and bottom are exclusive, hence the -1: with 15-pixel tiles, pixels 20 to 30 exclusive
    // mark tile 1 only, while an end of 31 marks tile 2 too.
    const int first = l / tileW_, last = (rr - 1) / tileW_;
    Row mask;
    if (first < 64) mask.words[0] = bitRange(first, std::min(last, 63));
    if (last >= 64) mask.words[1] = bitRange(std::max(first, 64) - 64, last - 64);
    for (int row = t / tileH_, end = (b - 1) / tileH_; row <= end; ++row) {
        Row& target = rows_[static_cast<std::size_t>(row)];
        target.words[0] |= mask.words[0];
        target.words[1] |= mask.words[1];
    }
}

void DirtyRegion::unite(const DirtyRegion& other) {
    // Grids of different sizes may not line up tile for tile, so only the other's bounding
    // rectangle is added, clamped to this surface.
    if (other.width_ != width_ || other.height_ != height_) {
        add(other.bounds());
        return;
    }
    for (std::size_t r = 0; r < rows_.size(); ++r)
        for (int w = 0; w < 2; ++w) rows_[r].words[w] |= other.rows_[r].words[w];
}

DirtyRegion DirtyRegion::intersected(const DirtyRegion& other) const {
    DirtyRegion out = *this;
    if (other.width_ != width_ || other.height_ != height_) {
        RECT both{};
        // With no overlap the rectangle comes out empty, and add ignores it.
        IntersectRect(&both, bounds(), other.bounds());
        out.clear();
        out.add(both);
        return out;
    }
    for (std::size_t r = 0; r < rows_.size(); ++r)
        for (int w = 0; w < 2; ++w) out.rows_[r].words[w] &= other.rows_[r].words[w];
    return out;
}

DirtyRegion DirtyRegion::subtracted(const DirtyRegion& other) const {
    DirtyRegion out = *this;
    // Without matching grids nothing is removed, so the result stays the whole of this region.
    if (other.width_ != width_ || other.height_ != height_) return out;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        for (int w = 0; w < 2; ++w) out.rows_[r].words[w] &= ~other.rows_[r].words[w];
    return out;
}

bool DirtyRegion::empty() const {
    return std::all_of(rows_.begin(), rows_.end(), [](const Row& row) { return row == Row{}; });
}

bool DirtyRegion::isAll() const {
    if (rowCount_ == 0) return false;
    const Row all = allColumns();
    for (int r = 0; r < rowCount_; ++r)
        if (!(rows_[static_cast<std::size_t>(r)] == all)) return false;
    return true;
}

RECT DirtyRegion::bounds() const {
    Row columns;
    int top = -1, bottom = -1;
    for (int r = 0; r < rowCount_; ++r) {
        const Row& row = rows_[static_cast<std::size_t>(r)];
        if (row == Row{}) continue;
        columns.words[0] |= row.words[0];
        columns.words[1] |= row.words[1];
        if (top < 0) top = r;
        bottom = r;
    }
    if (top < 0) return RECT{};
    const int first = nextWith(columns, 0, true);
    // Counts leading zeros from the top word down: if bit 3 is the highest in word 1, 127 - 60
    // gives column 67.
    const int last = columns.words[1] != 0 ? 127 - std::countl_zero(columns.words[1]) : 63 - std::countl_zero(columns.words[0]);
    return RECT{first * tileW_, top * tileH_, std::min((last + 1) * tileW_, width_), std::min((bottom + 1) * tileH_, height_)};
}

// Sweeps down the rows, keeping open the runs of the row above. A run with exactly the same first
// and last column grows downwards; any other change closes it and starts a new rectangle, so the
// results never overlap.
std::vector<RECT> DirtyRegion::rects() const {
    struct Open {
        int first, last, top;
    };
    std::vector<RECT> out;
    std::vector<Open> open, next;
    auto emit = [&](const Open& o, int endRow) {
        out.push_back(RECT{o.first * tileW_, o.top * tileH_, std::min((o.last + 1) * tileW_, width_),
                           std::min(endRow * tileH_, height_)});
    };
    // The extra pass past the last row sees an empty row, which closes whatever is still open.
    for (int r = 0; r <= rowCount_; ++r) {
        const Row row = r < rowCount_ ? rows_[static_cast<std::size_t>(r)] : Row{};
        next.clear();
        for (int first = nextWith(row, 0, true); first < 128;) {
            const int end = nextWith(row, first, false);
            const int last = end - 1;
            auto same = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.first == first && o.last == last; });
            if (same != open.end()) {
                next.push_back(*same);
                // The mark keeps the emit loop below from closing a run that goes on in `next`.
                same->first = -1;  // carried on
            } else {
                next.push_back(Open{first, last, r});
            }
            first = end < 128 ? nextWith(row, end, true) : 128;
        }
        for (const Open& o : open)
            if (o.first >= 0) emit(o, r);
        open.swap(next);
    }
    // Rectangles are emitted when they close, not when they start, so they need sorting into
    // top-to-bottom, left-to-right order.
    std::sort(out.begin(), out.end(), [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    return out;
}

std::int64_t DirtyRegion::area() const {
    std::int64_t sum = 0;
    // Widening before the multiplication keeps large products from overflowing int.
    for (const RECT& r : rects()) sum += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
    return sum;
}

}  // namespace platform::gfx
