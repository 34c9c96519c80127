#pragma once
// The fonts and pixel metrics of a UI scale. Every self-drawn window sizes its text from the user font
// size (pixels at 96 DPI) times the UI scale of the window being drawn; a font set holds the seven GDI
// fonts and eight measured metrics of one (scale, user font size) pair. Sets are built once, kept in
// one process-wide list in creation order and never change; windows keep slot numbers and metric ids
// and resolve them at each paint.
//
// Threads: getUIScaleFontSet and getScaledMetric may be called from any thread. Their common path reads
// only the calling thread's cached pointer, the set's immutable fields and the generation that
// destroyUiGdiResources raises, so no thread keeps a set after the list was emptied. Searching,
// building and appending happen under the font-set mutex, which refreshChildWindowFontProc and
// destroyUiGdiResources take too. The shared palette is written only at start and close, on the UI
// thread.

#include <array>
#include <cstdint>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/types.h"

namespace chart::engine {

using platform::gfx::COLORREF;
using platform::gfx::HFONT;
using platform::gfx::HGDIOBJ;
using platform::gfx::SIZE;

enum UiFontSlot : int32_t { HeadingBold = 0, Bold = 1, Normal = 2, NormalAlt = 3, Small = 4, Large = 5, Mono = 6 };
inline constexpr int kUiFontSlots = 7;

enum UiMetricId : int32_t {
  HeadingCharWidth = 0,
  BoldTextHeight = 1,
  TextHeight = 2,
  AltTextHeight = 3,
  SmallTextHeight = 4,
  CharWidth = 5,
  DigitWidth = 6,
  RowHeight = 7,
  FontPixelSize = 8,  // not stored: the user font size at the current scale, computed on each call
};
inline constexpr int kUiStoredMetrics = 8;

// A metric reference: (id, 0) names a metric of the set, (-1, n) a fixed n pixels.
struct UiMetric {
  int32_t id = -1;
  int32_t pixels = 0;
};

struct UiScaleFontSet {
  float scale = 0;
  int32_t userFontSize = 0;
  std::array<HFONT, kUiFontSlots> fonts{};
  // What WM_SETFONT carries for the font of each slot (the address of `fonts[s]`); a window answers
  // WM_GETFONT with it, or with the font object itself.
  std::array<const HFONT*, kUiFontSlots> fontHandles{};
  std::array<int32_t, kUiStoredMetrics> metrics{};
  int32_t effectiveFontSize = 0;

  // The font of slot s, null for a slot outside 0..6 (a stored -1 means "no font of the set").
  const HFONT* slot(int32_t s) const {
    return s >= 0 && s < kUiFontSlots && fonts[static_cast<size_t>(s)] ? &fonts[static_cast<size_t>(s)] : nullptr;
  }
};

// The set of the current UI scale and user font size; never null. Valid until destroyUiGdiResources.
const UiScaleFontSet* getUIScaleFontSet();
// Fills a zeroed set: the fonts of the slot table, then the metrics measured on the screen DC.
void buildUiScaleFontSet(UiScaleFontSet* set, float scale, int32_t userFontSize, int32_t effectiveFontSize);
int32_t getScaledMetric(const UiMetric& metric);

// EnumChildWindows callback: a window whose font belongs to any set gets the same slot of the current
// set (WM_SETFONT, redraw); other windows keep theirs. Always true.
bool refreshChildWindowFontProc(platform::ui::HWND hwnd, platform::ui::LPARAM lParam);
// The window itself, then every descendant.
void refreshWindowFonts(platform::ui::HWND hwnd);

// Once at start on the UI thread before any window: the shared palette, the first set, the awareness
// line. Once at close: the palette and every set.
void initUiScaleAndGdiResources();
void destroyUiGdiResources();

// How many sets the list holds (tests and diagnostics).
int uiScaleFontSetCount();

// The shared palette, selected by (kind, width, style, colour). `copy` 1 picks the second handle of a
// colour that has two (the solid 1-px pens and brushes of 0x3232FF and 0x35AC35). Null when the palette
// does not hold that object or is not created.
enum class PalettePen { Solid1, Dot1, Solid2, Dash1Gap10, Dash4Gap4, Dash2Gap6 };
HGDIOBJ palettePen(PalettePen style, COLORREF colour, int copy = 0);
HGDIOBJ paletteBrush(COLORREF colour, int copy = 0);
int paletteObjectCount();

// The text height of slot 0..7 of the current set for the UI scale's row heights (0 otherwise).
int32_t uiFontSlotTextHeight(int32_t slot);

}  // namespace chart::engine
