// The formula editor's styler against plain loops over the same input, in one run, so that the ratio
// comes from the same conditions:
// - styling an 8,192-character formula line by line against a loop that cuts the same tokens and
//   looks each word up in a hash map of the same words (goal: ratio <= 1.5);
// - completing two-letter prefixes against a linear scan of the 166 completion words (goal: ratio
//   <= 1.2).
// Read the counters of each. Time it in a Release tree (cmake -DCMAKE_BUILD_TYPE=Release
// -DKESTRUNE_BENCH=ON, target formula_editor_bench).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "panes/chart/formula/formula_edit_ctrl.h"
#include "panes/chart/formula/formula_word_lists.h"
#include "support/ratio_timing.h"
#include "ui/codeedit/word_list_styler.h"

namespace {

using bench_timing::median;
using bench_timing::microseconds;

std::u16string widen(const char* s) {
  std::u16string out;
  for (; *s != '\0'; ++s) out.push_back(static_cast<char16_t>(*s));
  return out;
}

// Lines of a formula, 8,192 characters in all.
std::vector<std::u16string> formulaLines() {
  const char16_t* pattern[] = {u"MA5:MA(CLOSE,5);", u"X:=CROSS(ma5,C) AND V>REF(V,1);",
                               u"DRAWTEXT(X,L,'buy'),COLORRED;", u"STICKLINE(C>O,O,C,3,0),LINETHICK2;",
                               u"DIFF:EMA(CLOSE,12)-EMA(CLOSE,26);", u"DEA:EMA(DIFF,9),COLORBLUE;"};
  std::vector<std::u16string> lines;
  size_t total = 0;
  for (size_t i = 0; total < 8192; ++i) {
    std::u16string line = pattern[i % 6];
    if (total + line.size() > 8192) line.resize(8192 - total);
    total += line.size();
    lines.push_back(line);
  }
  return lines;
}

bool wordChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// The same tokens cut by a plain loop, each word looked up in a hash map of the same words.
struct PlainStyler {
  std::unordered_map<std::u16string, std::uint8_t> words;
  PlainStyler() {
    for (const char* w : kEditorFunctions) words[widen(w)] = 1;
    for (const char* w : kEditorDrawFunctions) words[widen(w)] = 2;
    for (const char* w : kEditorDrawStyles) words[widen(w)] = 3;
    for (const char* w : kEditorPriceWords) words[widen(w)] = 4;
    for (const char* w : kEditorColourNames) words[u"COLOR" + widen(w)] = 5;
  }
  void style(const std::u16string& line, std::vector<std::uint8_t>& out) const {
    out.assign(line.size(), 0);
    std::u16string upper;
    for (size_t p = 0; p < line.size();) {
      if (!wordChar(line[p])) {
        ++p;
        continue;
      }
      size_t end = p;
      upper.clear();
      while (end < line.size() && wordChar(line[end])) {
        const char16_t c = line[end++];
        upper.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
      }
      const auto it = words.find(upper);
      const std::uint8_t s = it == words.end() ? 0 : it->second;
      for (size_t i = p; i < end; ++i) out[i] = s;
      p = end;
    }
  }
};

void BM_FormulaEditor_StyleRatio(benchmark::State& state) {
  const std::vector<std::u16string> lines = formulaLines();
  const QKWordListStyler* styler = formulaWordListStyler();
  const PlainStyler plain;
  std::vector<std::uint8_t> styles;
  std::vector<double> ours, loop;
  for (auto _ : state) {
    ours.push_back(microseconds([&] {
      for (const std::u16string& l : lines) styler->styleLine(l.data(), static_cast<int>(l.size()), styles);
    }));
    benchmark::DoNotOptimize(styles.data());
    loop.push_back(microseconds([&] {
      for (const std::u16string& l : lines) plain.style(l, styles);
    }));
    benchmark::DoNotOptimize(styles.data());
  }
  state.counters["styler_us"] = median(ours);
  state.counters["plain_us"] = median(loop);
  state.counters["ratio"] = median(ours) / median(loop);
}
BENCHMARK(BM_FormulaEditor_StyleRatio)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_FormulaEditor_CompletionRatio(benchmark::State& state) {
  std::vector<std::u16string> list;
  for (const char* w : kEditorFunctions) list.push_back(widen(w));
  for (const char* w : kEditorDrawFunctions) list.push_back(widen(w));
  for (const char* w : kEditorPriceWords) list.push_back(widen(w));
  const std::u16string prefixes[] = {u"dr", u"ma", u"ST", u"co", u"in", u"zz"};
  const QKWordListStyler* styler = formulaWordListStyler();
  std::vector<std::u16string> words;
  std::vector<double> ours, loop;
  for (auto _ : state) {
    ours.push_back(microseconds([&] {
      for (int k = 0; k < 100; ++k)
        for (const std::u16string& p : prefixes) styler->completions(p, words);
    }));
    benchmark::DoNotOptimize(words.data());
    loop.push_back(microseconds([&] {
      for (int k = 0; k < 100; ++k)
        for (const std::u16string& p : prefixes) {
          words.clear();
          for (const std::u16string& w : list) {
            if (w.size() < p.size()) continue;
            bool same = true;
            for (size_t i = 0; i < p.size() && same; ++i) {
              const char16_t c = p[i] >= u'a' && p[i] <= u'z' ? static_cast<char16_t>(p[i] - 32) : p[i];
              same = w[i] == c;
            }
            if (same) words.push_back(w);
          }
        }
    }));
    benchmark::DoNotOptimize(words.data());
  }
  state.counters["styler_us"] = median(ours);
  state.counters["plain_us"] = median(loop);
  state.counters["ratio"] = median(ours) / median(loop);
}
BENCHMARK(BM_FormulaEditor_CompletionRatio)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
