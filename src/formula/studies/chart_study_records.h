#pragma once
// The chart's records of the built-in studies, taken from the cores that compute them: a record is a
// snapshot (its series are copies), so a core recalculated or reset afterwards never changes what a
// renderer holding the record reads. The chart model takes a new record after each calculation.

#include <memory>

#include "chart/engine/render/indicator_studies.h"

namespace tillerbay {

class WtBollCore;
class KamaCore;
class EMACore;
class XTrendCore;
class PhiSmootherCore;
class ClusterAiCore;
class RenkoBuilder;
class TrendChannelCore;

// The result list of the line studies holds one entry per computed bar (the centre or first line).
std::shared_ptr<const chart::engine::WtBollCore> chartStudyRecord(const WtBollCore& core);
std::shared_ptr<const chart::engine::KamaCore> chartStudyRecord(const KamaCore& core);
std::shared_ptr<const chart::engine::EMACore> chartStudyRecord(const EMACore& core);
std::shared_ptr<const chart::engine::XTrendCore> chartStudyRecord(const XTrendCore& core);
std::shared_ptr<const chart::engine::PhiSmootherCore> chartStudyRecord(const PhiSmootherCore& core);
// Mode 0: the clusters are kept but not drawn; the trend is the core's up/down state.
std::shared_ptr<const chart::engine::ClusterAiCore> chartStudyRecord(const ClusterAiCore& core);
// Channel k is the study's line record k + 1 (the falling, then the rising channel) with its breakout
// as the pivot: an upward breakout's label goes below its point, a downward one takes the second colour.
std::shared_ptr<const chart::engine::TrendChannelCore> chartStudyRecord(const TrendChannelCore& core);
// Every brick shown; a brick's direction is 1 up, -1 down (the first brick by its own move).
std::shared_ptr<const chart::engine::RenkoStudy> chartStudyRecord(const RenkoBuilder& builder);

}  // namespace tillerbay
