#pragma once
// The close, maximize and help buttons of a caption, shared by pane frames and floating frames: the
// hot one filled (pressed or hovered), an X, a square (one pixel smaller while maximized) and a bold "?".

#include "platform/ui/types.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/theme_manager.h"

namespace ui::docking {

// Client rectangles; an empty one is not drawn.
struct CaptionButtons {
    platform::ui::RECT close, maximize, help;
};
// `hot` and `pressed`: 2 close, 3 maximize, 4 help, anything else none. Drawn between BeginDraw and
// EndDraw of the surface's target; leaves the target aliased.
void drawCaptionButtons(D2DHwndSurface& surface, const ThemePalette& theme, const CaptionButtons& b, int hot, int pressed,
                        bool maximized, unsigned dpi, float fontSize);

}  // namespace ui::docking
