/*
 * Holds the palettes by name, keeps a copy of the current one, and turns colours, lengths and font
 * settings into cached drawing objects. Painting code takes a palette from the manager and asks
 * the free functions for a pen, brush or font; these look in a cache first and create on a miss.
 * Replacing the palette under the current name changes the copy and posts a message to the
 * registered windows. Cached objects are keyed by their values, not by theme, so a palette change
 * does not make them outdated.
 */
#include "ui/docking/theme_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ui/message_loop.h"
#include "platform/ui/monitors.h"
#include "platform/ui/window.h"

namespace ui::docking {

namespace gfx = platform::gfx;
namespace pui = platform::ui;

namespace {

// Copies at most 31 units into the 32-unit array. The fill beforehand clears the rest, so a longer
// name is cut and still ends in a zero.
void setFace(ThemePalette& p, const char16_t* face) {
    std::fill(std::begin(p.faceName), std::end(p.faceName), u'\0');
    for (int i = 0; i < 31 && face[i] != u'\0'; ++i) p.faceName[i] = face[i];
}

std::map<uint64_t, gfx::HPEN>& penCache() {
    static std::map<uint64_t, gfx::HPEN> cache;
    return cache;
}
std::map<COLORREF, gfx::HBRUSH>& brushCache() {
    static std::map<COLORREF, gfx::HBRUSH> cache;
    return cache;
}
std::map<std::string, gfx::HFONT>& fontCache() {
    static std::map<std::string, gfx::HFONT> cache;
    return cache;
}

std::string narrowFace(const char16_t* face) {
    std::string out;
    for (; face != nullptr && *face != u'\0'; ++face) {
        const char16_t c = *face;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {  // the key only needs to tell faces apart
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

}  // namespace

// COLORREF is laid out as 0x00BBGGRR, so the accent 0xD77800 is red 0x00, green 0x78 and blue
// 0xD7.
ThemePalette defaultThemePalette() {
    ThemePalette p{};
    p.dockBackground = 0x000000;
    p.splitter = 0x000000;
    p.frameBorder = 0x664A3A;
    p.accent = 0xD77800;
    p.captionBackground = 0x82604D;
    p.captionText = 0xFFFFFF;
    p.buttonHover = 0xAC846E;
    p.buttonPressed = 0x664A3A;
    p.buttonGlyph = 0xFFFFFF;
    p.tabActiveBackground = 0xFFFFFF;
    p.tabActiveText = 0x000000;
    p.tabInactiveText = 0xFFFFFF;
    p.tabScrollArrow = 0xFFFFFF;
    p.floatOuterBorder = 0x30251E;
    p.floatInnerBorder = 0x664A3A;
    p.floatCaptionBackground = 0x82604D;
    p.floatCaptionText = 0xFFFFFF;
    p.scrollTrack = 0x1E1E1E;
    p.scrollButton = 0x2D2D2D;
    p.scrollThumb = 0x5A5A5A;
    p.scrollHot = 0x787878;
    p.scrollPressed = 0x969696;
    p.popupOuterFrame = 0x30251E;
    p.popupFrame = 0x664A3A;
    p.popupCaptionBackground = 0x82604D;
    p.popupCloseHot = 0xAC846E;
    p.popupBody = 0x000000;
    p.popupText = 0xFFFFFF;
    p.thinPopupBody = 0x302F2D;
    p.thinPopupFrame = 0x4C4945;
    p.thinPopupCloseGlyph = 0xEAE5DD;
    p.thinPopupCloseHot = 0x4C4945;
    p.editBackground = 0x1E1E1E;
    p.editText = 0xE6E6E6;
    p.editBorder = 0x5A5A5A;
    p.focusHighlight = 0xCC7A00;
    p.codeBackground = 0x1E1E1E;
    p.codeText = 0xE6E6E6;
    p.codeSelection = 0x784F26;
    p.codeSelectionInactive = 0x3C3C3C;
    p.listBackground = 0x262525;
    p.listText = 0xCCCCCC;
    p.listSelection = 0xCC7A00;
    p.listSelectionText = 0xFFFFFF;
    setFace(p, u"Microsoft YaHei");
    p.frameFontSize = 12.0f;
    p.gdiFontSize = 12.0f;
    return p;
}

// Starts from the classic palette, so the scroll, edit, code and list colours, focusHighlight, the
// face and the font sizes are the same in both themes. A field added to the struct has its classic
// value here until this function sets it too.
ThemePalette darkThemePalette() {
    ThemePalette p = defaultThemePalette();
    p.dockBackground = 0x1E1E1E;
    p.splitter = 0x1E1E1E;
    p.frameBorder = 0x3C3C3C;
    p.accent = 0xCC7A00;
    p.captionBackground = 0x262525;
    p.captionText = 0xCCCCCC;
    p.buttonHover = 0x3C3C3C;
    p.buttonPressed = 0x505050;
    p.buttonGlyph = 0xCCCCCC;
    p.tabActiveBackground = 0x1E1E1E;
    p.tabActiveText = 0xFFFFFF;
    p.tabInactiveText = 0x969696;
    p.tabScrollArrow = 0xCCCCCC;
    p.floatOuterBorder = 0x141414;
    p.floatInnerBorder = 0x3C3C3C;
    p.floatCaptionBackground = 0x262525;
    p.floatCaptionText = 0xCCCCCC;
    p.popupOuterFrame = 0x141414;
    p.popupFrame = 0x3C3C3C;
    p.popupCaptionBackground = 0x262525;
    p.popupCloseHot = 0x3C3C3C;
    p.popupBody = 0x1E1E1E;
    p.popupText = 0xCCCCCC;
    p.thinPopupBody = 0x1E1E1E;
    p.thinPopupFrame = 0x3C3C3C;
    p.thinPopupCloseGlyph = 0xCCCCCC;
    p.thinPopupCloseHot = 0x3C3C3C;
    return p;
}

// currentThemeName_ is still empty during both registrations and registerTheme rejects empty
// names, so neither palette becomes current or sends a message. That is why current_ is filled by
// hand afterwards.
QKThemeManager::QKThemeManager() {
    registerTheme(u"classic", defaultThemePalette());
    registerTheme(u"dark", darkThemePalette());
    currentThemeName_ = u"classic";
    const ThemePalette* classic = find(currentThemeName_);
    current_ = classic != nullptr ? *classic : ThemePalette{};
}

QKThemeManager& QKThemeManager::instance() {
    static QKThemeManager manager;
    return manager;
}

// The pointer leads into the map: registering the same name again overwrites the palette it points
// to, while registering other names leaves it untouched.
const ThemePalette* QKThemeManager::find(const std::u16string& name) const {
    auto it = themes_.find(name);
    return it == themes_.end() ? nullptr : &it->second;
}

void QKThemeManager::registerTheme(const char16_t* name, const ThemePalette& palette) {
    if (name == nullptr || *name == u'\0') return;
    const std::u16string key(name);
    themes_[key] = palette;
    // current_ is overwritten in place before the windows are told, so a reference obtained from
    // current() stays valid but shows the new colours at once.
    if (key == currentThemeName_) {
        current_ = palette;
        notifyThemeChanged();
    }
}

void QKThemeManager::registerWindow(HWND h) {
    if (h == nullptr) return;
    // One entry per handle, so a window registered twice still gets one message per change.
    if (std::find(registeredWindows_.begin(), registeredWindows_.end(), h) != registeredWindows_.end()) return;
    registeredWindows_.push_back(h);
}

void QKThemeManager::unregisterWindow(HWND h) {
    registeredWindows_.erase(std::remove(registeredWindows_.begin(), registeredWindows_.end(), h),
                             registeredWindows_.end());
}

void QKThemeManager::notifyThemeChanged() {
    const std::vector<HWND> copy = registeredWindows_;
    for (HWND h : copy)
        if (pui::IsWindow(h)) pui::PostMessage(h, kThemeChangedMessage, 0, 0);
}

unsigned windowDpi(HWND h) {
    if (h != nullptr && pui::IsWindow(h)) {
        const unsigned dpi = pui::GetDpiForWindow(h);
        if (dpi != 0) return dpi;
    }
    const unsigned system = pui::GetDpiForSystem();
    return system != 0 ? system : 96;
}

// Adding 0.5 and truncating rounds positive values: 5 at 144 DPI is 7.5 and gives 8. Zero and
// negative lengths give 1, so this does not suit offsets that may be 0.
int scaleForDpi(int length96, unsigned dpi) {
    const int v = static_cast<int>(static_cast<double>(length96) * dpi / 96.0 + 0.5);
    return std::max(1, v);
}

int scaleForWindow(int length96, HWND h) { return scaleForDpi(length96, windowDpi(h)); }

gfx::HPEN getThemePen(int width, COLORREF colour) {
    // The low 16 bits of the width sit above the 32 colour bits: width 1 with colour 0xFFFFFF
    // gives 0x100FFFFFF.
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint16_t>(width)) << 32) | colour;
    auto& cache = penCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    gfx::HPEN pen = gfx::CreatePen(gfx::PS_SOLID, width, colour);
    if (pen) cache.emplace(key, pen);
    return pen;
}

gfx::HBRUSH getThemeSolidBrush(COLORREF colour) {
    auto& cache = brushCache();
    if (auto it = cache.find(colour); it != cache.end()) return it->second;
    gfx::HBRUSH brush = gfx::CreateSolidBrush(colour);
    if (brush) cache.emplace(colour, brush);
    return brush;
}

gfx::HFONT getCachedFont(const char16_t* face, int pixelHeight, bool bold) {
    char key[96];
    std::snprintf(key, sizeof key, "%s|%d|%d", narrowFace(face).c_str(), pixelHeight, bold ? 1 : 0);
    auto& cache = fontCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    gfx::LOGFONTW lf;
    // As in GDI, a negative lfHeight asks for a character height instead of a cell height. Heights
    // below 2, zero and negative ones included, become -1.
    lf.lfHeight = -(pixelHeight >= 2 ? pixelHeight : 1);
    lf.lfWeight = bold ? 700 : 400;
    lf.lfCharSet = gfx::DEFAULT_CHARSET;
    lf.lfQuality = gfx::CLEARTYPE_QUALITY;
    const char16_t* name = (face != nullptr && *face != u'\0') ? face : u"Microsoft YaHei";
    for (int i = 0; i < 31 && name[i] != u'\0'; ++i) lf.lfFaceName[i] = name[i];
    gfx::HFONT font = gfx::CreateFontIndirectW(lf);
    if (font) cache.emplace(key, font);
    return font;
}

gfx::HFONT getThemeFont(HWND h) {
    const unsigned dpi = windowDpi(h);
    const ThemePalette& p = QKThemeManager::instance().current();
    // The size is cut to whole pixels at 96 DPI before it is scaled: 12 at 144 DPI gives 18. A
    // positive size is kept from dropping to 0.
    const int s = static_cast<int>(p.gdiFontSize);
    int height = static_cast<int>(static_cast<double>(s) * dpi / 96.0 + 0.5);
    if (s > 0 && height <= 0) height = 1;
    return getCachedFont(p.faceName, height, false);
}

ThemeCacheSizes themeCacheSizes() { return {penCache().size(), brushCache().size(), fontCache().size()}; }

}  // namespace ui::docking
