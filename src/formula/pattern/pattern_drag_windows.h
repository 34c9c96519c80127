#pragma once
// The windows that show where a dragged pattern target would link: the frame overlay round the chart
// under the cursor (a 4-pixel frame), the line overlay on the bar under it, and the tip that says what
// releasing does. One process-wide set made on first use and only ever shown or hidden; the overlays
// are layered, click-through, tool, topmost, no-activate windows at alpha 190, the tip a topmost
// tool window painted with the DC in GBK. UI thread only.

#include <string>

#include "platform/ui/types.h"

namespace tillerbay {

// The frame overlay over a window rectangle (screen), its region the 4-pixel frame.
void showDragFrame(const platform::ui::RECT& screen);
// The line overlay: a 2-pixel-wide window from (x − 1, top) to bottom (screen).
void showDragLine(int x, int top, int bottom);
// The tip at (point + 18, point + 18), sized to its text (GBK) plus 16 × 8.
void showDragTip(platform::ui::POINT screen, const std::string& gbk);
void hideDragFrame();
void hideDragLine();
void hideDragTip();
void hideDragWindows();
// Destroys the three windows (the next show makes them again): for the end of the process or a test.
void destroyDragWindows();

// The windows as they are (tests): null until first shown.
platform::ui::HWND dragFrameWindow();
platform::ui::HWND dragLineWindow();
platform::ui::HWND dragTipWindow();
const std::string& dragTipText();

}  // namespace tillerbay
