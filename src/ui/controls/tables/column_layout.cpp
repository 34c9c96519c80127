/*
 * Turns a table's column widths into a scale-independent JSON document and back, and merges a new
 * document into a stored one. Writing divides by the UI scale and reading multiplies by it, so
 * widths survive a change of scale. Both refuse unusable scales and key lists, and both reading
 * and merging first check the header. Single bad widths are skipped without rejecting the rest.
 */
#include "ui/controls/tables/column_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace ui::controls {

namespace {
constexpr double kMaxStoredWidth = 99999;

// Zero, negative and non-finite scales are refused because the scale is a divisor when writing.
bool scaleUsable(float scale) { return std::isfinite(scale) && scale > 0 && scale <= 32; }
}  // namespace

TableColumn* makeTableColumn(const char* title, std::string key, float width, int32_t align, float minWidth) {
  // The caller receives ownership of the column.
  auto* c = new TableColumn;
  if (title != nullptr) std::strncpy(c->title, title, sizeof(c->title) - 1);
  c->key = std::move(key);
  c->width = width;
  // Kept apart from width, so a null in a stored document can bring back the starting width.
  c->defaultWidth = width;
  c->align = align;
  c->minWidth = minWidth;
  return c;
}

bool columnKeysValid(const std::vector<TableColumn*>& columns) {
  if (columns.empty()) return false;
  std::set<std::string> seen;
  for (const TableColumn* c : columns) {
    // insert reports false for a key already seen. Widths are stored by key, so a repeated key
    // would make two columns share one entry.
    if (c == nullptr || c->key.empty() || !seen.insert(c->key).second) return false;
  }
  return true;
}

Json::Value writeColumnWidthsJson(const std::vector<TableColumn*>& columns, float scale, const std::string& schema) {
  if (!scaleUsable(scale) || !columnKeysValid(columns)) return Json::Value();
  Json::Value doc(Json::objectValue);
  doc["version"] = 1;
  doc["schema"] = schema;
  Json::Value widths(Json::objectValue);
  for (const TableColumn* c : columns) {
    // A width of 150 at scale 1.5 is stored as 100. Zero is stored as null; negative, non-finite
    // or oversized values leave the key out, so a reader keeps that column as it is.
    const double v = static_cast<double>(c->width) / static_cast<double>(scale);
    if (std::isfinite(v) && v > 0 && v <= kMaxStoredWidth)
      widths[c->key] = Json::Value(v);
    else if (v == 0)
      widths[c->key] = Json::Value();
  }
  doc["widths"] = widths;
  return doc;
}

bool hasValidColumnWidthsHeader(const Json::Value& document, const std::string& schema) {
  if (!document.isObject()) return false;
  // Indexing a const value yields null for a missing member, so absent fields fail the type tests
  // below.
  const Json::Value& version = document["version"];
  if (version.isBool() || !version.isInt() || version.asInt() != 1) return false;
  const Json::Value& s = document["schema"];
  if (!s.isString() || s.asString() != schema) return false;
  return document["widths"].isObject();
}

Json::Value mergeColumnWidths(const Json::Value& stored, const Json::Value& incoming, const std::string& schema) {
  if (!hasValidColumnWidthsHeader(incoming, schema)) return stored;
  Json::Value merged = hasValidColumnWidthsHeader(stored, schema) ? stored : incoming;
  const Json::Value& widths = incoming["widths"];
  // Stored a = 100, b = 80 with incoming b = 90 gives a = 100, b = 90. A null is copied too, so a
  // reset to the default replaces an older number.
  for (const std::string& key : widths.getMemberNames()) merged["widths"][key] = widths[key];
  return merged;
}

bool readColumnWidthsJson(const Json::Value& document, const std::vector<TableColumn*>& columns, float scale,
                          const std::string& schema) {
  if (!hasValidColumnWidthsHeader(document, schema) || !scaleUsable(scale) || !columnKeysValid(columns)) return false;
  const Json::Value& widths = document["widths"];
  bool applied = false;
  for (TableColumn* c : columns) {
    if (!widths.isMember(c->key)) continue;
    const Json::Value& s = widths[c->key];
    if (s.isNull()) {
      c->width = c->layoutWidth = c->defaultWidth;
      applied = true;
    } else if (s.isNumeric() && !s.isBool()) {
      const double g = s.asDouble();
      if (std::isfinite(g) && g > 0 && g <= kMaxStoredWidth) {
        // A stored 100 at scale 1.5 becomes 150, or 160 if minWidth is 160. The minimum is applied
        // after scaling, in the units of the table.
        c->width = c->layoutWidth = std::max(c->minWidth, static_cast<float>(static_cast<double>(scale) * g));
        applied = true;
      }
    }
  }
  return applied;
}

}  // namespace ui::controls
