/*
 * Builds and shares the fonts, text metrics, pens and brushes that self-drawn windows use at a UI
 * scale. A request for the current set tries the calling thread's cached pointer, then the locked
 * list, and builds a set when the pair of scale and font size is new. After a scale change,
 * refreshWindowFonts traces a window's font back to its slot and sends it that slot of the current
 * set. Palette lookups find nothing until initUiScaleAndGdiResources has run, and
 * destroyUiGdiResources ends the life of every set handed out.
 */
#include "chart/engine/draw/ui_scale_fonts.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "app/ui_scale.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "platform/gfx/dc.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/window.h"

namespace chart::engine {

namespace gfx = platform::gfx;
namespace pui = platform::ui;

namespace {

struct SlotSpec {
  const char16_t* face;
  int sizeDelta;
  int weight;
};
// Rows follow the order of UiFontSlot. With an effective size of 14 the font heights are 20, 15,
// 14, 14, 12, 18 and 16.
constexpr SlotSpec kSlots[kUiFontSlots] = {
    {u"微软雅黑", 6, 700}, {u"微软雅黑", 1, 700}, {u"微软雅黑", 0, 400}, {u"微软雅黑", 0, 400},
    {u"微软雅黑", -2, 400}, {u"微软雅黑", 4, 400}, {u"Consolas", 2, 400},
};

std::mutex g_setsMutex;
// Sets are held by pointer because callers, thread caches and windows keep addresses into them,
// which must survive growth of the vector.
std::vector<std::unique_ptr<UiScaleFontSet>> g_sets;  // guarded by g_setsMutex; grows until destroyed
// Raised by destroyUiGdiResources: a thread's cached pointer of an older generation is never returned.
std::atomic<uint64_t> g_generation{1};

struct ThreadCache {
  const UiScaleFontSet* set = nullptr;
  uint64_t generation = 0;
};
thread_local ThreadCache t_cache;

// Measures only the first UTF-16 unit of the text; an empty font gives (0, 0).
SIZE measure(gfx::DC& dc, const HFONT& font, const char16_t* text) {
  SIZE size{};
  if (!font) return size;
  const HGDIOBJ old = dc.SelectObject(font);
  dc.GetTextExtentPoint32W(text, 1, &size);
  if (old) dc.SelectObject(old);
  return size;
}

// The shared palette, in creation order.
struct PaletteEntry {
  bool pen;
  // Means nothing for a brush: addBrushes stores Solid1 and findPalette skips the comparison.
  PalettePen style;
  COLORREF colour;
  HGDIOBJ object;
};
std::vector<PaletteEntry> g_palette;

void addPens(PalettePen style, std::initializer_list<COLORREF> colours) {
  for (COLORREF c : colours) {
    HGDIOBJ pen;
    switch (style) {
      case PalettePen::Solid1: pen = gfx::CreatePen(gfx::PS_SOLID, 1, c); break;
      case PalettePen::Dot1: pen = gfx::CreatePen(gfx::PS_DOT, 1, c); break;
      case PalettePen::Solid2: pen = gfx::CreatePen(gfx::PS_SOLID, 2, c); break;
      case PalettePen::Dash1Gap10:
      case PalettePen::Dash4Gap4:
      case PalettePen::Dash2Gap6: {
        const uint32_t dashes[3][2] = {{1, 10}, {4, 4}, {2, 6}};
        // The three dash styles must stay adjacent and in this order in PalettePen: Dash4Gap4 is 4
        // and Dash1Gap10 is 3, so index 1 picks {4, 4}.
        const auto& d = dashes[static_cast<int>(style) - static_cast<int>(PalettePen::Dash1Gap10)];
        pen = gfx::ExtCreatePen(gfx::PS_GEOMETRIC | gfx::PS_USERSTYLE, 1, c, d, 2);
        break;
      }
    }
    g_palette.push_back(PaletteEntry{true, style, c, pen});
  }
}

void addBrushes(std::initializer_list<COLORREF> colours) {
  for (COLORREF c : colours) g_palette.push_back(PaletteEntry{false, PalettePen::Solid1, c, gfx::CreateSolidBrush(c)});
}

void createPalette() {
  g_palette.clear();
  // COLORREF keeps blue in the high byte and red in the low one, so 0x0000FF is red and 0x00A5FF
  // orange.
  addPens(PalettePen::Solid1, {0x82604D, 0x3232FF, 0x35AC35, 0x313131, 0x502822, 0x29201D, 0xFFFFFF, 0x0000FF,
                               0xFF0000, 0xD47800, 0x00FFFF, 0x00A5FF, 0x00FF00, 0x808080, 0xD3D3D3, 0xFF9966,
                               0xFFFF00, 0x7171FF, 0x489838, 0x0E0E96, 0x216D12, 0x000000, 0x4D2923, 0x28201E,
                               0x201E1E, 0x5F5A5A});
  addPens(PalettePen::Solid1, {0x3232FF, 0x35AC35});  // the second handles of the rise and fall colours
  addPens(PalettePen::Dot1, {0x545050});
  addPens(PalettePen::Solid2, {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0x808080, 0xD3D3D3, 0xFF9966, 0xFFFF00});
  addPens(PalettePen::Dash1Gap10, {0x3232FF, 0x35AC35, 0x313131, 0x00A5FF});
  addPens(PalettePen::Dash4Gap4, {0xFFFFFF, 0x0000FF, 0x00FFFF, 0x00A5FF, 0x00FF00, 0x808080, 0xFF0000});
  addPens(PalettePen::Dash2Gap6, {0xFFFFFF, 0x0000FF, 0x00FFFF, 0x00A5FF, 0x00FF00, 0x808080, 0x35AC35, 0x3232FF});
  addBrushes({0x82604D, 0x3232FF, 0x35AC35, 0x0000FF, 0x000000, 0xFFFFFF, 0x00FFFF, 0x808080, 0x502822, 0x29201D,
              0x00FF00, 0xD3D3D3, 0x00A5FF, 0xFF0000, 0xD47800, 0xFF9966, 0xFFFF00, 0x201E1E, 0x5F5A5A, 0x7171FF,
              0x0E0E96, 0x489838, 0x216D12, 0x4D2923, 0x28201E});
  addBrushes({0x3232FF, 0x35AC35});
}

// `copy` is tested last, so only full matches count it down. For copy 1 of 0x3232FF the first
// match lowers it to 0 and the second is returned; a colour with a single handle gives null.
HGDIOBJ findPalette(bool pen, PalettePen style, COLORREF colour, int copy) {
  for (const PaletteEntry& e : g_palette)
    if (e.pen == pen && (!pen || e.style == style) && e.colour == colour && copy-- == 0) return e.object;
  return nullptr;
}

const UiScaleFontSet* findOrBuild(float scale, int32_t size) {
  // Held through the build as well, so two threads asking for the same new pair end up with one
  // set.
  std::lock_guard<std::mutex> lock(g_setsMutex);
  for (const auto& s : g_sets)
    if (s->scale == scale && s->userFontSize == size) return s.get();
  auto set = std::make_unique<UiScaleFontSet>();
  // Rounds to the nearest pixel: size 14 at scale 1.25 is 17.5 and becomes 18.
  const auto effective = static_cast<int32_t>(static_cast<float>(size) * scale + 0.5f);
  buildUiScaleFontSet(set.get(), scale, size, effective);
  TracePrintUtf8("[UIScale] 建字体档 #%d: scale=%.3f 用户字号=%d 生效字号=%d 字高=%d 栏高=%d\n",
                 static_cast<int>(g_sets.size()) + 1, static_cast<double>(scale), size, effective,
                 set->metrics[TextHeight], set->metrics[RowHeight]);
  g_sets.push_back(std::move(set));
  return g_sets.back().get();
}

}  // namespace

const UiScaleFontSet* getUIScaleFontSet() {
  const float scale = currentUiScale();
  const int32_t size = uiFontSize();
  const ThreadCache& cache = t_cache;
  // The generation must be compared before the set's fields are read, since a set of an older
  // generation has been freed.
  if (cache.set != nullptr && cache.generation == g_generation.load(std::memory_order_acquire) &&
      cache.set->scale == scale && cache.set->userFontSize == size)
    return cache.set;
  // The generation is read before the list: a set found in a list that is emptied right after carries
  // the older generation and is not returned from the cache again.
  const uint64_t generation = g_generation.load(std::memory_order_acquire);
  const UiScaleFontSet* set = findOrBuild(scale, size);
  t_cache = ThreadCache{set, generation};
  return set;
}

void buildUiScaleFontSet(UiScaleFontSet* set, float scale, int32_t userFontSize, int32_t effectiveFontSize) {
  set->scale = scale;
  set->userFontSize = userFontSize;
  set->effectiveFontSize = effectiveFontSize;
  for (int s = 0; s < kUiFontSlots; ++s) {
    const SlotSpec& spec = kSlots[s];
    // A negative height asks GDI for a character height rather than a cell height: slot 0 at
    // effective size 14 passes -20.
    set->fonts[static_cast<size_t>(s)] =
        gfx::CreateFontW(-(effectiveFontSize + spec.sizeDelta), 0, 0, 0, spec.weight, 0, 0, 0, 0, 0, 0, 0, 0, spec.face);
    // Points into the set itself, so a filled set must not be copied or moved.
    set->fontHandles[static_cast<size_t>(s)] = &set->fonts[static_cast<size_t>(s)];
  }
  // The UI thread measures on the shared screen DC; another thread on a measuring DC of its own.
  std::unique_ptr<gfx::DC> own;
  if (!pui::IsUiThread()) own = gfx::DC::CreateMeasuringDC();
  gfx::DC& dc = own ? *own : gfx::ScreenMeasuringDC();
  const SIZE heading = measure(dc, set->fonts[HeadingBold], u"我");
  const SIZE bold = measure(dc, set->fonts[Bold], u"我");
  const SIZE normal = measure(dc, set->fonts[Normal], u"我");
  const SIZE alt = measure(dc, set->fonts[NormalAlt], u"0");
  const SIZE small = measure(dc, set->fonts[Small], u"0");
  set->metrics[HeadingCharWidth] = heading.cx;
  set->metrics[BoldTextHeight] = bold.cy;
  set->metrics[TextHeight] = normal.cy;
  set->metrics[CharWidth] = normal.cx;
  // Six pixels of padding with a floor of 16: a text height of 19 gives 25, while 8 gives 14 and
  // is raised to 16.
  set->metrics[RowHeight] = static_cast<int32_t>(std::max(static_cast<double>(normal.cy) + 6, 16.0));
  set->metrics[AltTextHeight] = alt.cy;
  set->metrics[DigitWidth] = alt.cx;
  set->metrics[SmallTextHeight] = small.cy;
}

int32_t getScaledMetric(const UiMetric& metric) {
  if (metric.id < 0) return metric.pixels;
  // The ids from 8 up must be dealt with before the array is indexed, as only 0 to 7 are stored.
  if (metric.id > FontPixelSize) return 0;
  // The same rounding as in findOrBuild, so the result equals the effective size of the current
  // set.
  if (metric.id == FontPixelSize) return static_cast<int32_t>(static_cast<float>(uiFontSize()) * currentUiScale() + 0.5f);
  return getUIScaleFontSet()->metrics[static_cast<size_t>(metric.id)];
}

bool refreshChildWindowFontProc(pui::HWND hwnd, pui::LPARAM) {
  const auto font = static_cast<pui::LRESULT>(pui::SendMessage(hwnd, pui::WM_GETFONT, 0, 0));
  if (font == 0) return true;
  int slot = -1;
  // Records which form the window answered with, a slot's handle address or the font object, so
  // that the comparison further down uses the same form.
  bool asObject = false;
  {
    // Released before getUIScaleFontSet runs below, which may take this same mutex and would
    // otherwise deadlock.
    std::lock_guard<std::mutex> lock(g_setsMutex);
    for (const auto& set : g_sets) {
      for (int s = 0; s < kUiFontSlots && slot < 0; ++s) {
        const auto i = static_cast<size_t>(s);
        if (font == reinterpret_cast<pui::LRESULT>(set->fontHandles[i])) slot = s;
        else if (set->fonts[i] && font == reinterpret_cast<pui::LRESULT>(set->fonts[i].get())) slot = s, asObject = true;
      }
      if (slot >= 0) break;
    }
  }
  if (slot < 0) return true;  // a font of the window's own making
  const UiScaleFontSet* current = getUIScaleFontSet();
  const HFONT* next = current->slot(slot);
  if (next == nullptr) return true;
  const auto same = asObject ? reinterpret_cast<pui::LRESULT>(next->get()) : reinterpret_cast<pui::LRESULT>(next);
  // A window already on the current font gets no message and so no redraw. The handle address is
  // sent in either case, even if the window answered with the object.
  if (same != font) pui::SendMessage(hwnd, pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(next), 1);
  return true;
}

void refreshWindowFonts(pui::HWND hwnd) {
  if (hwnd == nullptr) return;
  // EnumChildWindows leaves out the window it is given, so that one is handled first.
  refreshChildWindowFontProc(hwnd, 0);
  pui::EnumChildWindows(hwnd, refreshChildWindowFontProc, 0);
}

void initUiScaleAndGdiResources() {
  createPalette();
  getUIScaleFontSet();
  // The program is aware of each monitor's DPI (version 2); the window layer scales nothing itself.
  TracePrintUtf8("[UIScale] 进程 DPI 感知 = %s, 系统 DPI = %u(应为 PerMonitorV2, 否则按显示器缩放不生效)\n", "PerMonitorV2",
                 static_cast<unsigned>(pui::GetDpiForSystem()));
}

void destroyUiGdiResources() {
  g_palette.clear();
  // Declared outside the locked block, so the fonts are destroyed after the mutex is released.
  std::vector<std::unique_ptr<UiScaleFontSet>> gone;
  {
    std::lock_guard<std::mutex> lock(g_setsMutex);
    // Raised under the lock together with the swap. Raised earlier, a thread could read the new
    // number, still find an old set in the list and go on returning it from its cache after it was
    // freed.
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    gone.swap(g_sets);
  }
}

int uiScaleFontSetCount() {
  std::lock_guard<std::mutex> lock(g_setsMutex);
  return static_cast<int>(g_sets.size());
}

HGDIOBJ palettePen(PalettePen style, COLORREF colour, int copy) { return findPalette(true, style, colour, copy); }
HGDIOBJ paletteBrush(COLORREF colour, int copy) { return findPalette(false, PalettePen::Solid1, colour, copy); }
// Counts pens and brushes together, second handles included.
int paletteObjectCount() { return static_cast<int>(g_palette.size()); }

int32_t uiFontSlotTextHeight(int32_t slot) {
  const UiScaleFontSet* set = getUIScaleFontSet();
  // This is the nominal height, not a measured one: with an effective size of 14, slot 0 gives 20
  // and slot 4 gives 12. Slot 7 has no font of its own and gives the measured TextHeight.
  if (slot >= 0 && slot < kUiFontSlots) return set->effectiveFontSize + kSlots[slot].sizeDelta;
  return slot == kUiFontSlots ? set->metrics[TextHeight] : 0;
}

}  // namespace chart::engine
