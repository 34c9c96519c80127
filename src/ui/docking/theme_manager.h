#pragma once
// The process-wide theme: named colour palettes, the current one that painting code reads directly,
// the windows told of a palette change (message 0x8100), and the never-shrinking caches of pens,
// solid brushes and fonts. UI thread only; only the first `instance` call is guarded.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/types.h"

namespace ui::docking {

using platform::ui::COLORREF;
using platform::ui::HWND;

constexpr platform::ui::UINT kThemeChangedMessage = 0x8100;

struct ThemePalette {
    COLORREF dockBackground, splitter, frameBorder, accent, captionBackground, captionText, buttonHover,
        buttonPressed, buttonGlyph, tabActiveBackground, tabActiveText, tabInactiveText, tabScrollArrow,
        floatOuterBorder, floatInnerBorder, floatCaptionBackground, floatCaptionText, scrollTrack,
        scrollButton, scrollThumb, scrollHot, scrollPressed, popupOuterFrame, popupFrame,
        popupCaptionBackground, popupCloseHot, popupBody, popupText, thinPopupBody, thinPopupFrame,
        thinPopupCloseGlyph, thinPopupCloseHot, editBackground, editText, editBorder, focusHighlight,
        codeBackground, codeText, codeSelection, codeSelectionInactive, listBackground, listText,
        listSelection, listSelectionText;
    char16_t faceName[32];
    float frameFontSize;
    float gdiFontSize;
};

ThemePalette defaultThemePalette();  // "classic"
ThemePalette darkThemePalette();     // "dark"

class QKThemeManager {
public:
    static QKThemeManager& instance();

    // A null or empty name does nothing; under the current name the palette becomes current at once
    // and every registered window is told.
    void registerTheme(const char16_t* name, const ThemePalette& palette);
    void registerWindow(HWND h);
    void unregisterWindow(HWND h);
    // Posts 0x8100 to every registered handle that is still a window.
    void notifyThemeChanged();

    const ThemePalette& current() const { return current_; }
    const std::u16string& currentThemeName() const { return currentThemeName_; }
    const std::vector<HWND>& registeredWindows() const { return registeredWindows_; }
    const ThemePalette* find(const std::u16string& name) const;

private:
    QKThemeManager();
    std::map<std::u16string, ThemePalette> themes_;
    std::u16string currentThemeName_;
    ThemePalette current_{};
    std::vector<HWND> registeredWindows_;
};

// The DPI of a live window (else the system's, else 96), and a 96-DPI length scaled to it:
// round(L × dpi / 96), at least 1.
unsigned windowDpi(HWND h);
int scaleForDpi(int length96, unsigned dpi);
int scaleForWindow(int length96, HWND h);

// Cached GDI objects, never deleted by their users. A failed creation is not cached: the next call
// tries again.
platform::gfx::HPEN getThemePen(int width, COLORREF colour);
platform::gfx::HBRUSH getThemeSolidBrush(COLORREF colour);
platform::gfx::HFONT getCachedFont(const char16_t* face, int pixelHeight, bool bold);
// The current palette's user-interface font at the window's DPI.
platform::gfx::HFONT getThemeFont(HWND h);
// How many objects each cache holds (tests).
struct ThemeCacheSizes {
    size_t pens, brushes, fonts;
};
ThemeCacheSizes themeCacheSizes();

}  // namespace ui::docking
