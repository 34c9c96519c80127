#pragma once
// The endpoint file: where a local client finds this run's loopback channels. It holds the command and
// stream ports, the back end's process id and the run's channel token, and lives in a folder only this
// user may enter ($XDG_RUNTIME_DIR/kestrune, else a 0700 folder under the user's cache). It is written
// atomically (temporary file, flush, rename over the old one) with mode 0600 and removed at shut-down.

#include <string>

inline constexpr const char* kEndpointFileName = "kestrune_endpoint.json";

struct EndpointInfo {
  int commandPort = 0;
  int streamPort = 0;
  long long pid = 0;
  std::string token;
};

// The default file's path; empty when no private folder can be had.
std::string endpointFilePath();

struct EndpointDiscovery {
  // An empty path means endpointFilePath(). False when no path resolves or the write fails (logged).
  static bool write(int commandPort, int streamPort, const std::string& token, const std::string& path = {});
  // True when a file was deleted.
  static bool remove(const std::string& path = {});
  // Reads and checks a file a back end wrote; false with `error` set when it is missing or malformed.
  static bool read(EndpointInfo& out, const std::string& path = {}, std::string* error = nullptr);
};
