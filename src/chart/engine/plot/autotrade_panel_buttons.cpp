/*
 * Holds the constant table that ties each panel button to its glyph, its place in the row, its
 * rectangle in the chart model and its tooltip. The rectangle and text come through captureless
 * lambdas or plain functions, so the table keeps no state and all that changes arrives as an
 * argument.
 */
#include "chart/engine/plot/autotrade_panel_buttons.h"

namespace chart::engine {

namespace {

using platform::gfx::RectF;
using Flags = AutoTradePanelFlags;

// Suspension hides the warm-up state: running false gives the suspended text whatever dataReady
// says.
std::string statusTip(const Flags& f) {
  if (!f.running) return "挂起";
  return f.dataReady ? "正常" : "预热中(数据未ready, 不开仓)";
}

std::string canOpenTip(const Flags& f) {
  if (!f.running) return "禁止开仓(算法已挂起)";
  return f.canOpen ? "允许开仓" : "禁止开仓";
}

// Table order is not drawing order: operations stands fourth but has slot 5, so it is drawn
// rightmost while its rectangle is panelButtonRects[0].
const AutoTradePanelButton kButtons[] = {
    {kPanelClosePanel, AutoTradePanelGlyph::Close, -1,
     [](const PlotChartModel& m) -> RectF& { return m.panelCloseButtonRect; },
     [](const Flags&) { return std::string("关闭面板(取消联动)"); }},
    {kPanelStatus, AutoTradePanelGlyph::Power, 0, [](const PlotChartModel& m) -> RectF& { return m.powerButtonRect; },
     statusTip},
    {kPanelCanOpen, AutoTradePanelGlyph::PlayPause, 1,
     [](const PlotChartModel& m) -> RectF& { return m.runButtonRect; }, canOpenTip},
    {kPanelOperations, AutoTradePanelGlyph::Dots, 5,
     [](const PlotChartModel& m) -> RectF& { return m.panelButtonRects[0]; },
     [](const Flags&) { return std::string("操作"); }},
    {kPanelLog, AutoTradePanelGlyph::Document, 2,
     [](const PlotChartModel& m) -> RectF& { return m.panelButtonRects[1]; },
     [](const Flags&) { return std::string("查看日志"); }},
    {kPanelHistory, AutoTradePanelGlyph::Clock, 3,
     [](const PlotChartModel& m) -> RectF& { return m.panelButtonRects[2]; },
     [](const Flags&) { return std::string("查看历史成交"); }},
    {kPanelSettings, AutoTradePanelGlyph::Gear, 4,
     [](const PlotChartModel& m) -> RectF& { return m.panelButtonRects[3]; },
     [](const Flags&) { return std::string("设置"); }},
};

}  // namespace

// The array has static storage, so the span and pointers to its entries stay valid.
std::span<const AutoTradePanelButton> autoTradePanelButtons() { return kButtons; }

}  // namespace chart::engine
