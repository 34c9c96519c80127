#include "platform/gfx/dirty_region.h"

#include <algorithm>
#include <bit>

namespace platform::gfx {

namespace {

int tileSide(int side) { return std::max(1, (side + 63) / 64); }

// Bits first..last (inclusive) set.
std::uint64_t bitRange(int first, int last) {
    const int n = last - first + 1;
    const std::uint64_t ones = n >= 64 ? ~0ull : (1ull << n) - 1;
    return ones << first;
}

}  // namespace

void DirtyRegion::reset(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    tileW_ = tileSide(width_);
    tileH_ = tileSide(height_);
    columns_ = (width_ + tileW_ - 1) / tileW_;
    rowCount_ = (height_ + tileH_ - 1) / tileH_;
    rows_.fill(0);
}

void DirtyRegion::addAll() {
    const std::uint64_t all = allColumns();
    for (int r = 0; r < rowCount_; ++r) rows_[static_cast<std::size_t>(r)] = all;
}

void DirtyRegion::add(const RECT& r) {
    const int l = std::max(r.left, 0), t = std::max(r.top, 0);
    const int rr = std::min(r.right, width_), b = std::min(r.bottom, height_);
    if (rr <= l || b <= t) return;
    const std::uint64_t mask = bitRange(l / tileW_, (rr - 1) / tileW_);
    for (int row = t / tileH_, last = (b - 1) / tileH_; row <= last; ++row) rows_[static_cast<std::size_t>(row)] |= mask;
}

void DirtyRegion::unite(const DirtyRegion& other) {
    if (other.width_ != width_ || other.height_ != height_) {
        add(other.bounds());
        return;
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) rows_[r] |= other.rows_[r];
}

DirtyRegion DirtyRegion::intersected(const DirtyRegion& other) const {
    DirtyRegion out = *this;
    if (other.width_ != width_ || other.height_ != height_) {
        RECT both{};
        IntersectRect(&both, bounds(), other.bounds());
        out.clear();
        out.add(both);
        return out;
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) out.rows_[r] &= other.rows_[r];
    return out;
}

bool DirtyRegion::empty() const {
    return std::all_of(rows_.begin(), rows_.end(), [](std::uint64_t row) { return row == 0; });
}

bool DirtyRegion::isAll() const {
    if (rowCount_ == 0) return false;
    const std::uint64_t all = allColumns();
    for (int r = 0; r < rowCount_; ++r)
        if (rows_[static_cast<std::size_t>(r)] != all) return false;
    return true;
}

RECT DirtyRegion::bounds() const {
    std::uint64_t columns = 0;
    int top = -1, bottom = -1;
    for (int r = 0; r < rowCount_; ++r) {
        const std::uint64_t row = rows_[static_cast<std::size_t>(r)];
        if (row == 0) continue;
        columns |= row;
        if (top < 0) top = r;
        bottom = r;
    }
    if (columns == 0) return RECT{};
    const int first = std::countr_zero(columns), last = 63 - std::countl_zero(columns);
    return RECT{first * tileW_, top * tileH_, std::min((last + 1) * tileW_, width_), std::min((bottom + 1) * tileH_, height_)};
}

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
    for (int r = 0; r <= rowCount_; ++r) {
        std::uint64_t row = r < rowCount_ ? rows_[static_cast<std::size_t>(r)] : 0;
        next.clear();
        while (row != 0) {
            const int first = std::countr_zero(row);
            const std::uint64_t fromFirst = row >> first;
            const int length = fromFirst == ~0ull ? 64 - first : std::countr_one(fromFirst);
            const int last = first + length - 1;
            row &= ~bitRange(first, last);
            auto same = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.first == first && o.last == last; });
            if (same != open.end()) {
                next.push_back(*same);
                same->first = -1;  // carried on
            } else {
                next.push_back(Open{first, last, r});
            }
        }
        for (const Open& o : open)
            if (o.first >= 0) emit(o, r);
        open.swap(next);
    }
    std::sort(out.begin(), out.end(), [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    return out;
}

std::int64_t DirtyRegion::area() const {
    std::int64_t sum = 0;
    for (const RECT& r : rects()) sum += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
    return sum;
}

}  // namespace platform::gfx
