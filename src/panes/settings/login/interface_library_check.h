#pragma once
// The broker interface libraries that the accounts' connections load, made present before any login:
// the folders are created, and each library missing under the program root is fetched from the
// maker's download service and kept only when its SHA-256 equals the digest shipped with the program
// (conf/interface_libraries.json). Libraries are fetched one after another in a fixed order (CTP,
// openctp, stock options; market data before trading); a failed fetch leaves no file and the check
// goes on. Blocks the calling thread (a front-end job of the sign-in window).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct InterfaceLibraryCheck {
  std::filesystem::path root;                  // the program root
  std::string baseUrl;                         // https base of the download service, without a trailing "/"
  std::map<std::string, std::string> digests;  // relative library path -> lower-case SHA-256 hex
  int64_t t = 0;                               // the run's time stamp (seconds since 1970)
};

// The digests of conf/interface_libraries.json ({"sha256": {relative path: hex}}); empty when the
// file is missing or not of that form.
std::map<std::string, std::string> readInterfaceLibraryDigests(const std::filesystem::path& file);

// Checks and fetches; `status` (may be empty) gets each progress text (GBK) as it changes. Returns
// the relative paths of the libraries still missing, in the check's order.
std::vector<std::string> ensureInterfaceLibraries(const InterfaceLibraryCheck& check,
                                                  const std::function<void(const std::string&)>& status);

// The check of this program: its root (the working directory while none is set), the download base
// "INTERFACE_DOWNLOAD_URL" of the settings, the digests of <root>/conf/interface_libraries.json and now.
InterfaceLibraryCheck programInterfaceLibraryCheck();

// After the program's check: each library still missing is named in the trace and remembered (below).
void finishInterfaceLibraryCheck(std::vector<std::string> missing);

// The exchange kinds (0..3) whose trading or market-data library is among `missing`.
std::vector<int> kindsWithoutLibraries(const std::vector<std::string>& missing);

// What the last check of this process left missing (the sign-in step records it; the login run does
// not start accounts of those kinds). Any thread.
void rememberMissingInterfaceLibraries(std::vector<std::string> missing);
std::vector<std::string> missingInterfaceLibraries();
