/*
 * Turns a JSON value into indented text and hands it to the platform's file replacement.
 */
#include "contract/json_file.h"

#include <json/writer.h>

#include "platform/os/files.h"

namespace tillerbay {

bool writeJsonFile(const Json::Value& value, const std::string& path, std::string* error) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    builder["indentation"] = "  ";
    std::string text = Json::writeString(builder, value);
    // A null value serialises to the bare word null, which is no object.
    if (text == "null") {
        text = "{}";
    }
    return platform::os::replaceFileContents(path, text, platform::os::FileAccess::Normal, error);
}

} // namespace tillerbay
