#pragma once
// CSV replay profiles: how one line of a tick file maps onto a depth-market-data record (which
// column holds which of 37 fields, the time format, the delimiter, a header line), the built-in
// 40-column hqtxt profile, the table of at most 16 profiles kept in conf/csv_profiles.json, and the
// line and time parsers.
//
// The table has no lock of its own: load runs before the command handlers start, and the back end's
// CSV and replay command handling keeps its uses from overlapping. The parsers keep no state.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace paperCTP {

inline constexpr int kCsvFieldCount = 37;
inline constexpr int kCsvRequiredFields = 6;  // indexes 0..5
inline constexpr int kCsvMaxColumn = 127;
inline constexpr int kCsvMaxProfiles = 16;
extern const char* const kBuiltInProfileName;  // "内置 hqtxt(40列)"

// The mapping part of a profile, as the replay copies it.
struct CsvMapping {
  int32_t columns[kCsvFieldCount];  // 0-based column per field index; -1 = not mapped
  int32_t time_format;              // 0..4
  char delimiter;                   // 0 reads as ','
  uint8_t has_header;
  uint8_t hqtxt;
  uint8_t reserved;
};

// The fixed 228-byte record the profile-list command sends.
struct CsvProfile {
  char name[64];
  uint8_t builtIn;
  uint8_t reserved[7];
  CsvMapping mapping;
};
static_assert(sizeof(CsvMapping) == 156);
static_assert(sizeof(CsvProfile) == 228);
static_assert(offsetof(CsvProfile, mapping) == 72);

// Field name of an index 0..36 ("" for any other).
const char* csvFieldName(int index);
CsvProfile builtInCsvProfile();
// Names of the required fields the mapping leaves unmapped, joined by ", " (kept below 256 bytes);
// empty when none is missing.
std::string missingRequiredFields(const CsvMapping& mapping);

bool parseCsvTime(const char* text, int timeFormat, char updateTime[9], int* millisecond);
// A number for a 32-bit field: truncated, held at the field's bounds beyond them, 0 for NaN.
int32_t saturatingInt32(double value) noexcept;
// A decimal integer field read as atol reads it; false when it has more than 18 digits.
bool parseCsvInteger(const char* text, long long& value);
bool parseCsvTickLine(const char* line, CThostFtdcDepthMarketDataField& out, int tradingDay, const CsvMapping& mapping);

class CsvProfileStore {
 public:
  void load(const char* root);
  bool save_one(const CsvProfile& profile);
  bool remove(const char* name);
  bool writeAll();
  int count() const { return count_; }
  const CsvProfile* at(int index) const { return index >= 0 && index < count_ ? &profiles_[index] : nullptr; }
  const CsvProfile* find(const char* name) const;
  const std::string& path() const { return path_; }

 private:
  void resetToBuiltIn();
  std::string path_;
  CsvProfile profiles_[kCsvMaxProfiles]{};
  int count_ = 0;
};

// The process-wide table.
CsvProfileStore& csvProfileStore();

}  // namespace paperCTP
