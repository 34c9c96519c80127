#pragma once
// BarPassCache: the rectangles a bar renderer's history pass queued into the line batch, kept with
// everything they were worked out from — the window and slots of the date axis, the value axis's
// mapping, the data rectangle, the bar width, the series and the bar columns read — so that a frame
// whose view is unchanged queues the same rectangles again without mapping a bar. Any difference in
// those (a scroll, a zoom, a resize, a new range, new or changed bars, another series) records anew.
// Kept only while the line batch is active (nothing is kept for clipped or unbatched drawing). UI
// thread only.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "chart/engine/render/line_batch.h"
#include "platform/gfx/d2d_types.h"

namespace tillerbay {
class D3DWindowContext;
}

namespace chart::engine {

class ZRDateAxis;
class ZRValueAxis;

class BarPassCache {
 public:
  // What places a pass's rectangles besides the bars' values.
  struct Key {
    const void* series = nullptr;
    int32_t count = 0, from = 0, to = -1, edge = 0, half = 0;
    platform::gfx::RectF rect{};
    int32_t first = 0, last = -1, visibleCount = 0;
    double leftBlank = 0, rightBlank = 0;
    float dateInsetLeft = 0, dateInsetRight = 0;
    double lower = 0, upper = 0, zoom = 0, shift = 0;
    float insetTop = 0, insetLeft = 0, insetBottom = 0, insetRight = 0;
    bool inverted = false;
    bool operator==(const Key&) const = default;
  };
  // A column of the bars read by the pass (its whole array; bars from .. to of it are compared).
  struct Column {
    Column(const double* c) : data(c), size(sizeof(double)) {}
    Column(const int32_t* c) : data(c), size(sizeof(int32_t)) {}
    const void* data;
    size_t size;
  };
  static Key keyOf(const void* series, int32_t count, int32_t from, int32_t to, platform::gfx::RectF rect,
                   const ZRDateAxis& dates, const ZRValueAxis& values, int32_t edge, int32_t half);

  // True when the key and the columns (bars from .. to of each) equal the recorded ones: the kept
  // rectangles are then queued into the context's active line batch.
  bool replay(tillerbay::D3DWindowContext* ctx, const Key& key, std::initializer_list<Column> columns);
  // Around the drawing of a pass: remembers where the batch stood, then keeps what was queued since.
  void begin(tillerbay::D3DWindowContext* ctx);
  void end(tillerbay::D3DWindowContext* ctx, const Key& key, std::initializer_list<Column> columns);
  void clear();

  // Values of the pass worth keeping beside the rectangles (the renderer's first and last drawn bar).
  int32_t drawnFirst = -1, drawnLast = -1;
  // Passes replayed and recorded, for tests and diagnostics.
  uint64_t replays = 0, records = 0;

 private:
  bool sameColumns(std::initializer_list<Column> columns) const;
  bool valid_ = false;
  bool recording_ = false;
  size_t startCount_ = 0, startOthers_ = 0;
  uint64_t startDrawings_ = 0;
  Key key_{};
  std::vector<std::vector<unsigned char>> columns_;
  std::vector<tillerbay::RectSprite> rects_;  // as queued, colours included
};

}  // namespace chart::engine
