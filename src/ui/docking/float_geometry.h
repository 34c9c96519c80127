#pragma once
// Per-monitor floating geometry of a pane that floats alone: where its frame was on each monitor, in
// 96-DPI units relative to that monitor's work area, under "geometry"."byScreen".<device name> of
// its window-state document, with "lastScreen" naming the monitor saved last. Restoring converts back
// to the monitor's DPI and clamps into its work area. UI thread.

#include <string>

#include <json/value.h>

#include "platform/ui/types.h"

namespace ui::docking {

// The monitor's device name (empty when there is none), its work area and its effective DPI (96
// when the system reports none); the outputs are untouched for an empty name.
std::string queryMonitorPlacement(platform::ui::HMONITOR monitor, platform::ui::RECT& workArea, double& dpi);

// The entry of one monitor as a frame rectangle in its pixels; false for anything missing, not
// finite, beyond ±1,000,000 or not positive in size. At least 100 × 60, at most the work area.
bool geometryRectFromJson(const Json::Value& entry, const platform::ui::RECT& workArea, double dpi,
                          platform::ui::RECT& out);
// The entry of a frame rectangle on a monitor.
Json::Value geometryJsonFromRect(const platform::ui::RECT& frame, const platform::ui::RECT& workArea, double dpi);

}  // namespace ui::docking
