/*
 * Lays out, draws and hit-tests a row of text and icon buttons, plus an optional coloured group
 * button, inside a window owned by someone else. Text buttons get their rectangles in create;
 * those of right-aligned buttons and of the group button are computed while painting, so clicks on
 * them rely on an earlier paint. The same bar can be drawn through Direct2D or GDI, with the same
 * geometry for the buttons. A click is sent to the owner as a message and then to the callback;
 * the bar does not change its selection itself.
 */
#include "ui/docking/pane_header_bar.h"

#include <algorithm>
#include <map>
#include <optional>
#include <cmath>

#include "app/ui_scale.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"
#include "platform/gfx/text_layout.h"
#include "platform/gfx/resources.h"
#include "platform/gfx/text_format.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/link_groups.h"
#include "ui/docking/theme_manager.h"

namespace ui::docking {

const platform::gfx::Image* headerIconImage(int resourceId) {
    // Decoded at the first paint that needs it and kept for the process (UI thread only).
    static std::map<int, std::optional<platform::gfx::Image>> decoded;
    auto it = decoded.find(resourceId);
    // A failed decode is stored too, as an empty entry, so it gives null from then on without
    // another attempt. Map entries do not move when others are added, so a returned pointer stays
    // valid.
    if (it == decoded.end()) it = decoded.emplace(resourceId, platform::gfx::DecodePng(platform::gfx::ResourcePng(resourceId))).first;
    return it->second ? &*it->second : nullptr;
}

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::COLORREF kGrey = 0x808080;
constexpr pui::COLORREF kDotOutline = 0xEEE6E4;

// Rounded to whole pixels and at least 1: a size of 9 at scale 1.5 is 13.5 and gives 14.
int uiFontPixels() { return std::max(1, static_cast<int>(std::lround(uiFontSize() * currentUiScale()))); }

// A COLORREF has red in its lowest byte, ARGB has blue there, so the channels change places and
// full opacity is added: 0xEEE6E4 becomes 0xFFE4E6EE.
uint32_t argbOf(pui::COLORREF c) {
    return 0xFF000000u | (static_cast<uint32_t>(pui::GetRValue(c)) << 16) |
           (static_cast<uint32_t>(pui::GetGValue(c)) << 8) | pui::GetBValue(c);
}

// Measured on a screen DC, so no window is needed. If the DC or the metrics cannot be had, the
// font's pixel size stands in for the height.
int textHeightOf(const gfx::HFONT& font) {
    pui::HDC dc = pui::GetDC(nullptr);
    if (dc == nullptr) return uiFontPixels();
    gfx::HGDIOBJ old = dc->SelectObject(font);
    gfx::TEXTMETRICW tm;
    const int h = dc->GetTextMetricsW(&tm) ? tm.tmHeight : uiFontPixels();
    if (old) dc->SelectObject(old);
    pui::ReleaseDC(nullptr, dc);
    return h;
}

}  // namespace

// Slot 2 differs from the other slots only in the last flag; face and size are the same for all.
gfx::HFONT uiSlotFont(int slot) {
    return getCachedFont(QKThemeManager::instance().current().faceName, uiFontPixels(), slot == 2);
}

// Follows the font of slot 2 with 6 pixels to spare: a text height of 15 gives 21, and one of 8 is
// raised to 16.
int headerBarHeight() { return std::max(16, textHeightOf(uiSlotFont(2)) + 6); }

