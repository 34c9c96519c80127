/*
 * Collects the text of one query at a time: begin() sets the account and day to wait for, and
 * take() checks a piece against them, appends it in turn and says what became of it.
 */
#include "panes/trading/statements/text_chunk_assembly.h"

#include <algorithm>
#include <cstring>

namespace panes::trading {

void TextChunkAssembly::begin(std::string account, std::string day) {
  text_.clear();
  expected_ = 0;
  complete_ = false;
  pending_ = std::move(account);
  day_ = std::move(day);
}

void TextChunkAssembly::clear() { begin(std::string()); }

TextChunkAssembly::Outcome TextChunkAssembly::take(const char* accountField, std::size_t fieldSize, int32_t index,
                                                   int32_t count, bool last, const char* bytes, int32_t length,
                                                   int32_t capacity, const std::string& day) {
  const std::string account(accountField, strnlen(accountField, fieldSize));
  // An empty pending account stands for no open query, so after clear() even a piece with an empty
  // account field is ignored.
  if (pending_.empty() || account != pending_ || day != day_ || complete_) return Outcome::Ignored;
  if (count <= 0) {
    clear();
    return count < 0 ? Outcome::Failed : Outcome::NoText;
  }
  if (index != expected_) {
    clear();
    return Outcome::OutOfOrder;
  }
  const int32_t n = std::clamp(length, 0, capacity);
  // A piece without bytes still moves the expected index on.
  if (n > 0) text_.append(bytes, static_cast<std::size_t>(n));
  ++expected_;
  if (!last) return Outcome::Appended;
  expected_ = 0;
  complete_ = true;
  return Outcome::Completed;
}

}  // namespace panes::trading
