#pragma once

// Writing plain JSON files (pane states, lists): UTF-8 output, two-blank indentation.

#include <string>

#include <json/value.h>

namespace tillerbay {

// Writes `value` to `path` ("{}" for a null value) through a temporary file and a rename, so a reader
// never sees a half-written file and a failed write leaves the old file as it was. False with the
// reason in `error` (when given) when the file cannot be written.
bool writeJsonFile(const Json::Value& value, const std::string& path, std::string* error = nullptr);

} // namespace tillerbay
