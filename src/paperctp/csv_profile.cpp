/*
 * Turns lines of delimited market-data text into CThostFtdcDepthMarketDataField records and keeps
 * the table of profiles that say which column feeds which field. A field index ties the code
 * together: kFieldNames, kHqtxtColumns, kindOf, realField, integerField and CsvMapping::columns
 * must agree on it. parseCsvTickLine splits a line and hands the pieces to parseCsvTime and
 * parseCsvInteger. CsvProfileStore::load fills the table and sets the path writeAll needs, so it
 * comes before save_one and remove, which change the table first and then write the file.
 */
#include "paperctp/csv_profile.h"

#include <json/json.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "core/byte_fields.h"
#include "core/trace_print_utf8.h"
#include "platform/os/files.h"

namespace paperCTP {

const char* const kBuiltInProfileName = "内置 hqtxt(40列)";

namespace {

// The position is the field index, and the first kCsvRequiredFields entries are the required ones.
// The texts are also the keys under "columns" in the profile file, so renaming one leaves that
// field unmapped for existing files.
const char* const kFieldNames[kCsvFieldCount] = {
    "InstrumentID", "UpdateTime",  "LastPrice",    "Volume",          "BidPrice1",       "AskPrice1",
    "BidVolume1",   "AskVolume1",  "UpdateMillisec", "OpenPrice",     "HighestPrice",    "LowestPrice",
    "ClosePrice",   "AveragePrice", "UpperLimitPrice", "LowerLimitPrice", "OpenInterest", "Turnover",
    "PreClosePrice", "PreOpenInterest", "PreSettlementPrice", "BidPrice2", "BidPrice3",   "BidPrice4",
    "BidPrice5",    "AskPrice2",   "AskPrice3",    "AskPrice4",       "AskPrice5",       "BidVolume2",
    "BidVolume3",   "BidVolume4",  "BidVolume5",   "AskVolume2",      "AskVolume3",      "AskVolume4",
    "AskVolume5"};

// 0-based column per field index: entry 4 (BidPrice1) is 23, entry 5 (AskPrice1) is 13. The
// largest is 39, so a line needs at least 40 fields to be accepted with this mapping.
const int kHqtxtColumns[kCsvFieldCount] = {1,  4,  6,  7,  23, 13, 28, 18, 5,  8,  9,  10, 11,
                                           12, 33, 34, 35, 36, 37, 38, 39, 24, 25, 26, 27, 14,
                                           15, 16, 17, 29, 30, 31, 32, 19, 20, 21, 22};

enum class Kind { Text, Time, Real, Integer };

Kind kindOf(int index) {
  if (index == 0) return Kind::Text;
  if (index == 1) return Kind::Time;
  if (index == 3 || index == 6 || index == 7 || index == 8 || (index >= 29 && index <= 36)) return Kind::Integer;
  return Kind::Real;
}

// Cuts to 63 bytes so the result fits a 64-byte name with its terminator. load and save_one
// compare names after this step, so names differing only past byte 63 count as the same.
std::string trimName(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const auto last = s.find_last_not_of(" \t");
  std::string t = s.substr(first, last - first + 1);
  if (t.size() > 63) t.resize(63);
  return t;
}

double* realField(CThostFtdcDepthMarketDataField& t, int index) {
  switch (index) {
    case 2: return &t.LastPrice;
    case 4: return &t.BidPrice1;
    case 5: return &t.AskPrice1;
    case 9: return &t.OpenPrice;
    case 10: return &t.HighestPrice;
    case 11: return &t.LowestPrice;
    case 12: return &t.ClosePrice;
    case 13: return &t.AveragePrice;
    case 14: return &t.UpperLimitPrice;
    case 15: return &t.LowerLimitPrice;
    case 16: return &t.OpenInterest;
    case 17: return &t.Turnover;
    case 18: return &t.PreClosePrice;
    case 19: return &t.PreOpenInterest;
    case 20: return &t.PreSettlementPrice;
    case 21: return &t.BidPrice2;
    case 22: return &t.BidPrice3;
    case 23: return &t.BidPrice4;
    case 24: return &t.BidPrice5;
    case 25: return &t.AskPrice2;
    case 26: return &t.AskPrice3;
    case 27: return &t.AskPrice4;
    case 28: return &t.AskPrice5;
    default: return nullptr;
  }
}

int* integerField(CThostFtdcDepthMarketDataField& t, int index) {
  switch (index) {
    case 3: return &t.Volume;
    case 6: return &t.BidVolume1;
    case 7: return &t.AskVolume1;
    case 29: return &t.BidVolume2;
    case 30: return &t.BidVolume3;
    case 31: return &t.BidVolume4;
    case 32: return &t.BidVolume5;
    case 33: return &t.AskVolume2;
    case 34: return &t.AskVolume3;
    case 35: return &t.AskVolume4;
    case 36: return &t.AskVolume5;
    default: return nullptr;
  }
}

}  // namespace

const char* csvFieldName(int index) { return index >= 0 && index < kCsvFieldCount ? kFieldNames[index] : ""; }

CsvProfile builtInCsvProfile() {
  CsvProfile p{};
  std::snprintf(p.name, sizeof p.name, "%s", kBuiltInProfileName);
  p.builtIn = 1;
  for (int i = 0; i < kCsvFieldCount; ++i) p.mapping.columns[i] = kHqtxtColumns[i];
  p.mapping.time_format = 0;
  p.mapping.delimiter = ',';
  p.mapping.has_header = 0;
  p.mapping.hqtxt = 1;
  return p;
}

std::string missingRequiredFields(const CsvMapping& m) {
  std::string out;
  for (int i = 0; i < kCsvRequiredFields; ++i) {
    if (m.columns[i] >= 0) continue;
    const std::string piece = (out.empty() ? "" : ", ") + std::string(kFieldNames[i]);
    if (out.size() + piece.size() < 256) out += piece;
    else if (out.empty()) out = "?";
  }
  return out;
}

int32_t saturatingInt32(double v) noexcept {
  // NaN is the one value unequal to itself. It goes first because it would fail both bound tests
  // and reach the cast, which is undefined outside the target's range. -1.9 gives -1, 3e9 gives
  // 2147483647.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool parseCsvInteger(const char* text, long long& value) {
  // atol's rules (leading blanks, a sign, digits up to the first other character), with at most 18
  // digits so the value always fits.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long v = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Eighteen nines are below the long long limit of about 9.22e18, so neither the sum nor its
    // negation can overflow. Leading zeros count as digits too, and a refusal leaves value
    // untouched.
    if (++digits > 18) return false;
    v = v * 10 + (*p - '0');
  }
  // A text without digits, the empty one included, is 0 and a success, which is how unmapped
  // integer fields become 0. "-12.5" gives -12.
  value = digits == 0 ? 0 : (negative ? -v : v);
  return true;
}

