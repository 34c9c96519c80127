/*
 * Turns files into JSON objects and back, and ties each pane's state file to one workspace key,
 * pane id and pane type. Reading and writing a pane both go through the same path builder, which
 * yields an empty path for a bad key or id, so neither touches the disk then. The writer stamps
 * four identity fields into the document, and the reader hands the document back only when all
 * four match what its caller asked for.
 */
#include "app/json_files.h"

#include <fstream>
#include <system_error>

#include <json/reader.h>
#include <json/writer.h>

#include "platform/os/files.h"

namespace {

constexpr std::size_t kMaxWorkspaceKeyChars = 96;

bool isKeyChar(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// JsonCpp's isInt() also accepts a real such as 1.0, so the stored type is tested. Both integer
// types count, because an id written as unsigned 7 can be parsed back as signed.
bool isInteger(const Json::Value& v) noexcept {
  return v.type() == Json::intValue || v.type() == Json::uintValue;
}

}  // namespace

Json::Value readJsonFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Json::Value(Json::objectValue);
  Json::CharReaderBuilder builder;  // the defaults allow comments
  Json::Value value;
  std::string errors;
  if (!Json::parseFromStream(builder, in, &value, &errors) || !value.isObject()) return Json::Value(Json::objectValue);
  return value;
}

bool writeJsonFileAtomic(const std::filesystem::path& path, const Json::Value& value) {
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec || !std::filesystem::is_directory(parent, ec)) return false;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  const std::string text = Json::writeString(builder, value);
  return platform::os::replaceFileContents(path.string(), text);
}

bool isValidWorkspaceKey(std::string_view key) noexcept {
  if (key.empty() || key.size() > kMaxWorkspaceKeyChars) return false;
  // The key becomes a folder name; with no dot or slash allowed, a key such as "../x" cannot lead
  // out of the window folder.
  for (char c : key)
    if (!isKeyChar(c)) return false;
  return true;
}

std::filesystem::path paneStateFilePath(const std::filesystem::path& root, std::string_view workspaceKey,
                                        uint32_t paneId) {
  if (!isValidWorkspaceKey(workspaceKey) || paneId == 0) return {};
  return root / "data" / "window" / std::string(workspaceKey) / ("window_" + std::to_string(paneId) + ".json");
}

Json::Value readPaneStateFile(const std::filesystem::path& root, std::string_view workspaceKey, uint32_t paneId,
                              int32_t paneType) {
  const std::filesystem::path path = paneStateFilePath(root, workspaceKey, paneId);
  if (path.empty()) return Json::Value(Json::objectValue);
  Json::Value doc = readJsonFile(path);
  // On a non-const value, operator[] adds a null member for a missing name; null fails the type
  // tests below, and the altered document is then dropped. The range tests come before asInt() and
  // asUInt(), which throw on values that do not fit.
  const Json::Value& version = doc["version"];
  const Json::Value& key = doc["workspaceKey"];
  const Json::Value& id = doc["paneId"];
  const Json::Value& type = doc["paneType"];
  // A number written with a fraction is not an integer here, and a negative id is no pane's.
  const bool ok = isInteger(version) && version.isInt() && version.asInt() == 1 && key.isString() &&
                  key.asString() == workspaceKey && isInteger(id) && id.isUInt() && id.asUInt() == paneId &&
                  isInteger(type) && type.isInt() && type.asInt() == paneType;
  return ok ? doc : Json::Value(Json::objectValue);
}

bool writePaneStateFile(const std::filesystem::path& root, std::string_view workspaceKey, uint32_t paneId,
                        int32_t paneType, Json::Value document) {
  const std::filesystem::path path = paneStateFilePath(root, workspaceKey, paneId);
  if (path.empty() || paneType == 0 || paneType == 1 || !document.isObject()) return false;
  // These overwrite members of the same names in the by-value parameter, so the caller's own
  // document stays as it was.
  document["version"] = 1;
  document["workspaceKey"] = std::string(workspaceKey);
  document["paneId"] = Json::UInt(paneId);
  document["paneType"] = paneType;
  return writeJsonFileAtomic(path, document);
}
