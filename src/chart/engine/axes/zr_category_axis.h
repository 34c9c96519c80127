#pragma once
// ZRCategoryAxis: the horizontal axis of the option-analytics charts: evenly spaced categories (strike
// prices and the like) with labels of several lines. It carries a value axis for the charts that
// treat it as one. One category sits at the centre of the slot range. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "chart/engine/axes/zr_value_axis.h"

namespace chart::engine {

class ZRCategoryAxis {
 public:
  ZRCategoryAxis();

  void clear();
  float categoryToPixel(int32_t i, const platform::gfx::RectF& rect) const;
  void draw(D3DWindowContext* ctx, const platform::gfx::RectF& area, const platform::gfx::RectF& data);
  // The categories labelled for a room of k labels, ascending.
  std::vector<int32_t> labelledCategories(int32_t k) const;

  ZRValueAxis valueAxis;
  platform::gfx::RectF axisRect{};
  std::vector<std::string> categories;                     // system code page
  std::vector<std::vector<std::string>> categoryLines;      // each label split into lines
  std::vector<int32_t> lineCounts;
  float insetLeft = 0, insetRight = 0;
  double leftBlank = 0.5, rightBlank = 0.5;
  float paddingTop = 5;
  double tickLength = 5;
  platform::gfx::COLORREF axisColor = 0x808080;
  UiMetric lineHeightMetric{AltTextHeight, 0};
};

}  // namespace chart::engine
