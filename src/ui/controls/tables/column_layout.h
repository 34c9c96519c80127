#pragma once
// The saved column widths of a self-drawn table: {"version":1,"schema":...,"widths":{key: width}}, the
// widths divided by the table's UI scale (pixels at 96 DPI), a null width standing for the column's
// default. Tables with missing, empty or repeated keys neither write nor read. Pure functions.

#include <string>
#include <vector>

#include <json/value.h>

#include "ui/controls/tables/table_column.h"

namespace ui::controls {

bool columnKeysValid(const std::vector<TableColumn*>& columns);
// The document, or a null value when the scale lies outside (0, 32] or the keys are not valid.
Json::Value writeColumnWidthsJson(const std::vector<TableColumn*>& columns, float scale, const std::string& schema);
// Applies a document; true when at least one column's width was set. A bad header changes nothing.
bool readColumnWidthsJson(const Json::Value& document, const std::vector<TableColumn*>& columns, float scale,
                          const std::string& schema);
// An object whose "version" is the integer 1 (an integral real counts), whose "schema" is the string
// `schema` and whose "widths" is an object.
bool hasValidColumnWidthsHeader(const Json::Value& document, const std::string& schema);
// What a state file keeps after the table hands it `incoming`: `stored` unchanged when `incoming` is
// not a widths document of `schema`; otherwise `stored` (or `incoming` when `stored` is no such
// document) with every width of `incoming` copied over it, so columns it does not name keep theirs.
Json::Value mergeColumnWidths(const Json::Value& stored, const Json::Value& incoming, const std::string& schema);

}  // namespace ui::controls