// Places the buttons side by side from x 10, each 10 wider than its text: widths 40 and 30 give 10
// to 60 and 60 to 100. Ids are the positions in the list, so the initial selection 0 is the first
// text. Without a DC the texts count as zero wide.
std::unique_ptr<CPaneHeaderBar> CPaneHeaderBar::create(pui::HWND owner, const std::vector<std::string>& texts,
                                                       ClickCallback callback) {
    auto bar = std::make_unique<CPaneHeaderBar>(owner);
    bar->onClick = std::move(callback);
    const int h = headerBarHeight();
    pui::HDC dc = pui::GetDC(owner);
    gfx::HGDIOBJ old;
    if (dc != nullptr) old = dc->SelectObject(uiSlotFont(2));
    int x = 10;
    for (size_t i = 0; i < texts.size(); ++i) {
        pui::SIZE ext{0, 0};
        if (dc != nullptr) {
            const std::u16string w = platform::os::utf8ToUtf16(texts[i]);
            dc->GetTextExtentPoint32W(w.c_str(), static_cast<int>(w.size()), &ext);
        }
        auto b = std::make_unique<HeaderButton>();
        b->text = texts[i];
        b->rect = pui::RECT{x, 0, x + ext.cx + 10, h};
        b->id = static_cast<int32_t>(i);
        x = b->rect.right;
        bar->buttons_.push_back(std::move(b));
    }
    if (dc != nullptr) {
        if (old) dc->SelectObject(old);
        pui::ReleaseDC(owner, dc);
    }
    bar->selected = 0;
    return bar;
}

// Slots count from the right edge. With h 20 and scale 1 the step is 22, so slot 0 spans right -
// 18 to right and slot 1 spans right - 40 to right - 22, a gap of 4. The bar's origin is not
// included; callers add it.
pui::RECT CPaneHeaderBar::rightAlignedRect(const HeaderButton& b, const pui::RECT& paint, int h) {
    const int step = h + static_cast<int>(std::lround(4 * currentUiScale())) - 2;
    const int g = paint.right - step * b.rightSlot;
    return pui::RECT{g - h + 2, paint.top + 1, g, paint.top + h - 1};
}

// Takes the same columns as slot 0 before the origin is added. It already contains originY, so
// callers use it as it is, unlike the button rectangles.
pui::RECT CPaneHeaderBar::groupRect(const pui::RECT& paint, int h) const {
    return pui::RECT{paint.right - h + 2, paint.top + originY, paint.right, paint.top + originY + h - 2};
}

// Asks for the cursor position at the time of the call, in the owner's client coordinates. The bar
// keeps no hover state, so a highlight changes only when the owner paints again.
bool CPaneHeaderBar::hovered(const pui::RECT& clientRect) const {
    pui::POINT cursor{0, 0};
    if (!pui::GetCursorPos(&cursor) || owner_ == nullptr) return false;
    pui::ScreenToClient(owner_, &cursor);
    return pui::PtInRect(clientRect, cursor);
}

