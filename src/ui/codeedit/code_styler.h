#pragma once
// How the code editor colours a line and finds completion words. A styler fills one style byte per
// UTF-16 code unit of a line (0 is plain text; the editor draws id s with its style-table entry s) and
// must be a pure function of the line's text: the editor restyles a line only when it changed.

#include <cstdint>
#include <string>
#include <vector>

class IQKCodeStyler {
 public:
  virtual ~IQKCodeStyler() = default;
  // Resizes `styles` to `count` bytes and fills them for the characters of one line.
  virtual void styleLine(const char16_t* text, int count, std::vector<std::uint8_t>& styles) const = 0;
  // The words offered for `prefix`; none by default.
  virtual void completions(const std::u16string& /*prefix*/,
                           std::vector<std::u16string>& words) const {
    words.clear();
  }
};
