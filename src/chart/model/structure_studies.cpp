// The structure studies over the display bars: computed and turned into fresh records for their
// renderers.

#include "chart/model/zr_contract_statistics.h"
#include "formula/indicators/chanlun_core.h"
#include "formula/studies/fractal_study.h"
#include "formula/studies/line_break_core.h"
#include "formula/studies/pattern_channel_core.h"
#include "formula/studies/structure_study_records.h"

namespace chart::model {

// The caller holds seriesMutex, because ticks on the delivery thread merge into the same display
// bars that are read here.
void ZRContractStatistics::recalculateFenxin() {
  studies.fenxin->calculate(displaySeries.get());
  // Built from what the core holds, so it has to follow the calculation; taken earlier, it would
  // show the previous run.
  fractalState = tillerbay::chartStudyRecord(*studies.fenxin);
}

void ZRContractStatistics::recalculateChanlun() {
  studies.chanlun->computeSegments(displaySeries.get());
  chanlunState = tillerbay::chartStudyRecord(*studies.chanlun);
}

void ZRContractStatistics::recalculateLineBreak() {
  studies.lineBreak->calculate(displaySeries.get());
  lineBreakState = tillerbay::chartStudyRecord(*studies.lineBreak);
}

void ZRContractStatistics::recalculatePatternChannel(bool tickMode) {
  // The mode reaches the record only through the results this calculation leaves in the core.
  studies.patternChannel->calculate(displaySeries.get(), tickMode);
  patternChannelState = tillerbay::chartStudyRecord(*studies.patternChannel);
}

}  // namespace chart::model
