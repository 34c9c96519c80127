#pragma once
// The least of the window context's line batch that the drawing primitives feed: opaque solid
// segments (axis-aligned ones become rectangles, never thinner than a pixel; slanted ones are grouped by
// colour), filled rectangles, one-pixel rectangle frames and queued polylines, drawn in that order by
// flush and then forgotten. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/gfx/d2d_resources.h"

class D3DWindowContext;

struct RectSprite {
  float left, top, right, bottom;
  float r, g, b, a;
};
static_assert(sizeof(RectSprite) == 32);

struct PolylineEntry {
  std::vector<platform::gfx::PointF> points;
  uint32_t colour = 0;
  float strokeWidth = 1;
  int64_t cacheKey = 0;
  int64_t cacheVersion = 0;
  const platform::gfx::StrokeStyle* strokeStyle = nullptr;
};

struct SlantedSegment {
  float x1, y1, x2, y2, strokeWidth;
};

class LineBatch {
 public:
  void addLine(float x1, float y1, float x2, float y2, uint32_t colorRef, float strokeWidth);
  void addRect(float left, float top, float right, float bottom, uint32_t colorRef);
  void addRectFrame(float left, float top, float right, float bottom, uint32_t colorRef);
  void flush(D3DWindowContext* ctx);
  void release();

  std::vector<RectSprite> rects;
  std::vector<PolylineEntry> polylines;
  std::map<uint32_t, std::vector<SlantedSegment>> slantedLines;
};
