#pragma once
// The header bar: the strip of self-drawn buttons at the top of a pane (and of the main frame and
// the option sub-views). Text buttons switch the owner's views (the selected one highlighted), icon
// buttons sit at the right edge, and the link-group button at the right end shows the coloured dot of
// the owner's link group. A click on a button sends 0xC10 (lParam = the button id, 999 for the group
// button) to the owner. Coordinates are the owner's client pixels; the origin is added when painting
// and hit-testing. UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/image.h"
#include "platform/ui/types.h"


namespace ui::docking {

class D2DHwndSurface;

constexpr platform::ui::UINT kHeaderButtonMessage = 0xC10;
constexpr int kGroupButtonId = 999;

// The image of an icon resource as the bars draw it, decoded once; null when there is none.
const platform::gfx::Image* headerIconImage(int resourceId);

struct HeaderButton {
    platform::ui::RECT rect{0, 0, 0, 0};
    std::string text;  // UTF-8
    platform::ui::COLORREF normalColour = 0xFFFFFF;
    platform::ui::COLORREF activeColour = 0xFF9966;
    int32_t id = 0;
    bool visible = true;
    int32_t iconId = 0;
    int32_t checkState = -1;  // -1 no check box, 1 checked, else unchecked
    bool rightAligned = false;
    int32_t rightSlot = 0;
};

class CPaneHeaderBar {
public:
    using ClickCallback = std::function<void(uint32_t id, const char* text)>;

    // Text buttons measured in the bold user-interface font, from x = 10; selected 0.
    static std::unique_ptr<CPaneHeaderBar> create(platform::ui::HWND owner, const std::vector<std::string>& texts,
                                                  ClickCallback callback);
    explicit CPaneHeaderBar(platform::ui::HWND owner) : owner_(owner) {}

    void render(D2DHwndSurface& surface, const platform::ui::RECT& paint);
    void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& paint);
    void hitTestClick(platform::ui::POINT client);
    void removeButton(const HeaderButton* button);
    void scale(double factor);

    platform::ui::HWND owner() const { return owner_; }
    std::vector<std::unique_ptr<HeaderButton>>& buttons() { return buttons_; }
    HeaderButton* groupButton() const { return group_.get(); }
    void setGroupButton(std::unique_ptr<HeaderButton> b) { group_ = std::move(b); }
    int32_t selected = -1;
    int32_t originX = 0, originY = 0;
    bool separator = true;
    ClickCallback onClick;

    // The rectangle a right-aligned button takes in a paint rectangle (both paths use it).
    static platform::ui::RECT rightAlignedRect(const HeaderButton& b, const platform::ui::RECT& paint, int barHeight);
    // The group button's box at the right end of the paint rectangle.
    platform::ui::RECT groupRect(const platform::ui::RECT& paint, int barHeight) const;

private:
    bool hovered(const platform::ui::RECT& clientRect) const;
    platform::ui::HWND owner_;
    std::vector<std::unique_ptr<HeaderButton>> buttons_;
    std::unique_ptr<HeaderButton> group_;
};

// The height of header bars in the current user-interface font: its text height + 6, at least 16.
int headerBarHeight();
// The user-interface font of a slot (1 normal, 2 bold) at the current UI scale.
platform::gfx::HFONT uiSlotFont(int slot);

}  // namespace ui::docking
