#include "panes/settings/replay/csv_mapping_model.h"

#include <algorithm>
#include <cstring>

namespace panes::settings {

namespace {

const char* const kLabels[8] = {"合约代码", "更新时间", "最新价", "累计成交量", "买一价", "卖一价", "买一量", "卖一量"};

template <typename T>
T readAt(const unsigned char* data, std::size_t offset) {
  T v{};
  std::memcpy(&v, data + offset, sizeof v);
  return v;
}

bool unmapped(const paperCTP::CsvMapping& m, int field) { return m.columns[field] < 0; }

bool anyUnmapped(const paperCTP::CsvMapping& m, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (unmapped(m, i)) return true;
  return false;
}

const paperCTP::CsvProfile* findByName(const std::vector<paperCTP::CsvProfile>& list, const std::string& name) {
  const std::size_t n = std::min<std::size_t>(list.size(), paperCTP::kCsvMaxProfiles);
  for (std::size_t i = 0; i < n; ++i)
    if (name == std::string(list[i].name, strnlen(list[i].name, sizeof list[i].name))) return &list[i];
  return nullptr;
}

}  // namespace

std::string csvFieldLabel(int field) {
  if (field >= 0 && field < 8) return kLabels[field];
  return paperCTP::csvFieldName(field);
}

std::vector<paperCTP::CsvProfile> csvProfilesOf(const CsvProfileList& list) {
  const int count = std::clamp(readAt<int32_t>(list.data(), 0), 0, paperCTP::kCsvMaxProfiles);
  std::vector<paperCTP::CsvProfile> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    std::memcpy(&out[static_cast<std::size_t>(i)], list.data() + 8 + static_cast<std::size_t>(i) * sizeof(paperCTP::CsvProfile),
                sizeof(paperCTP::CsvProfile));
  return out;
}

CsvPreviewLines csvPreviewLinesOf(const CsvPreview& preview) {
  CsvPreviewLines out;
  out.lineCount = std::clamp(readAt<int32_t>(preview.data(), 0), 0, 8);
  out.truncated = readAt<int32_t>(preview.data(), 4) == 1;
  out.fileSize = readAt<int64_t>(preview.data(), 8);
  for (int i = 0; i < out.lineCount; ++i) {
    const char* line = reinterpret_cast<const char*>(preview.data() + 16 + static_cast<std::size_t>(i) * 512);
    out.lines.emplace_back(line, strnlen(line, 512));
  }
  return out;
}

std::vector<std::vector<std::string>> splitCsvSamples(const std::vector<std::string>& lines, char delimiter) {
  std::vector<std::vector<std::string>> out;
  const std::size_t n = std::min<std::size_t>(lines.size(), kCsvPreviewLines);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : lines[i]) {
      if (c == '\r' || c == '\n') break;
      if (c == delimiter) {
        fields.push_back(std::move(field));
        field.clear();
        if (fields.size() == kCsvMaxSampleFields) break;
        continue;
      }
      field.push_back(c);
    }
    if (fields.size() < kCsvMaxSampleFields) fields.push_back(std::move(field));
    out.push_back(std::move(fields));
  }
  return out;
}

int csvSampleColumnCount(const std::vector<std::vector<std::string>>& samples) {
  std::size_t most = 0;
  for (const auto& s : samples) most = std::max(most, s.size());
  return static_cast<int>(most);
}

CsvMappingCheck checkCsvMapping(const paperCTP::CsvMapping& m, const std::string& name, int columnCount,
                                const CsvPreviewLines& preview, const std::string& errorText) {
  CsvMappingCheck out;
  if (unmapped(m, 6) || unmapped(m, 7))
    out.hints.emplace_back("买一量/卖一量未完整映射：对应排队初值为0，撮合可能偏乐观。");
  if (unmapped(m, 14) || unmapped(m, 15)) out.hints.emplace_back("涨停价/跌停价未完整映射：对应涨跌停校验不可用。");
  if (anyUnmapped(m, 21, 36))
    out.hints.emplace_back("二～五档价量未完整映射：DOM 深档信息缺失，未映射字段按0处理。");
  if (anyUnmapped(m, 9, 13) || anyUnmapped(m, 16, 20))
    out.hints.emplace_back("价格统计/持仓量/成交额等字段未完整映射：未映射值为0，相关统计可能不完整。");
  if (unmapped(m, 8) && m.time_format != 4) out.hints.emplace_back("毫秒未映射：更新时间精度为秒，毫秒值默认为0。");
  if (preview.truncated) out.hints.emplace_back("预览行被截断：请核对原始文件与列号，截断后的列无法用于预览校验。");

  std::string problems;
  for (int i = 0; i < paperCTP::kCsvFieldCount; ++i) {
    const bool beyond = m.columns[i] >= columnCount;
    const bool missingRequired = i < paperCTP::kCsvRequiredFields && unmapped(m, i);
    if (!beyond && !missingRequired) continue;
    if (!problems.empty()) problems += "、";
    problems += csvFieldLabel(i);
  }
  const bool badName = name.empty() || name.size() > 63;
  const bool noDataRows = preview.lineCount <= (m.has_header != 0 ? 1 : 0);

  if (!errorText.empty()) out.status = errorText;
  else if (!problems.empty()) out.status = "必需映射缺失或列号超出范围：" + problems;
  else if (badName) out.status = "请填写映射名称（UTF-8 小于64字节）。";
  else if (noDataRows) out.status = "文件没有数据行，不能用于回放。";
  else if (!out.hints.empty()) out.status = "必需字段已映射，可保存并启用；请核对下方可选字段影响。";
  else out.status = "必需字段已映射，可保存并启用。";
  out.savable = errorText.empty() && problems.empty() && !badName && !noDataRows;
  return out;
}

bool csvProfileConflicts(const std::vector<paperCTP::CsvProfile>& mine, const std::vector<paperCTP::CsvProfile>& fresh,
                         const std::string& name) {
  const paperCTP::CsvProfile* a = findByName(mine, name);
  const paperCTP::CsvProfile* b = findByName(fresh, name);
  if (a == nullptr && b == nullptr) return false;
  if (a == nullptr || b == nullptr) return true;
  // Everything after the name: the flag, the reserved bytes and the whole mapping.
  return std::memcmp(reinterpret_cast<const char*>(a) + sizeof a->name, reinterpret_cast<const char*>(b) + sizeof b->name,
                     sizeof(paperCTP::CsvProfile) - sizeof a->name) != 0;
}

paperCTP::CsvMapping newCsvMapping() {
  paperCTP::CsvMapping m{};
  std::fill(std::begin(m.columns), std::end(m.columns), -1);
  m.delimiter = ',';
  return m;
}

char csvDelimiterOfChoice(int choice) {
  static constexpr char kDelimiters[3] = {',', '\t', ';'};
  return kDelimiters[std::clamp(choice, 0, 2)];
}

int csvChoiceOfDelimiter(char delimiter) { return delimiter == '\t' ? 1 : delimiter == ';' ? 2 : 0; }

}  // namespace panes::settings
