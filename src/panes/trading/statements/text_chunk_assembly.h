#pragma once
// The reassembly of a text the back end sends in numbered pieces (settlement statements, notices):
// pieces are taken only for the account (and the trading day) asked for and only in index order from
// 0; the last piece completes the text, after which nothing more is taken until the next query, so a
// series that another query started is never appended to it. A series of no pieces (count 0) or a
// piece out of order ends the query. Bytes are kept as received (GBK). UI thread.

#include <cstdint>
#include <string>

namespace panes::trading {

class TextChunkAssembly {
 public:
  // Failed: the back end's query itself failed (a piece count below 0), which is not "nothing there".
  enum class Outcome { Ignored, NoText, Failed, Appended, Completed, OutOfOrder };

  // A new query for the account and day (the pieces carry the day they were asked for): the text and
  // the expected index start again.
  void begin(std::string account, std::string day = {});
  // Everything goes, the pending account included: later pieces are ignored.
  void clear();
  // One piece. `accountField` is the record's fixed field of `fieldSize` bytes (read up to its NUL);
  // `length` is clamped to 0..`capacity`; `day` is the piece's trading day.
  Outcome take(const char* accountField, std::size_t fieldSize, int32_t index, int32_t count, bool last,
               const char* bytes, int32_t length, int32_t capacity, const std::string& day = {});

  const std::string& pending() const { return pending_; }
  const std::string& text() const { return text_; }
  int32_t expected() const { return expected_; }
  // The last piece of the query came: the text is whole.
  bool complete() const { return complete_; }

 private:
  std::string pending_;
  std::string day_;
  std::string text_;
  int32_t expected_ = 0;
  bool complete_ = false;
};

}  // namespace panes::trading
