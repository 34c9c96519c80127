/*
 * Assigns a style byte to each character of a line in one left-to-right scan and offers
 * completions for a typed prefix. Words are stored in keywords_ under their upper-case form and
 * looked up the same way, while completionWords_ keeps the spelling given to addWord. No state
 * passes from one line to the next, so each line can be styled alone.
 */
#include "ui/codeedit/word_list_styler.h"

#include <algorithm>
#include <string_view>

namespace {

char16_t upperAscii(char16_t ch) noexcept {
  return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - u'a' + u'A') : ch;
}

bool isDigit(char16_t ch) noexcept { return ch >= u'0' && ch <= u'9'; }

// The dot is neither a word character nor an operator, so 12.5 is styled as the number 12, a plain
// dot and the number 5.
bool isWordChar(char16_t ch) noexcept {
  return isDigit(ch) || (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || ch == u'_';
}

bool isOperator(char16_t ch) noexcept {
  constexpr std::u16string_view kOperators = u"!%&()*+,-/:;<=>[]^|";
  return kOperators.find(ch) != std::u16string_view::npos;
}

}  // namespace

std::u16string asciiUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& ch : out) ch = upperAscii(ch);
  return out;
}

QKWordListStyler::QKWordListStyler(const QKLexicalStyles& styles) noexcept
    : numberStyle_(styles.number),
      operatorStyle_(styles.op),
      outputNameStyle_(styles.outputName),
      stringStyle_(styles.string) {}

QKWordListStyler::~QKWordListStyler() = default;

void QKWordListStyler::addWord(const std::u16string& word, std::uint8_t styleId, bool completion) {
  keywords_[asciiUpper(word)] = styleId;
  if (completion) completionWords_.push_back(word);
}

// The result has exactly count bytes, and whatever no rule matches keeps style 0.
void QKWordListStyler::styleLine(const char16_t* text, int count,
                                 std::vector<std::uint8_t>& styles) const {
  styles.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  bool lineStart = true;  // only spaces and tabs so far
  std::size_t p = 0;
  while (p < n) {
    const char16_t c = text[p];
    if (c == u'\'') {
      // Without a closing quote the literal runs to the end of this line and no further.
      std::size_t end = p + 1;
      while (end < n && text[end] != u'\'') ++end;
      if (end < n) ++end;  // the closing quote belongs to the literal
      std::fill(styles.begin() + static_cast<std::ptrdiff_t>(p),
                styles.begin() + static_cast<std::ptrdiff_t>(end), stringStyle_);
      p = end;
      lineStart = false;
      continue;
    }
    if (isWordChar(c)) {
      std::size_t end = p + 1;
      while (end < n && isWordChar(text[end])) ++end;
      std::uint8_t style = 0;
      // The first character decides for the whole run, so 5ab is a number throughout and is not
      // looked up.
      if (isDigit(c)) {
        style = numberStyle_;
      } else {
        const auto found = keywords_.find(asciiUpper(std::u16string_view(text + p, end - p)));
        if (found != keywords_.end()) {
          // Known words win over the output-name rule. At the start of a line, DIF in DIF:CLOSE is
          // an output name, while in DIF:=CLOSE the '=' after the colon rules it out.
          style = found->second;
        } else if (lineStart && end < n && text[end] == u':' && (end + 1 >= n || text[end + 1] != u'=')) {
          style = outputNameStyle_;
        }
      }
      std::fill(styles.begin() + static_cast<std::ptrdiff_t>(p),
                styles.begin() + static_cast<std::ptrdiff_t>(end), style);
      p = end;
      lineStart = false;
      continue;
    }
    if (isOperator(c)) styles[p] = operatorStyle_;
    // Operators and other characters end the line start too, so a name after an opening
    // parenthesis is no output name.
    if (c != u' ' && c != u'\t') lineStart = false;
    ++p;
  }
}

void QKWordListStyler::completions(const std::u16string& prefix,
                                   std::vector<std::u16string>& words) const {
  words.clear();
  if (prefix.empty()) return;
  const std::u16string upper = asciiUpper(prefix);
  for (const std::u16string& word : completionWords_) {
    // Keeps word[i] below within the word. A word equal to the prefix still matches and is
    // offered.
    if (word.size() < upper.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < upper.size() && match; ++i) match = upperAscii(word[i]) == upper[i];
    if (match) words.push_back(word);
  }
}
