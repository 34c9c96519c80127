#pragma once
// The styler the program uses: a table of known words (matched without regard to ASCII case) with a
// style id each, plus fixed rules for numbers, operators, single-quoted strings and output names
// (a first word on its line directly followed by ':' that is not ':='). Built once, filled with
// addWord, then only read, on the UI thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/codeedit/code_styler.h"

struct QKLexicalStyles {
  std::uint8_t number = 0;
  std::uint8_t op = 0;
  std::uint8_t outputName = 0;
  std::uint8_t string = 0;
};

class QKWordListStyler : public IQKCodeStyler {
 public:
  explicit QKWordListStyler(const QKLexicalStyles& styles) noexcept;
  ~QKWordListStyler() override;

  // A later registration of the same word replaces its id; with `completion` set the word, as
  // written, is also offered by completions (twice when registered twice).
  void addWord(const std::u16string& word, std::uint8_t styleId, bool completion);

  void styleLine(const char16_t* text, int count, std::vector<std::uint8_t>& styles) const override;
  void completions(const std::u16string& prefix, std::vector<std::u16string>& words) const override;

 private:
  std::unordered_map<std::u16string, std::uint8_t> keywords_;
  std::vector<std::u16string> completionWords_;
  std::uint8_t numberStyle_;
  std::uint8_t operatorStyle_;
  std::uint8_t outputNameStyle_;
  std::uint8_t stringStyle_;
};

// 'a'..'z' to 'A'..'Z'; every other code unit, non-ASCII letters among them, unchanged.
std::u16string asciiUpper(std::u16string_view text);
