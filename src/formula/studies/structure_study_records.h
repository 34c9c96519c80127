#pragma once
// The chart's records of the structure studies (fractals, Chan-theory turns and zones, trend-line
// breaks, sloped channels), taken from the cores that compute them: every bar position is turned into
// its bar's time key and every turn into the price it stands at, so a record is complete on its own
// and the core may be recalculated or reset afterwards.

#include <memory>

#include "chart/engine/render/chanlun_renderer.h"
#include "chart/engine/render/fractal_renderer.h"
#include "chart/engine/render/line_break_renderer.h"
#include "chart/engine/render/pattern_channel_renderer.h"

namespace tillerbay {

class ChanlunCore;
class FenxinCore;
class LineBreakCore;
class PatternChannelCore;

// The tops and bottoms, without the seed.
std::shared_ptr<const chart::engine::FractalStudy> chartStudyRecord(const FenxinCore& core);
// A top at its bar's high, a bottom at its bar's low, per level; the zones of the four levels.
std::shared_ptr<const chart::engine::ChanlunStudy> chartStudyRecord(const ChanlunCore& core);
// Each line runs from its pivot's bar and price to the bar that broke it, the bar before the next
// pivot's confirmation, or the last bar; an upward break is marked at its bar's low, a downward one
// at its high.
std::shared_ptr<const chart::engine::LineBreakStudy> chartStudyRecord(const LineBreakCore& core);
// A channel rises when its middle line ends above where it starts.
std::shared_ptr<const chart::engine::PatternChannelStudy> chartStudyRecord(const PatternChannelCore& core);

}  // namespace tillerbay
