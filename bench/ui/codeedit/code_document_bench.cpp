// The code document under the editor's load: pasting 10,000 formula lines and restyling every line
// the change report names (what the editor's per-line caches redo), beside one keystroke in a
// 500-line document with the one line it reports restyled.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/codeedit/code_document.h"
#include "ui/codeedit/word_list_styler.h"

namespace {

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

// Restyles the lines a change report names, as the editor's caches do.
struct Restyler {
  const QKCodeDocument* doc = nullptr;
  const QKWordListStyler* styler = nullptr;
  std::vector<std::uint8_t> bytes;
  void operator()(int first, int, int after) {
    for (int i = first; i < first + after; ++i) {
      const std::u16string& line = doc->line(i);
      styler->styleLine(line.data(), static_cast<int>(line.size()), bytes);
      benchmark::DoNotOptimize(bytes.data());
    }
  }
};

void BM_InsertAndRestyleTenThousandLines(benchmark::State& state) {
  const QKWordListStyler styler = makeStyler();
  const std::u16string text = formulaLines(10000);
  for (auto _ : state) {
    QKCodeDocument doc;
    doc.maxLineLength = 512;
    Restyler restyle{&doc, &styler, {}};
    doc.onLinesChanged = [&](int f, int r, int n) { restyle(f, r, n); };
    QKTextPos end;
    doc.insert({0, 0}, text, {}, &end);
    benchmark::DoNotOptimize(end);
  }
}
BENCHMARK(BM_InsertAndRestyleTenThousandLines)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInFiveHundredLines(benchmark::State& state) {
  const QKWordListStyler styler = makeStyler();
  QKCodeDocument doc;
  doc.maxLineLength = 0;
  doc.setText(formulaLines(500));
  Restyler restyle{&doc, &styler, {}};
  doc.onLinesChanged = [&](int f, int r, int n) { restyle(f, r, n); };
  QKTextPos caret{250, 10};
  for (auto _ : state) {
    QKTextPos end;
    doc.typeChar(caret, u'x', {caret, caret}, &end);
    QKTextPos back;
    doc.backspace(end, {end, end}, &back);
  }
}
BENCHMARK(BM_KeystrokeInFiveHundredLines);

}  // namespace