bool parseCsvTime(const char* text, int format, char updateTime[9], int* millisecond) {
  updateTime[0] = 0;
  if (!text || !*text) return false;
  int h = -1, m = -1, s = -1;
  switch (format) {
    case 0:
      if (std::sscanf(text, "%d:%d:%d", &h, &m, &s) != 3) return false;
      break;
    case 1: {
      long long v = 0;
      // The number is read as hhmmss: 93015 splits into 9, 30 and 15. Negative numbers and parts
      // such as 61 minutes pass here and are caught by the range check at the end.
      if (!parseCsvInteger(text, v) || v > 235959) return false;
      h = static_cast<int>(v / 10000), m = static_cast<int>(v / 100 % 100), s = static_cast<int>(v % 100);
      break;
    }
    case 2: {
      const char* blank = std::strchr(text, ' ');
      if (std::sscanf(blank ? blank + 1 : text, "%d:%d:%d", &h, &m, &s) != 3) return false;
      break;
    }
    case 3:
    case 4: {
      long long v = 0;
      if (!parseCsvInteger(text, v) || v <= 0) return false;
      // Format 4 counts milliseconds, format 3 seconds: 1700000000500 yields millisecond 500 and
      // goes on as 1700000000.
      if (format == 4) {
        if (millisecond) *millisecond = static_cast<int>(v % 1000);
        v /= 1000;
      }
      // The time of day in China time, the business time of the program.
      const long long local = (v + 28800) % 86400;
      // For 1700000000 the line above gives 1700028800 % 86400 = 22400, which is 06:13:20.
      h = static_cast<int>(local / 3600), m = static_cast<int>(local / 60 % 60), s = static_cast<int>(local % 60);
      break;
    }
    default:
      return false;
  }
  // Second 60, a leap second, is accepted. With each part held to two digits the text is exactly 8
  // characters, which fits the 9 bytes of updateTime.
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 60) return false;
  std::snprintf(updateTime, 9, "%02d:%02d:%02d", h, m, s);
  return true;
}

