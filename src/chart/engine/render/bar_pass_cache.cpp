/*
 * Keeps the rectangles that one drawing pass queued and appends them again while its inputs are
 * unchanged. A caller tries replay first; if that returns false it calls begin, draws, and calls
 * end with the same key and columns. The key covers range and axis layout, and the columns are
 * compared byte by byte.
 */
#include "chart/engine/render/bar_pass_cache.h"

#include <cstring>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/render/d3d_window_context.h"

namespace chart::engine {

namespace {

// Slanted segments and polylines queued so far: a pass that queues any is not kept.
size_t otherItems(const tillerbay::LineBatch& batch) {
  size_t n = batch.polylines.size();
  for (const auto& entry : batch.slantedLines) n += entry.second.size();
  return n;
}

}  // namespace

// Whatever shapes the rectangles has to be in this key or in the columns; an input left out of
// both would let outdated rectangles be replayed.
BarPassCache::Key BarPassCache::keyOf(const void* series, int32_t count, int32_t from, int32_t to,
                                      platform::gfx::RectF rect, const ZRDateAxis& dates, const ZRValueAxis& values,
                                      int32_t edge, int32_t half) {
  Key k;
  k.series = series;
  k.count = count;
  k.from = from;
  k.to = to;
  k.edge = edge;
  k.half = half;
  k.rect = rect;
  k.first = dates.first;
  k.last = dates.last;
  k.visibleCount = dates.visibleCount;
  k.leftBlank = dates.leftBlank;
  k.rightBlank = dates.rightBlank;
  k.dateInsetLeft = dates.insetLeft;
  k.dateInsetRight = dates.insetRight;
  k.lower = values.lower;
  k.upper = values.upper;
  k.zoom = values.zoom;
  k.shift = values.shift;
  k.insetTop = values.insetTop;
  k.insetLeft = values.insetLeft;
  k.insetBottom = values.insetBottom;
  k.insetRight = values.insetRight;
  k.inverted = values.inverted;
  return k;
}

bool BarPassCache::sameColumns(std::initializer_list<Column> columns) const {
  if (columns.size() != columns_.size()) return false;
  // The range is inclusive: from 100 to 149 with 8-byte values compares 400 bytes starting at byte
  // 800. An empty range compares nothing.
  const size_t n = key_.to >= key_.from ? static_cast<size_t>(key_.to - key_.from + 1) : 0;
  size_t c = 0;
  for (const Column& column : columns) {
    const std::vector<unsigned char>& kept = columns_[c++];
    const size_t bytes = n * column.size;
    if (kept.size() != bytes ||
        (bytes > 0 && std::memcmp(kept.data(), static_cast<const unsigned char*>(column.data) + static_cast<size_t>(key_.from) * column.size,
                                  bytes) != 0))
      return false;
  }
  return true;
}

bool BarPassCache::replay(tillerbay::D3DWindowContext* ctx, const Key& key, std::initializer_list<Column> columns) {
  tillerbay::LineBatch* batch = ctx ? ctx->activeLineBatch : nullptr;
  // The key is tested before the columns because sameColumns reads the passed data at the stored
  // key's range, which is right only when both keys agree.
  if (!valid_ || batch == nullptr || !(key == key_) || !sameColumns(columns)) return false;
  batch->appendRects(rects_.data(), rects_.size());
  ++replays;
  return true;
}

void BarPassCache::begin(tillerbay::D3DWindowContext* ctx) {
  // Invalid from the start, so a pass that is abandoned or rejected leaves nothing to replay.
  valid_ = false;
  tillerbay::LineBatch* batch = ctx ? ctx->activeLineBatch : nullptr;
  recording_ = batch != nullptr;
  startCount_ = batch ? batch->rectCount : 0;
  startOthers_ = batch ? otherItems(*batch) : 0;
  startDrawings_ = batch ? batch->drawings : 0;
}

void BarPassCache::end(tillerbay::D3DWindowContext* ctx, const Key& key, std::initializer_list<Column> columns) {
  tillerbay::LineBatch* batch = ctx ? ctx->activeLineBatch : nullptr;
  // Only a pass that went wholly into the batch, rectangles only, none of the queue drawn meanwhile,
  // is kept.
  if (!recording_ || batch == nullptr || batch->drawings != startDrawings_ || batch->rectCount < startCount_ ||
      otherItems(*batch) != startOthers_) {
    recording_ = false;
    return;
  }
  recording_ = false;
  key_ = key;
  const size_t n = key.to >= key.from ? static_cast<size_t>(key.to - key.from + 1) : 0;
  columns_.resize(columns.size());
  size_t c = 0;
  for (const Column& column : columns) {
    const auto* at = static_cast<const unsigned char*>(column.data) + static_cast<size_t>(key.from) * column.size;
    // The bytes are copied, so a bar later changed in place shows up as a difference in
    // sameColumns.
    columns_[c++].assign(at, at + n * column.size);
  }
  // Only this pass's share is taken: with 40 rectangles queued at begin and 90 now, the last 50
  // are kept.
  rects_.assign(batch->rects.get() + startCount_, batch->rects.get() + batch->rectCount);
  valid_ = true;
  ++records;
}

// Also stops a recording in progress, so an end that follows keeps nothing. The key may stay,
// since replay checks valid_ first.
void BarPassCache::clear() {
  valid_ = false;
  recording_ = false;
  columns_.clear();
  rects_.clear();
}

}  // namespace chart::engine
