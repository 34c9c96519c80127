/*
 * Switches one study in a single pass under the model's mutex: flag, saved state, calculation,
 * renderer. The layers are marked dirty once the lock is released.
 */
#include "panes/chart/chart_study_buttons.h"

#include <mutex>

#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/contract_chart_pane.h"

namespace panes::chart {

void toggleChartStudy(CDockingContractChartWnd& pane, ChartStudyButton study) {
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  ::chart::model::ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || model == nullptr) return;
  {
    std::lock_guard lock(model->seriesMutex);
    // A reference, so the flip below changes the model's own flag and the later branches read the
    // new value.
    bool& shown = study == ChartStudyButton::Fenxin      ? model->showFenxin
                  : study == ChartStudyButton::LineBreak ? model->showLineBreak
                                                         : model->showPatternChannel;
    shown = !shown;
    model->saveChartState();
    // Turning a study off needs no calculation. Turning it on computes the results before its
    // renderer is added, so the renderer does not start on stale ones.
    if (shown) {
      switch (study) {
        case ChartStudyButton::Fenxin: model->recalculateFenxin(); break;
        case ChartStudyButton::LineBreak: model->recalculateLineBreak(); break;
        case ChartStudyButton::TrendChannel: model->recalculatePatternChannel(false); break;
      }
    }
    switch (study) {
      case ChartStudyButton::Fenxin: view->addFenxinRenderer(shown); break;
      case ChartStudyButton::LineBreak: view->addLineBreakRenderer(shown); break;
      case ChartStudyButton::TrendChannel: view->addPatternChannelRenderer(shown); break;
    }
  }
  pane.markAllLayersDirty();
}

}  // namespace panes::chart