// A refusal before the memset leaves out untouched, a later one leaves it partly filled, so
// callers may use the record only after true.
bool parseCsvTickLine(const char* line, CThostFtdcDepthMarketDataField& out, int tradingDay, const CsvMapping& m) {
  if (!line || !*line) return false;
  const char delimiter = m.delimiter ? m.delimiter : ',';
  // One start per column, up to kCsvMaxColumn + 1. The line itself is not modified, so fieldText
  // has to find where each piece ends.
  const char* starts[128];
  int fields = 0;
  starts[fields++] = line;
  for (const char* p = line; *p && fields < 128; ++p)
    if (*p == delimiter) starts[fields++] = p + 1;
  int highest = -1;
  for (int i = 0; i < kCsvFieldCount; ++i) highest = std::max(highest, m.columns[i]);
  // Each mapped column must exist in this line, or fieldText would read a start that was never
  // set. A mapping with no columns at all is refused as well.
  if (highest < 0 || highest >= fields) return false;
  std::memset(&out, 0, sizeof out);
  // Copies a column as a terminated string of at most limit characters, so buffer needs limit + 1
  // bytes; the largest limit used is 80 against 96. An unmapped field yields an empty text, and
  // stopping at CR or LF keeps line ends out of the last column.
  auto fieldText = [&](int index, char* buffer, std::size_t limit) {
    buffer[0] = 0;
    const int column = m.columns[index];
    if (column < 0) return;
    const char* p = starts[column];
    std::size_t n = 0;
    while (p[n] && p[n] != delimiter && p[n] != '\r' && p[n] != '\n' && n < limit) ++n;
    std::memcpy(buffer, p, n);
    buffer[n] = 0;
  };
  char buffer[96];
  fieldText(0, buffer, 80);
  if (!buffer[0]) return false;
  copyTextCut(out.InstrumentID, buffer, sizeof out.InstrumentID - 1);
  std::snprintf(out.TradingDay, sizeof out.TradingDay, "%d", tradingDay);
  std::snprintf(out.ActionDay, sizeof out.ActionDay, "%d", tradingDay);
  // -1 means the time text gave no milliseconds. Format 4 is the one that sets it, and its value
  // then takes precedence over an UpdateMillisec column, which is why the loop below passes over
  // index 8.
  int millisecond = -1;
  fieldText(1, buffer, 63);
  if (!parseCsvTime(buffer, m.time_format, out.UpdateTime, &millisecond)) return false;
  for (int i = 2; i < kCsvFieldCount; ++i) {
    if (i == 8) continue;
    fieldText(i, buffer, kindOf(i) == Kind::Integer ? 31 : 63);
    if (double* d = realField(out, i)) {
      *d = buffer[0] ? std::atof(buffer) : 0.0;
    } else if (int* v = integerField(out, i)) {
      // Counts outside the 32-bit range make the line a bad line, never a wrapped number.
      long long n = 0;
      if (!parseCsvInteger(buffer, n) || n > INT32_MAX || n < INT32_MIN) return false;
      *v = static_cast<int>(n);
    }
  }
  if (millisecond >= 0) {
    out.UpdateMillisec = millisecond;
  } else {
    fieldText(8, buffer, 31);
    long long n = 0;
    if (!parseCsvInteger(buffer, n) || n > INT32_MAX || n < INT32_MIN) return false;
    out.UpdateMillisec = static_cast<int>(n);
  }
  if (m.hqtxt) {
    // A zero in these eight prices becomes DBL_MAX, the value the CTP interface uses for a price
    // that does not exist. BidPrice1 and AskPrice1 are not in the list and keep a zero.
    double* levels[] = {&out.BidPrice2, &out.BidPrice3, &out.BidPrice4, &out.BidPrice5,
                        &out.AskPrice2, &out.AskPrice3, &out.AskPrice4, &out.AskPrice5};
    for (double* d : levels)
      if (*d == 0) *d = DBL_MAX;
    if (out.ClosePrice == -1) out.ClosePrice = DBL_MAX;
  }
  return true;
}

void CsvProfileStore::resetToBuiltIn() {
  count_ = 0;
  std::memset(profiles_, 0, sizeof profiles_);
  // Slot 0 holds the built-in profile from here on: load appends behind it, and save_one and
  // remove refuse to touch it. That leaves 15 slots for stored profiles.
  profiles_[0] = builtInCsvProfile();
  count_ = 1;
}

// The match is exact, without trimming. The pointer goes into the table itself, so it must not be
// kept across remove or load, which can put another entry in that slot.
const CsvProfile* CsvProfileStore::find(const char* name) const {
  if (!name) return nullptr;
  for (int i = 0; i < count_; ++i)
    if (std::strcmp(profiles_[i].name, name) == 0) return &profiles_[i];
  return nullptr;
}

