#include "panes/settings/login/login_list_state.h"

#include <utility>

#include "app/json_files.h"
#include "core/trace_print.h"
#include "ui/controls/tables/column_layout.h"

LoginListState::LoginListState(std::filesystem::path file) : file_(std::move(file)), document_(readJsonFile(file_)) {
  const Json::Value& version = document_["version"];
  if (version.isBool() || !version.isInt() || version.asInt() != 1) document_ = Json::Value(Json::objectValue);
}

std::filesystem::path LoginListState::pathUnder(const std::filesystem::path& root) {
  return root / "data" / "ui" / "login_accounts.json";
}

Json::Value LoginListState::accountWidths() const {
  const Json::Value& tables = document_["tables"];
  if (!tables.isObject() || !tables.isMember("accounts")) return Json::Value();
  return tables["accounts"];
}

void LoginListState::saveAccountWidths(const Json::Value& widths) {
  document_["version"] = 1;
  if (!document_["tables"].isObject()) document_["tables"] = Json::Value(Json::objectValue);
  Json::Value& tables = document_["tables"];
  tables["accounts"] = ui::controls::mergeColumnWidths(tables["accounts"], widths, kLoginListColumnSchema);
  if (!writeJsonFileAtomic(file_, document_)) TracePrint("[TABLE-STATE] login preferences save failed\n");
}

ui::docking::ColumnLayoutBinding LoginListState::binding() {
  ui::docking::ColumnLayoutBinding b;
  b.schema = kLoginListColumnSchema;
  b.load = [this] { return accountWidths(); };
  b.save = [this](const Json::Value& widths) { saveAccountWidths(widths); };
  return b;
}
