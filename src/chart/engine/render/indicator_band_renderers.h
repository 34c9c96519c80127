#pragma once
// The renderers that compute and draw in one step: the trend channels (two filled bands, their outer
// and middle lines and a labelled pivot per channel, for a main and an optional second study) and the
// clustered SuperTrend (band runs coloured by trend, clusters behind the main line, a numbered flag at
// each change of trend). UI thread only.

#include <memory>

#include "chart/engine/render/indicator_line_renderers.h"

namespace chart::engine {

class ZRTrendChannelRender : public ZRIndicatorRender {
 public:
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const TrendChannelCore> mainStudy;
  std::weak_ptr<const TrendChannelCore> secondStudy;
};

struct SupertrendColours {
  uint32_t up, down;
};
// The up and down colours of a scheme 1..5; any other scheme has those of 1.
SupertrendColours supertrendColours(int32_t scheme);

class ClusterSupertrendRender : public ZRIndicatorRender {
 public:
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const ClusterAiCore> core;
  int32_t colorScheme = 1;
};

}  // namespace chart::engine
