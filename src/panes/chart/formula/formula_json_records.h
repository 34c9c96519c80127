#pragma once
// The form in which two versions of a formula are compared and found: one JSON object {"name",
// "content", "params", "type", "primary", "system"}, texts in UTF-8, made alike from the back end's
// wire record and from a formula the front end holds. Pure functions; neither fails.

#include <json/value.h>

#include "backend/favorite_commands.h"
#include "db/zr_formula.h"

// The formula as the front end holds it (GBK texts, converted whole).
Json::Value formulaRecordToJson(const ZRFormula& formula);
// The wire record (UTF-8 texts, copied as they are).
Json::Value formulaDraftToJson(const QKIndicator& indicator);
