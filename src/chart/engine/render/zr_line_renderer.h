#pragma once
// ZRXYLineRenderer: a series as a polyline of one point per pixel column (the last value of a column
// wins), broken into segments at values that are not numbers. It strokes its whole line on both passes.
// drawMode 1 draws a copy of the series over the base series' visible time span against an axis of its
// own. Buffers are kept between frames (at least the data width and 128 points, doubling as needed).

#include <memory>
#include <vector>

#include "chart/engine/render/zr_render.h"

namespace tillerbay {
class ZRXYDataSeries;
}

namespace chart::engine {

// Diagnostic lines written so far about series in a bad state (the process writes at most 20).
int lineRendererDiagnosticsWritten();

class ZRXYLineRenderer : public ZRRender {
 public:
  ZRXYLineRenderer();
  ~ZRXYLineRenderer() override;

  void prepare(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
               const ZRBaseDataSerial* series) override;
  void draw(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot, const ZRDateAxis& dateAxis,
            const ZRValueAxis& valueAxis, const ZRBaseDataSerial* series) override;
  void drawAligned(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
                   const ZRDateAxis& dateAxis, const ZRValueAxis& valueAxis, const ZRBaseDataSerial* baseSeries,
                   const ZRBaseDataSerial* series) override;
  void drawHook(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                const ZRBaseDataSerial*, const ZRBaseDataSerial*) override {}

  int32_t pointCapacity = 0;
  std::vector<platform::gfx::PointF> points;
  std::vector<int32_t> segmentStart;
  std::vector<int32_t> segmentEnd;
  int32_t segmentCount = 0;
  std::unique_ptr<tillerbay::ZRXYDataSeries> alignedSeries;
  std::unique_ptr<ZRValueAxis> alignedAxis;

 private:
  void growBuffers(int32_t index);
  void addPoint(float x, float y);
  void closeSegment();
  void stroke(D3DWindowContext* ctx) const;
  int32_t pointCount_ = 0;
  int32_t openStart_ = -1;
  bool windowEmpty_ = true;
};

}  // namespace chart::engine
