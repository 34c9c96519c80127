/*
 * Turns two formula structures into JSON objects with the same six keys, so that either kind can
 * be compared by value.
 */
#include "panes/chart/formula/formula_json_records.h"

#include <cstring>
#include <string>

#include "platform/os/code_page.h"

Json::Value formulaRecordToJson(const ZRFormula& f) {
  using platform::os::gbkToUtf8;
  Json::Value v(Json::objectValue);
  v["name"] = gbkToUtf8(f.name);
  v["content"] = gbkToUtf8(f.content());
  v["params"] = gbkToUtf8(f.paramContent());
  v["type"] = f.indicator_type;
  v["primary"] = f.is_primary;
  v["system"] = f.is_system;
  return v;
}

Json::Value formulaDraftToJson(const QKIndicator& in) {
  Json::Value v(Json::objectValue);
  // strnlen stops at the field's size, so a name that fills the array with no terminator is still
  // read within bounds.
  v["name"] = std::string(in.name, strnlen(in.name, sizeof in.name));
  v["content"] = std::string(in.content, strnlen(in.content, sizeof in.content));
  v["params"] = std::string(in.paramContent, strnlen(in.paramContent, sizeof in.paramContent));
  v["type"] = in.indicatorType;
  v["primary"] = in.isPrimary;
  v["system"] = in.isSystem;
  return v;
}
