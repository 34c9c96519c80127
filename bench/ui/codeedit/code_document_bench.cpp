// The code document under the editor's load: pasting 10,000 formula lines, then re-measuring and
// restyling every line the change report names (what the editor's per-line caches redo), beside one
// keystroke in a 500-line document with the one line it reports re-measured and restyled, and the
// same keystroke typed into the editor window offscreen with the repaint it causes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/gui_instance.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "ui/codeedit/code_document.h"
#include "ui/codeedit/code_edit.h"
#include "ui/codeedit/line_layout.h"
#include "ui/codeedit/word_list_styler.h"

namespace {

// Five of the nine words (MA, EMA, REF, C, H) occur in the lines formulaLines makes, so styling
// meets both listed words and other text.
QKWordListStyler makeStyler() {
  QKWordListStyler styler(QKLexicalStyles{1, 2, 3, 4});
  for (const char16_t* word : {u"MA", u"EMA", u"CROSS", u"REF", u"C", u"H", u"L", u"O", u"V"}) {
    styler.addWord(word, 5, true);
  }
  return styler;
}

std::u16string formulaLines(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    if (i) text.push_back(u'\n');
    text += u"MA" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
            u": MA(C, 5) + REF(EMA(H, 12), 1) * 'note';";
  }
  return text;
}

// Re-measures and restyles the lines a change report names, as the editor's caches do.
struct Restyler {
  const QKCodeDocument* doc = nullptr;
  const QKWordListStyler* styler = nullptr;
  QKLineLayout* layout = nullptr;
  std::vector<std::uint8_t> bytes;
  void operator()(int first, int removed, int after) {
    layout->linesChanged(first, removed, after);
    for (int i = first; i < first + after; ++i) {
      const std::u16string& line = doc->line(i);
      styler->styleLine(line.data(), static_cast<int>(line.size()), bytes);
      benchmark::DoNotOptimize(bytes.data());
      benchmark::DoNotOptimize(layout->lineWidth(i));
    }
  }
};

platform::gfx::HGDIOBJ editorFont() {
  platform::gfx::LOGFONTW lf;
  // A negative height asks for the character height, without the internal leading.
  lf.lfHeight = -13;
  const char16_t face[] = u"Consolas";
  // The array's end lies past its terminating zero, so the face name is copied with its
  // terminator.
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return platform::gfx::CreateFontIndirectW(lf);
}

void BM_InsertRelayoutAndRestyleTenThousandLines(benchmark::State& state) {
  const QKWordListStyler styler = makeStyler();
  const std::u16string text = formulaLines(10000);
  platform::gfx::EnsureGuiInstance();
  const platform::gfx::HGDIOBJ font = editorFont();
  for (auto _ : state) {
    // A new document for each iteration keeps every paste going into empty text; building it and
    // its layout is part of the time.
    QKCodeDocument doc;
    doc.maxLineLength = 512;
    QKLineLayout layout(&doc);
    layout.setFont(font);
    Restyler restyle{&doc, &styler, &layout, {}};
    // Set before the insert, so the restyling runs inside doc.insert and is timed with it.
    doc.onLinesChanged = [&](int f, int r, int n) { restyle(f, r, n); };
    QKTextPos end;
    doc.insert({0, 0}, text, {}, &end);
    benchmark::DoNotOptimize(end);
  }
}
BENCHMARK(BM_InsertRelayoutAndRestyleTenThousandLines)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInFiveHundredLines(benchmark::State& state) {
  const QKWordListStyler styler = makeStyler();
  platform::gfx::EnsureGuiInstance();
  QKCodeDocument doc;
  doc.maxLineLength = 0;
  doc.setText(formulaLines(500));
  QKLineLayout layout(&doc);
  layout.setFont(editorFont());
  Restyler restyle{&doc, &styler, &layout, {}};
  // Set after setText, so loading the 500 lines does not reach the restyler and only the edits
  // below do.
  doc.onLinesChanged = [&](int f, int r, int n) { restyle(f, r, n); };
  QKTextPos caret{250, 10};
  for (auto _ : state) {
    QKTextPos end;
    // The backspace starts where typing ended and removes the x, so each iteration finds the same
    // text and the fixed caret stays right. One iteration therefore times two edits.
    doc.typeChar(caret, u'x', {caret, caret}, &end);
    QKTextPos back;
    doc.backspace(end, {end, end}, &back);
  }
}
BENCHMARK(BM_KeystrokeInFiveHundredLines);

void BM_KeystrokeRepaintInTheEditorWindow(benchmark::State& state) {
  namespace pui = platform::ui;
  pui::testing::StartOffscreen();
  // The library may call this function several times while it settles the iteration count; the
  // static registers the window class once.
  static const bool registered = pui::RegisterClass(pui::WNDCLASS{"KsBenchEditorHost", 0, nullptr, nullptr});
  (void)registered;
  const QKWordListStyler styler = makeStyler();
  pui::Window host;
  host.create("KsBenchEditorHost", u"", pui::WS_POPUP | pui::WS_VISIBLE, 0, pui::RECT{0, 0, 640, 480}, nullptr);
  QKCodeEdit edit;
  edit.setFont(editorFont(), false);
  edit.create(pui::RECT{0, 0, 640, 480}, host.hwnd(), 1);
  // The editor keeps a pointer, so the styler is declared before it and outlives it.
  edit.styler = const_cast<QKWordListStyler*>(&styler);
  pui::SetWindowTextW(edit.hwnd(), formulaLines(500).c_str());
  pui::SetFocus(edit.hwnd());
  edit.moveCaret({10, 4}, false, true);
  // Paints what set-up left pending, so that it is not counted below.
  pui::UpdateWindow(edit.hwnd());
  const int paintsBefore = pui::PaintCount(edit.hwnd());
  for (auto _ : state) {
    edit.typeCharacter(u'+');
    // Updating after each edit keeps the two repaints from merging into one; if each edit paints
    // once, the counter reads 2.
    pui::UpdateWindow(edit.hwnd());
    edit.handleKey(pui::VK_BACK, false, false);
    pui::UpdateWindow(edit.hwnd());
  }
  state.counters["paints_per_iteration"] = benchmark::Counter(
      static_cast<double>(pui::PaintCount(edit.hwnd()) - paintsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KeystrokeRepaintInTheEditorWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
