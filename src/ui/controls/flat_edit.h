#pragma once
// The front end's single-line edit box: the layer's "Edit" control with a frame of its own drawn in
// the non-client area (a one-pixel border that takes the focus colour while the box has the focus,
// and a margin on both sides), an optional clear button ("×") at the right end shown while the box
// holds text, and a grey cue text shown while the box is empty. Without a font of its own it takes its
// parent's (the theme's when the parent has none), again after a DPI change. Its colours are
// copied from the current palette at construction; it does not follow later theme changes. UI thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/window.h"

namespace ui::controls {

class QKFlatEdit : public platform::ui::Window {
public:
    QKFlatEdit();
    ~QKFlatEdit() override;

    // Creates the edit child; client or static edges and a plain border asked for are dropped,
    // since the control draws its own frame.
    bool create(platform::ui::DWORD style, platform::ui::DWORD exStyle, const platform::ui::RECT& r,
                platform::ui::HWND parent, platform::ui::UINT id);

    void setCueText(std::u16string text);
    const std::u16string& cue() const { return cueText; }
    // The cue text shows while there is one and the box holds no text.
    bool cueShown() const;
    // The colour the frame is drawn in now.
    platform::ui::COLORREF frameColour() const { return focused ? focusBorderColour : borderColour; }
    // The margin left and right of the text at the control's DPI.
    int margin() const;
    // The clear button's width while it is shown, else 0.
    int clearButtonWidth() const;
    // The clear button's rectangle in window coordinates.
    platform::ui::RECT clearButtonRect() const;
    // Turns the clear button on or off; it shows while the box holds text.
    void enableClearButton(bool on);
    // Refuses a change that would make the text's GBK form longer than maxBytes, or, with its
    // carriage returns left out, longer than maxBytesWithoutCr (0: no such limit): the text and the
    // caret at the refused input come back, so the box never shows more than its field keeps.
    // maxBytes 0 turns the limit off.
    void setGbkByteLimit(std::size_t maxBytes, std::size_t maxBytesWithoutCr = 0);

    std::function<void(const std::u16string&)> onChange;
    std::u16string cueText;
    platform::ui::COLORREF backgroundColour, textColour, borderColour, focusBorderColour;
    bool focused = false;
    bool ownsFont = false;
    bool clearButtonEnabled = false;
    bool clearButtonVisible = false;
    bool clearButtonHot = false;

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

private:
    void chooseFont();
    void applyColours();
    void recalcFrame();
    void repaintFrame();
    void setHot(bool hot);
    bool inClearButton(platform::ui::LPARAM screenPoint) const;
    void paintFrame(platform::gfx::DC& dc);
    // At the box's EN_CHANGE: false when the change was refused (and undone).
    bool keepWithinGbkLimit();

    platform::gfx::HFONT font_;
    std::size_t gbkLimit_ = 0, gbkLimitWithoutCr_ = 0;
    std::u16string acceptedText_;
};

// The look of a dialog's text field: dark background, light text, the given border, the accent as the
// focus border and the UI-scale set's `Normal` font; the frame is recomputed and repainted.
void applyDialogEditLook(QKFlatEdit& edit, platform::ui::COLORREF borderColour);

// The mid colour of two, per component ((a + b) / 2, integer division).
platform::ui::COLORREF averageColour(platform::ui::COLORREF a, platform::ui::COLORREF b);
// Three parts of the background and one of the focus colour, per component (integer division).
platform::ui::COLORREF hotClearButtonColour(platform::ui::COLORREF background, platform::ui::COLORREF focus);

}  // namespace ui::controls
