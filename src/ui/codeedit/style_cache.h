#pragma once
// The code editor's style bytes, one list per line and one byte per character, styled on demand by
// the attached styler and dropped for the lines an edit changed. A line's bytes are current while
// their count equals the line's length.

#include <cstdint>
#include <vector>

class IQKCodeStyler;
class QKCodeDocument;

class QKStyleCache {
 public:
  void linesChanged(int first, int removed, int inserted);
  void clear() { lines_.clear(); }
  // The bytes of `line`, styled first when stale (all 0 without a styler).
  const std::vector<std::uint8_t>& ensureLineStyled(const QKCodeDocument& doc, const IQKCodeStyler* styler,
                                                    int line);

 private:
  std::vector<std::vector<std::uint8_t>> lines_;
};
