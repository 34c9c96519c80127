#pragma once
// The auto-trade panel's buttons in one table: what each does (its id, which the click of the chart
// pane acts on), the glyph the painter draws, where the painter records its rectangle in the chart
// model (read by the element's hit test and by the tooltips) and its tooltip text. UI thread.

#include <span>
#include <string>

#include "chart/engine/plot/plot_chart_model.h"

namespace chart::engine {

enum class AutoTradePanelGlyph { Close, Power, PlayPause, Dots, Document, Clock, Gear };

// The flags the texts and glyphs show: running (the power), can-open (the play/pause) and whether
// its data is ready.
struct AutoTradePanelFlags {
  bool running = false, canOpen = false, dataReady = true;
};

struct AutoTradePanelButton {
  AutoTradePanelPart id;
  AutoTradePanelGlyph glyph;
  int32_t rowSlot;  // place in the control row from the left; -1: the title row's close button
  platform::gfx::RectF& (*rect)(const PlotChartModel& model);
  std::string (*tip)(const AutoTradePanelFlags& flags);  // UTF-8
};

// Close, status, can-open, operations, log, history, settings: the hit test's order.
std::span<const AutoTradePanelButton> autoTradePanelButtons();

}  // namespace chart::engine
