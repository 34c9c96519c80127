/*
 * Saves a run's two ports, process id and token as one JSON object and reads that object back with
 * checks. Writing, removing and reading resolve their path alike: a given path wins, an empty one
 * falls back to the default file in the private user folder, and if that cannot be had the call
 * fails. Reading fills a local record and hands it over only after the last check.
 */
#include "transport/endpoint_file.h"

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/trace_print_utf8.h"
#include "platform/os/files.h"
#include "platform/os/process.h"

std::string endpointFilePath() {
  std::string error;
  const std::string folder = platform::os::privateUserFolder("kestrune", &error);
  if (folder.empty()) return {};
  return folder + "/" + kEndpointFileName;
}

bool EndpointDiscovery::write(int commandPort, int streamPort, const std::string& token, const std::string& path) {
  const std::string target = path.empty() ? endpointFilePath() : path;
  if (target.empty()) {
    TracePrintUtf8("[EndpointDiscovery::write] no path resolved\n");
    return false;
  }
  Json::Value root(Json::objectValue);
  root["command_port"] = commandPort;
  root["stream_port"] = streamPort;
  root["pid"] = static_cast<Json::Int64>(platform::os::currentProcessId());
  root["token"] = token;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  const std::string text = Json::writeString(builder, root) + "\n";
  std::string error;
  // The text holds the channel token, hence the owner-only access.
  if (!platform::os::replaceFileContents(target, text, platform::os::FileAccess::OwnerOnly, &error)) {
    TracePrintUtf8("[EndpointDiscovery::write] open failed: %s (%s)\n", target.c_str(), error.c_str());
    return false;
  }
  TracePrintUtf8("[EndpointDiscovery::write] wrote %s (cmd=%d stream=%d)\n", target.c_str(), commandPort, streamPort);
  return true;
}

bool EndpointDiscovery::remove(const std::string& path) {
  const std::string target = path.empty() ? endpointFilePath() : path;
  if (target.empty()) return false;
  // With an error code passed in, the removal does not throw; a file that was not there and one
  // that could not be deleted both end in false.
  std::error_code ec;
  if (!std::filesystem::remove(target, ec)) return false;
  TracePrintUtf8("[EndpointDiscovery::remove] deleted %s\n", target.c_str());
  return true;
}

bool EndpointDiscovery::read(EndpointInfo& out, const std::string& path, std::string* error) {
  const std::string source = path.empty() ? endpointFilePath() : path;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (source.empty()) return fail("no endpoint folder");
  std::ifstream in(source, std::ios::binary);
  if (!in) return fail("cannot open " + source);
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str().size() > 4096) return fail("endpoint file too large");
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string parseError;
  const std::string s = text.str();
  // The object test has to precede the lookups by name below, because jsoncpp raises an error when
  // an array or a number is indexed by name.
  if (!reader->parse(s.data(), s.data() + s.size(), &root, &parseError) || !root.isObject())
    return fail("endpoint file does not parse: " + parseError);
  // A missing member reads as null, which is no int, so it fails like a wrong type; 1 and 65535
  // pass, 0 and 65536 do not. The field is set only when the value passes.
  auto port = [&](const char* name, int& field) {
    const Json::Value& v = root[name];
    if (!v.isInt() || v.asInt() < 1 || v.asInt() > 65535) return false;
    field = v.asInt();
    return true;
  };
  EndpointInfo info;
  if (!port("command_port", info.commandPort) || !port("stream_port", info.streamPort))
    return fail("endpoint file has no valid ports");
  // The process id is optional: without a usable one it stays 0 and the read still succeeds.
  if (root["pid"].isIntegral()) info.pid = root["pid"].asInt64();
  if (!root["token"].isString() || root["token"].asString().empty()) return fail("endpoint file has no token");
  info.token = root["token"].asString();
  // The single write to the caller's record, so a failed read leaves it as it was.
  out = info;
  return true;
}