void CsvProfileStore::load(const char* root) {
  // Comes first so that the early returns below still leave a usable table with the built-in
  // profile.
  resetToBuiltIn();
  if (!root || !*root) {
    path_.clear();
    return;
  }
  path_ = std::string(root) + "/conf/csv_profiles.json";
  if (path_.size() > 511) path_.resize(511);
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  Json::Value doc;
  std::string errors;
  if (!Json::parseFromStream(builder, in, &doc, &errors) || !doc.isObject()) {
    TracePrintUtf8("[CSV-PROFILE] [!] 解析失败, 本次只提供内置 hqtxt: %s\n", path_.c_str());
    return;
  }
  const Json::Value& list = doc["profiles"];
  if (!list.isArray()) {
    TracePrintUtf8("[CSV-PROFILE] [!] 缺 profiles 数组, 本次只提供内置 hqtxt: %s\n", path_.c_str());
    return;
  }
  for (const Json::Value& e : list) {
    if (count_ >= kCsvMaxProfiles) {
      TracePrintUtf8("[CSV-PROFILE] [!] profile 超过上限 %d, 其余忽略: %s\n", kCsvMaxProfiles, path_.c_str());
      break;
    }
    if (!e.isObject()) continue;
    CsvProfile p{};
    // Zero is a real column, so the zeroed record would map each field to column 0; -1 marks them
    // unmapped until the file says otherwise.
    for (int& c : p.mapping.columns) c = -1;
    p.mapping.delimiter = ',';
    if (!e["name"].isString()) continue;
    // A text that starts with a NUL is no name (it would be stored as an empty one).
    const std::string name = trimName(e["name"].asString());
    if (name.empty() || name[0] == '\0') continue;
    if (find(name.c_str())) {
      TracePrintUtf8("[CSV-PROFILE] [!] 重名 profile \"%s\" 已忽略(先到的生效)\n", name.c_str());
      continue;
    }
    std::snprintf(p.name, sizeof p.name, "%s", name.c_str());
    // Members of the wrong type take their defaults.
    if (e["delimiter"].isString() && !e["delimiter"].asString().empty()) p.mapping.delimiter = e["delimiter"].asString()[0];
    if (e["has_header"].isBool()) p.mapping.has_header = e["has_header"].asBool() ? 1 : 0;
    if (e["time_format"].isInt()) {
      const int f = e["time_format"].asInt();
      p.mapping.time_format = f >= 0 && f <= 4 ? f : 0;
    }
    const Json::Value& columns = e["columns"];
    if (columns.isObject()) {
      for (int i = 0; i < kCsvFieldCount; ++i) {
        const Json::Value& v = columns[kFieldNames[i]];
        if (!v.isNumeric()) continue;
        const double column = v.asDouble();
        // Range first: a number such as 1e300 has no integer form to compare with.
        if (!(column >= -2147483648.0 && column <= 2147483647.0)) {
          TracePrintUtf8("[CSV-PROFILE] [!] \"%s\".%s 列号越界(0..%d), 当未映射\n", p.name, kFieldNames[i], kCsvMaxColumn);
          continue;
        }
        if (column != std::floor(column)) continue;
        if (column >= 0 && column <= kCsvMaxColumn) {
          p.mapping.columns[i] = static_cast<int>(column);
        } else {
          const int shown = column > 2147483647.0 || column < -2147483648.0 ? -1 : static_cast<int>(column);
          TracePrintUtf8("[CSV-PROFILE] [!] \"%s\".%s 列号 %d 越界(0..%d), 当未映射\n", p.name, kFieldNames[i], shown,
                     kCsvMaxColumn);
        }
      }
    }
    // An incomplete profile is reported but still added, unlike in save_one, which refuses it.
    const std::string missing = missingRequiredFields(p.mapping);
    if (!missing.empty())
      TracePrintUtf8("[CSV-PROFILE] [!] \"%s\" 必需字段缺失(%s) —— 不能用于回放, 请在映射配置窗补全\n", p.name, missing.c_str());
    profiles_[count_++] = p;
  }
  TracePrintUtf8("[CSV-PROFILE] 装载完成: %d 条(含内置) %s\n", count_, path_.c_str());
}

