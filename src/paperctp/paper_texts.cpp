/*
 * Converts text between GBK and UTF-8, encodes and decodes Base64, and maps CTP codes to GBK
 * display texts. Both conversion pairs ask the platform converter to fail on bad input and differ
 * only in what they do then: throw, or hand the input back. Each display table is built on the
 * first call of its function and only read afterwards. A key without an entry falls through lookup
 * to gbkText, whose cache is shared and guarded by a mutex. The tables and the cache live as long
 * as the process, so the references returned may be kept.
 */
#include "paperctp/paper_texts.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/os/code_page.h"

namespace paperCTP {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet: 'A' gives 0, 'a' 26, '0' 52 and '/' 63. The padding '=' gives -1 like
// every other foreign character, which is how base64Decode finds the end.
int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

using TextTable = std::map<std::string, std::string, std::less<>>;

TextTable makeTable(std::initializer_list<std::pair<const char*, const char*>> entries) {
  TextTable table;
  // emplace keeps the first entry when a key is listed twice; a later duplicate is dropped
  // silently.
  for (const auto& [key, utf8] : entries) table.emplace(key, platform::os::utf8ToGbk(utf8));
  return table;
}

// Returns a reference into the table, so the table passed in must outlive the caller's use of it;
// the callers here pass function-level statics. The table's std::less<> lets find take the
// string_view without building a string.
const std::string& lookup(const TextTable& table, std::string_view key) {
  auto it = table.find(key);
  return it == table.end() ? gbkText("未知") : it->second;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  std::string out;
  if (!platform::os::gbkToUtf8(gbk, out, platform::os::InvalidInput::Fail)) throw std::range_error("bad conversion");
  return out;
}

std::string utf8ToGbk(std::string_view utf8) {
  std::string out;
  if (!platform::os::utf8ToGbk(utf8, out, platform::os::InvalidInput::Fail)) throw std::range_error("bad conversion");
  return out;
}

std::string gbkToUtf8OrSame(std::string_view gbk) {
  std::string out;
  if (!platform::os::gbkToUtf8(gbk, out, platform::os::InvalidInput::Fail)) return std::string(gbk);
  return out;
}

std::string utf8ToGbkOrSame(std::string_view utf8) {
  std::string out;
  if (!platform::os::utf8ToGbk(utf8, out, platform::os::InvalidInput::Fail)) return std::string(utf8);
  return out;
}

std::string base64Encode(const void* bytes, int length) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::string out;
  if (!p || length <= 0) return out;
  // Rounds up to whole groups of three bytes, four characters each: 4 bytes give (4 + 2) / 3 * 4 =
  // 8 characters.
  out.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
  int i = 0;
  for (; i + 2 < length; i += 3) {
    // Three bytes become one 24-bit number, read as four 6-bit indexes. "Man" is 0x4D616E, which
    // splits into 19, 22, 5 and 46: "TWFu".
    const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left fills two characters, the second padded with zero bits: "M" gives 19 and 16, so
  // "TQ==". Two bytes left fill three: "Ma" gives "TWE=".
  if (length - i == 1) {
    const unsigned v = p[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (length - i == 2) {
    const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string base64Decode(std::string_view text) {
  std::string out;
  unsigned accumulator = 0;
  int bits = 0;
  for (unsigned char c : text) {
    const int v = base64Value(c);
    if (v < 0) break;  // '=' and every character outside the alphabet end the text
    // Old bits are shifted off the top of the unsigned accumulator without harm, since at most 12
    // bits are ever pending. For "TQ==" it holds 19 * 64 + 16 = 1232 with 12 bits; 1232 >> 4 is
    // 77, 'M', and the 4 padding bits left over are never output.
    accumulator = (accumulator << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((accumulator >> bits) & 0xFF);
    }
  }
  return out;
}

// The cache is keyed by the pointer, not by the characters, so pass only literals: a reused buffer
// would get back the text first converted at its address. Map nodes do not move on a rehash, so
// the reference stays good after the lock is released.
const std::string& gbkText(const char* utf8Literal) {
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> cache;
  std::lock_guard<std::mutex> g(mutex);
  auto it = cache.find(utf8Literal);
  if (it == cache.end()) it = cache.emplace(utf8Literal, platform::os::utf8ToGbk(utf8Literal)).first;
  return it->second;
}

const std::string& orderStatusText(char status) {
  static const TextTable table = makeTable({{"0", "全部成交"},
                                            {"1", "部分成交"},
                                            {"2", "部分成交不在队列中"},
                                            {"3", "未成交"},
                                            {"4", "未成交不在队列中"},
                                            {"5", "已撤单"},
                                            {"b", "尚未触发"},
                                            {"c", "已触发"}});
  return lookup(table, std::string_view(&status, 1));
}

const std::string& directionText(std::string_view direction) {
  // The padding spaces are part of the texts and make both five bytes long in GBK, so a comparison
  // with them must include the spaces.
  static const TextTable table = makeTable({{"0", "买   "}, {"1", "   卖"}});
  return lookup(table, direction);
}

const std::string& offsetFlagText(std::string_view offsetFlag) {
  // The whole flag is the key: "0" is found, but a two-leg flag such as "00" is not and gives the
  // unknown text.
  static const TextTable table = makeTable({{"0", "开"},
                                            {"1", "  平"},
                                            {"2", "强平"},
                                            {"3", "平今"},
                                            {"4", "平昨"},
                                            {"5", "强减"},
                                            {"6", "本地强平"}});
  return lookup(table, offsetFlag);
}

const std::string& exchangeShortName(std::string_view exchangeId) {
  static const TextTable table = makeTable({{"SHFE", "上期所"},
                                            {"INE", "能源中心"},
                                            {"CFFEX", "中金所"},
                                            {"DCE", "大商所"},
                                            {"CZCE", "郑商所"},
                                            {"GFEX", "广期所"},
                                            {"BSE", "北交所"},
                                            {"SSE", "上交所"},
                                            {"SHSE", "上交所"},
                                            {"SZSE", "深交所"}});
  return lookup(table, exchangeId);
}

}  // namespace paperCTP
