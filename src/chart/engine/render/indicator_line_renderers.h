#pragma once
// The renderers of the line studies: the weighted Bollinger band and KAMA (point buffers built on
// prepare, stroked on draw, the centre or first line coloured by rise and fall), the EMA and XTrend
// trend segments coloured by direction, and the Phi smoother fan. Buffers are rebuilt only when the
// number of points changes; points are recomputed on every prepare. UI thread only.

#include <memory>
#include <vector>

#include "chart/engine/render/indicator_studies.h"
#include "chart/engine/render/zr_render.h"

namespace chart::engine {

// A study's renderer: only prepare and draw do anything, and only where a study overrides them.
class ZRIndicatorRender : public ZRNoDrawRenderer {};

struct StudyLineBuffer {
  std::vector<platform::gfx::PointF> points;
  std::vector<uint32_t> colours;
};

class WeightBoolRender : public ZRIndicatorRender {
 public:
  void prepare(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot,
               const ZRBaseDataSerial* series) override;
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const WtBollCore> core;
  int32_t pointCount = 0;
  // centre, upper2, upper3, down2, down3
  StudyLineBuffer buffers[5];
};

class KamaRender : public ZRIndicatorRender {
 public:
  void prepare(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot,
               const ZRBaseDataSerial* series) override;
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const KamaCore> core;
  int32_t pointCount = 0;
  StudyLineBuffer buffers[2];
};

// The segments of one trend line: integral points, and per segment its first and last point and direction.
struct TrendSegmentSet {
  std::vector<platform::gfx::PointF> points;
  struct Span {
    int32_t first = 0, last = 0, direction = 0;
  };
  std::vector<Span> segments;
};

class ZREMARender : public ZRIndicatorRender {
 public:
  void prepare(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot,
               const ZRBaseDataSerial* series) override;
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const EMACore> core;
  TrendSegmentSet sets[2];
};

class ZRXTrendCoreRender : public ZRIndicatorRender {
 public:
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const XTrendCore> core;
};

class ZRPhiSmootherCoreRender : public ZRIndicatorRender {
 public:
  void prepare(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot,
               const ZRBaseDataSerial* series) override;
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const PhiSmootherCore> core;
  int32_t pointCount = 0;
  std::vector<std::vector<platform::gfx::PointF>> lines;  // the points filled of each line
};

}  // namespace chart::engine
