#pragma once
// What the CSV mapping pane decides without a window: the field labels, the sample lines of a preview
// split into fields, the check of a mapping (hints, status line, whether it can be saved) and the
// test whether a profile changed in another window since the pane listed the profiles. Texts UTF-8.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "paperctp/csv_profile.h"
#include "transport/proxy/session_records.h"

namespace panes::settings {

inline constexpr int kCsvPreviewLines = 5;
inline constexpr int kCsvMaxSampleFields = 128;

// The label of a field: the Chinese one for 0 to 7, the field name otherwise.
std::string csvFieldLabel(int field);

// The valid profiles of a list reply (a count above 16 reads as 16, a negative one as 0).
std::vector<paperCTP::CsvProfile> csvProfilesOf(const CsvProfileList& list);

struct CsvPreviewLines {
  int lineCount = 0;
  bool truncated = false;
  int64_t fileSize = 0;
  std::vector<std::string> lines;
};
CsvPreviewLines csvPreviewLinesOf(const CsvPreview& preview);

// The first five lines split at the delimiter (no quoting, at most 128 fields a line).
std::vector<std::vector<std::string>> splitCsvSamples(const std::vector<std::string>& lines, char delimiter);
int csvSampleColumnCount(const std::vector<std::vector<std::string>>& samples);

struct CsvMappingCheck {
  std::vector<std::string> hints;
  std::string status;
  bool savable = false;
};
// errorText: the last failure of the preview or the list (empty when none).
CsvMappingCheck checkCsvMapping(const paperCTP::CsvMapping& mapping, const std::string& name, int columnCount,
                                const CsvPreviewLines& preview, const std::string& errorText);

// Whether the profile of that name differs between the pane's list and a fresh one (present in only
// one of them, or with another flag, format, delimiter, header, reserved byte or column).
bool csvProfileConflicts(const std::vector<paperCTP::CsvProfile>& mine, const std::vector<paperCTP::CsvProfile>& fresh,
                         const std::string& name);

// A new profile: nothing mapped, time format 0, ',' and no header.
paperCTP::CsvMapping newCsvMapping();
// The delimiter of a choice of the delimiter row (',' tab ';'; out of range clamps).
char csvDelimiterOfChoice(int choice);
int csvChoiceOfDelimiter(char delimiter);

}  // namespace panes::settings
