#include "ui/docking/caption_buttons.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/geometry.h"

namespace ui::docking {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::RECT;

void drawCaptionButtons(D2DHwndSurface& surface, const ThemePalette& theme, const CaptionButtons& b, int hot, int pressed,
                        bool maximized, unsigned dpi, float fontSize) {
    gfx::DeviceContext* t = surface.target();
    if (t == nullptr) return;
    const RECT* rects[] = {&b.close, &b.maximize, &b.help};
    for (int i = 0; i < 3; ++i)
        if (hot == i + 2 && !pui::IsRectEmpty(*rects[i]))
            if (auto* br = surface.brush(pressed == i + 2 ? theme.buttonPressed : theme.buttonHover))
                t->FillRectangle(rectF(*rects[i]), *br);
    const float lw = static_cast<float>(std::max(1, static_cast<int>(std::lround(dpi / 96.0))));
    auto inner = [](const RECT& r) {
        return RECT{r.left + pui::Width(r) / 4, r.top + pui::Height(r) / 4, r.right - pui::Width(r) / 4,
                    r.bottom - pui::Height(r) / 4};
    };
    t->SetAntialiasMode(gfx::AntialiasMode::PerPrimitive);
    if (!pui::IsRectEmpty(b.close)) {
        const RECT c = inner(b.close);
        surface.drawLine(c.left, c.top, c.right, c.bottom, theme.buttonGlyph, lw);
        surface.drawLine(c.left, c.bottom, c.right, c.top, theme.buttonGlyph, lw);
    }
    t->SetAntialiasMode(gfx::AntialiasMode::Aliased);
    auto* br = surface.brush(theme.buttonGlyph);
    if (br == nullptr) return;
    if (!pui::IsRectEmpty(b.maximize)) {
        RECT mx = inner(b.maximize);
        if (maximized) pui::InflateRect(mx, -1, -1);
        t->DrawRectangle(rectF(mx), *br, lw);
    }
    if (!pui::IsRectEmpty(b.help))
        if (gfx::TextFormat* bold = surface.textFormat(theme.faceName, fontSize, true, false)) {
            bold->SetTextAlignment(gfx::TextAlignment::Center);
            t->DrawText(u"?", *bold, rectF(b.help), *br, gfx::DrawTextOptions::Clip);
        }
}

}  // namespace ui::docking