bool CsvProfileStore::save_one(const CsvProfile& profile) {
  // strnlen bounds the read to the 64 bytes, so a name without a terminator is handled.
  const std::string name = trimName(std::string(profile.name, strnlen(profile.name, sizeof profile.name)));
  if (name.empty() || name[0] == '\0') {
    TracePrintUtf8("[CSV-PROFILE] [!] save_one: 名字为空, 拒绝\n");
    return false;
  }
  const std::string missing = missingRequiredFields(profile.mapping);
  if (!missing.empty()) {
    TracePrintUtf8("[CSV-PROFILE] [!] save_one \"%s\" 必需字段缺失, 拒绝保存: %s\n", name.c_str(), missing.c_str());
    return false;
  }
  // An existing name is replaced in its own slot, which works with a full table too; the limit
  // applies just to new names.
  int slot = -1;
  for (int i = 0; i < count_; ++i)
    if (name == profiles_[i].name) slot = i;
  if (slot >= 0 && profiles_[slot].builtIn) {
    TracePrintUtf8("[CSV-PROFILE] [!] save_one: 内置 profile \"%s\" 不可覆盖\n", name.c_str());
    return false;
  }
  if (slot < 0) {
    if (count_ >= kCsvMaxProfiles) {
      TracePrintUtf8("[CSV-PROFILE] [!] save_one: 已达上限 %d 条, 拒绝新增\n", kCsvMaxProfiles);
      return false;
    }
    slot = count_++;
  }
  CsvProfile stored = profile;
  std::memset(stored.name, 0, sizeof stored.name);
  std::snprintf(stored.name, sizeof stored.name, "%s", name.c_str());
  // The caller's flags are not taken over: writeAll leaves out entries marked built-in, and hqtxt
  // would switch on the price replacement in parseCsvTickLine.
  stored.builtIn = 0;
  std::memset(stored.reserved, 0, sizeof stored.reserved);
  stored.mapping.hqtxt = 0;
  profiles_[slot] = stored;
  // The table has changed by now, so false means the profile is in memory but not in the file.
  return writeAll();
}

bool CsvProfileStore::remove(const char* name) {
  if (!name || !*name) return false;
  int slot = -1;
  for (int i = 0; i < count_; ++i)
    if (std::strcmp(profiles_[i].name, name) == 0) slot = i;
  if (slot < 0) return false;
  if (profiles_[slot].builtIn) {
    TracePrintUtf8("[CSV-PROFILE] [!] remove: 内置 profile 不可删除\n");
    return false;
  }
  // Keeps the order: with 4 entries, removing slot 1 moves slots 2 and 3 down, and slot 3 is then
  // cleared.
  for (int i = slot; i + 1 < count_; ++i) profiles_[i] = profiles_[i + 1];
  --count_;
  std::memset(&profiles_[count_], 0, sizeof(CsvProfile));
  return writeAll();
}

bool CsvProfileStore::writeAll() {
  if (path_.empty()) {
    TracePrintUtf8("[CSV-PROFILE] [!] 尚未 load(), 不知道该写哪个文件\n");
    return false;
  }
  Json::Value doc(Json::objectValue);
  {
    // The enclosing block closes this stream before the file is replaced; on Windows an open file
    // can block a rename over it.
    std::ifstream in(path_, std::ios::binary);
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    Json::Value old;
    std::string errors;
    // Carries over the file's other top-level members; version and profiles are then overwritten.
    // Without a readable file the document starts empty.
    if (in && Json::parseFromStream(builder, in, &old, &errors) && old.isObject()) doc = old;
  }
  doc["version"] = 1;
  Json::Value list(Json::arrayValue);
  int written = 0;
  for (int i = 0; i < count_; ++i) {
    const CsvProfile& p = profiles_[i];
    if (p.builtIn) continue;
    Json::Value e(Json::objectValue);
    e["name"] = p.name;
    e["delimiter"] = std::string(1, p.mapping.delimiter ? p.mapping.delimiter : ',');
    e["has_header"] = p.mapping.has_header != 0;
    e["time_format"] = p.mapping.time_format;
    Json::Value columns(Json::objectValue);
    // Unmapped fields are left out, which load reads back as -1.
    for (int f = 0; f < kCsvFieldCount; ++f)
      if (p.mapping.columns[f] >= 0) columns[kFieldNames[f]] = p.mapping.columns[f];
    e["columns"] = columns;
    list.append(e);
    ++written;
  }
  doc["profiles"] = list;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "    ";
  writer["emitUTF8"] = true;
  // Replaced through a temporary file and a rename: a failed write leaves the earlier file whole.
  std::string why;
  if (!platform::os::replaceFileContents(path_, Json::writeString(writer, doc), platform::os::FileAccess::Normal, &why)) {
    TracePrintUtf8("[CSV-PROFILE] [!!] 写盘失败(%s): %s\n", why.c_str(), path_.c_str());
    return false;
  }
  TracePrintUtf8("[CSV-PROFILE] 已写入 %d 条(不含内置): %s\n", written, path_.c_str());
  return true;
}

CsvProfileStore& csvProfileStore() {
  static CsvProfileStore store;
  return store;
}

}  // namespace paperCTP
