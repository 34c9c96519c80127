#pragma once
// Where DrawText puts its lines: prefix characters, line breaks, word breaking, end ellipsis ("..."),
// horizontal and vertical alignment and the calculated rectangle, as geometry the device context then
// draws. Widths are whole pixels (the rounded advance of the unhinted glyphs).

#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/fonts.h"
#include "platform/gfx/win_types.h"

namespace platform::gfx {

// DrawText flags.
inline constexpr UINT DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                      DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
                      DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
                      DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000,
                      DT_WORD_ELLIPSIS = 0x40000;

struct TextLinePlacement {
    std::u16string text;  // what is drawn on the line (prefixes removed, ellipsis added)
    int x = 0;            // left end of the line
    int y = 0;            // top of the line's cell
    int width = 0;
    int underline = -1;   // index in `text` of the prefixed (underlined) character, or -1
};

struct DrawTextPlacement {
    std::vector<TextLinePlacement> lines;
    RECT calcRect;   // what DT_CALCRECT writes back
    int height = 0;  // the return value of DrawText
};

DrawTextPlacement PlaceDrawText(const ResolvedFont& font, std::u16string_view text, const RECT& rect, UINT flags);

// Whole-pixel extent of a run, and the extents of each of its prefixes (partial[i] covers characters
// 0..i), as GetTextExtentExPoint gives them.
int TextExtentPx(const ResolvedFont& font, std::u16string_view text);
std::vector<int> PartialExtentsPx(const ResolvedFont& font, std::u16string_view text);

}  // namespace platform::gfx
