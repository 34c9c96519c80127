#include "chart/engine/render/line_batch.h"

#include <algorithm>

#include "chart/engine/render/d3d_window_context.h"
#include "platform/gfx/factory.h"

namespace gfx = platform::gfx;

namespace {
RectSprite sprite(float l, float t, float r, float b, uint32_t c) {
  return RectSprite{l, t, r, b, (c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 1.0f};
}
}  // namespace

void LineBatch::addLine(float x1, float y1, float x2, float y2, uint32_t colorRef, float w) {
  const float h = w / 2;
  if (y1 != y2 && x1 != x2) slantedLines[colorRef].push_back(SlantedSegment{x1, y1, x2, y2, w});
  else if (y1 != y2) rects.push_back(sprite(x1 - h, y1, std::max(x1 - h + 1, x1 + h), y2, colorRef));
  else rects.push_back(sprite(x1, y1 - h, x2, std::max(y1 - h + 1, y1 + h), colorRef));
}

void LineBatch::addRect(float l, float t, float r, float b, uint32_t colorRef) { rects.push_back(sprite(l, t, r, b, colorRef)); }

void LineBatch::addRectFrame(float l, float t, float r, float b, uint32_t colorRef) {
  addRect(l, t, r, t + 1, colorRef);
  addRect(l, b - 1, r, b, colorRef);
  addRect(l, t, l + 1, b, colorRef);
  addRect(r - 1, t, r, b, colorRef);
}

void LineBatch::flush(D3DWindowContext* ctx) {
  gfx::DeviceContext* target = ctx != nullptr ? ctx->d2dContext.get() : nullptr;
  if (target != nullptr && !rects.empty()) {
    std::vector<gfx::RectF> r(rects.size());
    std::vector<gfx::ColorF> c(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
      r[i] = gfx::RectF{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
      c[i] = gfx::ColorF{rects[i].r, rects[i].g, rects[i].b, rects[i].a};
    }
    target->DrawRectSprites(r.data(), c.data(), static_cast<int>(r.size()));
  }
  if (target != nullptr)
    for (const PolylineEntry& p : polylines) {
      if (p.points.size() < 2) continue;
      auto geometry = gfx::Factory::instance().CreatePathGeometry();
      gfx::GeometrySink* sink = geometry ? geometry->Open() : nullptr;
      if (sink == nullptr) continue;
      sink->BeginFigure(p.points[0], gfx::FigureBegin::Hollow);
      sink->AddLines(p.points.data() + 1, static_cast<int>(p.points.size() - 1));
      sink->EndFigure(gfx::FigureEnd::Open);
      if (gfx::FAILED(sink->Close())) continue;
      if (gfx::SolidColorBrush* brush = ctx->getSolidBrush(p.colour, 1.0f))
        target->DrawGeometry(*geometry, *brush, p.strokeWidth, p.strokeStyle);
    }
  if (target != nullptr)
    for (const auto& [colour, segments] : slantedLines) {
      gfx::SolidColorBrush* brush = ctx->getSolidBrush(colour, 1.0f);
      if (brush == nullptr) continue;
      for (const SlantedSegment& s : segments)
        target->DrawLine(gfx::PointF{s.x1, s.y1}, gfx::PointF{s.x2, s.y2}, *brush, s.strokeWidth);
    }
  release();
}

void LineBatch::release() {
  rects.clear();
  polylines.clear();
  slantedLines.clear();
}
