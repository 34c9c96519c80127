#pragma once
// The check the end-to-end tests make of what a run left in logs/: every file there, read whole,
// is UTF-8 a trader can read. A line fails on bytes that are not UTF-8 (text in the system code page
// written as it is), on the replacement character (a conversion that met a byte it could not read),
// and on UTF-8 text that was taken for GBK and converted once more (the usual mojibake: "鍏ㄩ儴鎴愪氦"
// for "全部成交"). That last mistake is told by its signature: the line's characters, put back into
// GBK, spell two or more CJK characters of UTF-8 in a row, which text written in Chinese never does.
//
// One call at the end of a test, once the program has closed its logs:
//   test_support::expectReadableLogs(programRoot);

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/code_page.h"

namespace test_support {

namespace readable_logs_detail {

// The code point of the three-byte UTF-8 sequence at `p`, or 0 when the bytes are none.
inline unsigned threeByteCodePoint(const unsigned char* p) {
  if (p[0] < 0xE0 || p[0] > 0xEF || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
  const unsigned cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
  return cp >= 0x800 ? cp : 0;
}

// CJK ideographs and the CJK and full-width punctuation that Chinese text is made of.
inline bool cjk(unsigned cp) { return (cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF); }

}  // namespace readable_logs_detail

// What is wrong with one line of a log ("" when nothing is).
inline std::string unreadableLineProblem(std::string_view line) {
  namespace d = readable_logs_detail;
  std::u16string wide;
  if (!platform::os::utf8ToUtf16(line, wide, platform::os::InvalidInput::Fail)) return "bytes that are not UTF-8";
  bool plain = true;
  for (char16_t c : wide) plain = plain && c < 0x80;
  if (plain) return "";
  std::string gbk;
  platform::os::utf16ToGbk(wide, gbk);  // characters GBK lacks become '?', which spells nothing
  const auto* b = reinterpret_cast<const unsigned char*>(gbk.data());
  for (std::size_t i = 0; i + 6 <= gbk.size(); ++i) {
    const unsigned first = d::threeByteCodePoint(b + i);
    if (first != 0 && d::cjk(first) && d::cjk(d::threeByteCodePoint(b + i + 3)))
      return "UTF-8 text converted from GBK a second time (\"" + platform::os::gbkToUtf8(gbk.substr(i, 6)) +
             "\" spells \"" + gbk.substr(i, 6) + "\")";
  }
  if (wide.find(u'\uFFFD') != std::u16string::npos) return "a replacement character";
  return "";
}

// Every problem of a text, one per line that has one: "line <n>: <problem>: <the line>".
inline std::vector<std::string> unreadableTextProblems(std::string_view text) {
  std::vector<std::string> problems;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string problem = unreadableLineProblem(line);
    if (!problem.empty())
      problems.push_back("line " + std::to_string(number) + ": " + problem + ": " + std::string(line.substr(0, 240)));
  }
  return problems;
}

// Reads every file under <programRoot>/logs (its sub-folders too) and fails the test once per
// unreadable line, naming the file, the line and what is wrong; fails too when the run wrote no log.
// Returns the number of files read.
inline int expectReadableLogs(const std::filesystem::path& programRoot) {
  namespace fs = std::filesystem;
  const fs::path logs = programRoot / "logs";
  std::error_code ec;
  int files = 0;
  if (fs::is_directory(logs, ec)) {
    for (fs::recursive_directory_iterator it(logs, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      ++files;
      std::ifstream in(it->path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::vector<std::string> problems = unreadableTextProblems(text);
      for (std::size_t i = 0; i < problems.size() && i < 20; ++i)
        ADD_FAILURE() << it->path().string() << " " << problems[i];
      if (problems.size() > 20) ADD_FAILURE() << it->path().string() << ": " << problems.size() - 20 << " more unreadable lines";
    }
  }
  if (files == 0) ADD_FAILURE() << "the run wrote no log under " << logs.string();
  return files;
}

}  // namespace test_support