// Draws into a target on which the caller has begun drawing and will end it; without a target
// nothing happens.
void CPaneHeaderBar::render(D2DHwndSurface& surface, const pui::RECT& paint) {
    gfx::DeviceContext* ctx = surface.target();
    if (ctx == nullptr) return;
    const int h = headerBarHeight();
    const float scale = currentUiScale();
    // The half pixel puts the line on the centre of a pixel row, so a width of 1 covers one row
    // sharply.
    if (separator)
        surface.drawLine(0.0f, h + 0.5f, static_cast<float>(pui::Width(paint)), h + 0.5f, kGrey, 1.0f);
    gfx::TextFormat* bold = surface.textFormat(QKThemeManager::instance().current().faceName,
                                               static_cast<float>(uiFontPixels()), true, false);
    for (auto& bp : buttons_) {
        HeaderButton& b = *bp;
        if (!b.visible) continue;
        // Stored back into the button so that hitTestClick finds it where it was last drawn.
        if (b.rightAligned) b.rect = rightAlignedRect(b, paint, h);
        const pui::RECT r{b.rect.left + originX, b.rect.top + originY, b.rect.right + originX, b.rect.bottom + originY};
        const bool hot = hovered(r);
        if (b.iconId != 0) {
            if (hot) ctx->FillRectangle(gfx::RectF{float(r.left), float(r.top), float(r.right), float(r.bottom)},
                                        *surface.brush(kGrey));
            if (const gfx::Image* img = headerIconImage(b.iconId)) {
                // A whole number of pixels for the square icon: h 20 gives 14.4, cut to 14.
                const float s = std::trunc(h * 0.72f);
                const float cx = (r.left + r.right) / 2.0f, cy = (r.top + r.bottom) / 2.0f;
                ctx->DrawImage(*img, gfx::RectF{cx - s / 2, cy - s / 2, cx + s / 2, cy + s / 2}, 1.0f);
            }
            continue;
        }
        if (bold == nullptr) continue;
        const pui::COLORREF colour = (b.id == selected || hot) ? b.activeColour : b.normalColour;
        const std::u16string text = platform::os::utf8ToUtf16(b.text);
        const float midY = static_cast<float>(b.rect.top + (b.rect.bottom - b.rect.top) / 2 + originY);
        if (b.checkState == -1) {
            bold->SetTextAlignment(gfx::TextAlignment::Center);
            ctx->DrawText(text, *bold, gfx::RectF{float(r.left), midY - h / 2.0f, float(r.right), midY + h / 2.0f},
                          *surface.brush(colour));
        } else {
            const int icon = static_cast<int>(std::lround(14 * scale));
            const int gap = static_cast<int>(std::lround(4 * scale));
            auto layout = gfx::Factory::instance().CreateTextLayout(text, *bold, 10000.0f, 1000.0f);
            const int textW = layout ? static_cast<int>(std::ceil(layout->GetMetrics().width)) : 0;
            // Centres image, gap and text as one group. At scale 1, a button from 10 to 110 with a
            // text of 50 leaves 32, so the image starts at 26 and the text at 44. If the text is
            // too wide, the image stays 2 from the left edge.
            const int x0 = std::max(b.rect.left + originX + (b.rect.right - b.rect.left - textW - gap - icon) / 2,
                                    b.rect.left + originX + 2);
            if (const gfx::Image* img = headerIconImage(b.checkState == 1 ? 383 : 384))
                ctx->DrawImage(*img, gfx::RectF{float(x0), float(r.top), float(x0 + icon), float(r.bottom)}, 1.0f);
            bold->SetTextAlignment(gfx::TextAlignment::Leading);
            ctx->DrawText(text, *bold,
                          gfx::RectF{float(x0 + icon + gap), midY - h / 2.0f, float(r.right) + 200.0f, midY + h / 2.0f},
                          *surface.brush(colour));
        }
    }
    if (group_) {
        group_->rect = groupRect(paint, h);
        const pui::RECT& g = group_->rect;
        const gfx::RectF box{float(g.left), float(g.top), float(g.right), float(g.bottom)};
        const bool hot = hovered(g);
        ctx->FillRectangle(box, *surface.brush(hot ? kGrey : 0x000000));
        ctx->DrawRectangle(box, *surface.brush(0x000000), 1.0f);
        const float cx = float((g.left + g.right) / 2), cy = float((g.top + g.bottom) / 2);
        const float radius = h * 0.21f;
        const gfx::EllipseF dot{gfx::PointF{cx, cy}, radius, radius};
        ctx->FillEllipse(dot, *surface.brush(linkGroupColour(group_->id)));
        ctx->DrawEllipse(dot, *surface.brush(kDotOutline), 0.05f * h);
    }
}

