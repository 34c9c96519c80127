// The structure studies over the display bars: computed, turned into fresh records for their
// renderers, and the chart view's renderers pointed at those records.

#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "formula/indicators/chanlun_core.h"
#include "formula/studies/fractal_study.h"
#include "formula/studies/line_break_core.h"
#include "formula/studies/pattern_channel_core.h"
#include "formula/studies/structure_study_records.h"

namespace chart::model {

namespace {

void rebind(chart::engine::D2DXYChartView* view) {
  if (view != nullptr) view->rebindStructureStudies();
}

}  // namespace

void ZRContractStatistics::recalculateFenxin() {
  studies.fenxin->calculate(displaySeries.get());
  fractalState = tillerbay::chartStudyRecord(*studies.fenxin);
  rebind(chartView);
}

void ZRContractStatistics::recalculateChanlun() {
  studies.chanlun->computeSegments(displaySeries.get());
  chanlunState = tillerbay::chartStudyRecord(*studies.chanlun);
  rebind(chartView);
}

void ZRContractStatistics::recalculateLineBreak() {
  studies.lineBreak->calculate(displaySeries.get());
  lineBreakState = tillerbay::chartStudyRecord(*studies.lineBreak);
  rebind(chartView);
}

void ZRContractStatistics::recalculatePatternChannel(bool tickMode) {
  studies.patternChannel->calculate(displaySeries.get(), tickMode);
  patternChannelState = tillerbay::chartStudyRecord(*studies.patternChannel);
  rebind(chartView);
}

}  // namespace chart::model