// The GDI way of drawing the bar. It stores the rectangles as render does, and puts the caller's
// pen and font back after use.
void CPaneHeaderBar::paintGdi(gfx::DC& dc, const pui::RECT& paint) {
    const int h = headerBarHeight();
    if (separator) {
        gfx::HGDIOBJ oldPen = dc.SelectObject(getThemePen(1, kGrey));
        dc.MoveToEx(paint.left, paint.top + h, nullptr);
        dc.LineTo(paint.right, paint.top + h);
        if (oldPen) dc.SelectObject(oldPen);
    }
    gfx::HGDIOBJ oldFont = dc.SelectObject(uiSlotFont(1));
    dc.SetBkMode(gfx::TRANSPARENT);
    gfx::TEXTMETRICW tm;
    const int textH = dc.GetTextMetricsW(&tm) ? tm.tmHeight : uiFontPixels();
    for (auto& bp : buttons_) {
        HeaderButton& b = *bp;
        if (!b.visible) continue;
        if (b.rightAligned) b.rect = rightAlignedRect(b, paint, h);
        const pui::RECT r{b.rect.left + originX, b.rect.top + originY, b.rect.right + originX, b.rect.bottom + originY};
        const bool hot = hovered(r);
        if (b.iconId != 0) {
            if (hot) dc.FillRect(r, getThemeSolidBrush(kGrey));
            if (const gfx::Image* img = headerIconImage(b.iconId)) {
                const float s = std::trunc(h * 0.72f);
                const float cx = (r.left + r.right) / 2.0f, cy = (r.top + r.bottom) / 2.0f;
                dc.GpDrawImage(*img, cx - s / 2, cy - s / 2, s, s, 1.0f, gfx::Interpolation::HighQualityBicubic);
            }
            continue;
        }
        dc.SetTextColor((b.id == selected || hot) ? b.activeColour : b.normalColour);
        const std::u16string text = platform::os::utf8ToUtf16(b.text);
        pui::SIZE ext{0, 0};
        dc.GetTextExtentPoint32W(text.c_str(), static_cast<int>(text.size()), &ext);
        const int x = r.left + (pui::Width(r) - ext.cx) / 2;
        const int y = r.top + (pui::Height(r) - textH) / 2;
        dc.TextOutW(x, y, text.c_str(), static_cast<int>(text.size()));
    }
    if (oldFont) dc.SelectObject(oldFont);
    if (group_) {
        group_->rect = groupRect(paint, h);
        const pui::RECT& g = group_->rect;
        dc.FillRect(g, getThemeSolidBrush(hovered(g) ? kGrey : 0x000000));
        const float cx = float((g.left + g.right) / 2), cy = float((g.top + g.bottom) / 2);
        const float radius = h * 0.21f;
        dc.GpFillEllipse(cx - radius, cy - radius, 2 * radius, 2 * radius, argbOf(linkGroupColour(group_->id)));
        dc.GpDrawEllipse(cx - radius, cy - radius, 2 * radius, 2 * radius, argbOf(kDotOutline), 0.05f * h);
    }
}

// Takes a point in the owner's client coordinates. The first visible button under it wins, and the
// group button is tried only when no button was hit.
void CPaneHeaderBar::hitTestClick(pui::POINT pt) {
    for (auto& bp : buttons_) {
        const HeaderButton& b = *bp;
        if (!b.visible) continue;
        const pui::RECT r{b.rect.left + originX, b.rect.top + originY, b.rect.right + originX, b.rect.bottom + originY};
        if (!pui::PtInRect(r, pt)) continue;
        // The owner may replace this bar while it handles the message: nothing of it is read after.
        const int32_t id = b.id;
        // The message is handled before SendMessage returns, so text and callback have to be local
        // copies by then.
        const std::string text = b.text;
        const auto callback = onClick;
        pui::SendMessage(owner_, kHeaderButtonMessage, 0, id);
        if (callback) callback(static_cast<uint32_t>(id), text.c_str());
        return;
    }
    if (group_ && pui::PtInRect(group_->rect, pt)) pui::SendMessage(owner_, kHeaderButtonMessage, 0, kGroupButtonId);
}

// The remaining buttons keep their ids and places, and the gap is not closed. The selection is
// dropped even if another button had it. An unknown pointer changes nothing.
void CPaneHeaderBar::removeButton(const HeaderButton* button) {
    auto it = std::find_if(buttons_.begin(), buttons_.end(), [&](const auto& b) { return b.get() == button; });
    if (it == buttons_.end()) return;
    buttons_.erase(it);
    selected = -1;
}

// The factor applies to the current rectangles, so repeated calls multiply and their rounding adds
// up. Edges are rounded one by one, which keeps neighbours touching: at 1.25, 10 to 60 and 60 to
// 100 become 13 to 75 and 75 to 125. The form of the test also turns away NaN.
void CPaneHeaderBar::scale(double factor) {
    if (!(factor > 0.0) || factor == 1.0) return;
    auto s = [factor](int32_t& v) { v = static_cast<int32_t>(std::lround(v * factor)); };
    auto scaleRect = [&](pui::RECT& r) {
        s(r.left);
        s(r.top);
        s(r.right);
        s(r.bottom);
    };
    for (auto& b : buttons_) scaleRect(b->rect);
    if (group_) scaleRect(group_->rect);
}

}  // namespace ui::docking
